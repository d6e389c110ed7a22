/*
 * Checks that bitmaps in DIB memory layout come out with the right colours, whether stretched onto
 * a wx device context by PaintDibImage or turned into a wxImage by DibToImage. Most tests build
 * the block by hand: allocate, lock, write a 40-byte header, then masks, palette and pixel rows,
 * unlock, and only then hand the handle to a CDibImage. The last group starts from the bytes of a
 * whole BMP file instead and lets CDibImage::Load read them. The images are one or two pixels
 * wide, so each expected colour can be worked out from the bytes in the test case.
 */
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include "BmpFixtures.h"
#include "DibImage.h"
#include "PaintDib.h"

namespace
{
// A 2 x 2 image: top row red, green; bottom row blue, white.
HGLOBAL TwoByTwo(int bitCount)
{
    // DIB rows are padded to a multiple of 4 bytes: two pixels use 6 of 8 bytes at 24 bits and 2
    // of 4 bytes at 8 bits. The second row therefore starts at stride, not at the end of the first
    // row's pixels.
    const std::uint32_t stride = CDibImageBase::Stride(2, bitCount);
    const int colors = bitCount <= 8 ? CDibImageBase::ColorsForBitCount(bitCount) : 0;
    // Zeroed memory matters here: the row padding and the palette entries past the first four are
    // not written below. A movable block is only a handle, so it has to be locked before its bytes
    // can be reached.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + 4 * colors + stride * 2);
    auto* base = static_cast<std::uint8_t*>(GlobalLock(block));
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = 2;
    // A positive height means the rows are stored bottom row first, which is why blue and white go
    // to the start of the pixel data and red and green one stride further on.
    h.biHeight = 2;
    h.biPlanes = 1;
    h.biBitCount = static_cast<std::uint16_t>(bitCount);
    h.biClrUsed = static_cast<std::uint32_t>(colors);
    std::memcpy(base, &h, sizeof h);
    std::uint8_t* bits = base + 40 + 4 * colors;
    // Only 24 and 8 are laid out properly. Another bit count would get the one-byte-per-pixel rows
    // of the else branch, so a new value in the test's parameter list needs its own branch here.
    if (bitCount == 24)
    {
        const std::uint8_t bottom[] = {255, 0, 0, 255, 255, 255}; // blue, white (B, G, R)
        const std::uint8_t top[] = {0, 0, 255, 0, 255, 0};        // red, green
        std::memcpy(bits, bottom, 6);
        std::memcpy(bits + stride, top, 6);
    }
    else // 8 bits: palette 0 red, 1 green, 2 blue, 3 white
    {
        const RGBQUAD palette[] = {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {255, 255, 255, 0}};
        std::memcpy(base + 40, palette, sizeof palette);
        // Each byte is an index into the palette, not a colour: 2 and 3 give blue and white for
        // the bottom row, 0 and 1 give red and green for the top row.
        bits[0] = 2;
        bits[1] = 3;
        bits[stride] = 0;
        bits[stride + 1] = 1;
    }
    GlobalUnlock(block);
    return block;
}

// The parameter is the bit count handed to TwoByTwo; the expected picture is the same for each.
class PaintDibTest : public ::testing::TestWithParam<int>
{
};

TEST_P(PaintDibTest, DrawsTheRightColoursAlsoStretched)
{
    CDibImage image(TwoByTwo(GetParam()));
    ASSERT_NE(image.m_pBits, nullptr);
    wxBitmap target(8, 8, 24);
    wxMemoryDC dc(target);
    // Black is none of the four expected colours, so a pixel that the painting leaves out shows up
    // as a mismatch instead of as whatever the new bitmap held.
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    ASSERT_TRUE(PaintDibImage(&dc, wxRect(0, 0, 8, 8), wxRect(0, 0, 2, 2), &image));
    // The bitmap has to be taken out of the memory DC before it is read, as wxWidgets does not
    // promise its contents while it is still selected.
    dc.SelectObject(wxNullBitmap);
    const wxImage shot = target.ConvertToImage();
    auto colourAt = [&](int x, int y) { return wxColour(shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y)); };
    // Each source pixel covers a 4 x 4 square.
    for (int d : {0, 3})
    {
        EXPECT_EQ(colourAt(0 + d, 0 + d), *wxRED);
        EXPECT_EQ(colourAt(4 + d, 0 + d), *wxGREEN);
        EXPECT_EQ(colourAt(0 + d, 4 + d), *wxBLUE);
        EXPECT_EQ(colourAt(4 + d, 4 + d), *wxWHITE);
    }
}

