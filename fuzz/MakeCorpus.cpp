// Writes the seed corpus of the fuzz targets with the tests' own fixture
// builders: a few valid BMP and JPEG files of every kind the readers know.
//   make_corpus DIR    (writes DIR/bmp/*, DIR/jpeg/* and DIR/banner_list/*)
#include <filesystem>
#include <fstream>
#include <string>

#include "BmpFixtures.h"
#include "DibImage.h"
#include "JpegFixtures.h"

namespace
{
// The BMP target strips the first byte and picks the load options by it: 0 is none, 1 "inv", 2
// "invb". The other targets read their input from byte 0, so their seeds are not written through
// here.
void Put(const std::string& path, const std::string& bytes, char optionsByte = 0)
{
    std::ofstream(path, std::ios::binary) << optionsByte << bytes;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::string dir = argv[1];
    std::filesystem::create_directories(dir + "/bmp");
    std::filesystem::create_directories(dir + "/jpeg");
    std::filesystem::create_directories(dir + "/banner_list");

    BmpLayout s24;
    s24.width = 3;
    s24.height = 2;
    // Rows are padded to four bytes: 3 pixels of 3 bytes make 9, stored as 12, so two rows take
    // 24.
    s24.pixels = std::string(24, '\x40');
    Put(dir + "/bmp/24bit", MakeBmp(s24));

    BmpLayout s1;
    s1.bitCount = 1;
    s1.width = 9;
    s1.height = 2;
    s1.palette = {0, 0xFFFFFF};
    s1.pixels = std::string(8, '\x5A');
    Put(dir + "/bmp/1bit-inv", MakeBmp(s1), 1);

    BmpLayout core = s1;
    core.headerSize = 12;
    Put(dir + "/bmp/core", MakeBmp(core));

    BmpLayout rle8;
    rle8.bitCount = 8;
    rle8.compression = 1;
    rle8.width = 6;
    rle8.height = 3;
    rle8.palette.assign(256, 0x102030);
    // Three pixels of 7, a literal run 1, 2, 3 with a pad byte, end of row, a jump 2 right and 0
    // up, one pixel of 9, end of bitmap. The explicit 18 keeps the data from ending at its first
    // zero byte.
    rle8.pixels = std::string("\x03\x07\x00\x03\x01\x02\x03\x00\x00\x00\x00\x02\x02\x00\x01\x09\x00\x01", 18);
    Put(dir + "/bmp/rle8", MakeBmp(rle8));

    BmpLayout rle4 = rle8;
    rle4.bitCount = 4;
    rle4.compression = 2;
    rle4.palette.assign(16, 0x405060);
    // Counts are in half-byte pixels: 05 AB gives A, B, A, B, A.
    rle4.pixels = std::string("\x05\xAB\x00\x00\x00\x03\x12\x30\x00\x01", 10);
    Put(dir + "/bmp/rle4", MakeBmp(rle4));

    BmpLayout masks;
    masks.headerSize = 108;
    masks.bitCount = 16;
    masks.compression = BI_BITFIELDS;
    masks.masks = {0xF800, 0x07E0, 0x001F};
    masks.pixels = std::string(8, '\x33');
    Put(dir + "/bmp/v4-masks", MakeBmp(masks));

    // Masks inside a 56-byte header, rows stored top row first.
    BmpLayout v3 = masks;
    v3.headerSize = 56;
    v3.bitCount = 32;
    v3.height = -2;
    v3.masks = {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000};
    v3.pixels = std::string(16, '\x5C');
    Put(dir + "/bmp/v3-masks-top-down", MakeBmp(v3));

    BmpLayout topDown8 = rle8;
    // BMP allows no run-length coding in top-down bitmaps, so the value copied from rle8 is
    // cleared.
    topDown8.compression = 0;
    topDown8.height = -3;
    topDown8.pixels = std::string(24, '\x07');
    Put(dir + "/bmp/8bit-top-down", MakeBmp(topDown8), 2);

    for (const auto& entry : {std::pair<const char*, JpegKind>{"grey", JpegKind::Grey}, {"colour", JpegKind::Colour},
                              {"progressive", JpegKind::Progressive}, {"grey-progressive", JpegKind::GreyProgressive},
                              {"cmyk", JpegKind::Cmyk}})
    {
        const char* name = entry.first;
        const JpegKind kind = entry.second;
        // Neither 17 nor 9 is a multiple of JPEG's 8-pixel block, so the edge blocks are partly
        // filled. The callback returns one sample per component: 1, 4 or 3.
        WriteJpeg(dir + "/jpeg/" + name, 17, 9, kind, [kind](int x, int y) -> std::vector<JSAMPLE> {
            const JSAMPLE v = static_cast<JSAMPLE>(x * 13 + y * 7);
            if (kind == JpegKind::Grey || kind == JpegKind::GreyProgressive)
                return {v};
            if (kind == JpegKind::Cmyk)
                return {v, 0, 255, 30};
            return {v, static_cast<JSAMPLE>(255 - v), 40};
        });
    }

    std::ofstream(dir + "/banner_list/utf8", std::ios::binary)
        << "1;a.jpg;https://trevano.example/;8000;15.12.2026;Stichw\xC3\xB6rter;x\n"
        "2; b.jpg ;https://trevano.example/tipps/;soon;1.1.2026;Tipps;y;z\n";
    // FC and DF here are not valid UTF-8, unlike the seed above. The literal is split after DF
    // because the hex escape would otherwise take in the following "e".
    std::ofstream(dir + "/banner_list/windows", std::ios::binary) << " \t1;a.jpg;link;-5;1.1.2026;Gr\xFC\xDF" "e;x\r\n;;;;;;\r\nshort;line\r\n";
    return 0;
}
