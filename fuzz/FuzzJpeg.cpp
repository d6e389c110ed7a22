// libFuzzer target: JpegFileToDib on any bytes, through a temporary file.
// Run it with -close_fd_mask=2: libjpeg's messages would flood the output.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "DibImage.h"
#include "JpegReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = "/tmp/trevano-fuzz-jpeg-" + std::to_string(::getpid()) + ".dat";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    CDibImage image(JpegFileToDib(path.c_str()));
    if (image.m_pBits != nullptr)
    {
        volatile std::uint8_t sum = 0;
        for (int i = 0; i < image.m_nImageSize; ++i)
            sum = static_cast<std::uint8_t>(sum + image.m_pBits[i]);
    }
    return 0;
}