INSTANTIATE_TEST_SUITE_P(BitCounts, PaintDibTest, ::testing::Values(8, 24));

TEST(PaintDibFailureTest, NullDcOrEmptyImage)
{
    CDibImage image(TwoByTwo(24));
    // Has no block behind it, unlike the image above, so the call has to report failure even
    // though its DC and both rectangles are usable.
    CDibImage empty;
    wxBitmap target(4, 4, 24);
    wxMemoryDC dc(target);
    EXPECT_FALSE(PaintDibImage(nullptr, wxRect(0, 0, 4, 4), wxRect(0, 0, 2, 2), &image));
    EXPECT_FALSE(PaintDibImage(&dc, wxRect(0, 0, 4, 4), wxRect(0, 0, 2, 2), &empty));
    EXPECT_FALSE(PaintDibImage(&dc, wxRect(0, 0, 4, 4), wxRect(0, 0, 3, 3), &image)) << "source outside the image";
}
} // namespace

namespace
{
// One pixel row of 2 pixels, stored as `row`, read back as two colours.
struct ConvertCase
{
    const char* what;
    int bitCount;
    std::uint32_t compression;
    // In the order red, green, blue, and written straight after the header. The "32 bits masks"
    // case puts red in the lowest byte, the reverse of the default layout, so a conversion that
    // ignored the masks would swap red and blue.
    std::vector<std::uint32_t> masks;
    std::vector<RGBQUAD> palette;
    // Raw bytes of the row with its padding. The cases pass the length explicitly because the data
    // holds zero bytes, at which a plain string literal would end.
    std::string row;
    wxColour first, second;
};

// GoogleTest finds this by argument-dependent lookup and prints the case by its name instead of
// dumping the bytes of the struct.
void PrintTo(const ConvertCase& c, std::ostream* os)
{
    *os << c.what;
}

class DibToImageTest : public ::testing::TestWithParam<ConvertCase>
{
};

TEST_P(DibToImageTest, ConvertsEveryBitCount)
{
    const ConvertCase& c = GetParam();
    // Offset of the pixels: 40 + 3 * 4 = 52 with three masks, 40 + 2 * 4 = 48 with two palette
    // entries.
    const std::size_t header = 40 + c.masks.size() * 4 + c.palette.size() * 4;
    const std::uint32_t stride = CDibImageBase::Stride(2, c.bitCount);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, header + stride);
    auto* base = static_cast<std::uint8_t*>(GlobalLock(block));
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = 2;
    h.biHeight = 1;
    h.biPlanes = 1;
    h.biBitCount = static_cast<std::uint16_t>(c.bitCount);
    h.biCompression = c.compression;
    // Needed for the short palettes: in a DIB, 0 stands for the full table, so at 4 bits the
    // pixels would be expected 16 * 4 = 64 bytes after the header instead of 8.
    h.biClrUsed = static_cast<std::uint32_t>(c.palette.size());
    std::memcpy(base, &h, sizeof h);
    // An empty vector may return a null data pointer, which memcpy must not be given even for a
    // length of 0.
    if (!c.masks.empty())
        std::memcpy(base + 40, c.masks.data(), c.masks.size() * 4);
    if (!c.palette.empty())
        std::memcpy(base + 40 + c.masks.size() * 4, c.palette.data(), c.palette.size() * 4);
    // The smaller of both lengths keeps a row that is too long from running past the block; one
    // that is too short leaves the rest zero.
    std::memcpy(base + header, c.row.data(), std::min<std::size_t>(c.row.size(), stride));
    GlobalUnlock(block);

    CDibImage image(block);
    const wxImage out = DibToImage(image);
    ASSERT_TRUE(out.IsOk()) << c.what;
    EXPECT_EQ(wxColour(out.GetRed(0, 0), out.GetGreen(0, 0), out.GetBlue(0, 0)), c.first) << c.what;
    EXPECT_EQ(wxColour(out.GetRed(1, 0), out.GetGreen(1, 0), out.GetBlue(1, 0)), c.second) << c.what;
}

