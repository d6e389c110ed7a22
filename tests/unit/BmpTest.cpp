/*
 * Checks how CDibImage turns BMP bytes into a bottom-up bitmap in memory, which code it gives for
 * input it rejects, and what it writes back on saving. The usual path is a BmpLayout filled by the
 * test, turned into file bytes by MakeBmp, and loaded either from disk with LoadFile or from
 * memory with LoadFromMemory. The image's public fields and pixel area are then compared with
 * values worked out by hand. Tables of cases drive the parameterized tests, while single tests
 * cover content, bitmap arrays, RLE decoding and saving. Where a test follows a pointer into the
 * image, it first asserts that the load succeeded.
 */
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
// The height must not be negative, since the product is unsigned and -2 would ask for an enormous
// string. Top-down cases built on this keep the area made for the positive height and change the
// sign in the header alone.
std::string Pixels24(int width, int height, std::uint8_t fill)
{
    // Rows are padded to a multiple of four bytes. For width 2 that is 48 bits, (48 + 31) / 32 = 2
    // words, so 8 bytes: 6 of pixels and 2 of padding. Two rows make 16 bytes.
    const std::size_t stride = (static_cast<std::size_t>(width) * 24 + 31) / 32 * 4;
    return std::string(stride * height, static_cast<char>(fill));
}

// The pixel area as the image holds it.
std::string Bits(const CDibImage& image)
{
    // The length comes from the image and not from a terminator, so zero bytes are kept and a
    // comparison also notices a wrong size. Call it only after a successful load, when the pointer
    // and the size belong together.
    return std::string(reinterpret_cast<const char*>(image.m_pBits), static_cast<std::size_t>(image.m_nImageSize));
}

// Loads through Load on a file in memory, as a caller that opened the file.
int LoadFromMemory(CDibImage& image, const std::string& bytes, const char* options = nullptr)
{
    CFile file;
    // A non-fatal check is needed here, because the fatal ASSERT macros of gtest return without a
    // value and compile only in functions returning void. The bytes must stay alive during Load; a
    // temporary passed by the caller lasts until the whole calling expression ends.
    EXPECT_TRUE(file.OpenMemory(bytes.data(), bytes.size()));
    return image.Load(file, options);
}

// Adds a way to put bytes on disk for the tests that go through LoadFile or read a saved file
// back. The files go into m_dir, which comes from CTempDirTest.
class BmpFileTest : public CTempDirTest
{
protected:

