// Images held as one packed device-independent bitmap (DIB) in a memory
// block: a 40-byte info header, optional colour masks, the palette and the
// pixel rows (bottom row first, each padded to four bytes).
#pragma once

#include <cstdint>

#include "GlobalBlock.h"

#pragma pack(push, 1)
struct BITMAPINFOHEADER
{
    std::uint32_t biSize;
    std::int32_t biWidth;
    std::int32_t biHeight;
    std::uint16_t biPlanes;
    std::uint16_t biBitCount;
    std::uint32_t biCompression;
    std::uint32_t biSizeImage;
    std::int32_t biXPelsPerMeter;
    std::int32_t biYPelsPerMeter;
    std::uint32_t biClrUsed;
    std::uint32_t biClrImportant;
};

struct RGBQUAD
{
    std::uint8_t rgbBlue;
    std::uint8_t rgbGreen;
    std::uint8_t rgbRed;
    std::uint8_t rgbReserved;
};
#pragma pack(pop)

static_assert(sizeof(BITMAPINFOHEADER) == 40, "the info header is 40 bytes in every file");
static_assert(sizeof(RGBQUAD) == 4, "palette entries are 4 bytes");

constexpr std::uint32_t BI_RGB = 0;
constexpr std::uint32_t BI_BITFIELDS = 3;
// 75 dots per inch, the resolution written where none is known.
constexpr std::int32_t DEFAULT_PELS_PER_METER = 2953;

// Owns one block and describes it. The block stays locked, and the pointers
// stay valid, for as long as the image holds it.
class CDibImageBase
{
public:
    CDibImageBase() { Reset(); }
    virtual ~CDibImageBase() { Release(); }

    CDibImageBase(const CDibImageBase&) = delete;
    CDibImageBase& operator=(const CDibImageBase&) = delete;

    // Empty: no block, sizes 0, header size 40. Only on a new image or right
    // after Release, so that no held block is dropped.
    void Reset();
    // Takes over `block` (owned from now on, also when rejected). A header
    // that is not 40 bytes long frees the block and leaves the image empty.
    void Attach(HGLOBAL block);
    // Unlocks and frees the block; no pointer into it stays behind.
    void Release();
    void FillInfoHeader(BITMAPINFOHEADER* out) const;
    // Image, palette and block sizes from width, height, bit count, colours
    // and masks. False, with the sizes 0, when they do not fit 32 bits.
    bool UpdateSizes();
    static int ColorsForBitCount(int bitCount);
    // Bytes of one padded pixel row; 0 when it does not fit 32 bits.
    static std::uint32_t Stride(int width, int bitCount);

    int m_nColors;
    int m_nWidth;
    int m_nHeight;
    int m_nBitCount;
    int m_nHeaderSize;
    int m_nImageSize;
    int m_nPaletteSize;
    int m_nBlockSize;
    int m_nXPelsPerMeter;
    int m_nYPelsPerMeter;
    std::uint32_t* m_pMasks;
    int m_bHasMasks;
    BITMAPINFOHEADER* m_pInfo;
    std::uint8_t* m_pBits;
    RGBQUAD* m_pPalette;
    HGLOBAL m_hBlock;
};

class CDibImage : public CDibImageBase
{
public:
    CDibImage() = default;
    // Reset, then Attach of `block`.
    explicit CDibImage(HGLOBAL block);
};
