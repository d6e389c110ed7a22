#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "BmpFixtures.h"
#include "DibImage.h"
#include "JpegFixtures.h"
#include "JpegReader.h"
#include "TempDirTest.h"

namespace
{
std::string Pixels24(int width, int height, std::uint8_t fill)
{
    const std::size_t stride = (static_cast<std::size_t>(width) * 24 + 31) / 32 * 4;
    return std::string(stride * height, static_cast<char>(fill));
}

// Loads through Load on a file in memory, as a caller that opened the file.
int LoadFromMemory(CDibImage& image, const std::string& bytes, const char* options = nullptr)
{
    CFile file;
    EXPECT_TRUE(file.OpenMemory(bytes.data(), bytes.size()));
    return image.Load(file, options);
}

class BmpFileTest : public CTempDirTest
{
protected:

    std::string Write(const std::string& bytes, const std::string& name = "x.bmp")
    {
        const std::string path = m_dir + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

// ---------------------------------------------------------------- codes

struct CodeCase
{
    const char* what;
    std::string bytes;
    int expected;
};

void PrintTo(const CodeCase& c, std::ostream* os)
{
    *os << c.what;
}

BmpLayout Layout24()
{
    BmpLayout s;
    s.pixels = Pixels24(2, 2, 0x40);
    return s;
}

std::string With(BmpLayout s, void (*change)(BmpLayout&))
{
    change(s);
    return MakeBmp(s);
}

class BmpCodeTest : public BmpFileTest, public ::testing::WithParamInterface<CodeCase>
{
};

TEST_P(BmpCodeTest, LoadFileGivesTheCode)
{
    CDibImage image;
    EXPECT_EQ(image.LoadFile(Write(GetParam().bytes).c_str()), GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BmpCodeTest,
    ::testing::Values(
        CodeCase{"24 bits", MakeBmp(Layout24()), DIB_OK},
        CodeCase{"not BM", "XX" + MakeBmp(Layout24()).substr(2), DIB_NOT_A_BITMAP},
        CodeCase{"empty file", "", DIB_NOT_A_BITMAP},
        CodeCase{"width 0", With(Layout24(), [](BmpLayout& s) { s.width = 0; }), DIB_EMPTY_SIZE},
        CodeCase{"height 0, core header", With(Layout24(), [](BmpLayout& s) { s.headerSize = 12; s.height = 0; }),
                 DIB_EMPTY_SIZE},
        CodeCase{"two planes", With(Layout24(), [](BmpLayout& s) { s.planes = 2; }), DIB_BAD_PLANES},
        CodeCase{"3 bits", With(Layout24(), [](BmpLayout& s) { s.bitCount = 3; }), DIB_BAD_BIT_COUNT},
        CodeCase{"16 bits in a core header", With(Layout24(), [](BmpLayout& s) { s.headerSize = 12; s.bitCount = 16; }),
                 DIB_BAD_BIT_COUNT},
        CodeCase{"compression 4", With(Layout24(), [](BmpLayout& s) { s.compression = 4; }), DIB_BAD_COMPRESSION},
        CodeCase{"pixels cut short", With(Layout24(), [](BmpLayout& s) { s.pixels.resize(10); }), DIB_SHORT_PIXEL_DATA},
        CodeCase{"core header, pixels cut short",
                 With(Layout24(), [](BmpLayout& s) { s.headerSize = 12; s.pixels.resize(10); }), DIB_OK},
        CodeCase{"header size 44", With(Layout24(), [](BmpLayout& s) { s.headerSize = 44; }), DIB_OK},
        CodeCase{"header size 64 (OS/2 2.x)", With(Layout24(), [](BmpLayout& s) { s.headerSize = 64; }), DIB_OK},
        CodeCase{"header size 108 (V4)", With(Layout24(), [](BmpLayout& s) { s.headerSize = 108; }), DIB_OK},
        CodeCase{"header size 124 (V5)", With(Layout24(), [](BmpLayout& s) { s.headerSize = 124; }), DIB_OK},
        CodeCase{"unknown header size", With(Layout24(), [](BmpLayout& s) { s.headerSize = 100; }), DIB_NOT_A_BITMAP},
        CodeCase{"top-down (negative height)", With(Layout24(), [](BmpLayout& s) { s.height = -2; }), DIB_NO_MEMORY},
        CodeCase{"size past 32 bits",
                 With(Layout24(), [](BmpLayout& s) { s.width = 0x7FFFFFFF; s.height = 0x7FFFFFFF; s.bitCount = 32; }),
                 DIB_NO_MEMORY},
        CodeCase{"block larger than any allowed",
                 With(Layout24(), [](BmpLayout& s) { s.width = 30000; s.height = 30000; }), DIB_NO_MEMORY}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(BmpFileTest, MissingFileGives8)
{
    CDibImage image;
    EXPECT_EQ(image.LoadFile((m_dir + "/missing.bmp").c_str()), DIB_OPEN_FAILED);
    EXPECT_EQ(image.m_hBlock, nullptr);
}

// ---------------------------------------------------------------- content

TEST_F(BmpFileTest, TwentyFourBitsLoadAsStored)
{
    BmpLayout s = Layout24();
    s.pixels = std::string("\x01\x02\x03\x04\x05\x06\0\0\x07\x08\x09\x0A\x0B\x0C\0\0", 16);
    CDibImage image;
    ASSERT_EQ(image.LoadFile(Write(MakeBmp(s)).c_str()), DIB_OK);
    EXPECT_EQ(image.m_nWidth, 2);
    EXPECT_EQ(image.m_nHeight, 2);
    EXPECT_EQ(image.m_pPalette, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(image.m_pBits), 16), s.pixels);
    EXPECT_EQ(image.m_pInfo->biXPelsPerMeter, 2835) << "the file's resolution";
}

TEST_F(BmpFileTest, CoreHeaderPaletteEntriesAreWidened)
{
    BmpLayout s;
    s.headerSize = 12;
    s.bitCount = 1;
    s.width = 8;
    s.height = 1;
    s.palette = {0x112233, 0xAABBCC};
    s.pixels = std::string("\xF0\0\0\0", 4);
    CDibImage image;
    ASSERT_EQ(image.LoadFile(Write(MakeBmp(s)).c_str()), DIB_OK);
    EXPECT_EQ(image.m_wFormat, 1);
    ASSERT_EQ(image.m_nColors, 2);
    EXPECT_EQ(image.m_pPalette[1].rgbRed, 0xAA);
    EXPECT_EQ(image.m_pPalette[1].rgbGreen, 0xBB);
    EXPECT_EQ(image.m_pPalette[1].rgbBlue, 0xCC);
    EXPECT_EQ(image.m_pPalette[1].rgbReserved, 0);
    EXPECT_EQ(image.m_pBits[0], 0xF0);
}

struct OptionCase
{
    const char* options;
    bool swapped;
    bool inverted;
};

void PrintTo(const OptionCase& c, std::ostream* os)
{
    *os << "[" << (c.options ? c.options : "none") << "]";
}

class BmpOptionTest : public ::testing::TestWithParam<OptionCase>
{
};

TEST_P(BmpOptionTest, InvertPaletteAndBits)
{
    BmpLayout s;
    s.bitCount = 1;
    s.width = 8;
    s.height = 1;
    s.palette = {0x000000, 0xFFFFFF};
    s.pixels = std::string("\x0F\0\0\0", 4);
    CDibImage image;
    ASSERT_EQ(LoadFromMemory(image, MakeBmp(s), GetParam().options), DIB_OK);
    EXPECT_EQ(image.m_pPalette[0].rgbRed, GetParam().swapped ? 0xFF : 0x00);
    EXPECT_EQ(image.m_pBits[0], GetParam().inverted ? 0xF0 : 0x0F);
}

INSTANTIATE_TEST_SUITE_P(Options, BmpOptionTest,
                         ::testing::Values(OptionCase{nullptr, false, false}, OptionCase{"inv", true, false},
                                           OptionCase{"INV", true, false}, OptionCase{"invb", false, true},
                                           OptionCase{"InvB", false, true}, OptionCase{"inv,invb", true, true},
                                           OptionCase{" \tinv  invb ", true, true}, OptionCase{"invx", false, false},
                                           OptionCase{"inverse", false, false}),
                         [](const ::testing::TestParamInfo<OptionCase>& info) {
                             return "Case" + std::to_string(info.index);
                         });

TEST(BmpHeaderTest, SixteenByteHeaderColours)
{
    for (auto [bits, colors] : {std::pair<int, int>{24, 0}, {8, 256}})
    {
        BmpLayout s;
        s.headerSize = 16;
        s.bitCount = static_cast<std::uint16_t>(bits);
        s.palette.assign(static_cast<std::size_t>(colors), 0x010203);
        s.pixels = std::string(static_cast<std::size_t>(bits == 24 ? 16 : 8), '\x05');
        CDibImage image;
        ASSERT_EQ(LoadFromMemory(image, MakeBmp(s)), DIB_OK) << bits;
        EXPECT_EQ(image.m_nColors, colors) << bits;
        EXPECT_EQ(image.m_pPalette == nullptr, colors == 0);
    }
}

TEST(BmpHeaderTest, V4HeaderWithMasksReadsTheMasksFromTheHeader)
{
    BmpLayout s;
    s.headerSize = 108;
    s.bitCount = 32;
    s.compression = BI_BITFIELDS;
    s.masks = {0x00FF0000, 0x0000FF00, 0x000000FF};
    s.pixels = std::string(16, '\x11');
    CDibImage image;
    ASSERT_EQ(LoadFromMemory(image, MakeBmp(s)), DIB_OK);
    EXPECT_EQ(image.m_nWidth, 2) << "not the empty image of an unread header";
    ASSERT_NE(image.m_pMasks, nullptr);
    EXPECT_EQ(image.m_pMasks[0], 0x00FF0000u);
    EXPECT_EQ(image.m_pMasks[2], 0x000000FFu);
    EXPECT_EQ(image.m_pBits[0], 0x11);
}

// Three members "BA" -> "BA" -> "BA", each holding a 1x1 24-bit bitmap of
// its own colour.
std::string BitmapArray(int members)
{
    std::vector<std::string> bmps;
    for (int i = 0; i < members; ++i)
    {
        BmpLayout s;
        s.width = 1;
        s.height = 1;
        s.pixels = std::string(4, static_cast<char>(0x10 * (i + 1)));
        bmps.push_back(MakeBmp(s));
    }
    // Each member: "BA", size, next offset, 2 x 16-bit display size, then
    // its BM file; pixel offsets inside each BM count from the file's start.
    std::string file;
    std::vector<std::size_t> starts;
    std::size_t at = 0;
    for (const std::string& bmp : bmps)
    {
        starts.push_back(at);
        at += 14 + bmp.size();
    }
    for (int i = 0; i < members; ++i)
    {
        std::string bmp = bmps[static_cast<std::size_t>(i)];
        const std::uint32_t off = static_cast<std::uint32_t>(starts[static_cast<std::size_t>(i)] + 14 + 54);
        std::memcpy(&bmp[10], &off, 4);
        CBytes head;
        const std::uint32_t next = i + 1 < members ? static_cast<std::uint32_t>(starts[static_cast<std::size_t>(i) + 1]) : 0;
        head.U8('B').U8('A').U32(40).U32(next).U16(0).U16(0);
        file += head.Str() + bmp;
    }
    return file;
}

TEST(BmpArrayTest, IndexPicksTheMember)
{
    for (int index : {0, 1, 2})
    {
        CDibImage image;
        const std::string options = "index=" + std::to_string(index);
        ASSERT_EQ(LoadFromMemory(image, BitmapArray(3), options.c_str()), DIB_OK) << index;
        EXPECT_EQ(image.m_pBits[0], 0x10 * (index + 1)) << index;
    }
    CDibImage image;
    EXPECT_EQ(LoadFromMemory(image, BitmapArray(2), "INDEX=2"), DIB_NO_SUCH_INDEX);
}

// ---------------------------------------------------------------- RLE

BmpLayout Rle(int compression, int bitCount, int width, int height, const std::string& data)
{
    BmpLayout s;
    s.bitCount = static_cast<std::uint16_t>(bitCount);
    s.compression = static_cast<std::uint32_t>(compression);
    s.width = width;
    s.height = height;
    s.palette.assign(bitCount == 8 ? 256 : 16, 0);
    s.pixels = data;
    return s;
}

std::string Bits(const CDibImage& image)
{
    return std::string(reinterpret_cast<const char*>(image.m_pBits), static_cast<std::size_t>(image.m_nImageSize));
}

TEST(BmpRleTest, Rle8RunsAbsoluteRunsDeltaAndEnd)
{
    // Row 0: 3 x 7, absolute 1 2 3 (padded), end of line.
    // Row 1: delta 2 right, 1 x 9, end of bitmap.
    const std::string data("\x03\x07\x00\x03\x01\x02\x03\x00\x00\x00"
                           "\x00\x02\x02\x00\x01\x09\x00\x01",
                           18);
    CDibImage image;
    ASSERT_EQ(LoadFromMemory(image, MakeBmp(Rle(1, 8, 8, 3, data))), DIB_OK);
    EXPECT_EQ(Bits(image), std::string("\x07\x07\x07\x01\x02\x03\0\0"
                                       "\0\0\x09\0\0\0\0\0"
                                       "\0\0\0\0\0\0\0\0",
                                       24));
}

TEST(BmpRleTest, Rle4NibblesAndOddAbsoluteRuns)
{
    // 5 pixels of 0xAB (A B A B A), end of line, absolute 3 pixels 1 2 3
    // (two bytes, padded to an even count), end of bitmap.
    const std::string data("\x05\xAB\x00\x00\x00\x03\x12\x30\x00\x01", 10);
    CDibImage image;
    ASSERT_EQ(LoadFromMemory(image, MakeBmp(Rle(2, 4, 6, 2, data))), DIB_OK);
    EXPECT_EQ(Bits(image), std::string("\xAB\xAB\xA0\0"
                                       "\x12\x30\0\0",
                                       8));
}

TEST(BmpRleTest, DataCutShortLeavesTheRestZero)
{
    CDibImage image;
    ASSERT_EQ(LoadFromMemory(image, MakeBmp(Rle(1, 8, 4, 2, std::string("\x02\x05", 2)))), DIB_OK);
    EXPECT_EQ(Bits(image), std::string("\x05\x05\0\0\0\0\0\0", 8));
}

struct OverrunCase
{
    const char* what;
    int compression;
    std::string data;
};

void PrintTo(const OverrunCase& c, std::ostream* os)
{
    *os << c.what;
}

class BmpRleOverrunTest : public ::testing::TestWithParam<OverrunCase>
{
};

// Runs past the pixel area are dropped; the sanitizer build checks that
// nothing is written outside.
TEST_P(BmpRleOverrunTest, NeverWritesOutsideThePixels)
{
    const int bits = GetParam().compression == 1 ? 8 : 4;
    CDibImage image;
    ASSERT_EQ(LoadFromMemory(image, MakeBmp(Rle(GetParam().compression, bits, 4, 2, GetParam().data))), DIB_OK);
    EXPECT_EQ(image.m_nImageSize, 8) << "a 4 x 2 area of 8 or 4 bits has two rows of 4 bytes";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BmpRleOverrunTest,
    ::testing::Values(OverrunCase{"RLE8 long run", 1, std::string("\xFF\x01\xFF\x01", 4)},
                      OverrunCase{"RLE8 big delta", 1, std::string("\x00\x02\xFF\xFF\x01\x01", 6)},
                      OverrunCase{"RLE8 long absolute run", 1, std::string("\x00\xFF") + std::string(255, '\x03')},
                      OverrunCase{"RLE8 end of lines past the end", 1, std::string("\x00\x00\x00\x00\x00\x00\x00\x00", 8)},
                      OverrunCase{"RLE4 long run", 2, std::string("\xFF\x12", 2)},
                      OverrunCase{"RLE4 delta far down", 2, std::string("\x00\x02\x00\xFF\x02\x12", 6)},
                      OverrunCase{"RLE4 long absolute run", 2, std::string("\x00\xFF") + std::string(128, '\x45')}),
    [](const ::testing::TestParamInfo<OverrunCase>& info) { return "Case" + std::to_string(info.index); });

// ---------------------------------------------------------------- saving

TEST_F(BmpFileTest, SaveWritesThePixelOffsetTheBlockHas)
{
    struct SaveCase
    {
        JpegKind kind;
        std::uint32_t offset;
    };
    for (const SaveCase& c : {SaveCase{JpegKind::Grey, 14 + 40 + 1024}, SaveCase{JpegKind::Colour, 54}})
    {
        const std::string jpeg = m_dir + "/in.jpg";
        ASSERT_TRUE(WriteJpeg(jpeg, 5, 3, c.kind, [c](int x, int y) -> std::vector<JSAMPLE> {
            if (c.kind == JpegKind::Grey)
                return {static_cast<JSAMPLE>(x * 40 + y)};
            return {static_cast<JSAMPLE>(x * 40), static_cast<JSAMPLE>(y * 60), 90};
        }));
        CDibImage source(JpegFileToDib(jpeg.c_str()));
        ASSERT_NE(source.m_hBlock, nullptr);

        const std::string out = m_dir + "/out.bmp";
        {
            CFile file;
            ASSERT_TRUE(file.Open(out.c_str(), CFile::Mode::Create));
            ASSERT_EQ(source.Save(file, source.m_hBlock), DIB_OK);
        }
        std::ifstream in(out, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GE(bytes.size(), 14u);
        EXPECT_EQ(bytes.substr(0, 2), "BM");
        std::uint32_t size = 0, offset = 0;
        std::memcpy(&size, &bytes[2], 4);
        std::memcpy(&offset, &bytes[10], 4);
        EXPECT_EQ(size, bytes.size());
        EXPECT_EQ(offset, c.offset);

        CDibImage reloaded;
        ASSERT_EQ(reloaded.LoadFile(out.c_str()), DIB_OK);
        EXPECT_EQ(Bits(reloaded), Bits(source)) << "saved and read back";
    }
}

TEST(BmpSaveTest, NoBlockGives10)
{
    CDibImage image;
    CFile file;
    EXPECT_EQ(image.Save(file, nullptr), DIB_NO_BLOCK);
}

TEST(BmpLoadTest, LoadZeroesWhatDecodingDoesNotReach)
{
    CDibImage image;
    // A first image leaves garbage behind in freed memory, a second one
    // decoded only in part must not show it.
    ASSERT_EQ(LoadFromMemory(image, MakeBmp(Rle(1, 8, 64, 64, std::string(4096, '\x77')))), DIB_OK);
    ASSERT_EQ(LoadFromMemory(image, MakeBmp(Rle(1, 8, 64, 64, std::string("\x01\x05", 2)))), DIB_OK);
    const std::string bits = Bits(image);
    EXPECT_EQ(bits[0], '\x05');
    EXPECT_EQ(bits.find_first_not_of('\0', 1), std::string::npos);
}
} // namespace
