// BMP files: Windows and OS/2 headers, OS/2 bitmap arrays, RLE data.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "DibImage.h"

namespace
{
constexpr std::uint16_t TYPE_BM = 'B' + 256 * 'M';
constexpr std::uint16_t TYPE_BA = 'B' + 256 * 'A';
constexpr std::size_t RLE_BUFFER_SIZE = 16384;
constexpr std::size_t OPTIONS_MAX = 103;
constexpr std::uint32_t BI_RLE8 = 1;
constexpr std::uint32_t BI_RLE4 = 2;
// No bitmap has more palette entries: 1, 4 and 8 bits index at most 256, and
// the colour table beside 16-, 24- and 32-bit pixels is one for 256-colour
// displays.
constexpr std::uint32_t PALETTE_MAX = 256;

// Little-endian fields; bytes past the end of the file read as zero.
std::uint32_t ReadU32(CFile& file)
{
    std::uint8_t b[4] = {0, 0, 0, 0};
    file.Read(b, 4);
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

std::uint16_t ReadU16(CFile& file)
{
    std::uint8_t b[2] = {0, 0};
    file.Read(b, 2);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

// A seek outside the file leaves it where reads give nothing.
void SeekTo(CFile& file, std::int64_t position)
{
    try
    {
        file.Seek(position, CFile::From::Begin);
    }
    catch (const CFileError&)
    {
        try
        {
            file.Seek(0, CFile::From::Begin);
            std::uint8_t sink[4096];
            while (file.Read(sink, sizeof sink) > 0)
            {
            }
        }
        catch (const CFileError&)
        {
        }
    }
}

void SkipForward(CFile& file, std::int64_t bytes)
{
    SeekTo(file, file.GetPosition() + bytes);
}

struct COptions
{
    bool invertPalette = false;
    bool invertBits = false;
    long index = 0;
};

bool EqualsIgnoringCase(const std::string& a, const char* b)
{
    const std::size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

COptions ParseOptions(const char* text)
{
    COptions options;
    if (text == nullptr)
        return options;
    const std::string line(text, std::min(std::strlen(text), OPTIONS_MAX));
    std::string word;
    auto take = [&]() {
        if (EqualsIgnoringCase(word, "inv"))
            options.invertPalette = true;
        else if (EqualsIgnoringCase(word, "invb"))
            options.invertBits = true;
        else if (word.size() >= 6 && EqualsIgnoringCase(word.substr(0, 6), "index="))
            options.index = std::max(0L, std::strtol(word.c_str() + 6, nullptr, 10));
        word.clear();
    };
    for (char c : line)
    {
        if (c == ' ' || c == '\t' || c == ',')
            take();
        else
            word += c;
    }
    take();
    return options;
}

// The compressed data as pairs of bytes, read through one buffer that is
// refilled by one file read whenever it is empty.
class CRleInput
{
public:
    explicit CRleInput(CFile& file) : m_file(file), m_buffer(RLE_BUFFER_SIZE) {}

    // False when the data has ended.
    bool Next(std::uint8_t& byte)
    {
        if (m_pos == m_end)
        {
            m_end = m_file.Read(m_buffer.data(), m_buffer.size());
            m_pos = 0;
            if (m_end == 0)
                return false;
        }
        byte = m_buffer[m_pos++];
        return true;
    }

private:
    CFile& m_file;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
};

// Writes into the pixel area and never past it: what would fall outside
// ends the decoding.
class CPixelOutput
{
public:
    CPixelOutput(std::uint8_t* bits, std::size_t size) : m_bits(bits), m_size(size) {}

    bool Put(std::uint8_t value)
    {
        if (m_pos >= m_size)
            return false;
        m_bits[m_pos++] = value;
        return true;
    }
    bool Zeros(std::int64_t count)
    {
        for (std::int64_t i = 0; i < count; ++i)
            if (!Put(0))
                return false;
        return true;
    }

private:
    std::uint8_t* m_bits;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// Top row first to bottom row first: swaps the rows in pairs from both ends.
void TurnRows(std::uint8_t* bits, std::size_t stride, int height)
{
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(bits + static_cast<std::size_t>(top) * stride, bits + static_cast<std::size_t>(top + 1) * stride,
                         bits + static_cast<std::size_t>(bottom) * stride);
}
} // namespace

int CDibImage::ReadHeader(CFile& file, const char* options)
{
    const COptions parsed = ParseOptions(options);
    m_bInvertPalette = parsed.invertPalette;
    m_bInvertBits = parsed.invertBits;
    // Nothing of an image read before stays behind.
    m_bHasMasks = 0;
    m_bTopDown = 0;
    m_nXPelsPerMeter = m_nYPelsPerMeter = 0;

    SeekTo(file, 0);
    std::uint16_t type = ReadU16(file);
    if (type == TYPE_BA)
    {
        for (long i = 0; i < parsed.index; ++i)
        {
            ReadU32(file); // size of this member, not needed
            const std::uint32_t next = ReadU32(file);
            if (next == 0)
                return DIB_NO_SUCH_INDEX;
            SeekTo(file, next);
            if (ReadU16(file) != TYPE_BA)
                return DIB_NOT_A_BITMAP;
        }
        SkipForward(file, 12);
        type = ReadU16(file);
    }
    if (type != TYPE_BM)
        return DIB_NOT_A_BITMAP;

    m_nFileHeaderPos = static_cast<int>(file.GetPosition() - 2);
    ReadU32(file); // file size, not needed
    ReadU16(file);
    ReadU16(file);
    m_nBitsPos = static_cast<int>(ReadU32(file));
    const std::uint32_t headerSize = ReadU32(file);
    m_nHeaderSize = static_cast<int>(headerSize);

    if (headerSize == 12)
    {
        const std::uint16_t width = ReadU16(file);
        const std::uint16_t height = ReadU16(file);
        const std::uint16_t planes = ReadU16(file);
        const std::uint16_t bitCount = ReadU16(file);
        if (width == 0 || height == 0)
            return DIB_EMPTY_SIZE;
        if (planes != 1)
            return DIB_BAD_PLANES;
        if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24)
            return DIB_BAD_BIT_COUNT;
        m_nWidth = width;
        m_nHeight = height;
        m_nBitCount = bitCount;
        m_wFormat = 1;
        m_nColors = ColorsForBitCount(bitCount);
        m_nCompression = 0;
        UpdateSizes();
        return DIB_OK;
    }

    // The info header and its OS/2 2.x relatives. The headers of 52 and 56
    // bytes add the colour masks (and an alpha mask) to the info header, the
    // V4 and V5 headers of current programs more after them: these are read
    // as the info header and stop after its fields, so that the masks are
    // read where they stand, at offset 40 of the header.
    const bool masksInHeader = headerSize == 52 || headerSize == 56 || headerSize == 108 || headerSize == 124;
    const bool infoFamily = (headerSize >= 16 && headerSize <= 64 && headerSize % 4 == 0) || headerSize == 42 ||
                            headerSize == 46 || masksInHeader;
    if (!infoFamily)
        return DIB_NOT_A_BITMAP;

    const std::int32_t width = static_cast<std::int32_t>(ReadU32(file));
    const std::int32_t height = static_cast<std::int32_t>(ReadU32(file));
    const std::uint16_t planes = ReadU16(file);
    const std::uint16_t bitCount = ReadU16(file);
    // Each further field only when the header reaches it.
    const std::uint32_t fieldsEnd = masksInHeader ? 40 : headerSize;
    const std::uint32_t compression = fieldsEnd > 16 ? ReadU32(file) : 0;
    if (fieldsEnd > 20)
        ReadU32(file); // image size, recomputed
    const std::int32_t xPels = fieldsEnd > 24 ? static_cast<std::int32_t>(ReadU32(file)) : 0;
    const std::int32_t yPels = fieldsEnd > 28 ? static_cast<std::int32_t>(ReadU32(file)) : 0;
    const std::uint32_t clrUsed = fieldsEnd > 32 ? ReadU32(file) : 0;
    if (fieldsEnd > 36)
        ReadU32(file); // colours important
    for (std::uint32_t offset : {40u, 42u, 44u, 46u})
        if (fieldsEnd > offset)
            ReadU16(file);
    for (std::uint32_t offset : {48u, 52u, 56u, 60u})
        if (fieldsEnd > offset)
            ReadU32(file);

    if (width <= 0 || height == 0)
        return DIB_EMPTY_SIZE;
    if (planes != 1)
        return DIB_BAD_PLANES;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return DIB_BAD_BIT_COUNT;
    // A negative height stores the top row first. RLE data runs bottom-up
    // only; bit fields describe 16- and 32-bit pixels only (at 1 bit the
    // same number means a compression this reader does not decode).
    const bool topDown = height < 0;
    bool compressionFits = false;
    switch (compression)
    {
    case BI_RGB:
        compressionFits = true;
        break;
    case BI_RLE8:
        compressionFits = bitCount == 8 && !topDown;
        break;
    case BI_RLE4:
        compressionFits = bitCount == 4 && !topDown;
        break;
    case BI_BITFIELDS:
        compressionFits = bitCount == 16 || bitCount == 32;
        break;
    default:
        break;
    }
    if (!compressionFits)
        return DIB_BAD_COMPRESSION;
    if (clrUsed > PALETTE_MAX)
        return DIB_BAD_COLORS;
    // 2^31 rows, the one height without a positive twin, fit no block.
    if (height == std::numeric_limits<std::int32_t>::min())
        return DIB_NO_MEMORY;
    m_nWidth = width;
    m_nHeight = topDown ? -height : height;
    m_bTopDown = topDown;
    m_nBitCount = bitCount;
    m_nXPelsPerMeter = xPels;
    m_nYPelsPerMeter = yPels;
    m_nColors = clrUsed != 0 ? static_cast<int>(clrUsed) : ColorsForBitCount(bitCount);
    m_nCompression = static_cast<int>(compression);
    m_bHasMasks = compression == BI_BITFIELDS;
    m_wFormat = 2;
    UpdateSizes();
    return DIB_OK;
}

int CDibImage::ReadPalette(CFile& file, RGBQUAD* palette)
{
    if (m_nBitCount == 16 || m_nBitCount == 24 || m_nBitCount == 32)
        return DIB_OK;
    if (m_wFormat == 2)
    {
        SeekTo(file, static_cast<std::int64_t>(m_nFileHeaderPos) + 14 + m_nHeaderSize);
        file.Read(palette, static_cast<std::size_t>(m_nPaletteSize));
    }
    else
    {
        SeekTo(file, static_cast<std::int64_t>(m_nFileHeaderPos) + 26);
        for (int i = 0; i < m_nColors; ++i)
        {
            std::uint8_t bgr[3] = {0, 0, 0};
            file.Read(bgr, 3);
            palette[i] = RGBQUAD{bgr[0], bgr[1], bgr[2], 0};
        }
    }
    if (m_nBitCount == 1 && m_bInvertPalette && m_nColors >= 2)
        std::swap(palette[0], palette[1]);
    return DIB_OK;
}

int CDibImage::ReadBits(CFile& file, std::uint8_t* bits)
{
    SeekTo(file, static_cast<std::uint32_t>(m_nBitsPos));
    const std::size_t imageSize = static_cast<std::size_t>(m_nImageSize);
    if (m_wFormat == 1)
    {
        file.Read(bits, imageSize);
    }
    else
    {
        switch (m_nCompression)
        {
        case BI_RGB:
        case BI_BITFIELDS:
            if (file.Read(bits, imageSize) < imageSize)
                return DIB_SHORT_PIXEL_DATA;
            if (m_bTopDown)
                TurnRows(bits, Stride(m_nWidth, m_nBitCount), m_nHeight);
            break;
        case BI_RLE8:
            DecodeRle8(file, bits);
            break;
        case BI_RLE4:
            DecodeRle4(file, bits);
            break;
        default:
            return DIB_BAD_COMPRESSION;
        }
    }
    if (m_bInvertBits)
        for (std::size_t i = 0; i < imageSize; ++i)
            bits[i] = static_cast<std::uint8_t>(~bits[i]);
    return DIB_OK;
}

void CDibImage::DecodeRle8(CFile& file, std::uint8_t* bits)
{
    CRleInput in(file);
    CPixelOutput out(bits, static_cast<std::size_t>(m_nImageSize));
    const std::int64_t stride8 = (static_cast<std::int64_t>(m_nWidth) + 3) / 4 * 4;
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::uint8_t count = 0, value = 0;
    while (in.Next(count) && in.Next(value))
    {
        if (count > 0)
        {
            for (int i = 0; i < count; ++i)
                if (!out.Put(value))
                    return;
            x += count;
        }
        else if (value == 0) // end of line
        {
            if (!out.Zeros(stride8 - x))
                return;
            ++y;
            x = 0;
        }
        else if (value == 1) // end of bitmap
        {
            if (y < m_nHeight)
            {
                if (!out.Zeros(stride8 - x))
                    return;
                ++y;
            }
            while (y < m_nHeight)
            {
                if (!out.Zeros(stride8))
                    return;
                ++y;
            }
            return;
        }
        else if (value == 2) // delta
        {
            std::uint8_t dx = 0, dy = 0;
            if (!in.Next(dx) || !in.Next(dy))
                return;
            if (!out.Zeros(dy * stride8 + dx))
                return;
            x += dx;
            y += dy;
        }
        else // absolute run
        {
            for (int i = 0; i < value; ++i)
            {
                std::uint8_t byte = 0;
                if (!in.Next(byte) || !out.Put(byte))
                    return;
            }
            x += value;
            std::uint8_t pad = 0;
            if ((value & 1) && !in.Next(pad))
                return;
        }
    }
}

void CDibImage::DecodeRle4(CFile& file, std::uint8_t* bits)
{
    const std::size_t size = static_cast<std::size_t>(m_nImageSize);
    std::memset(bits, 0, size);
    const std::int64_t stride = Stride(m_nWidth, m_nBitCount);
    CRleInput in(file);
    std::int64_t x = 0;
    std::int64_t y = 0;
    // False when the pixel falls outside the pixel area.
    auto put = [&](std::uint8_t nibble) {
        const std::int64_t at = y * stride + x / 2;
        if (at < 0 || static_cast<std::uint64_t>(at) >= size)
            return false;
        bits[at] |= (x % 2 == 0) ? static_cast<std::uint8_t>(nibble << 4) : nibble;
        ++x;
        return true;
    };
    std::uint8_t count = 0, value = 0;
    while (in.Next(count) && in.Next(value))
    {
        if (count > 0)
        {
            for (int i = 0; i < count; ++i)
                if (!put(i % 2 == 0 ? value >> 4 : value & 0x0F))
                    return;
        }
        else if (value == 0)
        {
            x = 0;
            ++y;
        }
        else if (value == 1)
        {
            return;
        }
        else if (value == 2)
        {
            std::uint8_t dx = 0, dy = 0;
            if (!in.Next(dx) || !in.Next(dy))
                return;
            x += dx;
            y += dy;
        }
        else
        {
            const int bytes = (value + 1) / 2;
            for (int i = 0; i < bytes; ++i)
            {
                std::uint8_t byte = 0;
                if (!in.Next(byte))
                    return;
                if (!put(byte >> 4))
                    return;
                if (2 * i + 1 < value && !put(byte & 0x0F))
                    return;
            }
            std::uint8_t pad = 0;
            if ((bytes & 1) && !in.Next(pad))
                return;
        }
    }
}

int CDibImage::Save(CFile& file, HGLOBAL block)
{
    if (block == nullptr)
        return DIB_NO_BLOCK;
    const std::size_t size = GlobalSize(block);
    auto* base = static_cast<std::uint8_t*>(GlobalLock(block));
    BITMAPINFOHEADER header{};
    std::memcpy(&header, base, std::min(size, sizeof header));
    // The offset of the pixels as the block really has them: masks and the
    // palette entries it holds.
    const std::uint32_t colors =
        header.biClrUsed != 0 ? header.biClrUsed : static_cast<std::uint32_t>(ColorsForBitCount(header.biBitCount));
    const std::uint32_t offset = 14 + 40 + (header.biCompression == BI_BITFIELDS ? 12 : 0) + 4 * colors;
    const std::uint32_t fileSize = static_cast<std::uint32_t>(14 + size);
    std::uint8_t fileHeader[14] = {'B', 'M'};
    for (int i = 0; i < 4; ++i)
    {
        fileHeader[2 + i] = static_cast<std::uint8_t>(fileSize >> (8 * i));
        fileHeader[10 + i] = static_cast<std::uint8_t>(offset >> (8 * i));
    }
    try
    {
        file.Write(fileHeader, sizeof fileHeader);
    }
    catch (...)
    {
        // The header's failure reaches the caller, with the block unlocked.
        GlobalUnlock(block);
        throw;
    }
    try
    {
        file.Write(base, size);
    }
    catch (const CFileError&)
    {
        GlobalUnlock(block);
        return DIB_WRITE_FAILED;
    }
    GlobalUnlock(block);
    return DIB_OK;
}
