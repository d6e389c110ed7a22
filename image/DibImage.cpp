/*
 * Keeps one memory block with a packed bitmap, and the sizes and pointers that describe it. A
 * block comes in ready-made through Attach, or is built by Load and LoadFile: ReadHeader sets the
 * fields, then ReadBody allocates the block and has the palette and pixel hooks fill it. Both ways
 * rely on UpdateSizes for the block size and keep the block locked until Release, since the
 * pointers reach into it.
 */
#include "DibImage.h"

#include <cstring>
#include <limits>

void CDibImageBase::Reset()
{
    m_nColors = m_nWidth = m_nHeight = m_nBitCount = 0;
    m_nHeaderSize = 40;
    m_nImageSize = m_nPaletteSize = m_nBlockSize = 0;
    m_nXPelsPerMeter = m_nYPelsPerMeter = 0;
    m_pMasks = nullptr;
    m_bHasMasks = 0;
    m_pInfo = nullptr;
    m_pBits = nullptr;
    m_pPalette = nullptr;
    m_hBlock = nullptr;
}

void CDibImageBase::Release()
{
    // A second call finds no handle and does nothing, so the destructor may follow an explicit
    // Release.
    if (m_hBlock == nullptr)
        return;
    GlobalUnlock(m_hBlock);
    GlobalFree(m_hBlock);
    m_hBlock = nullptr;
    m_pInfo = nullptr;
    m_pBits = nullptr;
    m_pPalette = nullptr;
    m_pMasks = nullptr;
}

int CDibImageBase::ColorsForBitCount(int bitCount)
{
    switch (bitCount)
    {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        // ReadBody takes this 0 as the sign that no palette is to be read.
        return 0;
    }
}

std::uint32_t CDibImageBase::Stride(int width, int bitCount)
{
    if (width < 0 || bitCount < 0)
        return 0;
    const std::uint64_t bits = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bitCount);
    // Rounds up to whole 32-bit words: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 gives 8
    // words, so 32 bytes for 30 bytes of pixels.
    const std::uint64_t stride = (bits + 31) / 32 * 4;
    return stride > std::numeric_limits<std::uint32_t>::max() ? 0 : static_cast<std::uint32_t>(stride);
}

bool CDibImageBase::UpdateSizes()
{
    // In 64 bits, so that no size wraps; a size past the 32-bit fields (and
    // int) of the header is no image.
    const std::uint64_t stride = Stride(m_nWidth, m_nBitCount);
    // A negative width or height (a top-down bitmap) has no block size.
    if (m_nWidth < 0 || m_nHeight < 0 || m_nColors < 0)
    {
        m_nImageSize = m_nPaletteSize = m_nBlockSize = 0;
        return false;
    }
    const std::uint64_t height = static_cast<std::uint64_t>(m_nHeight);
    const std::uint64_t image = stride * height;
    const std::uint64_t palette = 4 * static_cast<std::uint64_t>(m_nColors);
    const std::uint64_t block = 40 + palette + image + (m_bHasMasks ? 12 : 0);
    const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    // A stride of 0 with a real width and bit count means that Stride overflowed. Testing the
    // block covers the palette too. For 2 by 2 pixels at 24 bits: stride 8, image 16, block 56.
    if ((stride == 0 && m_nWidth > 0 && m_nBitCount > 0) || image > limit || block > limit)
    {
        // ReadBody allocates nothing for a block size of 0, so a caller that ignores the false
        // still gets no block.
        m_nImageSize = m_nPaletteSize = m_nBlockSize = 0;
        return false;
    }
    m_nImageSize = static_cast<int>(image);
    m_nPaletteSize = static_cast<int>(palette);
    m_nBlockSize = static_cast<int>(block);
    return true;
}

