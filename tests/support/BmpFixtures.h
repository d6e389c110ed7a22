// BMP files for tests, written byte by byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CBytes
{
public:
    CBytes& U8(std::uint8_t v)
    {
        m_bytes.push_back(static_cast<char>(v));
        return *this;
    }
    CBytes& U16(std::uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
    CBytes& U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    CBytes& Raw(const std::string& bytes)
    {
        m_bytes += bytes;
        return *this;
    }
    CBytes& Zeros(std::size_t n)
    {
        m_bytes.append(n, '\0');
        return *this;
    }
    std::size_t Size() const { return m_bytes.size(); }
    const std::string& Str() const { return m_bytes; }

private:
    std::string m_bytes;
};

struct BmpLayout
{
    std::uint32_t headerSize = 40;
    std::int32_t width = 2;
    std::int32_t height = 2;
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    std::uint32_t clrUsed = 0;
    std::vector<std::uint32_t> palette; // 0x00RRGGBB each; written as 3 bytes for a 12-byte header
    std::vector<std::uint32_t> masks;   // inside a header of 52 bytes or more, else right after it
    std::string pixels;                 // pixel data as stored
};

// A whole BMP file ("BM" file header, info or core header, masks, palette,
// pixels), laid out as a BMP file is.
inline std::string MakeBmp(const BmpLayout& s)
{
    const bool core = s.headerSize == 12;
    const std::size_t paletteBytes = s.palette.size() * (core ? 3 : 4);
    const std::size_t extendedMasks = (s.headerSize >= 52 && !s.masks.empty()) ? 0 : s.masks.size() * 4;
    const std::uint32_t offBits = static_cast<std::uint32_t>(14 + s.headerSize + extendedMasks + paletteBytes);
    CBytes b;
    b.U8('B').U8('M').U32(static_cast<std::uint32_t>(offBits + s.pixels.size())).U16(0).U16(0).U32(offBits);
    b.U32(s.headerSize);
    if (core)
    {
        b.U16(static_cast<std::uint16_t>(s.width)).U16(static_cast<std::uint16_t>(s.height)).U16(s.planes).U16(s.bitCount);
    }
    else
    {
        CBytes h;
        h.U32(static_cast<std::uint32_t>(s.width)).U32(static_cast<std::uint32_t>(s.height)).U16(s.planes).U16(s.bitCount);
        h.U32(s.compression).U32(0).U32(2835).U32(2835).U32(s.clrUsed).U32(0);
        // Headers of 52 bytes and more hold the masks at offset 40.
        if (s.headerSize >= 52)
            for (std::uint32_t m : s.masks)
                h.U32(m);
        std::string header = h.Str();
        header.resize(s.headerSize - 4, '\0');
        b.Raw(header);
        if (s.headerSize < 52)
            for (std::uint32_t m : s.masks)
                b.U32(m);
    }
    for (std::uint32_t c : s.palette)
    {
        b.U8(c & 0xFF).U8((c >> 8) & 0xFF).U8((c >> 16) & 0xFF);
        if (!core)
            b.U8(0);
    }
    b.Raw(s.pixels);
    return b.Str();
}