    // Returns the full path so that the call can be nested inside LoadFile. A second call with the
    // same name in one test replaces the earlier file.
    std::string Write(const std::string& bytes, const std::string& name = "x.bmp")
    {
        const std::string path = m_dir + "/" + name;
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before the path is returned. A named stream would still hold buffered
        // bytes at the return expression. Binary mode keeps 0x0A bytes from being translated on
        // platforms that do so.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

// ---------------------------------------------------------------- codes

struct CodeCase
{
    const char* what;
    // Holds the complete file, headers included. It is built while the table is set up, so a test
    // run only writes and loads it.
    std::string bytes;
    // Where a file has two faults, this fixes which one is reported. Compression 4 at 30000 x
    // 30000 expects DIB_BAD_COMPRESSION, while the same size uncompressed expects DIB_NO_MEMORY,
    // so the format checks have to come before the size check.
    int expected;
};

// gtest finds this by argument-dependent lookup, so it must stay in the same namespace as the
// struct. Without it a failing case would be printed as a dump of the object's raw bytes.
void PrintTo(const CodeCase& c, std::ostream* os)
{
    *os << c.what;
}

// The valid starting point that the case tables spoil one field at a time. It sets only the pixels
// and relies on the defaults of BmpLayout for the rest, which the content test below expects to
// load as 2 x 2 without a palette.
BmpLayout Layout24()
{
    BmpLayout s;
    s.pixels = Pixels24(2, 2, 0x40);
    return s;
}

// The layout is taken by value, so a change never leaks into another case. The change is a plain
// function pointer, which lambdas convert to only if they capture nothing. Pixels are not
// recomputed: a case that sets the size to 30000 x 30000 still carries the 16 bytes of the 2 x 2
// image.
std::string With(BmpLayout s, void (*change)(BmpLayout&))
{
    change(s);
    return MakeBmp(s);
}

// WithParamInterface adds the parameter to a fixture that already is a gtest Test. Deriving from
// TestWithParam as well would bring in the Test base a second time.
class BmpCodeTest : public BmpFileTest, public ::testing::WithParamInterface<CodeCase>
{
};

// Some limits the tables pin down: 256 colours are accepted even at 1 bit, 257 at 8 bits are not.
// A height of INT32_MIN is read as 2^31 top-down rows, which at 8 bytes a row are 2^34 bytes, so
// the expected code is the one for memory and not the one for an empty size.
TEST_P(BmpCodeTest, LoadFileGivesTheCode)
{
    CDibImage image;
    // The path returned by Write is a temporary that lives until the end of the full expression,
    // so the pointer from c_str() is valid throughout LoadFile.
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
        CodeCase{"top-down, pixels cut short", With(Layout24(), [](BmpLayout& s) { s.height = -2; s.pixels.resize(10); }),
                 DIB_SHORT_PIXEL_DATA},
        CodeCase{"core header, pixels cut short",
                 With(Layout24(), [](BmpLayout& s) { s.headerSize = 12; s.pixels.resize(10); }), DIB_OK},
        CodeCase{"header size 44", With(Layout24(), [](BmpLayout& s) { s.headerSize = 44; }), DIB_OK},
        CodeCase{"header size 64 (OS/2 2.x)", With(Layout24(), [](BmpLayout& s) { s.headerSize = 64; }), DIB_OK},
        CodeCase{"header size 108 (V4)", With(Layout24(), [](BmpLayout& s) { s.headerSize = 108; }), DIB_OK},
        CodeCase{"header size 124 (V5)", With(Layout24(), [](BmpLayout& s) { s.headerSize = 124; }), DIB_OK},
        CodeCase{"unknown header size", With(Layout24(), [](BmpLayout& s) { s.headerSize = 100; }), DIB_NOT_A_BITMAP},
        CodeCase{"top-down (negative height)", With(Layout24(), [](BmpLayout& s) { s.height = -2; }), DIB_OK},
        CodeCase{"size past 32 bits",
                 With(Layout24(), [](BmpLayout& s) { s.width = 0x7FFFFFFF; s.height = 0x7FFFFFFF; s.bitCount = 32; }),
                 DIB_NO_MEMORY},
        CodeCase{"block larger than any allowed",
                 With(Layout24(), [](BmpLayout& s) { s.width = 30000; s.height = 30000; }), DIB_NO_MEMORY}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return "Case" + std::to_string(info.index); });

// Header sizes: the info header with its masks inside (52 and 56 bytes),
// its OS/2 relatives, and sizes no header has.
INSTANTIATE_TEST_SUITE_P(
    HeaderSizes, BmpCodeTest,
    ::testing::Values(
        CodeCase{"header size 52", With(Layout24(), [](BmpLayout& s) { s.headerSize = 52; }), DIB_OK},
        CodeCase{"header size 56", With(Layout24(), [](BmpLayout& s) { s.headerSize = 56; }), DIB_OK},
        CodeCase{"header size 48 (OS/2 2.x, cut)", With(Layout24(), [](BmpLayout& s) { s.headerSize = 48; }), DIB_OK},
        CodeCase{"header size 60 (OS/2 2.x, cut)", With(Layout24(), [](BmpLayout& s) { s.headerSize = 60; }), DIB_OK},
        CodeCase{"header size 0", "BM" + std::string(12, '\0') + std::string(4, '\0') + MakeBmp(Layout24()).substr(18),
                 DIB_NOT_A_BITMAP},
        CodeCase{"header size 41", With(Layout24(), [](BmpLayout& s) { s.headerSize = 41; }), DIB_NOT_A_BITMAP},
        CodeCase{"header size 54", With(Layout24(), [](BmpLayout& s) { s.headerSize = 54; }), DIB_NOT_A_BITMAP},
        CodeCase{"header size 68", With(Layout24(), [](BmpLayout& s) { s.headerSize = 68; }), DIB_NOT_A_BITMAP},
        CodeCase{"header size 200", With(Layout24(), [](BmpLayout& s) { s.headerSize = 200; }), DIB_NOT_A_BITMAP}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return "Case" + std::to_string(info.index); });

// Builds a layout whose palette, masks and pixel area agree with the bit count, so that the
// compression or the row order is what decides the result. Heights should be small, as the pixel
// area is really allocated; cases with extreme sizes change the field afterwards through With.
BmpLayout Layout(std::uint16_t bitCount, std::uint32_t compression, std::int32_t height = 2)
{
    BmpLayout s;
    s.bitCount = bitCount;
    s.compression = compression;
    s.height = height;
    // Up to 8 bits the pixels are palette indices, so a full table is given: 2, 16 or 256 entries
    // for 1, 4 or 8 bits.
    if (bitCount <= 8)
        s.palette.assign(std::size_t(1) << bitCount, 0x808080);
    // The masks depend on the compression alone. The 1, 4, 8 and 24-bit cases with this number
    // therefore carry them too and are refused for the combination, not for masks that are absent.
    if (compression == BI_BITFIELDS)
        s.masks = {0xF800, 0x07E0, 0x001F};
    // The 2 is the default width of the layout. At 8 bits this gives (16 + 31) / 32 * 4 = 4 bytes
    // a row, at 24 and at 32 bits 8.
    const std::size_t stride = (2u * bitCount + 31) / 32 * 4;
    // The negative height of a top-down image is turned positive before it becomes a size. In the
    // RLE cases the same bytes are read as runs: 0x11 0x11 asks for 17 pixels in a row of 2, and
    // the load is still expected to succeed.
    s.pixels = std::string(stride * static_cast<std::size_t>(height < 0 ? -height : height), '\x11');
    return s;
}

// Compressions with the bit counts and row orders they allow: bit fields at
// 16 and 32 bits (at 1 bit the same number is a compression not decoded
// here), RLE8 at 8 and RLE4 at 4 bits, both bottom-up only.
INSTANTIATE_TEST_SUITE_P(
    Compression, BmpCodeTest,
    ::testing::Values(
        CodeCase{"bit fields, 16 bits", MakeBmp(Layout(16, BI_BITFIELDS)), DIB_OK},
        CodeCase{"bit fields, 32 bits", MakeBmp(Layout(32, BI_BITFIELDS)), DIB_OK},
        CodeCase{"bit fields, 16 bits, top-down", MakeBmp(Layout(16, BI_BITFIELDS, -2)), DIB_OK},
        CodeCase{"compression 3, 1 bit", MakeBmp(Layout(1, BI_BITFIELDS)), DIB_BAD_COMPRESSION},
        CodeCase{"compression 3, 4 bits", MakeBmp(Layout(4, BI_BITFIELDS)), DIB_BAD_COMPRESSION},
        CodeCase{"compression 3, 8 bits", MakeBmp(Layout(8, BI_BITFIELDS)), DIB_BAD_COMPRESSION},
        CodeCase{"compression 3, 24 bits", MakeBmp(Layout(24, BI_BITFIELDS)), DIB_BAD_COMPRESSION},
        CodeCase{"compression 3, 1 bit, 64-byte header",
                 With(Layout(1, BI_BITFIELDS), [](BmpLayout& s) { s.headerSize = 64; s.masks.clear(); }),
                 DIB_BAD_COMPRESSION},
        CodeCase{"RLE8, 8 bits", MakeBmp(Layout(8, 1)), DIB_OK},
        CodeCase{"RLE4, 4 bits", MakeBmp(Layout(4, 2)), DIB_OK},
        CodeCase{"RLE8, 4 bits", MakeBmp(Layout(4, 1)), DIB_BAD_COMPRESSION},
        CodeCase{"RLE8, 24 bits", MakeBmp(Layout(24, 1)), DIB_BAD_COMPRESSION},
        CodeCase{"RLE4, 8 bits", MakeBmp(Layout(8, 2)), DIB_BAD_COMPRESSION},
        CodeCase{"RLE8, top-down", MakeBmp(Layout(8, 1, -2)), DIB_BAD_COMPRESSION},
        CodeCase{"RLE4, top-down", MakeBmp(Layout(4, 2, -2)), DIB_BAD_COMPRESSION},
        CodeCase{"compression 4", MakeBmp(Layout(24, 4)), DIB_BAD_COMPRESSION},
        CodeCase{"compression 4, larger than any block",
                 With(Layout(24, 4), [](BmpLayout& s) { s.width = 30000; s.height = 30000; }), DIB_BAD_COMPRESSION}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return "Case" + std::to_string(info.index); });

// Files the reader does not take get the code of their fault, never the
// one of a block that could not be had.
INSTANTIATE_TEST_SUITE_P(
    FormatNotMemory, BmpCodeTest,
    ::testing::Values(
        CodeCase{"negative width", With(Layout24(), [](BmpLayout& s) { s.width = -2; }), DIB_EMPTY_SIZE},
        CodeCase{"negative width and height", With(Layout24(), [](BmpLayout& s) { s.width = -2; s.height = -2; }),
                 DIB_EMPTY_SIZE},
        CodeCase{"most negative width", With(Layout24(), [](BmpLayout& s) { s.width = INT32_MIN; }), DIB_EMPTY_SIZE},
        CodeCase{"8 bits, 257 colours", With(Layout(8, BI_RGB), [](BmpLayout& s) { s.clrUsed = 257; }),
                 DIB_BAD_COLORS},
        CodeCase{"1 bit, 2^32 - 1 colours", With(Layout(1, BI_RGB), [](BmpLayout& s) { s.clrUsed = 0xFFFFFFFF; }),
                 DIB_BAD_COLORS},
        CodeCase{"24 bits, 2^28 colours", With(Layout24(), [](BmpLayout& s) { s.clrUsed = 0x10000000; }),
                 DIB_BAD_COLORS},
        CodeCase{"1 bit, 256 colours", With(Layout(1, BI_RGB), [](BmpLayout& s) { s.clrUsed = 256; s.palette.resize(256); }),
                 DIB_OK},
        CodeCase{"24 bits, a 256-colour table", With(Layout24(), [](BmpLayout& s) { s.clrUsed = 256; s.palette.resize(256); }),
                 DIB_OK},
        CodeCase{"RLE8, top-down, larger than any block",
                 With(Layout(8, 1, -2), [](BmpLayout& s) { s.width = 30000; s.height = -30000; }), DIB_BAD_COMPRESSION},
        CodeCase{"top-down, 2^31 rows", With(Layout24(), [](BmpLayout& s) { s.height = INT32_MIN; }), DIB_NO_MEMORY}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return "Case" + std::to_string(info.index); });

// A failed open must also leave the image without a block, so a caller can test the handle as well
// as the code.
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
    // The explicit length is needed because the constructor would otherwise stop at the first zero
    // byte. Each row is two pixels of three bytes followed by two bytes of padding, and the
    // different values show any swap of rows or colours.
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
    // The 12-byte core header goes with palette entries of three bytes, while the image keeps
    // four-byte entries with a reserved byte. Entry 1, 0xAABBCC, must therefore come out as red
    // AA, green BB, blue CC and reserved 0. Reading the table with the wrong entry size would
    // shift the colours of this second entry.
    s.headerSize = 12;
    s.bitCount = 1;
    s.width = 8;
    s.height = 1;
    s.palette = {0x112233, 0xAABBCC};
    s.pixels = std::string("\xF0\0\0\0", 4);
    CDibImage image;
    ASSERT_EQ(image.LoadFile(Write(MakeBmp(s)).c_str()), DIB_OK);
    EXPECT_EQ(image.m_wFormat, 1);
    // Fatal on a mismatch, since the lines below read entry 1 and would run past a shorter table.
    ASSERT_EQ(image.m_nColors, 2);
    EXPECT_EQ(image.m_pPalette[1].rgbRed, 0xAA);
    EXPECT_EQ(image.m_pPalette[1].rgbGreen, 0xBB);
    EXPECT_EQ(image.m_pPalette[1].rgbBlue, 0xCC);
    EXPECT_EQ(image.m_pPalette[1].rgbReserved, 0);
    EXPECT_EQ(image.m_pBits[0], 0xF0);
}