// Expects a freshly reset image: a handle already held would be overwritten, and a mask flag left
// set would add 12 bytes to the block size.
void CDibImageBase::Attach(HGLOBAL block)
{
    m_hBlock = block;
    if (block == nullptr)
        return;
    auto* base = static_cast<std::uint8_t*>(GlobalLock(block));
    BITMAPINFOHEADER header;
    if (GlobalSize(block) < sizeof header)
    {
        Release();
        return;
    }
    std::memcpy(&header, base, sizeof header);
    if (header.biSize != 40)
    {
        Release();
        return;
    }
    m_pInfo = reinterpret_cast<BITMAPINFOHEADER*>(base);
    m_nWidth = header.biWidth;
    m_nHeight = header.biHeight;
    m_nBitCount = header.biBitCount;
    std::uint8_t* palette = base + 40;
    if (header.biCompression == BI_BITFIELDS)
    {
        // Three 4-byte masks sit between header and palette, moving the palette from offset 40 to
        // 52.
        m_pMasks = reinterpret_cast<std::uint32_t*>(base + 40);
        palette = base + 52;
        m_bHasMasks = 1;
    }
    // 0 stands for the full palette of the bit count: 256 entries at 8 bits, none at 24. A count
    // past the int range turns negative, which UpdateSizes rejects.
    m_nColors = header.biClrUsed != 0 ? static_cast<int>(header.biClrUsed) : ColorsForBitCount(m_nBitCount);
    // A block too small for what its header says would have us read past
    // its end: such a block is no image.
    if (!UpdateSizes() || static_cast<std::size_t>(m_nBlockSize) > GlobalSize(block))
    {
        // In this order, since Reset drops the handle that Release needs.
        Release();
        Reset();
        return;
    }
    m_pPalette = m_nColors > 0 ? reinterpret_cast<RGBQUAD*>(palette) : nullptr;
    m_pBits = palette + m_nPaletteSize;
}

void CDibImageBase::FillInfoHeader(BITMAPINFOHEADER* out) const
{
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = m_nWidth;
    header.biHeight = m_nHeight;
    header.biPlanes = 1;
    header.biBitCount = static_cast<std::uint16_t>(m_nBitCount);
    header.biCompression = m_bHasMasks ? BI_BITFIELDS : BI_RGB;
    header.biSizeImage = static_cast<std::uint32_t>(m_nImageSize);
    header.biXPelsPerMeter = m_nXPelsPerMeter != 0 ? m_nXPelsPerMeter : DEFAULT_PELS_PER_METER;
    header.biYPelsPerMeter = m_nYPelsPerMeter != 0 ? m_nYPelsPerMeter : DEFAULT_PELS_PER_METER;
    header.biClrUsed = static_cast<std::uint32_t>(m_nColors);
    header.biClrImportant = 0;
    std::memcpy(out, &header, sizeof header);
}

CDibImage::CDibImage(HGLOBAL block)
{
    Reset();
    Attach(block);
}

int CDibImageBase::LoadFile(const char* path)
{
    Release();
    Reset();
    CFile file;
    if (!file.Open(path, CFile::Mode::Read))
        return DIB_OPEN_FAILED;
    const int result = ReadHeader(file, nullptr);
    if (result != DIB_OK)
        return result;
    return ReadBody(file);
}

int CDibImageBase::Load(CFile& file, const char* options)
{
    Release();
    const int result = ReadHeader(file, options);
    if (result != DIB_OK)
        return result;
    return ReadBody(file);
}

int CDibImageBase::ReadBody(CFile& file)
{
    // Zeroed, so that pixels that decoding does not reach are never left
    // uninitialised; a size the header could not give is no block.
    HGLOBAL block = m_nBlockSize > 0 ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<std::size_t>(m_nBlockSize))
                                     : nullptr;
    auto* base = static_cast<std::uint8_t*>(GlobalLock(block));
    if (base == nullptr)
    {
        if (block != nullptr)
            GlobalFree(block);
        return DIB_NO_MEMORY;
    }
    // Stored only once locked, so that the unlock in Release has its lock. From here on a failed
    // read leaves the block with the image until the next Release.
    m_hBlock = block;
    m_pInfo = reinterpret_cast<BITMAPINFOHEADER*>(base);
    std::uint8_t* palette = base + 40;
    if (m_bHasMasks)
    {
        m_pMasks = reinterpret_cast<std::uint32_t*>(base + 40);
        palette = base + 52;
    }
    // Makes the block describe itself, as Attach and Save work from the block's own header.
    FillInfoHeader(m_pInfo);
    m_pPalette = m_nColors > 0 ? reinterpret_cast<RGBQUAD*>(palette) : nullptr;
    m_pBits = palette + m_nPaletteSize;

    // Reads on from where ReadHeader stopped; nothing in between may move the file position.
    if (m_bHasMasks)
        file.Read(m_pMasks, 12);
    if (ColorsForBitCount(m_nBitCount) != 0)
    {
        const int result = ReadPalette(file, reinterpret_cast<RGBQUAD*>(palette));
        if (result != DIB_OK)
            return result;
    }
    return ReadBits(file, m_pBits);
}
