// JPEG files for tests, written through libjpeg's compressor, so that no
// binary picture needs to be kept in the tree.
#pragma once

#include <cstdio>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>

enum class JpegKind
{
    Grey,
    Colour,
    Progressive,
    GreyProgressive,
    Cmyk,
};

// Writes a width x height JPEG whose pixel (x, y), top row first, has the
// samples that `pixel` gives (1 for grey, 3 RGB, 4 CMYK). True on success.
inline bool WriteJpeg(const std::string& path, int width, int height, JpegKind kind,
                      const std::function<std::vector<JSAMPLE>(int x, int y)>& pixel)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    switch (kind)
    {
    case JpegKind::Grey:
    case JpegKind::GreyProgressive:
        cinfo.input_components = 1;
        cinfo.in_color_space = JCS_GRAYSCALE;
        break;
    case JpegKind::Cmyk:
        cinfo.input_components = 4;
        cinfo.in_color_space = JCS_CMYK;
        break;
    default:
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        break;
    }
    jpeg_set_defaults(&cinfo);
    if (kind == JpegKind::Cmyk)
        jpeg_set_colorspace(&cinfo, JCS_CMYK);
    jpeg_set_quality(&cinfo, 95, TRUE);
    if (kind == JpegKind::Progressive || kind == JpegKind::GreyProgressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * cinfo.input_components);
    while (cinfo.next_scanline < cinfo.image_height)
    {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < width; ++x)
        {
            const std::vector<JSAMPLE> samples = pixel(x, y);
            for (int c = 0; c < cinfo.input_components; ++c)
                row[static_cast<std::size_t>(x) * cinfo.input_components + c] = samples[c];
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(file);
    return true;
}

// The bytes of the file at `path`.
inline std::string FileBytes(const std::string& path)
{
    std::string bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb"))
    {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.append(buffer, n);
        std::fclose(file);
    }
    return bytes;
}

// Where the marker segment `marker` (0xFF `marker`, then its big-endian
// length) starts in the JPEG `bytes`; npos when there is none before the
// first scan's data.
inline std::size_t FindJpegSegment(const std::string& bytes, unsigned char marker)
{
    std::size_t at = 2;
    while (at + 4 <= bytes.size() && static_cast<unsigned char>(bytes[at]) == 0xFF)
    {
        if (static_cast<unsigned char>(bytes[at + 1]) == marker)
            return at;
        if (static_cast<unsigned char>(bytes[at + 1]) == 0xDA)
            break;
        at += 2 + (static_cast<unsigned char>(bytes[at + 2]) << 8 | static_cast<unsigned char>(bytes[at + 3]));
    }
    return std::string::npos;
}

// The JPEG `bytes` with its frame header (`sof`: 0xC0 baseline, 0xC2
// progressive) declaring width x height instead: a few hundred bytes that
// ask for any size.
inline std::string WithDeclaredSize(std::string bytes, unsigned char sof, unsigned width, unsigned height)
{
    const std::size_t at = FindJpegSegment(bytes, sof);
    if (at == std::string::npos)
        return std::string();
    bytes[at + 5] = static_cast<char>(height >> 8);
    bytes[at + 6] = static_cast<char>(height & 0xFF);
    bytes[at + 7] = static_cast<char>(width >> 8);
    bytes[at + 8] = static_cast<char>(width & 0xFF);
    return bytes;
}

// The JPEG `bytes` with its first scan (its header and data) written
// `times` more times right after it.
inline std::string WithFirstScanRepeated(const std::string& bytes, int times)
{
    const std::size_t start = FindJpegSegment(bytes, 0xDA);
    if (start == std::string::npos)
        return std::string();
    // The scan's data ends at the next marker: 0xFF followed by neither a
    // stuffed 0 nor a restart marker.
    std::size_t end = start + 2 + (static_cast<unsigned char>(bytes[start + 2]) << 8 | static_cast<unsigned char>(bytes[start + 3]));
    while (end + 1 < bytes.size() &&
           !(static_cast<unsigned char>(bytes[end]) == 0xFF && bytes[end + 1] != 0 &&
             (static_cast<unsigned char>(bytes[end + 1]) < 0xD0 || static_cast<unsigned char>(bytes[end + 1]) > 0xD7)))
        ++end;
    std::string scan = bytes.substr(start, end - start);
    std::string out = bytes.substr(0, end);
    for (int i = 0; i < times; ++i)
        out += scan;
    return out + bytes.substr(end);
}
