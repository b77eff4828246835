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
                // What loaded renders at the size the picture states.
                if (const QImage* bitmap = image.GetBitmap()) {
                    EXPECT_EQ(bitmap->size(), QSize(image.Width(), image.Height())) << "byte " << i;
                }
            } catch (const GIFException&) {
            }
            // Whatever happened, the object stays usable: the intact file loads into it again.
            image.LoadFromBytes(full);
            EXPECT_EQ(image.Images().Count(), 2) << "byte " << i;
        }
}

TEST(GIFRobustness, CorpusHoldsTheFixture)
{
    const auto corpus = std::filesystem::path(VT_SOURCE_DIR) / "tests/fuzz/corpus/gif_load/rich.gif";
    ASSERT_TRUE(std::filesystem::exists(corpus));
    const std::string bytes = vt::test::ReadFileBytes(corpus);
    const Bytes full = RichFixture();
    EXPECT_EQ(bytes, std::string(full.begin(), full.end()));
}

TEST(GIFRobustness, RefusedBlockLeavesNothingToRender)
{
    // 65535 x 65535 screen and block claimed by 34 bytes: the load fails and no block keeps the
    // size, so the bitmap getter allocates nothing.
    const Bytes b = Cat({Str("GIF89a"), {0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF},
                         Descriptor(65535, 65535), {0x02, 0x01, 0x2C, 0x00, ';'}});
    TGIFImage image;
    try {
        image.LoadFromBytes(b);
        FAIL() << "no exception";
    } catch (const GIFException& e) {
        EXPECT_STREQ(e.what(), "Invalid image dimensions");
    }
    EXPECT_EQ(image.Images().Count(), 0);
    EXPECT_EQ(image.GetBitmap(), nullptr);

    // Refused after its extensions were read: the block keeps them, but no size.
    TGIFImage withExt;
    EXPECT_THROW(withExt.LoadFromBytes(Cat({Header(4, 4), {'!', 0xFE, 1, 'x', 0}, Descriptor(9000, 9000),
                                            {0x02, 0x00, ';'}})),
                 GIFException);
    ASSERT_EQ(withExt.Images().Count(), 1);
    EXPECT_EQ(withExt.Images()[0].Width(), 0);
    EXPECT_EQ(withExt.Images()[0].Extensions().Count(), 1);
}

TEST(GIFRobustness, MemoryIsBoundedByTheCodedData)
{
    // The frames of one load share one budget of kGIFMaxLoadPixels, whatever their data: a
    // file cannot make the load hold more than that, however many frames it has.
    const Bytes empty{0x02, 0x00}; // minimum code size, no data
    // Sixteen zero bytes decode as valid codes and could stand for 64 K pixels each.
    const Bytes garbage = Cat({{0x02, 16}, Bytes(16, 0), {0}});
    enum Data { None, Garbage, Coded };
    struct Case {
        const char* name;
        int blocks, w, h;
        Data data;
        const char* error;
        int kept;
    };
    const Case cases[] = {
        // 40 x 64 Mpixel claimed by 12 bytes each: refused at the second block.
        {"many empty 8000x8000", 40, 8000, 8000, None, "Invalid image dimensions", 1},
        // Small truncated frames stay well inside the budget.
        {"50 empty 100x100", 50, 100, 100, None, nullptr, 50},
        // Four uniform 4000 x 4000 frames: 64 Mpixel in all, every pixel paid for by data.
        {"4 coded 4000x4000", 4, 4000, 4000, Coded, nullptr, 4},
        // 2000 frames of 256 x 256 (128 Mpixel) from 58 KB: the budget ends at frame 1025.
        {"2000 garbage 256x256", 2000, 256, 256, Garbage, "Invalid image dimensions",
         static_cast<int>(kGIFMaxLoadPixels / (256 * 256))},
        // Five coded frames of 4000 x 4000: the fifth passes the budget.
        {"5 coded 4000x4000", 5, 4000, 4000, Coded, "Invalid image dimensions", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = Header(c.w, c.h, 1);
        TGIFStream coded;
        if (c.data == Coded) {
            const std::vector<uint8_t> px(static_cast<size_t>(c.w) * c.h, 1);
            TLZWEncoder e;
            e.Compress(coded, 1, 2, px.data(), false, c.h, c.w, {});
        }
        const Bytes& data = c.data == Coded ? coded.Bytes() : c.data == Garbage ? garbage : empty;
        for (int i = 0; i < c.blocks; ++i) {
            const Bytes d = Descriptor(c.w, c.h);
            file.insert(file.end(), d.begin(), d.end());
            file.insert(file.end(), data.begin(), data.end());
        }
        file.push_back(';');
        TGIFImage image;
        WarningLog log;
        log.Attach(image);
        std::string error;
        try {
            image.LoadFromBytes(file);
        } catch (const GIFException& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error ? c.error : "");
        EXPECT_EQ(image.Images().Count(), c.kept);
        uint64_t pixels = 0;
        for (int i = 0; i < image.Images().Count(); ++i) pixels += image.Images()[i].Data().size();
        EXPECT_LE(pixels, kGIFMaxLoadPixels);
        if (c.data == Coded) {
            EXPECT_TRUE(log.messages.empty());
            EXPECT_EQ(image.Images()[c.kept - 1].Data().back(), 1);
        }
    }
    // Each load starts with the whole budget again.
    TGIFImage image;
    const Bytes one = Cat({Header(8000, 8000, 1), Descriptor(8000, 8000), empty, {';'}});
    image.LoadFromBytes(one);
    image.LoadFromBytes(one);
    EXPECT_EQ(image.Images().Count(), 1);
}
