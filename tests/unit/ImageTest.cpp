/*
 * Tests the path from a JPEG file to a bitmap in memory. JpegFileToDib decodes a file into a
 * global memory block laid out as header, optional palette, then padded rows stored bottom-up, and
 * CDibImage takes such a block over and exposes pointers into it. The JPEG tests write a picture
 * into the fixture's directory, sometimes patch or cut its bytes, decode it and check either the
 * block or a null result, often together with what was printed on stderr. The DibImageTest cases
 * need no file: they build a block by hand with MakeBlock, or set the size fields of an empty
 * CDibImage directly.
 */
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "DibImage.h"
#include "JpegFixtures.h"
#include "JpegReader.h"
#include "TempDirTest.h"

namespace
{
// Gives the tests file paths inside m_dir, which comes from CTempDirTest, so fixed names such as
// banner.dat can be reused from test to test.
class ImageTest : public CTempDirTest
{
protected:

    std::string Path(const std::string& name) const { return m_dir + "/" + name; }

    // A 79 x 550 picture as the banner uses, red in its top-left corner.
    std::string Banner(JpegKind kind)
    {
        const std::string path = Path("banner.dat");
        // EXPECT_TRUE rather than ASSERT_TRUE, because a fatal assertion can't be used in a
        // function that returns a value. A failed write is recorded and the path is still
        // returned, so the caller's own checks run on whatever is there.
        EXPECT_TRUE(WriteJpeg(path, 79, 550, kind, [kind](int x, int y) -> std::vector<JSAMPLE> {
            // The corner is 16 pixels square to line up with JPEG's coding blocks, even where
            // colour is stored at half resolution. Its colour therefore doesn't mix with the
            // background, and tests can use tight tolerances on the first pixel.
            const bool corner = x < 16 && y < 16;
            // The vector's length must match the kind's components: one sample for grey, four for
            // CMYK, three for baseline or progressive colour. The grey ramp runs from 0 at y = 0
            // to 255 at y = 549.
            if (kind == JpegKind::Grey)
                return {static_cast<JSAMPLE>(corner ? 255 : (y * 255) / 549)};
            if (kind == JpegKind::Cmyk)
                return {0, 255, 255, 0};
            return corner ? std::vector<JSAMPLE>{255, 0, 0} : std::vector<JSAMPLE>{0, 0, 200};
        }));
        return path;
    }
};

BITMAPINFOHEADER HeaderOf(HGLOBAL block)
{
    BITMAPINFOHEADER header{};
    // Copies the header out because the pointer from GlobalLock may only be relied on while the
    // block is locked; the returned copy stays valid after the unlock.
    std::memcpy(&header, GlobalLock(block), sizeof header);
    GlobalUnlock(block);
    return header;
}

TEST_F(ImageTest, GreyJpegGivesAn8BitBlockWithAGreyRamp)
{
    HGLOBAL block = JpegFileToDib(Banner(JpegKind::Grey).c_str());
    ASSERT_NE(block, nullptr);
    // 40 bytes of header, 256 palette entries of 4 bytes, then 550 rows of 79 bytes padded to the
    // next multiple of 4, which is 80: 45,064 bytes in all.
    EXPECT_EQ(GlobalSize(block), 40u + 1024u + 80u * 550u);
    const BITMAPINFOHEADER h = HeaderOf(block);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 79);
    EXPECT_EQ(h.biHeight, 550);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 8);
    EXPECT_EQ(h.biCompression, 0u);
    EXPECT_EQ(h.biSizeImage, 80u * 550u);
    EXPECT_EQ(h.biXPelsPerMeter, 2953);
    EXPECT_EQ(h.biYPelsPerMeter, 2953);
    EXPECT_EQ(h.biClrUsed, 256u);

    // The image takes the block over, so the test doesn't free it. The pointers checked below
    // point into that block and are good only while the image lives.
    CDibImage image(block);
    ASSERT_NE(image.m_pPalette, nullptr);
    EXPECT_EQ(image.m_nColors, 256);
    for (int i : {0, 1, 128, 255})
    {
        EXPECT_EQ(image.m_pPalette[i].rgbBlue, i);
        EXPECT_EQ(image.m_pPalette[i].rgbGreen, i);
        EXPECT_EQ(image.m_pPalette[i].rgbRed, i);
        EXPECT_EQ(image.m_pPalette[i].rgbReserved, 0);
    }
    EXPECT_EQ(image.m_pBits, reinterpret_cast<std::uint8_t*>(image.m_pInfo) + 40 + 1024);
    // Top line, white corner, is the last stored row; the padding byte is 0.
    const std::uint8_t* lastRow = image.m_pBits + 80 * 549;
    // JPEG is lossy, so pixel values are compared with a margin, while padding bytes are compared
    // exactly.
    EXPECT_GE(lastRow[0], 240);
    EXPECT_EQ(lastRow[79], 0);
}

