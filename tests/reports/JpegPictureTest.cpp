// JPEG logos: pictures decode, damaged data raises the library's error code, nothing leaks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "reports/JpegPicture.h"
#include "tests/common/TestSupport.h"

namespace {
std::filesystem::path Corpus() { return std::filesystem::path(VT_SOURCE_DIR) / "tests/fuzz/corpus/jpeg_logo"; }
} // namespace

TEST(JpegPicture, DecodesColourAndGreyPictures)
{
    const QImage small = LoadJPEGFile((Corpus() / "small.jpg").string());
    ASSERT_EQ(small.size(), QSize(16, 12));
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
            ADD_FAILURE() << "decoded";
        } catch (const EJPEGError& e) {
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
