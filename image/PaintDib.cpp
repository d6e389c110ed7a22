#include "PaintDib.h"

#include <cstring>

#include <wx/bitmap.h>
#include <wx/dc.h>

#include "DibImage.h"

namespace
{
// Position of the lowest set bit and the width of a colour mask (its lowest
// run of set bits), to scale its field to 8 bits.
struct CMaskField
{
    int shift = 0;
    int bits = 0;
};

CMaskField Field(std::uint32_t mask)
{
    CMaskField field;
    if (mask == 0)
        return field;
    while (!(mask & 1u))
    {
        mask >>= 1;
        ++field.shift;
    }
    while (mask & 1u)
    {
        mask >>= 1;
        ++field.bits;
    }
    return field;
}

// The field's value scaled from 0..max to 0..255, rounded to the nearest:
// a 5-bit 3 gives 25, a 10-bit 1023 gives 255. In 64 bits, so that fields
// of up to 32 bits neither wrap nor lose their low bits.
unsigned char Expand(std::uint32_t value, const CMaskField& field)
{
    if (field.bits == 0)
        return 0;
    const std::uint64_t max = (std::uint64_t(1) << field.bits) - 1;
    const std::uint64_t v = (value >> field.shift) & max;
    return static_cast<unsigned char>((v * 255 + max / 2) / max);
}
} // namespace

wxImage DibToImage(const CDibImageBase& image)
{
    const int width = image.m_nWidth;
    const int height = image.m_nHeight;
    if (image.m_pBits == nullptr || width <= 0 || height <= 0)
        return wxImage();
    const int bitCount = image.m_nBitCount;
    const std::uint32_t stride = CDibImageBase::Stride(width, bitCount);

    std::uint32_t masks[3] = {0, 0, 0};
    if (image.m_bHasMasks && image.m_pMasks != nullptr)
        std::memcpy(masks, image.m_pMasks, sizeof masks);
    else if (bitCount == 16)
    {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    }
    else if (bitCount == 32)
    {
        masks[0] = 0x00FF0000;
        masks[1] = 0x0000FF00;
        masks[2] = 0x000000FF;
    }
    const CMaskField red = Field(masks[0]), green = Field(masks[1]), blue = Field(masks[2]);

    wxImage out(width, height, false);
    unsigned char* rgb = out.GetData();
    for (int y = 0; y < height; ++y)
    {
        // Stored rows run bottom-up.
        const std::uint8_t* row = image.m_pBits + static_cast<std::size_t>(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x)
        {
            unsigned char r = 0, g = 0, b = 0;
            switch (bitCount)
            {
            case 1:
            case 4:
            case 8:
            {
                const int perByte = 8 / bitCount;
                const int shift = 8 - bitCount * (x % perByte + 1);
                const int index = (row[x / perByte] >> shift) & ((1 << bitCount) - 1);
                if (image.m_pPalette != nullptr && index < image.m_nColors)
                {
                    r = image.m_pPalette[index].rgbRed;
                    g = image.m_pPalette[index].rgbGreen;
                    b = image.m_pPalette[index].rgbBlue;
                }
                break;
            }
            case 16:
            case 32:
            {
                std::uint32_t value = 0;
                std::memcpy(&value, row + x * (bitCount / 8), bitCount / 8);
                r = Expand(value, red);
                g = Expand(value, green);
                b = Expand(value, blue);
                break;
            }
            case 24:
                b = row[3 * x];
                g = row[3 * x + 1];
                r = row[3 * x + 2];
                break;
            default:
                return wxImage();
            }
            unsigned char* px = rgb + (static_cast<std::size_t>(y) * width + x) * 3;
            px[0] = r;
            px[1] = g;
            px[2] = b;
        }
    }
    return out;
}

bool PaintDibImage(wxDC* dc, const wxRect& dst, const wxRect& src, const CDibImageBase* image)
{
    if (dc == nullptr || image == nullptr || dst.width <= 0 || dst.height <= 0 || src.width <= 0 || src.height <= 0)
        return false;
    const wxImage whole = DibToImage(*image);
    if (!whole.IsOk())
        return false;
    // Source y counts from the bottom row of a bottom-up DIB.
    const wxRect top(src.x, image->m_nHeight - src.y - src.height, src.width, src.height);
    if (!wxRect(0, 0, whole.GetWidth(), whole.GetHeight()).Contains(top))
        return false;
    wxImage part = whole.GetSubImage(top);
    // Nearest neighbour: pixels are repeated or dropped, never blended.
    part.Rescale(dst.width, dst.height, wxIMAGE_QUALITY_NEAREST);
    dc->DrawBitmap(wxBitmap(part), dst.x, dst.y);
    return true;
}
