// libFuzzer target: JpegFileToDib on any bytes, through a temporary file.
// Run it with -close_fd_mask=2: libjpeg's messages would flood the output.
// A block it gives must be one the image object takes, of the declared size.
//
// Inputs whose header declares more than about a million pixels are
// skipped before the reader sees them (the header read here with libjpeg
// from memory): the reader's own limits allow a quarter-GiB picture, which
// takes a second to decode. The unit tests cover those limits; here every
// run stays short.
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <string>
#include <unistd.h>

#include <jpeglib.h>

#include "DibImage.h"
#include "FuzzSupport.h"
#include "JpegReader.h"

namespace
{
constexpr std::uint64_t PIXELS_MAX = 1u << 20;

struct CHeaderError
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

extern "C" void OnHeaderError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<CHeaderError*>(cinfo->err)->jump, 1);
}

extern "C" void NoMessage(j_common_ptr)
{
}

// The size the frame header declares; false when libjpeg finds no header.
// Plain data only between setjmp and longjmp.
bool DeclaredSize(const std::uint8_t* data, std::size_t size, jpeg_decompress_struct* cinfo, CHeaderError* error,
                  std::uint64_t* width, std::uint64_t* height)
{
    cinfo->err = jpeg_std_error(&error->pub);
    error->pub.error_exit = OnHeaderError;
    error->pub.output_message = NoMessage;
    if (setjmp(error->jump))
    {
        jpeg_destroy_decompress(cinfo);
        return false;
    }
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(cinfo, TRUE);
    *width = cinfo->image_width;
    *height = cinfo->image_height;
    jpeg_destroy_decompress(cinfo);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const CFuzzTempFile temp("jpeg", ".dat");
    const std::string& path = temp.path;
    jpeg_decompress_struct cinfo;
    CHeaderError error;
    std::uint64_t width = 0, height = 0;
    const bool declared = DeclaredSize(data, size, &cinfo, &error, &width, &height);
    if (declared && width * height > PIXELS_MAX)
        return -1; // not added to the corpus
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    HGLOBAL block = JpegFileToDib(path.c_str());
    CDibImage image(block);
    // A block the reader gives is one the image object takes, of the size
    // the header declares.
    if (block != nullptr &&
        (image.m_pBits == nullptr || !declared || static_cast<std::uint64_t>(image.m_nWidth) != width ||
         static_cast<std::uint64_t>(image.m_nHeight) != height))
        __builtin_trap();
    if (image.m_pBits != nullptr)
        TouchEveryByte(image.m_pBits, image.m_nImageSize);
    return 0;
}