// RGBQUAD holds blue, green, red, reserved, so the 255 in third place is red. In the cases below
// the leftmost pixel sits in the highest bits: 0x40 at 1 bit reads as 0, 1 and gives red, blue;
// 0x10 at 4 bits reads as 1, 0 and gives blue, red. Pixels of 16 bits are stored low byte first,
// so 00 7C is 0x7C00, the red field full.
const RGBQUAD RED_Q{0, 0, 255, 0};
const RGBQUAD BLUE_Q{255, 0, 0, 0};

INSTANTIATE_TEST_SUITE_P(
    BitCounts, DibToImageTest,
    ::testing::Values(
        ConvertCase{"1 bit", 1, BI_RGB, {}, {RED_Q, BLUE_Q}, std::string("\x40\0\0\0", 4), *wxRED, *wxBLUE},
        ConvertCase{"4 bits", 4, BI_RGB, {}, {RED_Q, BLUE_Q}, std::string("\x10\0\0\0", 4), *wxBLUE, *wxRED},
        ConvertCase{"16 bits 5-5-5", 16, BI_RGB, {}, {}, std::string("\x00\x7C\x1F\x00", 4), *wxRED, *wxBLUE},
        ConvertCase{"16 bits 5-6-5 masks", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, {},
                    std::string("\xE0\x07\x00\xF8", 4), *wxGREEN, *wxRED},
        ConvertCase{"32 bits", 32, BI_RGB, {}, {}, std::string("\x00\x00\xFF\x00\xFF\x00\x00\x00", 8), *wxRED,
                    *wxBLUE},
        ConvertCase{"32 bits masks", 32, BI_BITFIELDS, {0x000000FF, 0x0000FF00, 0x00FF0000}, {},
                    std::string("\xFF\x00\x00\x00\x00\xFF\x00\x00", 8), *wxRED, *wxGREEN}),
    [](const ::testing::TestParamInfo<ConvertCase>& info) { return "Case" + std::to_string(info.index); });
} // namespace

