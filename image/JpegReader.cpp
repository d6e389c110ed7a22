#include "JpegReader.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "DibImage.h"

namespace
{
// libjpeg's own working memory, above all the coefficients a progressive or
// multi-scan image keeps for the whole picture (2 bytes a sample): past it
// libjpeg stops with an error instead of taking more. With the block cap no
// file takes much more than 400 MiB.
constexpr long JPEG_MEMORY_MAX = 128L << 20;
// Scans read before the image is given up. Every scan is one more pass over
// the whole picture; the files of real programs have about ten.
constexpr int JPEG_SCANS_MAX = 100;

// libjpeg's error manager with the place to jump back to on a fatal error.
struct CJpegError
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

extern "C" void OnJpegFatal(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    std::longjmp(reinterpret_cast<CJpegError*>(cinfo->err)->jump, 1);
}

// Called by libjpeg at every row of every scan it reads.
extern "C" void OnJpegProgress(j_common_ptr cinfo)
{
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (decompress->input_scan_number > JPEG_SCANS_MAX)
    {
        std::fprintf(stderr, "JPEG image has more than %d scans\n", JPEG_SCANS_MAX);
        std::longjmp(reinterpret_cast<CJpegError*>(cinfo->err)->jump, 1);
    }
}

// The block's size for an image of this size and bit count, 0 when it
// does not fit a block.
std::uint64_t BlockSize(std::uint64_t width, std::uint64_t height, int bitCount, int colors)
{
    const std::uint64_t stride = (width * static_cast<std::uint64_t>(bitCount) + 31) / 32 * 4;
    const std::uint64_t blockSize = 40 + 4 * static_cast<std::uint64_t>(colors) + stride * height;
    return blockSize <= GLOBAL_BLOCK_MAX ? blockSize : 0;
}

// The setjmp lives here, with plain data only, so that a jump back skips
// no destructor.
HGLOBAL Decode(std::FILE* file, jpeg_decompress_struct* cinfo, CJpegError* error, jpeg_progress_mgr* progress)
{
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
    cinfo->mem->max_memory_to_use = JPEG_MEMORY_MAX;
    cinfo->progress = progress;
    progress->progress_monitor = OnJpegProgress;
    jpeg_stdio_src(cinfo, file);
    jpeg_read_header(cinfo, TRUE);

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
        // Blue, green, red: the order of the block's pixels.
        cinfo->out_color_space = JCS_EXT_BGR;
    }
    else
    {
        jpeg_destroy_decompress(cinfo);
        return nullptr;
    }

    // The size is checked before the decoding starts: for a progressive
    // image libjpeg reads the whole file in jpeg_start_decompress, and a few
    // hundred bytes may declare billions of pixels.
    jpeg_calc_output_dimensions(cinfo);
    const std::uint64_t width = cinfo->output_width;
    const std::uint64_t height = cinfo->output_height;
    const std::uint64_t blockSize = BlockSize(width, height, bitCount, colors);
    if (blockSize == 0)
    {
        std::fprintf(stderr, "JPEG image of %llu x %llu pixels is too large\n", static_cast<unsigned long long>(width),
                     static_cast<unsigned long long>(height));
        jpeg_destroy_decompress(cinfo);
        return nullptr;
    }
    const std::uint64_t stride = CDibImageBase::Stride(static_cast<int>(width), bitCount);
    const std::uint64_t imageSize = stride * height;
    jpeg_start_decompress(cinfo);
    block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<std::size_t>(blockSize));
    auto* base = static_cast<std::uint8_t*>(GlobalLock(block));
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

    // Each line straight into its row of the block (libjpeg writes width x
    // components bytes; the padding stays 0), the top line of the picture
    // into the last stored row.
    while (cinfo->output_scanline < cinfo->output_height)
    {
        JSAMPROW row = bits + (height - 1 - cinfo->output_scanline) * stride;
        jpeg_read_scanlines(cinfo, &row, 1);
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
    jpeg_progress_mgr progress{};
    HGLOBAL block = Decode(file, &cinfo, &error, &progress);
    std::fclose(file);
    return block;
}