TEST_F(ImageTest, ColourJpegGives24BitsBlueGreenRedBottomUp)
{
    HGLOBAL block = JpegFileToDib(Banner(JpegKind::Colour).c_str());
    ASSERT_NE(block, nullptr);
    // 79 pixels of 3 bytes make 237, padded to 240 a row. No palette follows the header at 24
    // bits, so the pixels begin at offset 40.
    EXPECT_EQ(GlobalSize(block), 40u + 240u * 550u);
    EXPECT_EQ(HeaderOf(block).biSizeImage, 240u * 550u);
    EXPECT_EQ(HeaderOf(block).biClrUsed, 0u);

    CDibImage image(block);
    EXPECT_EQ(image.m_pPalette, nullptr);
    EXPECT_EQ(image.m_pBits, reinterpret_cast<std::uint8_t*>(image.m_pInfo) + 40);
    const std::uint8_t* lastRow = image.m_pBits + 240 * 549;
    EXPECT_LE(lastRow[0], 16) << "blue";
    EXPECT_LE(lastRow[1], 16) << "green";
    EXPECT_GE(lastRow[2], 239) << "red";
    // Bytes 237 to 239 lie beyond the last pixel of the row and must be zero, not left over
    // memory.
    for (int pad = 237; pad < 240; ++pad)
        EXPECT_EQ(lastRow[pad], 0) << "padding byte " << pad;
    const std::uint8_t* firstRow = image.m_pBits;
    EXPECT_GE(firstRow[0], 184) << "the bottom line is blue";
    EXPECT_LE(firstRow[2], 16);
}

TEST_F(ImageTest, ProgressiveJpegDecodesLikeABaselineOne)
{
    HGLOBAL block = JpegFileToDib(Banner(JpegKind::Progressive).c_str());
    ASSERT_NE(block, nullptr);
    CDibImage image(block);
    EXPECT_EQ(image.m_nWidth, 79);
    EXPECT_EQ(image.m_nHeight, 550);
    EXPECT_EQ(image.m_nBitCount, 24);
    // Offset 2 in the last stored row is the red byte of the top-left pixel, so this checks both
    // the row order and the blue, green, red byte order.
    EXPECT_GE(image.m_pBits[240 * 549 + 2], 239);
}

TEST_F(ImageTest, CmykJpegGivesNoImage)
{
    EXPECT_EQ(JpegFileToDib(Banner(JpegKind::Cmyk).c_str()), nullptr);
}

TEST_F(ImageTest, MissingFileSaysSoOnStderr)
{
    const std::string path = Path("missing.dat");
    ::testing::internal::CaptureStderr();
    // Capture has to start before the call and end after it. The text is compared whole, so any
    // further output on stderr would fail the test.
    EXPECT_EQ(JpegFileToDib(path.c_str()), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "can't open " + path + "\n");
}

struct BrokenCase
{
    const char* what;
    // Held as std::string because the contents may include zero bytes. Such cases are built with
    // an explicit length, since a plain literal would end at its first zero.
    std::string bytes;
};

// Deriving from ImageTest gives the test body Path and the temporary directory, while
// WithParamInterface adds GetParam.
class BrokenJpegTest : public ImageTest, public ::testing::WithParamInterface<BrokenCase>
{
};

TEST_P(BrokenJpegTest, GivesNoImage)
{
    const std::string path = Path("broken.dat");
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the reader opens it.
    std::ofstream(path, std::ios::binary) << GetParam().bytes;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(JpegFileToDib(path.c_str()), nullptr) << GetParam().what;
    EXPECT_FALSE(::testing::internal::GetCapturedStderr().empty()) << "libjpeg's message";
}

