// libFuzzer target: the BMP reader on any bytes, through Load on a file in
// memory. The first byte picks the options, so that "inv", "invb" and
// bitmap-array indexes are reached too. Every image loaded is saved and read
// back, and must come back as the same block.
//
// Inputs whose header asks for more than about a million pixels or 4 MiB
// are skipped before the reader sees them: a few bytes could otherwise ask
// for a 256 MiB zeroed block on every run. The reader's own limits are
// tested by the unit tests; here every run stays short.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <cstdlib>

#include "DibImage.h"
#include "FuzzSupport.h"

namespace
{
constexpr std::uint64_t PIXELS_MAX = 1u << 20;
constexpr std::uint64_t BYTES_MAX = 4u << 20;
constexpr int ROUND_TRIP_MAX = 64 << 10;

// Little-endian fields at `at`; bytes past the end read as zero, as the
// reader reads them.
std::uint32_t U8At(const std::uint8_t* data, std::size_t size, std::uint64_t at)
{
    return at < size ? data[at] : 0u;
}

std::uint32_t U16At(const std::uint8_t* data, std::size_t size, std::uint64_t at)
{
    return U8At(data, size, at) | U8At(data, size, at + 1) << 8;
}

std::uint32_t U32At(const std::uint8_t* data, std::size_t size, std::uint64_t at)
{
    return U16At(data, size, at) | U16At(data, size, at + 2) << 16;
}

// False when the bitmap the reader would take (member `index` of a bitmap
// array, or the file itself) asks for more than this target allows.
bool WithinLimits(const std::uint8_t* data, std::size_t size, int index)
{
    constexpr std::uint32_t TYPE_BA = 'B' + 256 * 'A';
    std::uint64_t at = 0;
    if (U16At(data, size, 0) == TYPE_BA)
    {
        for (int i = 0; i < index; ++i)
        {
            at = U32At(data, size, at + 6);
            if (at == 0 || U16At(data, size, at) != TYPE_BA)
                return true; // refused by the reader from the array header
        }
        at += 14;
    }
    const std::uint32_t headerSize = U32At(data, size, at + 14);
    std::uint64_t width = 0, height = 0, bitCount = 0, colors = 0;
    if (headerSize == 12)
    {
        width = U16At(data, size, at + 18);
        height = U16At(data, size, at + 20);
        bitCount = U16At(data, size, at + 24);
    }
    else
    {
        width = static_cast<std::uint64_t>(std::llabs(static_cast<std::int32_t>(U32At(data, size, at + 18))));
        height = static_cast<std::uint64_t>(std::llabs(static_cast<std::int32_t>(U32At(data, size, at + 22))));
        bitCount = U16At(data, size, at + 28);
        colors = headerSize > 32 ? U32At(data, size, at + 46) : 0;
    }
    if (width > PIXELS_MAX || height > PIXELS_MAX || width * height > PIXELS_MAX)
        return false;
    const std::uint64_t stride = (width * bitCount + 31) / 32 * 4;
    return stride * height + 4 * colors <= BYTES_MAX;
}

// A loaded image saved and read back is the same block: header, masks,
// palette and pixels, bottom-up.
void CheckRoundTrip(CDibImage& image)
{
    static const CFuzzTempFile temp("bmp", ".bmp");
    {
        CFile out;
        if (!out.Open(temp.path.c_str(), CFile::Mode::Create) || image.Save(out, image.m_hBlock) != DIB_OK)
            __builtin_trap();
    }
    CDibImage reloaded;
    const int result = reloaded.LoadFile(temp.path.c_str());
    if (result != DIB_OK || reloaded.m_nBlockSize != image.m_nBlockSize ||
        std::memcmp(reloaded.m_pInfo, image.m_pInfo, static_cast<std::size_t>(image.m_nBlockSize)) != 0)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const char* const OPTIONS[] = {nullptr, "inv", "invb", "index=1", "index=3,inv", "INVB index=2"};
    static const int INDEXES[] = {0, 0, 0, 1, 3, 2};
    std::size_t option = 0;
    if (size > 0)
    {
        option = data[0] % (sizeof OPTIONS / sizeof OPTIONS[0]);
        ++data;
        --size;
    }
    if (!WithinLimits(data, size, INDEXES[option]))
        return -1; // not added to the corpus
    CFile file;
    if (!file.OpenMemory(data, size))
        return 0;
    CDibImage image;
    const int result = image.Load(file, OPTIONS[option]);
    // Touch every pixel byte the image claims to hold.
    if (image.m_pBits != nullptr)
        TouchEveryByte(image.m_pBits, image.m_nImageSize);
    // Small images only: the layout of the block does not depend on its
    // size, the time of writing and reading it back does.
    if (result == DIB_OK && image.m_nBlockSize <= ROUND_TRIP_MAX)
        CheckRoundTrip(image);
    return 0;
}
