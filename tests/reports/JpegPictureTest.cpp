// JPEG logos: pictures decode, damaged data raises the library's error code, nothing leaks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "reports/JpegPicture.h"
#include "tests/common/TestSupport.h"

namespace {
std::filesystem::path Corpus() { return std::filesystem::path(VT_SOURCE_DIR) / "tests/fuzz/corpus/jpeg_logo"; }

// A progressive JPEG of a width x height picture, grey-blue in RGB or CMYK, whose frame header
// claims claimWidth x claimHeight (0: the picture's own size).
std::string Progressive(int width, int height, bool cmyk, int claimWidth = 0, int claimHeight = 0)
{
    // Default error manager; the library's own handling applies to any error while this helper
    // builds the picture.
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = cmyk ? 4 : 3;
    // Both fields must be set before jpeg_set_defaults, which picks its settings from the input
    // colour space.
    c.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&c);
    // Progressive mode makes the frame marker FF C2, which the header patch below searches for.
    jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    // One row of width x components samples, all 128, is written for every scanline, so the
    // picture is a flat colour: 16 pixels in RGB give 48 bytes.
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * static_cast<std::size_t>(c.input_components), 128);
    JSAMPROW rows[] = {row.data()};
    while (c.next_scanline < c.image_height) jpeg_write_scanlines(&c, rows, 1);
    jpeg_finish_compress(&c);
    // The string copies the encoded bytes so the buffer from jpeg_mem_dest can be freed straight
    // after.
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    jpeg_destroy_compress(&c);
    if (claimWidth == 0) return bytes;
    // Start of frame, progressive: FF C2, length, precision, height, width.
    const std::size_t sof = bytes.find("\xFF\xC2");
    // No progressive marker found: the empty result makes the caller's ASSERT_FALSE(bytes.empty())
    // fail.
    if (sof == std::string::npos) return {};
    // Height sits at offsets 5 and 6 from the marker and width at 7 and 8, high byte first: 8000 =
    // 0x1F40 is written as 0x1F, 0x40.
    bytes[sof + 5] = static_cast<char>(claimHeight >> 8);
    bytes[sof + 6] = static_cast<char>(claimHeight & 0xFF);
    bytes[sof + 7] = static_cast<char>(claimWidth >> 8);
    bytes[sof + 8] = static_cast<char>(claimWidth & 0xFF);
    return bytes;
}

// The process's resident size in kB: now, or at its peak since ResetPeakMemory.
long long ResidentKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::atoll(line.c_str() + std::strlen(field));
    // -1 when the file cannot be read or has no such field; the caller then skips its measurement.
    return -1;
}

bool ResetPeakMemory()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    // False when the write failed, for example where the file does not exist; the peak then cannot
    // be trusted.
    return clear.good();
}
} // namespace

TEST(JpegPicture, DecodesColourAndGreyPictures)
{
    const QImage small = LoadJPEGFile((Corpus() / "small.jpg").string());
    ASSERT_EQ(small.size(), QSize(16, 12));
    // Grey input is expected in the same 32-bit RGB format, with R, G and B equal, as checked
    // below.
    EXPECT_EQ(small.format(), QImage::Format_RGB32);
    const QRgb red = small.pixel(5, 4);
    EXPECT_GT(qRed(red), 200);
    EXPECT_LT(qGreen(red), 60);
    const QRgb white = small.pixel(14, 10);
    EXPECT_GT(qGray(white), 230);

    const QImage grey = LoadJPEGFile((Corpus() / "grey.jpg").string());
    ASSERT_EQ(grey.size(), QSize(16, 12));
    const QRgb p = grey.pixel(5, 4);
    EXPECT_EQ(qRed(p), qGreen(p));
    EXPECT_EQ(qGreen(p), qBlue(p));
}

TEST(JpegPicture, DamagedDataRaisesTheLibrarysErrorCode)
{
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"no JPEG", "GIF89a and something else"},
        {"header only", vt::test::ReadFileBytes(Corpus() / "header-only.jpg")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            DecodeJPEG(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
            // Non-fatal, so the remaining damaged inputs are still tried after one decodes.
            ADD_FAILURE() << "decoded";
        } catch (const EJPEGError& e) {
            // The prefix check fails with a readable message even when the code suffix differs.
            EXPECT_EQ(std::string(e.what()).rfind("JPEG error #", 0), 0u) << e.what();
            EXPECT_EQ(std::string(e.what()), "JPEG error #" + std::to_string(e.Code()));
        }
    }
}

TEST(JpegPicture, AMissingFileIsReportedByName)
{
    try {
        LoadJPEGFile("/nonexistent/logo.jpg");
        ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/logo.jpg"), std::string::npos);
    }
}

TEST(JpegPicture, AHeaderClaimingAHugePictureIsRefusedBeforeAnythingIsAllocated)
{
    // 8000 x 8000 pixels: a progressive picture of that size keeps every coefficient of the
    // picture, some 190 MB, while it is read.
    const std::string bytes = Progressive(16, 16, false, 8000, 8000);
    ASSERT_FALSE(bytes.empty());
    // The encoded file stays tiny, so any large peak can only come from what the decoder allocates
    // for the claimed size.
    ASSERT_LT(bytes.size(), 2048u);
    const bool measured = ResetPeakMemory();
    const long long before = ResidentKb("VmRSS:");
    EXPECT_THROW(DecodeJPEG(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), EJPEGError);
    const long long peak = ResidentKb("VmHWM:");
    // Skipped only after the decode ran, so the EXPECT_THROW still counts on systems without these
    // fields.
    if (!measured || before < 0 || peak < 0) GTEST_SKIP() << "this system does not report peak memory";
    // 32 * 1024 kB is 32 MB, far below the roughly 190 MB a progressive 8000 x 8000 read would
    // need.
    EXPECT_LT(peak - before, 32 * 1024) << "kB more at the peak of the refused decode";
}

TEST(JpegPicture, APictureOfTheLargestSizeTakenStillDecodes)
{
    // 4096 x 4096 pixels in four components, read progressively: the most the decoder holds.
    const std::string bytes = Progressive(4096, 4096, true);
    const QImage image = DecodeJPEG(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    EXPECT_EQ(image.size(), QSize(4096, 4096));
}
