/*
 * Turns a JPEG file into a packed DIB in one movable global memory block: a 40-byte header, a
 * 256-entry grey palette for grey pictures, then the pixel rows from bottom to top. JpegFileToDib
 * owns the FILE and libjpeg's structures, and Decode does the work and frees what it allocated on
 * failure. A fatal libjpeg error jumps back into Decode, which ends like its other failures, with
 * nullptr. The caller gets the block unlocked and has to free it.
 */
#include "JpegReader.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "DibImage.h"

namespace
{
// libjpeg's error manager with the place to jump back to on a fatal error.
struct CJpegError
{
    // Must stay the first member: libjpeg hands back a pointer to it, and OnJpegFatal casts that
    // to the whole struct.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

extern "C" void OnJpegFatal(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    // error_exit must not return, as libjpeg would carry on with a broken state.
    std::longjmp(reinterpret_cast<CJpegError*>(cinfo->err)->jump, 1);
}

// The setjmp lives here, with plain data only, so that a jump back skips
// no destructor.
HGLOBAL Decode(std::FILE* file, jpeg_decompress_struct* cinfo, CJpegError* error)
{
    // Set after setjmp and read after the jump back; without volatile its value would then be
    // indeterminate.
    HGLOBAL volatile block = nullptr;
    cinfo->err = jpeg_std_error(&error->pub);
    error->pub.error_exit = OnJpegFatal;
    if (setjmp(error->jump))
    {
        jpeg_destroy_decompress(cinfo);
        if (block != nullptr)
        {
            GlobalUnlock(block);
            GlobalFree(block);
        }
        return nullptr;
    }

    jpeg_create_decompress(cinfo);
    jpeg_stdio_src(cinfo, file);
    jpeg_read_header(cinfo, TRUE);
    jpeg_start_decompress(cinfo);

    int bitCount = 0;
    int colors = 0;
    if (cinfo->out_color_space == JCS_GRAYSCALE)
    {
        bitCount = 8;
        colors = 256;
    }
    else if (cinfo->out_color_space == JCS_RGB)
    {
        bitCount = 24;
    }
    else
    {
        // By default libjpeg gives CMYK and YCCK files out as JCS_CMYK, so they end here.
        jpeg_destroy_decompress(cinfo);
        return nullptr;
    }

    const std::uint64_t width = cinfo->output_width;
    const std::uint64_t height = cinfo->output_height;
    const std::uint64_t stride = CDibImageBase::Stride(static_cast<int>(width), bitCount);
    const std::uint64_t imageSize = stride * height;
    const std::uint64_t blockSize = 40 + 4 * static_cast<std::uint64_t>(colors) + imageSize;
    // Sizes that do not fit the header's 32-bit fields are no image.
    if (stride == 0 || imageSize > 0x7FFFFFFF || blockSize > 0x7FFFFFFF)
    {
        jpeg_destroy_decompress(cinfo);
        return nullptr;
    }
    block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<std::size_t>(blockSize));
    auto* base = static_cast<std::uint8_t*>(GlobalLock(block));
    // GlobalLock fails on a null handle too, so this one test covers a failed allocation as well
    // as a failed lock.
    if (base == nullptr)
    {
        jpeg_destroy_decompress(cinfo);
        if (block != nullptr)
            GlobalFree(block);
        return nullptr;
    }

    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = static_cast<std::int32_t>(width);
    header.biHeight = static_cast<std::int32_t>(height);
    header.biPlanes = 1;
    header.biBitCount = static_cast<std::uint16_t>(bitCount);
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<std::uint32_t>(imageSize);
    header.biXPelsPerMeter = DEFAULT_PELS_PER_METER;
    header.biYPelsPerMeter = DEFAULT_PELS_PER_METER;
    header.biClrUsed = static_cast<std::uint32_t>(colors);
    std::memcpy(base, &header, sizeof header);
    for (int i = 0; i < colors; ++i)
    {
        const RGBQUAD grey{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), 0};
        std::memcpy(base + 40 + 4 * i, &grey, sizeof grey);
    }
    std::uint8_t* bits = base + 40 + 4 * colors;

    // The row buffer belongs to libjpeg's image pool and goes with the decompressor, so no path
    // frees it by hand.
    JSAMPARRAY row = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                 cinfo->output_width * cinfo->output_components, 1);
    while (cinfo->output_scanline < cinfo->output_height)
    {
        const std::uint64_t r = cinfo->output_scanline;
        jpeg_read_scanlines(cinfo, row, 1);
        // The top line of the picture goes to the last stored row.
        std::uint8_t* out = bits + (height - 1 - r) * stride;
        const JSAMPLE* in = row[0];
        if (bitCount == 8)
        {
            std::memcpy(out, in, width);
        }
        else
        {
            for (std::uint64_t x = 0; x < width; ++x)
            {
                // libjpeg delivers red, green, blue; a 24-bit DIB stores blue first.
                out[3 * x + 0] = in[3 * x + 2];
                out[3 * x + 1] = in[3 * x + 1];
                out[3 * x + 2] = in[3 * x + 0];
            }
        }
    }
    jpeg_finish_decompress(cinfo);
    jpeg_destroy_decompress(cinfo);
    GlobalUnlock(block);
    return block;
}
} // namespace

HGLOBAL JpegFileToDib(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
    {
        std::fprintf(stderr, "can't open %s\n", path);
        return nullptr;
    }
    jpeg_decompress_struct cinfo;
    CJpegError error;
    HGLOBAL block = Decode(file, &cinfo, &error);
    std::fclose(file);
    return block;
}
