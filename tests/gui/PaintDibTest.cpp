#include <cstdint>
#include <cstring>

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
