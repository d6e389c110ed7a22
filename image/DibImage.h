// Images held as one packed device-independent bitmap (DIB) in a memory
// block: a 40-byte info header, optional colour masks, the palette and the
// pixel rows (bottom row first, each padded to four bytes).
#pragma once

#include <cstdint>

#include "File.h"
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

// Result codes of loading and saving. A file the reader cannot take gets the
// code of its fault; DIB_NO_MEMORY only when the block for an image the
// file may hold cannot be had.
enum : int
{
    DIB_OK = 0,
    DIB_NO_MEMORY = 1,
    // No "BM" (or "BA") where it belongs, or a header size not known.
    DIB_NOT_A_BITMAP = 5,
    // A width of 0 or less, or a height of 0: no pixels to hold.
    DIB_EMPTY_SIZE = 6,
    DIB_SHORT_PIXEL_DATA = 7,
    DIB_OPEN_FAILED = 8,
    DIB_WRITE_FAILED = 9,
    DIB_NO_BLOCK = 10,
    DIB_BAD_PLANES = 12,
    DIB_BAD_BIT_COUNT = 13,
    // A compression not known, or one the bit count or row order does not
    // allow: bit fields only at 16 and 32 bits, RLE8 at 8 and RLE4 at 4 bits,
    // both bottom-up only.
    DIB_BAD_COMPRESSION = 15,
    DIB_NO_SUCH_INDEX = 16,
    // More palette entries than any bitmap has (over 256).
    DIB_BAD_COLORS = 17,
};

// Owns one block and describes it. The block stays locked, and the pointers
// stay valid, for as long as the image holds it.
class CDibImageBase
{
public:
    CDibImageBase() { Reset(); }
    virtual ~CDibImageBase() { Release(); }

    // Format hooks: the header (sizes, colours), the palette, the pixel rows,
    // and writing a block out. They return the result codes above.
    virtual int ReadHeader(CFile& file, const char* options) = 0;
    virtual int ReadPalette(CFile& file, RGBQUAD* palette) = 0;
    virtual int ReadBits(CFile& file, std::uint8_t* bits) = 0;
    virtual int Save(CFile& file, HGLOBAL block) = 0;
    // Reads an image from a file the caller opened and keeps open.
    virtual int Load(CFile& file, const char* options);
    // Opens, reads and closes the file.
    virtual int LoadFile(const char* path);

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

private:
    // Steps shared by Load and LoadFile once the header has been read.
    int ReadBody(CFile& file);
};

// A DIB image that reads and writes BMP files: Windows and OS/2 headers,
// OS/2 bitmap arrays, RLE8 and RLE4 pixel data, bottom-up and top-down rows.
class CDibImage : public CDibImageBase
{
public:
    CDibImage() = default;
    // Reset, then Attach of `block`.
    explicit CDibImage(HGLOBAL block);

    // Options: "inv" swaps the two colours of a 1-bit palette, "invb"
    // complements every pixel byte, "index=N" picks member N of a bitmap
    // array; words are separated by blanks, tabs or commas.
    int ReadHeader(CFile& file, const char* options) override;
    int ReadPalette(CFile& file, RGBQUAD* palette) override;
    int ReadBits(CFile& file, std::uint8_t* bits) override;
    // Writes `block` as a BMP file: the 14-byte file header, then the block.
    int Save(CFile& file, HGLOBAL block) override;

    int m_nFileHeaderPos = 0;
    int m_nBitsPos = 0;
    int m_nCompression = 0;
    int m_bInvertPalette = 0;
    int m_bInvertBits = 0;
    // The file stores its top row first (a negative height); the rows are
    // turned to bottom-up order once read.
    int m_bTopDown = 0;
    std::uint16_t m_wFormat = 1;

private:
    void DecodeRle8(CFile& file, std::uint8_t* bits);
    void DecodeRle4(CFile& file, std::uint8_t* bits);
};
