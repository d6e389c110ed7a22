// Image readers against libjpeg-turbo's own djpeg: JpegFileToDib on a large
// JPEG, djpeg -bmp on the same file, and BMP loading of a large 24-bit and
// RLE8 file. Prints the median of several runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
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

    const double bmp24 = MedianSeconds([&] {
        CDibImage image;
        return image.LoadFile(plainPath.c_str()) == DIB_OK;
    });
    const double bmpRle = MedianSeconds([&] {
        CDibImage image;
        return image.LoadFile(rlePath.c_str()) == DIB_OK;
    });
    std::printf("BMP 24 bits:   %.3f s\nBMP RLE8:      %.3f s\n", bmp24, bmpRle);
    std::filesystem::remove_all(dir);
    return ours > 0 && bmp24 > 0 && bmpRle > 0 ? 0 : 1;
}