namespace
{
// One pixel of 16 or 32 bits and its colour: every field scaled to 0..255
// as v * 255 / max, rounded to the nearest.
struct ScaleCase
{
    const char* what;
    int bitCount;
    std::vector<std::uint32_t> masks; // none: 5-5-5 at 16 bits, 8-8-8 at 32
    // The pixel as a number, not as bytes in memory order; bits above the pixel's width are not
    // used.
    std::uint32_t value;
    wxColour expected;
};

void PrintTo(const ScaleCase& c, std::ostream* os)
{
    *os << c.what;
}

class DibToImageScaleTest : public ::testing::TestWithParam<ScaleCase>
{
};

TEST_P(DibToImageScaleTest, FieldsAreScaledAndRounded)
{
    const ScaleCase& c = GetParam();
    const std::size_t header = 40 + c.masks.size() * 4;
    // One pixel of 16 or 32 bits fills a row of 4 bytes either way, since rows are padded to that
    // size.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, header + 4);
    auto* base = static_cast<std::uint8_t*>(GlobalLock(block));
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = 1;
    h.biHeight = 1;
    h.biPlanes = 1;
    h.biBitCount = static_cast<std::uint16_t>(c.bitCount);
    h.biCompression = c.masks.empty() ? BI_RGB : BI_BITFIELDS;
    std::memcpy(base, &h, sizeof h);
    // The 12 bytes are three masks, so a case has either none or three. A colour without a field
    // gets a mask of 0 and is expected to come out as 0, as in the cases with one 32-bit field.
    if (!c.masks.empty())
        std::memcpy(base + 40, c.masks.data(), 12);
    // Copies 2 or 4 bytes from the start of the value, which on a little-endian machine are its
    // low ones: 0x071F at 16 bits is stored as 1F 07.
    std::memcpy(base + header, &c.value, static_cast<std::size_t>(c.bitCount / 8));
    GlobalUnlock(block);

    CDibImage image(block);
    const wxImage out = DibToImage(image);
    ASSERT_TRUE(out.IsOk());
    EXPECT_EQ(wxColour(out.GetRed(0, 0), out.GetGreen(0, 0), out.GetBlue(0, 0)), c.expected);
}

// Expected values by hand, (v * 255 + max / 2) / max: 5 bits 3 -> 780 / 31
// = 25, 16 -> 4095 / 31 = 132, 30 -> 7665 / 31 = 247; 6 bits 33 -> 8446 / 63
// = 134; 4 bits 7 -> 1792 / 15 = 119; 10 bits 512 -> 131071 / 1023 = 128,
// 3 -> 1276 / 1023 = 1; 12 bits 9 -> 4342 / 4095 = 1; 16 bits 0x81 ->
// 65662 / 65535 = 1; 32 bits 0x810000 -> 4303290367 / 4294967295 = 1.
INSTANTIATE_TEST_SUITE_P(
    Fields, DibToImageScaleTest,
    ::testing::Values(
        ScaleCase{"16 bits 5-5-5: 3, 16, 30", 16, {}, (3u << 10) | (16u << 5) | 30u, wxColour(25, 132, 247)},
        ScaleCase{"16 bits 5-5-5: 31, 0, 1", 16, {}, (31u << 10) | 1u, wxColour(255, 0, 8)},
        ScaleCase{"16 bits 5-6-5: 3, 33, 15", 16, {0xF800, 0x07E0, 0x001F}, (3u << 11) | (33u << 5) | 15u,
                  wxColour(25, 134, 123)},
        ScaleCase{"16 bits 4-4-4: 7, 1, 15", 16, {0x0F00, 0x00F0, 0x000F}, 0x071F, wxColour(119, 17, 255)},
        ScaleCase{"16 bits 1-2-3: 1, 1, 1", 16, {0x8000, 0x6000, 0x1C00}, 0xA400, wxColour(255, 85, 36)},
        ScaleCase{"32 bits 8-8-8 unchanged", 32, {}, 0x00123456, wxColour(0x12, 0x34, 0x56)},
        ScaleCase{"32 bits 10-10-10: 512, 3, 1023", 32, {0x3FF00000, 0x000FFC00, 0x000003FF}, 0x20000FFF,
                  wxColour(128, 1, 255)},
        ScaleCase{"32 bits 12-12-8: 2048, 9, 128", 32, {0xFFF00000, 0x000FFF00, 0x000000FF}, 0x80000980,
                  wxColour(128, 1, 128)},
        ScaleCase{"32 bits 16-8-8: 0x81, 0x12, 0x34", 32, {0xFFFF0000, 0x0000FF00, 0x000000FF}, 0x00811234,
                  wxColour(1, 0x12, 0x34)},
        ScaleCase{"32 bits, one 32-bit field: 2^31", 32, {0xFFFFFFFF, 0, 0}, 0x80000000, wxColour(128, 0, 0)},
        ScaleCase{"32 bits, one 32-bit field: 0x810000", 32, {0xFFFFFFFF, 0, 0}, 0x00810000, wxColour(1, 0, 0)},
        ScaleCase{"32 bits, one 32-bit field: all set", 32, {0, 0xFFFFFFFF, 0}, 0xFFFFFFFF, wxColour(0, 255, 0)}),
    [](const ::testing::TestParamInfo<ScaleCase>& info) { return "Case" + std::to_string(info.index); });

// ---------------------------------------------------------------- files

// A 2 x 2 BMP file read and converted: the colours of its top-left,
// top-right, bottom-left and bottom-right pixel.
struct FileCase
{
    const char* what;
    BmpLayout layout;
    wxColour topLeft, topRight, bottomLeft, bottomRight;
};

void PrintTo(const FileCase& c, std::ostream* os)
{
    *os << c.what;
}

class BmpFileToImageTest : public ::testing::TestWithParam<FileCase>
{
};

TEST_P(BmpFileToImageTest, PixelsHaveTheirColours)
{
    const FileCase& c = GetParam();
    const std::string bytes = MakeBmp(c.layout);
    CFile file;
    ASSERT_TRUE(file.OpenMemory(bytes.data(), bytes.size()));
    CDibImage image;
    ASSERT_EQ(image.Load(file, nullptr), DIB_OK);
    const wxImage out = DibToImage(image);
    ASSERT_TRUE(out.IsOk());
    // Checked before pixels are read, since coordinates outside the image are not valid. The
    // height is 2 for top-down files as well, whose header says -2.
    ASSERT_EQ(out.GetWidth(), 2);
    ASSERT_EQ(out.GetHeight(), 2);
    auto at = [&](int x, int y) { return wxColour(out.GetRed(x, y), out.GetGreen(x, y), out.GetBlue(x, y)); };
    EXPECT_EQ(at(0, 0), c.topLeft);
    EXPECT_EQ(at(1, 0), c.topRight);
    EXPECT_EQ(at(0, 1), c.bottomLeft);
    EXPECT_EQ(at(1, 1), c.bottomRight);
}

// A negative height stores the top row first. The pixels are taken as they stand, so the caller
// supplies them in file order with each row padded to 4 bytes.
BmpLayout File(std::uint32_t headerSize, std::uint16_t bitCount, std::int32_t height, std::vector<std::uint32_t> palette,
               std::vector<std::uint32_t> masks, std::string pixels)
{
    BmpLayout s;
    s.headerSize = headerSize;
    s.bitCount = bitCount;
    s.width = 2;
    s.height = height;
    // Has to be decided before the masks are moved away below, as a moved-from vector can no
    // longer tell whether there were any.
    s.compression = masks.empty() ? BI_RGB : BI_BITFIELDS;
    s.palette = std::move(palette);
    s.masks = std::move(masks);
    s.pixels = std::move(pixels);
    return s;
}

// Written as 0xRRGGBB. The position is the palette index used in the pixel data: at 4 bits the
// bytes 0x01 and 0x23 hold the indexes 0, 1 and 2, 3, high half first, which gives red, green over
// blue, white.
const std::vector<std::uint32_t> RGBW = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}; // red, green, blue, white

