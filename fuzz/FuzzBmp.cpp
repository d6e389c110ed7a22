// libFuzzer target: the BMP reader on any bytes, through Load on a file in
// memory. The first byte picks the options, so that "inv", "invb" and
// bitmap-array indexes are reached too.
#include <cstddef>
#include <cstdint>

#include "DibImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const char* const OPTIONS[] = {nullptr, "inv", "invb", "index=1", "index=3,inv", "INVB index=2"};
    const char* options = nullptr;
    if (size > 0)
    {
        options = OPTIONS[data[0] % (sizeof OPTIONS / sizeof OPTIONS[0])];
        ++data;
        --size;
    }
    CFile file;
    if (!file.OpenMemory(data, size))
        return 0;
    CDibImage image;
    image.Load(file, options);
    // Touch every pixel byte the image claims to hold.
    if (image.m_pBits != nullptr)
    {
        volatile std::uint8_t sum = 0;
        for (int i = 0; i < image.m_nImageSize; ++i)
            sum = static_cast<std::uint8_t>(sum + image.m_pBits[i]);
    }
    return 0;
}
