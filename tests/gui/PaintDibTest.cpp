#include <cstdint>
#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include "DibImage.h"
#include "PaintDib.h"

namespace
{
// A 2 x 2 image: top row red, green; bottom row blue, white.
HGLOBAL TwoByTwo(int bitCount)
{
    const std::uint32_t stride = CDibImageBase::Stride(2, bitCount);
    const int colors = bitCount <= 8 ? CDibImageBase::ColorsForBitCount(bitCount) : 0;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + 4 * colors + stride * 2);
    auto* base = static_cast<std::uint8_t*>(GlobalLock(block));
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = 2;
    h.biHeight = 2;
    h.biPlanes = 1;
    h.biBitCount = static_cast<std::uint16_t>(bitCount);
    h.biClrUsed = static_cast<std::uint32_t>(colors);
    std::memcpy(base, &h, sizeof h);
    std::uint8_t* bits = base + 40 + 4 * colors;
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
        bits[0] = 2;
        bits[1] = 3;
        bits[stride] = 0;
        bits[stride + 1] = 1;
    }
    GlobalUnlock(block);
    return block;
}

class PaintDibTest : public ::testing::TestWithParam<int>
{
};

TEST_P(PaintDibTest, DrawsTheRightColoursAlsoStretched)
{
    CDibImage image(TwoByTwo(GetParam()));
    ASSERT_NE(image.m_pBits, nullptr);
    wxBitmap target(8, 8, 24);
    wxMemoryDC dc(target);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    ASSERT_TRUE(PaintDibImage(&dc, wxRect(0, 0, 8, 8), wxRect(0, 0, 2, 2), &image));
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
    std::vector<std::uint32_t> masks;
    std::vector<RGBQUAD> palette;
    std::string row;
    wxColour first, second;
};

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
    h.biClrUsed = static_cast<std::uint32_t>(c.palette.size());
    std::memcpy(base, &h, sizeof h);
    if (!c.masks.empty())
        std::memcpy(base + 40, c.masks.data(), c.masks.size() * 4);
    if (!c.palette.empty())
        std::memcpy(base + 40 + c.masks.size() * 4, c.palette.data(), c.palette.size() * 4);
    std::memcpy(base + header, c.row.data(), std::min<std::size_t>(c.row.size(), stride));
    GlobalUnlock(block);

    CDibImage image(block);
    const wxImage out = DibToImage(image);
    ASSERT_TRUE(out.IsOk()) << c.what;
    EXPECT_EQ(wxColour(out.GetRed(0, 0), out.GetGreen(0, 0), out.GetBlue(0, 0)), c.first) << c.what;
    EXPECT_EQ(wxColour(out.GetRed(1, 0), out.GetGreen(1, 0), out.GetBlue(1, 0)), c.second) << c.what;
}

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
