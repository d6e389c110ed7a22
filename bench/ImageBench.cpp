// Image readers against libjpeg-turbo's own djpeg: JpegFileToDib on a large
// JPEG, djpeg -bmp on the same file, and BMP loading of a large 24-bit
// (bottom-up and top-down) and RLE8 file. Prints the median of several runs.
// Then the worst a small file can ask of the JPEG reader: a few hundred
// bytes declaring a huge picture, each read once in a child process of its
// own, with its time and peak memory.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "BmpFixtures.h"
#include "DibImage.h"
#include "JpegFixtures.h"
#include "JpegReader.h"

extern char** environ;

namespace
{
constexpr int WIDTH = 4000;
constexpr int HEIGHT = 3000;
constexpr int RUNS = 5;

double MedianSeconds(const std::function<bool()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < RUNS; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        if (!work())
            return -1;
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Runs `work` once in a child process: its time in seconds and its peak
// resident memory in MiB; a negative time when it failed.
std::pair<double, double> InChild(const std::function<bool()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(work() ? 0 : 1);
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {-1, 0};
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), usage.ru_maxrss / 1024.0};
}

// Runs a program with its arguments, no shell; true when it exits with 0.
bool RunProgram(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace

int main()
{
    char pattern[] = "/tmp/trevano-imagebench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        return 1;
    const std::string dir = pattern;
    // Small files declaring huge pictures: refused from the header, stopped
    // by libjpeg's memory cap, or the largest the block cap lets through
    // (its data long gone, libjpeg fills the picture in). First, while this
    // process is small: a child starts with its parent's memory.
    struct Declared
    {
        const char* what;
        JpegKind kind;
        unsigned width, height;
        bool decodes;
    };
    const std::string small = dir + "/small.jpg";
    bool worstOk = true;
    std::printf("small files declaring huge pictures, one run each in a child process:\n");
    for (const Declared& d : {Declared{"progressive 49157 x 27397 (refused)", JpegKind::Progressive, 49157, 27397, false},
                              Declared{"grey progressive 12000 x 12000 (memory cap)", JpegKind::GreyProgressive, 12000,
                                       12000, false},
                              Declared{"progressive 6500 x 6500 (largest under the memory cap)", JpegKind::Progressive,
                                       6500, 6500, true},
                              Declared{"baseline 9450 x 9450 (largest block)", JpegKind::Colour, 9450, 9450, true}})
    {
        WriteJpeg(small, 16, 16, d.kind, [&d](int x, int y) -> std::vector<JSAMPLE> {
            if (d.kind == JpegKind::GreyProgressive)
                return {static_cast<JSAMPLE>(x * 16)};
            return {static_cast<JSAMPLE>(x * 16), static_cast<JSAMPLE>(y * 16), 90};
        });
        const std::string bytes =
            WithDeclaredSize(FileBytes(small), d.kind == JpegKind::Colour ? 0xC0 : 0xC2, d.width, d.height);
        const std::string path = dir + "/declared.jpg";
        std::ofstream(path, std::ios::binary) << bytes;
        const auto [seconds, mib] = InChild([&] {
            // libjpeg's warnings about the missing data stay out of the output.
            std::freopen("/dev/null", "w", stderr);
            CDibImage image(JpegFileToDib(path.c_str()));
            return (image.m_pBits != nullptr) == d.decodes;
        });
        std::printf("  %-55s %5zu bytes: %.3f s, peak %.0f MiB\n", d.what, bytes.size(), seconds, mib);
        worstOk = worstOk && seconds >= 0;
    }

    const std::string jpeg = dir + "/large.jpg";
    WriteJpeg(jpeg, WIDTH, HEIGHT, JpegKind::Colour, [](int x, int y) -> std::vector<JSAMPLE> {
        return {static_cast<JSAMPLE>(x ^ y), static_cast<JSAMPLE>((x * 3) & 0xFF), static_cast<JSAMPLE>(y & 0xFF)};
    });

    std::printf("%d x %d pixels, median of %d runs\n", WIDTH, HEIGHT, RUNS);
    const double ours = MedianSeconds([&] {
        CDibImage image(JpegFileToDib(jpeg.c_str()));
        return image.m_pBits != nullptr;
    });
    const double djpeg = MedianSeconds([&] { return RunProgram({"djpeg", "-bmp", "-outfile", "/dev/null", jpeg}); });
    std::printf("JpegFileToDib: %.3f s\n", ours);
    if (djpeg > 0)
        std::printf("djpeg -bmp:    %.3f s (ratio %.2f)\n", djpeg, ours / djpeg);
    else
        std::printf("djpeg -bmp:    not available (package libjpeg-turbo-progs)\n");

    // A 24-bit BMP and an RLE8 BMP of the same size.
    BmpLayout plain;
    plain.width = WIDTH;
    plain.height = HEIGHT;
    plain.pixels = std::string(static_cast<std::size_t>((WIDTH * 3 + 3) / 4 * 4) * HEIGHT, '\x5A');
    const std::string plainPath = dir + "/plain.bmp";
    std::ofstream(plainPath, std::ios::binary) << MakeBmp(plain);

    BmpLayout rle;
    rle.width = WIDTH;
    rle.height = HEIGHT;
    rle.bitCount = 8;
    rle.compression = 1;
    rle.palette.assign(256, 0x808080);
    std::string data;
    for (int y = 0; y < HEIGHT; ++y)
    {
        for (int x = 0; x < WIDTH; x += 200)
            data += std::string{static_cast<char>(200), static_cast<char>((x + y) & 0xFF)};
        data += std::string("\0\0", 2);
    }
    data += std::string("\0\1", 2);
    rle.pixels = data;
    const std::string rlePath = dir + "/rle8.bmp";
    std::ofstream(rlePath, std::ios::binary) << MakeBmp(rle);

    BmpLayout topDown = plain;
    topDown.height = -HEIGHT;
    const std::string topDownPath = dir + "/top-down.bmp";
    std::ofstream(topDownPath, std::ios::binary) << MakeBmp(topDown);

    const double bmp24 = MedianSeconds([&] {
        CDibImage image;
        return image.LoadFile(plainPath.c_str()) == DIB_OK;
    });
    const double bmpTopDown = MedianSeconds([&] {
        CDibImage image;
        return image.LoadFile(topDownPath.c_str()) == DIB_OK;
    });
    const double bmpRle = MedianSeconds([&] {
        CDibImage image;
        return image.LoadFile(rlePath.c_str()) == DIB_OK;
    });
    std::printf("BMP 24 bits:   %.3f s\nBMP top-down:  %.3f s\nBMP RLE8:      %.3f s\n", bmp24, bmpTopDown, bmpRle);

    std::filesystem::remove_all(dir);
    return ours > 0 && bmp24 > 0 && bmpTopDown > 0 && bmpRle > 0 && worstOk ? 0 : 1;
}