struct OptionCase
{
    // Null stands for a load without an option string.
    const char* options;
    // Tells whether the palette colours change places; the next field tells whether the pixel bits
    // are flipped. The two effects are separate, and "inv,invb" asks for both.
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

// The palette is black then white and the pixel byte is 0x0F. With "inv" the red of entry 0 goes
// from 00 to FF and the byte stays; with "invb" the byte becomes 0xF0 and the palette stays.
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

// Option words match as a whole and without regard to case, with commas, blanks or tabs between
// them. "invx" and "inverse" must do nothing, which a search for the prefix "inv" would get wrong.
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
    // A 16-byte header ends right after the bit count and has no field for the number of colours.
    // The count has to follow from the bits: none at 24, 256 at 8.
    for (auto [bits, colors] : {std::pair<int, int>{24, 0}, {8, 256}})
    {
        BmpLayout s;
        s.headerSize = 16;
        s.bitCount = static_cast<std::uint16_t>(bits);
        s.palette.assign(static_cast<std::size_t>(colors), 0x010203);
        // Two rows of two pixels: 8 bytes a row at 24 bits, 4 bytes a row at 8 bits.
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
    // If the masks were taken from the pixel bytes they would read 0x11111111, and if the masks
    // were taken for pixels the first byte would not be 0x11. The checks below catch both
    // mistakes.
    s.pixels = std::string(16, '\x11');
    CDibImage image;
    ASSERT_EQ(LoadFromMemory(image, MakeBmp(s)), DIB_OK);
    EXPECT_EQ(image.m_nWidth, 2) << "not the empty image of an unread header";
    ASSERT_NE(image.m_pMasks, nullptr);
    EXPECT_EQ(image.m_pMasks[0], 0x00FF0000u);
    EXPECT_EQ(image.m_pMasks[2], 0x000000FFu);
    EXPECT_EQ(image.m_pBits[0], 0x11);
}

// ---------------------------------------------------------------- masks

struct MaskCase
{
    const char* what;
    std::uint32_t headerSize;
    std::uint16_t bitCount;
    // Red, green and blue in that order, with alpha as a fourth entry in the 56-byte cases. The
    // test reads the first three, so a case must give at least that many.
    std::vector<std::uint32_t> masks; // as the file holds them
    // Two pixels take 4 bytes at 16 bits and 8 at 32 bits, so these rows need no extra padding.
    std::string pixels;               // one row of two pixels, padded
};

void PrintTo(const MaskCase& c, std::ostream* os)
{
    *os << c.what;
}

class BmpMaskTest : public ::testing::TestWithParam<MaskCase>
{
};

// The masks come from where the header keeps them, never from the pixels.
TEST_P(BmpMaskTest, MasksAreReadWhereTheHeaderHasThem)
{
    const MaskCase& c = GetParam();
    BmpLayout s;
    s.headerSize = c.headerSize;
    s.bitCount = c.bitCount;
    s.compression = BI_BITFIELDS;
    s.width = 2;
    s.height = 1;
    s.masks = c.masks;
    s.pixels = c.pixels;
    CDibImage image;
    ASSERT_EQ(LoadFromMemory(image, MakeBmp(s)), DIB_OK);
    EXPECT_EQ(image.m_nWidth, 2);
    EXPECT_EQ(image.m_nHeight, 1);
    EXPECT_EQ(image.m_nBitCount, c.bitCount);
    // Both checks are fatal because the loop below follows the mask pointer.
    ASSERT_TRUE(image.m_bHasMasks);
    ASSERT_NE(image.m_pMasks, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(image.m_pMasks[i], c.masks[static_cast<std::size_t>(i)]) << "mask " << i;
    auto* base = reinterpret_cast<std::uint8_t*>(image.m_pInfo);
    EXPECT_EQ(image.m_pInfo->biSize, 40u) << "held as an info header with masks";
    EXPECT_EQ(image.m_pInfo->biCompression, BI_BITFIELDS);
    // The pixels start after 40 bytes of header and three masks of 4 bytes, 40 + 12 = 52, whatever
    // header the file had. A fourth mask for alpha is not kept in the block; if it were, the
    // pixels would start at 56.
    EXPECT_EQ(image.m_pBits, base + 52);
    EXPECT_EQ(Bits(image), c.pixels);
}

// Pixels are stored low byte first: 03 00 00 F8 holds 0x0003 and 0xF800, a little blue and full
// red in 5-6-5. The sets of masks differ between cases, so a reader that falls back on fixed 5-6-5
// masks fails at 4-4-4 or 10-10-10.
INSTANTIATE_TEST_SUITE_P(
    HeaderSizes, BmpMaskTest,
    ::testing::Values(
        MaskCase{"40 bytes, masks after it, 16 bits 5-6-5", 40, 16, {0xF800, 0x07E0, 0x001F},
                 std::string("\x03\x00\x00\xF8", 4)},
        MaskCase{"52 bytes, 16 bits 5-6-5", 52, 16, {0xF800, 0x07E0, 0x001F}, std::string("\x03\x00\x00\xF8", 4)},
        MaskCase{"52 bytes, 16 bits 4-4-4", 52, 16, {0x0F00, 0x00F0, 0x000F}, std::string("\x21\x03\xFF\x0F", 4)},
        MaskCase{"56 bytes, 16 bits 5-5-5 and alpha", 56, 16, {0x7C00, 0x03E0, 0x001F, 0x8000},
                 std::string("\x1F\x80\xE0\x03", 4)},
        MaskCase{"52 bytes, 32 bits 10-10-10", 52, 32, {0x3FF00000, 0x000FFC00, 0x000003FF},
                 std::string("\x03\x00\x00\x00\x00\x00\xF0\x3F", 8)},
        MaskCase{"56 bytes, 32 bits blue-green-red and alpha", 56, 32, {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000},
                 std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
        MaskCase{"108 bytes, 16 bits 5-6-5", 108, 16, {0xF800, 0x07E0, 0x001F}, std::string("\x03\x00\x00\xF8", 4)},
        MaskCase{"124 bytes, 32 bits", 124, 32, {0x00FF0000, 0x0000FF00, 0x000000FF},
                 std::string("\x10\x20\x30\x00\x40\x50\x60\x00", 8)}),
    [](const ::testing::TestParamInfo<MaskCase>& info) { return "Case" + std::to_string(info.index); });

// ---------------------------------------------------------------- top-down

struct TopDownCase
{
    const char* what;
    std::uint32_t headerSize;
    std::uint16_t bitCount;
    std::uint32_t compression;
    std::int32_t width;
    // One string is one whole row with its padding, and the number of strings gives the height.
    std::vector<std::string> rows; // as the file stores them, top row first
    // Written out by hand instead of being derived from the rows, so an error in the reversal
    // cannot hide in the expected value.
    std::string bottomUp;          // the rows as the image must hold them
};

void PrintTo(const TopDownCase& c, std::ostream* os)
{
    *os << c.what;
}

class BmpTopDownTest : public ::testing::TestWithParam<TopDownCase>
{
protected:
    // Builds the same picture in either row order: with true a negative height and the rows from
    // the top down, with false a positive height and the bytes already reversed. It hides the free
    // function of the same name inside this fixture and its tests.
    BmpLayout Layout(bool topDown) const
    {
        const TopDownCase& c = GetParam();
        BmpLayout s;
        s.headerSize = c.headerSize;
        s.bitCount = c.bitCount;
        s.compression = c.compression;
        s.width = c.width;
        const auto height = static_cast<std::int32_t>(c.rows.size());
        // The sign of the height is what marks the row order in the file. Three rows stored from
        // the top down are written as -3.
        s.height = topDown ? -height : height;
        if (c.bitCount <= 8)
            s.palette.assign(std::size_t(1) << c.bitCount, 0x102030);
        if (c.compression == BI_BITFIELDS)
            s.masks = {0x7C00, 0x03E0, 0x001F};
        if (topDown)
            for (const std::string& row : c.rows)
                s.pixels += row;
        else
            s.pixels = c.bottomUp;
        return s;
    }
};

// The image must not pass the negative height on: both its own height and the one in the info
// header are positive, and the rows are reversed to match.
TEST_P(BmpTopDownTest, RowsAreTurnedToBottomUp)
{
    const TopDownCase& c = GetParam();
    CDibImage image;
    ASSERT_EQ(LoadFromMemory(image, MakeBmp(Layout(true))), DIB_OK);
    EXPECT_EQ(image.m_nWidth, c.width);
    EXPECT_EQ(image.m_nHeight, static_cast<int>(c.rows.size()));
    EXPECT_EQ(image.m_pInfo->biHeight, static_cast<std::int32_t>(c.rows.size())) << "held bottom-up";
    EXPECT_EQ(Bits(image), c.bottomUp);
}

TEST_P(BmpTopDownTest, LoadsAsTheSameBottomUpFile)
{
    CDibImage topDown, bottomUp;
    ASSERT_EQ(LoadFromMemory(topDown, MakeBmp(Layout(true))), DIB_OK);
    ASSERT_EQ(LoadFromMemory(bottomUp, MakeBmp(Layout(false))), DIB_OK);
    // Fatal on a mismatch, because the comparison below runs over this many bytes in both blocks
    // and would read past the end of a smaller one.
    ASSERT_EQ(topDown.m_nBlockSize, bottomUp.m_nBlockSize);
    EXPECT_EQ(std::memcmp(topDown.m_pInfo, bottomUp.m_pInfo, static_cast<std::size_t>(topDown.m_nBlockSize)), 0)
        << "header, masks, palette and pixels alike";
}

// Even, odd and single row counts are covered, as a reversal by swapping leaves a middle row in
// place and has nothing to do for one row. In the first case 9 pixels of 1 bit fill (9 + 31) / 32
// * 4 = 4 bytes a row, and the rows starting 80, 55, FF come out as FF, 55, 80. Padding bytes move
// with their row.
INSTANTIATE_TEST_SUITE_P(
    BitCounts, BmpTopDownTest,
    ::testing::Values(
        TopDownCase{"1 bit, 9 wide, 3 rows", 40, 1, BI_RGB, 9,
                    {std::string("\x80\x00\x00\x00", 4), std::string("\x55\x80\x00\x00", 4),
                     std::string("\xFF\x80\x00\x00", 4)},
                    std::string("\xFF\x80\x00\x00\x55\x80\x00\x00\x80\x00\x00\x00", 12)},
        TopDownCase{"4 bits, 3 wide, 2 rows", 40, 4, BI_RGB, 3,
                    {std::string("\x12\x30\x00\x00", 4), std::string("\x45\x60\x00\x00", 4)},
                    std::string("\x45\x60\x00\x00\x12\x30\x00\x00", 8)},
        TopDownCase{"8 bits, 5 wide, 3 rows", 40, 8, BI_RGB, 5,
                    {std::string("\x01\x02\x03\x04\x05\x00\x00\x00", 8), std::string("\x06\x07\x08\x09\x0A\x00\x00\x00", 8),
                     std::string("\x0B\x0C\x0D\x0E\x0F\x00\x00\x00", 8)},
                    std::string("\x0B\x0C\x0D\x0E\x0F\x00\x00\x00\x06\x07\x08\x09\x0A\x00\x00\x00"
                                "\x01\x02\x03\x04\x05\x00\x00\x00",
                                24)},
        TopDownCase{"8 bits, 64-byte header, 2 rows", 64, 8, BI_RGB, 2,
                    {std::string("\xA1\xA2\x00\x00", 4), std::string("\xB1\xB2\x00\x00", 4)},
                    std::string("\xB1\xB2\x00\x00\xA1\xA2\x00\x00", 8)},
        TopDownCase{"16 bits, 3 wide, 2 rows", 40, 16, BI_RGB, 3,
                    {std::string("\x01\x7C\x02\x7C\x03\x7C\x00\x00", 8), std::string("\x1F\x00\x1E\x00\x1D\x00\x00\x00", 8)},
                    std::string("\x1F\x00\x1E\x00\x1D\x00\x00\x00\x01\x7C\x02\x7C\x03\x7C\x00\x00", 16)},
        TopDownCase{"16 bits, bit fields, 3 rows", 40, 16, BI_BITFIELDS, 1,
                    {std::string("\x00\x7C\x00\x00", 4), std::string("\xE0\x03\x00\x00", 4), std::string("\x1F\x00\x00\x00", 4)},
                    std::string("\x1F\x00\x00\x00\xE0\x03\x00\x00\x00\x7C\x00\x00", 12)},
        TopDownCase{"16 bits, bit fields, 52-byte header, 2 rows", 52, 16, BI_BITFIELDS, 2,
                    {std::string("\x00\x7C\xE0\x03", 4), std::string("\x1F\x00\xFF\x7F", 4)},
                    std::string("\x1F\x00\xFF\x7F\x00\x7C\xE0\x03", 8)},
        TopDownCase{"24 bits, 1 wide, 4 rows", 40, 24, BI_RGB, 1,
                    {std::string("\x01\x02\x03\x00", 4), std::string("\x04\x05\x06\x00", 4), std::string("\x07\x08\x09\x00", 4),
                     std::string("\x0A\x0B\x0C\x00", 4)},
                    std::string("\x0A\x0B\x0C\x00\x07\x08\x09\x00\x04\x05\x06\x00\x01\x02\x03\x00", 16)},
        TopDownCase{"24 bits, one row", 40, 24, BI_RGB, 2, {std::string("\x01\x02\x03\x04\x05\x06\x00\x00", 8)},
                    std::string("\x01\x02\x03\x04\x05\x06\x00\x00", 8)},
        TopDownCase{"24 bits, 124-byte header, 3 rows", 124, 24, BI_RGB, 1,
                    {std::string("\x11\x12\x13\x00", 4), std::string("\x21\x22\x23\x00", 4), std::string("\x31\x32\x33\x00", 4)},
                    std::string("\x31\x32\x33\x00\x21\x22\x23\x00\x11\x12\x13\x00", 12)},
        TopDownCase{"32 bits, 2 wide, 3 rows", 40, 32, BI_RGB, 2,
                    {std::string("\x01\x01\x01\x00\x02\x02\x02\x00", 8), std::string("\x03\x03\x03\x00\x04\x04\x04\x00", 8),
                     std::string("\x05\x05\x05\x00\x06\x06\x06\x00", 8)},
                    std::string("\x05\x05\x05\x00\x06\x06\x06\x00\x03\x03\x03\x00\x04\x04\x04\x00"
                                "\x01\x01\x01\x00\x02\x02\x02\x00",
                                24)},
        TopDownCase{"32 bits, bit fields, 108-byte header, 2 rows", 108, 32, BI_BITFIELDS, 1,
                    {std::string("\x00\x7C\x00\x00", 4), std::string("\x1F\x00\x00\x00", 4)},
                    std::string("\x1F\x00\x00\x00\x00\x7C\x00\x00", 8)}),
    [](const ::testing::TestParamInfo<TopDownCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(BmpFileTest, TopDownImageIsSavedBottomUp)
{
    BmpLayout s;
    s.width = 1;
    s.height = -3;
    s.pixels = std::string("\x01\x02\x03\x00\x04\x05\x06\x00\x07\x08\x09\x00", 12);
    CDibImage image;
    ASSERT_EQ(LoadFromMemory(image, MakeBmp(s)), DIB_OK);
    const std::string out = m_dir + "/out.bmp";
    {
        // The inner scope ends the CFile before the same path is opened for reading below.
        CFile file;
        ASSERT_TRUE(file.Open(out.c_str(), CFile::Mode::Create));
        ASSERT_EQ(image.Save(file, image.m_hBlock), DIB_OK);
    }
    std::ifstream in(out, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as the
    // declaration of a function.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file header of 14 bytes and an info header of 40, then three rows of 4 bytes. The check is
    // fatal since the lines below index into the string.
    ASSERT_EQ(bytes.size(), 54u + 12u);
    std::int32_t height = 0;
    // The height lies 8 bytes into the info header, behind its size and width, so at 14 + 8 = 22
    // in the file.
    std::memcpy(&height, &bytes[22], 4);
    EXPECT_EQ(height, 3);
    EXPECT_EQ(bytes.substr(54), std::string("\x07\x08\x09\x00\x04\x05\x06\x00\x01\x02\x03\x00", 12));
}

// One image object loading one file after another keeps nothing of the
// file before: masks, row order, resolution.
TEST(BmpLoadTest, ASecondLoadKeepsNothingOfTheFirst)
{
    // The first file sets as much state as it can: masks, top-down rows and a long header. The
    // second has none of these, so a field that Load fails to reset shows up in the checks.
    BmpLayout first = Layout(16, BI_BITFIELDS, -2);
    first.headerSize = 108;
    BmpLayout second;
    second.headerSize = 12;
    second.bitCount = 1;
    second.width = 8;
    second.height = 2;
    second.palette = {0x000000, 0xFFFFFF};
    second.pixels = std::string("\x0F\0\0\0\xF0\0\0\0", 8);
    CDibImage image;
    ASSERT_EQ(LoadFromMemory(image, MakeBmp(first)), DIB_OK);
    ASSERT_EQ(LoadFromMemory(image, MakeBmp(second)), DIB_OK);
    EXPECT_FALSE(image.m_bHasMasks);
    EXPECT_EQ(image.m_pMasks, nullptr);
    EXPECT_FALSE(image.m_bTopDown);
    EXPECT_EQ(image.m_pInfo->biCompression, BI_RGB);
    // A core header has no resolution field, so the default must be filled in and not the value
    // left by the first file.
    EXPECT_EQ(image.m_pInfo->biXPelsPerMeter, DEFAULT_PELS_PER_METER);
    // The info header, two palette entries of 4 bytes and two rows of 4 bytes: 56 in all. Masks
    // left over from the first file would add 12.
    EXPECT_EQ(image.m_nBlockSize, 40 + 8 + 8);
    ASSERT_NE(image.m_pPalette, nullptr);
    EXPECT_EQ(image.m_pPalette[1].rgbRed, 0xFF);
    EXPECT_EQ(Bits(image), second.pixels);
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
        // The fill byte tells the members apart: 0x10, 0x20, 0x30. It stays unique and non-zero
        // for up to 15 members; a sixteenth would wrap to 0.
        s.pixels = std::string(4, static_cast<char>(0x10 * (i + 1)));
        bmps.push_back(MakeBmp(s));
    }
    // Each member: "BA", size, next offset, 2 x 16-bit display size, then
    // its BM file; pixel offsets inside each BM count from the file's start.
    std::string file;
    // The starts are worked out in a pass of their own, because a member's head names the position
    // of the next one. With 14 bytes of head and a 58-byte bitmap, three members start at 0, 72
    // and 144.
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
        // The pixels lie behind the member's head (14) and its file and info headers (54). For the
        // second member that is 72 + 14 + 54 = 140. The constant holds only while the members have
        // a 40-byte header and neither palette nor masks.
        const std::uint32_t off = static_cast<std::uint32_t>(starts[static_cast<std::size_t>(i)] + 14 + 54);
        // Bytes 10 to 13 of a bitmap file hold the pixel offset. MakeBmp writes it as if the
        // bitmap stood alone, so it is replaced here.
        std::memcpy(&bmp[10], &off, 4);
        CBytes head;
        // A next offset of 0 marks the last member.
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
    // Indices count from zero, so two members have 0 and 1, and 2 must be refused instead of
    // falling back on the last one. The upper-case spelling also shows that case does not matter.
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
    // This is the compressed stream, so its length has no fixed relation to the width and height,
    // which describe the decoded image.
    s.pixels = data;
    return s;
}

TEST(BmpRleTest, Rle8RunsAbsoluteRunsDeltaAndEnd)
{
    // Row 0: 3 x 7, absolute 1 2 3 (padded), end of line.
    // Row 1: delta 2 right, 1 x 9, end of bitmap.
    const std::string data("\x03\x07\x00\x03\x01\x02\x03\x00\x00\x00"
                           "\x00\x02\x02\x00\x01\x09\x00\x01",
                           18);
    // The delta moves two pixels right and no rows down, which puts the 9 in the third column. The
    // stream ends before the third row, and that row and the skipped pixels must be zero.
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
    // A row of 6 pixels takes 3 bytes, padded to 4. The run of five ends on a high nibble, giving
    // AB AB A0, and the sixth pixel stays 0.
    CDibImage image;
    ASSERT_EQ(LoadFromMemory(image, MakeBmp(Rle(2, 4, 6, 2, data))), DIB_OK);
    EXPECT_EQ(Bits(image), std::string("\xAB\xAB\xA0\0"
                                       "\x12\x30\0\0",
                                       8));
}

TEST(BmpRleTest, DataCutShortLeavesTheRestZero)
{
    CDibImage image;
    // The stream holds one run of two pixels and no end marker. Running out of data is not an
    // error for RLE: the load succeeds and the 6 bytes left over are zero.
    ASSERT_EQ(LoadFromMemory(image, MakeBmp(Rle(1, 8, 4, 2, std::string("\x02\x05", 2)))), DIB_OK);
    EXPECT_EQ(Bits(image), std::string("\x05\x05\0\0\0\0\0\0", 8));
}

struct OverrunCase
{
    const char* what;
    // 1 selects RLE8 and 2 RLE4; the test derives the bit count from it.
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
    // A run that does not fit is cut and not reported, so DIB_OK is the expected code here too.
    ASSERT_EQ(LoadFromMemory(image, MakeBmp(Rle(GetParam().compression, bits, 4, 2, GetParam().data))), DIB_OK);
    EXPECT_EQ(image.m_nImageSize, 8) << "a 4 x 2 area of 8 or 4 bits has two rows of 4 bytes";
}

// The target has 4 x 2 pixels. Two runs of 255 ask for 510 pixels, the big delta moves 255 right
// and 255 down before it writes, and four ends of line leave the two rows behind. The decoder has
// to check its position after each kind of move, not just while writing a run.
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
        // The grey image has a palette of 256 entries of 4 bytes, 1024 in all, between the headers
        // and the pixels. The colour image has none, so its pixels follow at 14 + 40 = 54.
        std::uint32_t offset;
    };
    for (const SaveCase& c : {SaveCase{JpegKind::Grey, 14 + 40 + 1024}, SaveCase{JpegKind::Colour, 54}})
    {
        const std::string jpeg = m_dir + "/in.jpg";
        // The callback gives one sample for a grey pixel and three for a colour one. In a 5 x 3
        // image the largest value is 4 * 40 + 2 = 162, so nothing is cut by the cast to a sample.
        // The return type is spelled out because braced lists cannot be deduced.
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
        // The file header keeps the total file size at byte 2 and the pixel offset at byte 10.
        // They are copied out with memcpy since neither address need be aligned for a 32-bit read.
        std::memcpy(&size, &bytes[2], 4);
        std::memcpy(&offset, &bytes[10], 4);
        EXPECT_EQ(size, bytes.size());
        EXPECT_EQ(offset, c.offset);

        CDibImage reloaded;
        ASSERT_EQ(reloaded.LoadFile(out.c_str()), DIB_OK);
        // Compared with the decoded image and not with the samples given to the JPEG writer,
        // because JPEG is lossy and would not return those exactly.
        EXPECT_EQ(Bits(reloaded), Bits(source)) << "saved and read back";
    }
}

TEST(BmpSaveTest, NoBlockGives10)
{
    CDibImage image;
    CFile file;
    // The file is not open here, so the code expected is the one for the absent block and not one
    // for a failed write.
    EXPECT_EQ(image.Save(file, nullptr), DIB_NO_BLOCK);
}

TEST(BmpLoadTest, LoadZeroesWhatDecodingDoesNotReach)
{
    CDibImage image;
    // A first image leaves garbage behind in freed memory, a second one
    // decoded only in part must not show it.
    ASSERT_EQ(LoadFromMemory(image, MakeBmp(Rle(1, 8, 64, 64, std::string(4096, '\x77')))), DIB_OK);
    // The same 64 x 64 size as before makes it likely that the allocator hands back the memory
    // just freed, which is what would expose bytes that were not cleared.
    ASSERT_EQ(LoadFromMemory(image, MakeBmp(Rle(1, 8, 64, 64, std::string("\x01\x05", 2)))), DIB_OK);
    const std::string bits = Bits(image);
    EXPECT_EQ(bits[0], '\x05');
    // The search starts behind the one decoded pixel, and npos means that the other 4095 bytes are
    // zero.
    EXPECT_EQ(bits.find_first_not_of('\0', 1), std::string::npos);
}
} // namespace
