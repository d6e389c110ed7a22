// What the reader fuzz targets share: a scratch file and a read of every
// byte of a block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

// The file every run writes over, memory-backed where there is such a
// place; removed when the fuzzer ends. `name` tells the targets' files apart.
struct CFuzzTempFile
{
    CFuzzTempFile(const char* name, const char* extension)
        : path(std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/trevano-fuzz-" + name + "-" +
               std::to_string(::getpid()) + extension)
    {
    }
    ~CFuzzTempFile() { std::remove(path.c_str()); }
    CFuzzTempFile(const CFuzzTempFile&) = delete;
    CFuzzTempFile& operator=(const CFuzzTempFile&) = delete;
    std::string path;
};

// Reads every byte of the pixel area, so that the address sanitizer sees a
// size the block does not hold: in 8-byte words (one check each), not
// inlined and without coverage or overflow tracing, which would otherwise
// cost more than the reader's own work.
__attribute__((noinline, no_sanitize("coverage", "undefined"))) inline void TouchEveryByte(const std::uint8_t* bits,
                                                                                          int size)
{
    const std::size_t n = static_cast<std::size_t>(size);
    std::uint64_t sum = 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
    {
        std::uint64_t word;
        std::memcpy(&word, bits + i, 8);
        sum += word;
    }
    for (; i < n; ++i)
        sum += bits[i];
    volatile std::uint64_t sink = sum;
    (void)sink;
}