INSTANTIATE_TEST_SUITE_P(
    Files, BmpFileToImageTest,
    ::testing::Values(
        // Stored bottom row first: blue, white; then red, green.
        FileCase{"24 bits, bottom-up",
                 File(40, 24, 2, {}, {}, std::string("\xFF\x00\x00\xFF\xFF\xFF\0\0\x00\x00\xFF\x00\xFF\x00\0\0", 16)),
                 *wxRED, *wxGREEN, *wxBLUE, *wxWHITE},
        FileCase{"24 bits, top-down",
                 File(40, 24, -2, {}, {}, std::string("\x00\x00\xFF\x00\xFF\x00\0\0\xFF\x00\x00\xFF\xFF\xFF\0\0", 16)),
                 *wxRED, *wxGREEN, *wxBLUE, *wxWHITE},
        FileCase{"8 bits, top-down", File(40, 8, -2, RGBW, {}, std::string("\x00\x01\0\0\x02\x03\0\0", 8)), *wxRED,
                 *wxGREEN, *wxBLUE, *wxWHITE},
        FileCase{"4 bits, top-down", File(40, 4, -2, RGBW, {}, std::string("\x01\0\0\0\x23\0\0\0", 8)), *wxRED,
                 *wxGREEN, *wxBLUE, *wxWHITE},
        FileCase{"1 bit, top-down", File(40, 1, -2, {0x000000, 0xFFFFFF}, {}, std::string("\x80\0\0\0\x40\0\0\0", 8)),
                 *wxWHITE, *wxBLACK, *wxBLACK, *wxWHITE},
        // 5-6-5: red 3, green 33; blue 15, white.
        FileCase{"16 bits, 52-byte header, bottom-up",
                 File(52, 16, 2, {}, {0xF800, 0x07E0, 0x001F}, std::string("\x0F\x00\xFF\xFF\x00\x18\x20\x04", 8)),
                 wxColour(25, 0, 0), wxColour(0, 134, 0), wxColour(0, 0, 123), *wxWHITE},
        // 10-10-10: red 512, green 3; blue 1023, white.
        FileCase{"32 bits, 56-byte header, top-down",
                 File(56, 32, -2, {}, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},
                      std::string("\x00\x00\x00\x20\x00\x0C\x00\x00\xFF\x03\x00\x00\xFF\xFF\xFF\x3F", 16)),
                 wxColour(128, 0, 0), wxColour(0, 1, 0), *wxBLUE, *wxWHITE},
        // 5-5-5: red 31, green 31; blue 3, white.
        FileCase{"16 bits, 108-byte header, top-down",
                 File(108, 16, -2, {}, {0x7C00, 0x03E0, 0x001F}, std::string("\x00\x7C\xE0\x03\x03\x00\xFF\x7F", 8)),
                 *wxRED, *wxGREEN, wxColour(0, 0, 25), *wxWHITE}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return "Case" + std::to_string(info.index); });
} // namespace
