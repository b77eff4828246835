// Hostile input: every prefix of a feature-rich file loads or fails cleanly, and the saved
// fuzz corpus is kept up to date with it.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/common/TestSupport.h"
#include "tests/gif/GIFFixtures.h"

using namespace vt::gif;
using namespace vt::gif::test;

TEST(GIFRobustness, FixtureLoadsCompletely)
{
    TGIFImage image;
    WarningLog log;
    log.Attach(image);
    image.LoadFromBytes(RichFixture());
    EXPECT_TRUE(log.messages.empty());
    ASSERT_EQ(image.Images().Count(), 2);
    auto& f0 = image.Images()[0];
    EXPECT_EQ(f0.Extensions().Count(), 4);
    EXPECT_TRUE(f0.Interlaced());
    EXPECT_TRUE(f0.Transparent());
    EXPECT_EQ(f0.TransparentIndex(), 3);
    EXPECT_EQ(f0.Data(), (std::vector<uint8_t>{0, 1, 2, 3, 3, 2, 1, 0, 0, 0, 1, 1, 2, 2, 3, 3}));
    EXPECT_EQ(image.Images()[1].Data(), (std::vector<uint8_t>{1, 0, 0, 1}));
    // Saved and read again, the structure survives.
    TGIFImage again;
    again.LoadFromBytes(image.SaveToBytes());
    ASSERT_EQ(again.Images().Count(), 2);
    EXPECT_EQ(again.Images()[0].Data(), f0.Data());
    EXPECT_EQ(again.Images()[1].Extensions().Count(), 2);
}

TEST(GIFRobustness, EveryTruncationFailsCleanly)
{
    const Bytes full = RichFixture();
    for (size_t len = 0; len < full.size(); ++len) {
        SCOPED_TRACE(len);
        TGIFImage image;
        WarningLog log;
        log.Attach(image);
        bool failed = false;
        try {
            image.LoadFromBytes(Bytes(full.begin(), full.begin() + static_cast<long>(len)));
        } catch (const GIFException&) {
            failed = true;
        }
        if (!failed) {
            // What loaded can be rendered and drawn.
            try {
                if (const QImage* b = image.GetBitmap()) {
                    EXPECT_EQ(b->size(), QSize(image.Width(), image.Height()));
                }
            } catch (const GIFException&) {
            }
        }
    }
}

TEST(GIFRobustness, CorruptedBytesFailCleanly)
{
    const Bytes full = RichFixture();
    for (size_t i = 0; i < full.size(); ++i)
        for (uint8_t v : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x2C), uint8_t(0x21), uint8_t(full[i] ^ 0x10)}) {
            Bytes b = full;
            b[i] = v;
            TGIFImage image;
            try {
                image.LoadFromBytes(b);
                image.GetBitmap();
            } catch (const GIFException&) {
            }
        }
    SUCCEED();
}

TEST(GIFRobustness, CorpusHoldsTheFixture)
{
    const auto corpus = std::filesystem::path(VT_SOURCE_DIR) / "tests/fuzz/corpus/gif_load/rich.gif";
    ASSERT_TRUE(std::filesystem::exists(corpus));
    const std::string bytes = vt::test::ReadFileBytes(corpus);
    const Bytes full = RichFixture();
    EXPECT_EQ(bytes, std::string(full.begin(), full.end()));
}