// Cases are named by index because GoogleTest accepts only letters, digits and underscores in test
// names, and the descriptions contain spaces.
INSTANTIATE_TEST_SUITE_P(Files, BrokenJpegTest,
                         ::testing::Values(BrokenCase{"empty file", ""},
                                           BrokenCase{"a BMP file", std::string("BM\x36\0\0\0\0\0\0\0\x36\0\0\0", 14)},
                                           BrokenCase{"JPEG marker then garbage", std::string("\xFF\xD8\xFF\xC0\x00\x02garbage", 14)},
                                           BrokenCase{"text", "not a picture at all"}),
                         [](const ::testing::TestParamInfo<BrokenCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(ImageTest, TruncatedJpegStillGivesAnImage)
{
    const std::string path = Banner(JpegKind::Colour);
    const auto size = std::filesystem::file_size(path);
    // Cuts off the last third, so the headers and the first part of the picture data survive.
    // Unlike the broken files above, this one has something to decode and must keep its full
    // height.
    std::filesystem::resize_file(path, size * 2 / 3);
    ::testing::internal::CaptureStderr();
    HGLOBAL block = JpegFileToDib(path.c_str());
    ::testing::internal::GetCapturedStderr();
    ASSERT_NE(block, nullptr) << "libjpeg warns about the early end and fills the rest";
    CDibImage image(block);
    EXPECT_EQ(image.m_nHeight, 550);
}

// ---------------------------------------------------------------- limits

// A small JPEG whose frame header declares another size: refused from its
// header, or stopped by libjpeg's memory cap, before any large work.
struct DeclaredSizeCase
{
    const char* what;
    JpegKind kind;
    // The size written into the header, not that of the 16 x 16 picture behind it. In colour,
    // 65500 x 65500 would take 12,870,750,000 bytes, more than a 32-bit size can hold.
    unsigned width;
    unsigned height;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace.
// Without it, a failure would show the parameter as raw bytes.
void PrintTo(const DeclaredSizeCase& c, std::ostream* os)
{
    *os << c.what;
}

class JpegDeclaredSizeTest : public ImageTest, public ::testing::WithParamInterface<DeclaredSizeCase>
{
};

// Two limits are exercised. At 7000 x 7000 in progressive colour the block needs 21,000 x 7,000 =
// 147,000,000 bytes, under the 268,435,456 cap, but the coefficients need 49,000,000 x 1.5 x 2 =
// 147,000,000, over libjpeg's 134,217,728.
TEST_P(JpegDeclaredSizeTest, GivesNoImage)
{
    const DeclaredSizeCase& c = GetParam();
    const std::string small = Path("small.jpg");
    ASSERT_TRUE(WriteJpeg(small, 16, 16, c.kind, [&c](int x, int y) -> std::vector<JSAMPLE> {
        if (c.kind == JpegKind::GreyProgressive)
            return {static_cast<JSAMPLE>(x * 16)};
        return {static_cast<JSAMPLE>(x * 16), static_cast<JSAMPLE>(y * 16), 90};
    }));
    // The frame header's marker depends on the coding: 0xC0 for baseline, 0xC2 for progressive.
    // Colour is the one baseline kind among these cases, so a new baseline kind would need adding
    // here.
    const unsigned char sof = c.kind == JpegKind::Colour ? 0xC0 : 0xC2;
    const std::string bytes = WithDeclaredSize(FileBytes(small), sof, c.width, c.height);
    ASSERT_FALSE(bytes.empty()) << "the frame header was found";
    ASSERT_LT(bytes.size(), 2000u) << "a small file";
    const std::string path = Path("declared.jpg");
    std::ofstream(path, std::ios::binary) << bytes;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(JpegFileToDib(path.c_str()), nullptr);
    EXPECT_FALSE(::testing::internal::GetCapturedStderr().empty()) << "says why";
}

// Block sizes: 24 bits take (3 w + pad) h, 8 bits w h + 1064; the cap is
// 2^28 bytes. Coefficients of a progressive image take 2 bytes a sample
// (1.5 samples a pixel in colour, 1 in grey), libjpeg's cap is 2^27 bytes.
INSTANTIATE_TEST_SUITE_P(
    Sizes, JpegDeclaredSizeTest,
    ::testing::Values(
        DeclaredSizeCase{"progressive, 49157 x 27397", JpegKind::Progressive, 49157, 27397},
        DeclaredSizeCase{"progressive, 65500 x 65500", JpegKind::Progressive, 65500, 65500},
        DeclaredSizeCase{"baseline, 65500 x 65500", JpegKind::Colour, 65500, 65500},
        DeclaredSizeCase{"baseline, 9460 x 9460: block one row past the cap", JpegKind::Colour, 9460, 9460},
        DeclaredSizeCase{"grey progressive, 16384 x 16385: block past the cap", JpegKind::GreyProgressive, 16384, 16385},
        DeclaredSizeCase{"grey progressive, 12000 x 12000: block fits, 288 MB of coefficients do not",
                         JpegKind::GreyProgressive, 12000, 12000},
        DeclaredSizeCase{"progressive, 7000 x 7000: block fits, 147 MB of coefficients do not", JpegKind::Progressive,
                         7000, 7000}),
    [](const ::testing::TestParamInfo<DeclaredSizeCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(ImageTest, TooLargeIsDecidedFromTheHeader)
{
    // A block of 240 x 2^20 bytes: within the 32-bit sizes the reader knew
    // before, past the block cap; said from the size alone.
    const std::string small = Path("small.jpg");
    ASSERT_TRUE(WriteJpeg(small, 16, 16, JpegKind::Progressive,
                          [](int x, int y) -> std::vector<JSAMPLE> { return {static_cast<JSAMPLE>(x), static_cast<JSAMPLE>(y), 0}; }));
    const std::string path = Path("declared.jpg");
    std::ofstream(path, std::ios::binary) << WithDeclaredSize(FileBytes(small), 0xC2, 16000, 16000);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(JpegFileToDib(path.c_str()), nullptr);
    // Looking for the dimensions in the message shows that the refusal came from the size check
    // and not from some other decoding error.
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("16000 x 16000"), std::string::npos);
}

// A progressive JPEG with its first scan repeated: each scan is another
// pass over the whole picture, so a file with very many is refused.
struct ScanCase
{
    // Added to the file's own 6 scans: 94 more make exactly 100, which still decodes, and 95 more
    // make 101, the first count refused.
    int extraScans;
    bool decodes;
};

void PrintTo(const ScanCase& c, std::ostream* os)
{
    *os << c.extraScans << " scans more";
}

class JpegScanCountTest : public ImageTest, public ::testing::WithParamInterface<ScanCase>
{
};

TEST_P(JpegScanCountTest, ManyScansAreRefused)
{
    const std::string small = Path("small.jpg");
    ASSERT_TRUE(WriteJpeg(small, 16, 16, JpegKind::GreyProgressive,
                          [](int x, int y) -> std::vector<JSAMPLE> { return {static_cast<JSAMPLE>(x * 8 + y * 4)}; }));
    const std::string bytes = WithFirstScanRepeated(FileBytes(small), GetParam().extraScans);
    ASSERT_FALSE(bytes.empty());
    const std::string path = Path("scans.jpg");
    std::ofstream(path, std::ios::binary) << bytes;
    ::testing::internal::CaptureStderr();
    HGLOBAL block = JpegFileToDib(path.c_str());
    const std::string messages = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(block != nullptr, GetParam().decodes) << messages;
    // Built in both cases so that a block returned against expectation still gets an owner. A null
    // block simply gives an empty image.
    CDibImage image(block);
    if (GetParam().decodes)
        EXPECT_EQ(image.m_nWidth, 16);
    else
        EXPECT_NE(messages.find("more than 100 scans"), std::string::npos) << messages;
}

// A grey progressive file has 6 scans of its own.
INSTANTIATE_TEST_SUITE_P(Scans, JpegScanCountTest,
                         ::testing::Values(ScanCase{0, true}, ScanCase{94, true}, ScanCase{95, false},
                                           ScanCase{1000, false}));

// ---------------------------------------------------------------- images

HGLOBAL MakeBlock(std::uint32_t headerSize, int width, int height, int bitCount, std::uint32_t compression,
                  std::uint32_t clrUsed, std::size_t bytes)
{
    // The allocation size is independent of the header fields, which lets a test build a block
    // that contradicts its own header. It must be at least 40 bytes, as the whole header is copied
    // in; what follows the header stays zero.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    BITMAPINFOHEADER header{};
    header.biSize = headerSize;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<std::uint16_t>(bitCount);
    header.biCompression = compression;
    header.biClrUsed = clrUsed;
    std::memcpy(GlobalLock(block), &header, sizeof header);
    GlobalUnlock(block);
    // Returned unlocked and owned by the caller, which here passes it straight to a CDibImage.
    return block;
}

TEST(DibImageTest, NullBlockGivesAnEmptyImage)
{
    CDibImage image(nullptr);
    EXPECT_EQ(image.m_hBlock, nullptr);
    EXPECT_EQ(image.m_pInfo, nullptr);
    EXPECT_EQ(image.m_pBits, nullptr);
    EXPECT_EQ(image.m_pPalette, nullptr);
    EXPECT_EQ(image.m_pMasks, nullptr);
    EXPECT_EQ(image.m_nHeaderSize, 40);
}

TEST(DibImageTest, HeaderOfAnotherSizeIsRejectedAndFreed)
{
    // Only the header size is wrong: 56 bytes are enough for a 40-byte header and two rows of 6
    // bytes padded to 8.
    CDibImage image(MakeBlock(12, 2, 2, 24, 0, 0, 40 + 16));
    EXPECT_EQ(image.m_hBlock, nullptr) << "freed (the sanitizer build would see a leak)";
    EXPECT_EQ(image.m_pBits, nullptr);
}

TEST(DibImageTest, MasksComeBeforeThePalette)
{
    // The three colour masks take 12 bytes after the header, so the pixels start at 52. Three
    // pixels of 2 bytes make 6, padded to 8, and two rows give 16.
    CDibImage image(MakeBlock(40, 3, 2, 16, BI_BITFIELDS, 0, 40 + 12 + 8 * 2));
    ASSERT_NE(image.m_hBlock, nullptr);
    EXPECT_TRUE(image.m_bHasMasks);
    auto* base = reinterpret_cast<std::uint8_t*>(image.m_pInfo);
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(image.m_pMasks), base + 40);
    EXPECT_EQ(image.m_pPalette, nullptr);
    EXPECT_EQ(image.m_pBits, base + 52);
    EXPECT_EQ(image.m_nImageSize, 16);
    EXPECT_EQ(image.m_nBlockSize, 40 + 12 + 16);
}

TEST(DibImageTest, ABlockShorterThanItsHeaderSaysIsNoImage)
{
    // The header calls for 100 rows of 300 bytes, 30,000 in all, but only 100 bytes follow it.
    // Accepting it would leave m_pBits leading past the end of the block.
    CDibImage image(MakeBlock(40, 100, 100, 24, 0, 0, 40 + 100));
    EXPECT_EQ(image.m_hBlock, nullptr);
    EXPECT_EQ(image.m_pBits, nullptr);
}

TEST(DibImageTest, SizesThatDoNotFit32BitsAreRefused)
{
    CDibImage image;
    // One row alone would take about 8.6 billion bytes at 32 bits a pixel, so the arithmetic must
    // be checked before it is narrowed.
    image.m_nWidth = 0x7FFFFFFF;
    image.m_nHeight = 0x7FFFFFFF;
    image.m_nBitCount = 32;
    EXPECT_FALSE(image.UpdateSizes());
    EXPECT_EQ(image.m_nBlockSize, 0);
    // The same object is reused to show that a refusal leaves nothing behind that spoils a later
    // valid size.
    image.m_nWidth = 79;
    image.m_nHeight = 550;
    image.m_nBitCount = 8;
    image.m_nColors = 256;
    EXPECT_TRUE(image.UpdateSizes());
    EXPECT_EQ(image.m_nImageSize, 80 * 550);
    EXPECT_EQ(image.m_nPaletteSize, 1024);
    EXPECT_EQ(image.m_nBlockSize, 40 + 1024 + 80 * 550);
}

TEST(DibImageTest, InfoHeaderAndColourCounts)
{
    CDibImage image;
    image.m_nWidth = 5;
    image.m_nHeight = 3;
    image.m_nBitCount = 4;
    image.m_nColors = CDibImage::ColorsForBitCount(4);
    // Runs after the dimensions, bit depth and colour count are set and before the header is
    // filled, so that the derived sizes belong to these values.
    image.UpdateSizes();
    BITMAPINFOHEADER h{};
    image.FillInfoHeader(&h);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biCompression, 0u);
    // Five pixels of 4 bits take 20 bits, so 3 bytes, padded to 4 for each of the 3 rows.
    EXPECT_EQ(h.biSizeImage, 4u * 3u);
    EXPECT_EQ(h.biXPelsPerMeter, 2953);
    EXPECT_EQ(h.biClrUsed, 16u);
    EXPECT_EQ(CDibImage::ColorsForBitCount(1), 2);
    EXPECT_EQ(CDibImage::ColorsForBitCount(8), 256);
    // At 16 and 24 bits a pixel holds its colour itself, so there is no palette to count.
    EXPECT_EQ(CDibImage::ColorsForBitCount(16), 0);
    EXPECT_EQ(CDibImage::ColorsForBitCount(24), 0);
}
} // namespace
