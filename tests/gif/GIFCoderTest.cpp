// LZW and run-length coding: golden bytes, round trips and hostile code streams.
#include <gtest/gtest.h>

#include "tests/gif/GIFTestUtil.h"

using namespace vt::gif;
using namespace vt::gif::test;

namespace {

Bytes Encode(const std::vector<uint8_t>& pixels, int w, int h, int codeSize, int colors, bool interlaced, bool rle)
{
    TGIFStream s;
    std::unique_ptr<TGIFEncoder> e;
    if (rle) e = std::make_unique<TRLEEncoder>();
    else e = std::make_unique<TLZWEncoder>();
    e->Compress(s, codeSize, colors, pixels.data(), interlaced, h, w, {});
    return s.Bytes();
}

std::vector<uint8_t> Decode(const Bytes& data, int w, int h, bool interlaced, std::vector<std::string>* warnings = nullptr,
                            size_t* endPos = nullptr, uint8_t fill = 0)
{
    TGIFStream s(data);
    std::vector<uint8_t> px(static_cast<size_t>(w) * h, fill);
    DecodeLZW(s, px.data(), w, h, interlaced, [&](TGIFSeverity, const std::string& m) {
        if (warnings) warnings->push_back(m);
    });
    if (endPos) *endPos = s.Position();
    return px;
}

} // namespace

TEST(GIFCoder, GoldenBytes)
{
    // 1x1, two colours (written with minimum code size 2): clear, pixel 0, end.
    EXPECT_EQ(Encode({0}, 1, 1, 1, 2, false, false), (Bytes{0x02, 0x02, 0x44, 0x01, 0x00}));
    // 4x1 zeros with 4 colours: 16 bits exactly, so no extra byte before the terminator.
    EXPECT_EQ(Encode({0, 0, 0, 0}, 4, 1, 2, 4, false, false), (Bytes{0x02, 0x02, 0x84, 0x51, 0x00}));
    // 1x1 with 256 colours, pixel 215.
    EXPECT_EQ(Encode({215}, 1, 1, 8, 256, false, false), (Bytes{0x08, 0x04, 0x00, 0xAF, 0x05, 0x04, 0x00}));
}

TEST(GIFCoder, RoundTripsRandomAndRuns)
{
    struct Case {
        int w, h, codeSize, colors;
        bool interlaced, rle;
        int pattern; // 0 random, 1 long runs, 2 uniform
    };
    const Case cases[] = {
        {1000, 100, 8, 256, false, false, 0}, {1000, 100, 8, 256, false, true, 0},
        {1000, 100, 2, 4, false, false, 0},   {1000, 100, 2, 4, false, true, 0},
        {333, 301, 5, 32, true, false, 1},    {333, 301, 5, 32, true, true, 1},
        {100, 100, 1, 2, false, true, 2},     {100, 100, 8, 256, false, true, 2},
        {4096, 30, 4, 16, false, true, 1},    {7, 13, 3, 8, true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " bits " << c.codeSize << " rle " << c.rle << " pattern " << c.pattern);
        std::vector<uint8_t> px;
        if (c.pattern == 0) px = RandomPixels(static_cast<size_t>(c.w) * c.h, c.colors, 42);
        else if (c.pattern == 1) {
            std::mt19937 rng(7);
            while (px.size() < static_cast<size_t>(c.w) * c.h) {
                const int run = static_cast<int>(rng() % 5000) + 1;
                const uint8_t v = static_cast<uint8_t>(rng() % c.colors);
                for (int i = 0; i < run && px.size() < static_cast<size_t>(c.w) * c.h; ++i) px.push_back(v);
            }
        } else px.assign(static_cast<size_t>(c.w) * c.h, static_cast<uint8_t>(c.colors - 1));
        const Bytes data = Encode(px, c.w, c.h, c.codeSize, c.colors, c.interlaced, c.rle);
        std::vector<std::string> warnings;
        size_t end = 0;
        EXPECT_EQ(Decode(data, c.w, c.h, c.interlaced, &warnings, &end), px);
        EXPECT_TRUE(warnings.empty()) << warnings.front();
        EXPECT_EQ(end, data.size());
        // Sub-blocks: at most 255 bytes each, terminator last.
        size_t pos = 1;
        while (data[pos] != 0) pos += data[pos] + 1u;
        EXPECT_EQ(pos, data.size() - 1);
    }
}

namespace {

// A fixed generator, so that the pictures below are the same with every standard library.
struct Lcg {
    uint32_t state;
    uint32_t Next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

uint64_t Fnv1a(const Bytes& data)
{
    uint64_t h = 14695981039346656037ull;
    for (uint8_t b : data) h = (h ^ b) * 1099511628211ull;
    return h;
}

// Pictures that drive the string table through its paths: noise (every string new, many
// clears), smooth noise (hits split between the last-child cache and the table), runs, bands
// that switch between the two kinds, tiny frames and every code size.
std::vector<uint8_t> PinnedPicture(int kind, int w, int h, int colors)
{
    std::vector<uint8_t> px(static_cast<size_t>(w) * h);
    Lcg rng{static_cast<uint32_t>(kind * 7919 + w)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t v = 0;
            switch (kind) {
            case 0: v = rng.Next(); break;                                  // noise
            case 1: v = static_cast<uint32_t>(x / 7 + y / 5) + rng.Next() % 3; break; // smooth noise
            case 2: v = static_cast<uint32_t>((x / 50 + y / 9) % 5); break;  // flat areas
            case 3: v = (y / 16) % 2 ? rng.Next() : static_cast<uint32_t>(x / 64); break; // bands
            case 4: v = static_cast<uint32_t>(x + y * w); break;            // ramps
            case 5: v = static_cast<uint32_t>(x * y) % 251; break;
            }
            px[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(v % static_cast<uint32_t>(colors));
        }
    return px;
}

} // namespace

TEST(GIFCoder, LZWOutputMatchesPinnedEncodings)
{
    // The code stream of a given picture is fully determined, so any change in the bytes is a
    // fault. Size and FNV-1a hash of the encodings as the encoder has always written them.
    struct Case {
        int kind, w, h, codeSize, colors;
        bool interlaced;
        size_t size;
        uint64_t hash;
    };
    const Case cases[] = {
        {0, 1000, 200, 8, 256, false, 278837, 0x5547f87daea29df7ull},
        {0, 600, 50, 2, 4, false, 7442, 0xf1d342861efc5a36ull},
        {0, 301, 77, 1, 2, true, 3167, 0x7acdc21a25ebf815ull},
        {0, 517, 91, 5, 32, false, 37073, 0x566fd6853208a579ull},
        {1, 1024, 300, 8, 256, false, 201947, 0xd2521876fb0d281full},
        {1, 640, 480, 7, 128, true, 179156, 0xf88b47e9833ce0fcull},
        {2, 1280, 400, 3, 8, false, 15162, 0x4c743abee5b07a54ull},
        {3, 800, 320, 8, 256, false, 189487, 0x395c50cf7d0ca4dfull},
        {3, 333, 250, 4, 16, true, 28028, 0x750b9d56316f5d24ull},
        {4, 256, 256, 8, 256, false, 12574, 0xdcd439006c8135ddull},
        {5, 311, 203, 8, 256, false, 80814, 0xaa7f53f71e916039ull},
        {2, 4096, 8, 8, 256, false, 1121, 0xc76e716f34d0d8d0ull},
        {0, 1, 1, 8, 256, false, 7, 0x7018f92855d4a060ull},
        {0, 4, 4, 2, 4, false, 10, 0xa13a04a883c7a6b2ull},
        {1, 7, 13, 3, 8, true, 41, 0xec45d5facc5f7ed6ull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " " << c.w << "x" << c.h << " bits " << c.codeSize);
        const auto px = PinnedPicture(c.kind, c.w, c.h, c.colors);
        const Bytes data = Encode(px, c.w, c.h, c.codeSize, c.colors, c.interlaced, false);
        EXPECT_EQ(data.size(), c.size);
        EXPECT_EQ(Fnv1a(data), c.hash) << std::hex << "0x" << Fnv1a(data) << "ull";
        EXPECT_EQ(Decode(data, c.w, c.h, c.interlaced), px);
    }
}

TEST(GIFCoder, LZWNeverAssignsCode4095)
{
    // Random 8-bit data fills the table many times; a decoder that rejects code 4095 (or any
    // code beyond the next free one) reads the stream back only if the encoder never used it.
    const auto px = RandomPixels(100000, 256, 3);
    const Bytes data = Encode(px, 100000, 1, 8, 256, false, false);
    EXPECT_EQ(Decode(data, 100000, 1, false), px);
}

TEST(GIFCoder, InterlacedRowOrderVisitsEveryPass)
{
    EXPECT_EQ(InterlacedRowOrder(1), (std::vector<int>{0}));
    EXPECT_EQ(InterlacedRowOrder(3), (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(InterlacedRowOrder(5), (std::vector<int>{0, 4, 2, 1, 3}));
    for (int h = 1; h <= 17; ++h) {
        SCOPED_TRACE(h);
        auto rows = InterlacedRowOrder(h);
        ASSERT_EQ(static_cast<int>(rows.size()), h);
        std::sort(rows.begin(), rows.end());
        for (int i = 0; i < h; ++i) EXPECT_EQ(rows[static_cast<size_t>(i)], i);
        // Each row its own value: the interlaced round trip puts every row back in place.
        std::vector<uint8_t> px;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < 5; ++x) px.push_back(static_cast<uint8_t>(y * 5 + x));
        for (bool rle : {false, true}) EXPECT_EQ(Decode(Encode(px, 5, h, 7, 128, true, rle), 5, h, true), px);
    }
}

TEST(GIFCoder, ColorNotInTable)
{
    for (bool rle : {false, true}) {
        TGIFStream s;
        std::unique_ptr<TGIFEncoder> e;
        if (rle) e = std::make_unique<TRLEEncoder>();
        else e = std::make_unique<TLZWEncoder>();
        const std::vector<uint8_t> px{0, 1, 2, 3, 4};
        try {
            e->Compress(s, 2, 4, px.data(), false, 1, 5, {});
            FAIL() << "no exception";
        } catch (const GIFException& ex) {
            EXPECT_STREQ(ex.what(), "Color not in color table");
        }
    }
}

TEST(GIFCoder, DecoderAcceptsOneByteSubBlocksAndMissingClear)
{
    // 4x1 zeros: clear, 0, 6 (= next free, the repeat case), 0, end; split into 1-byte blocks.
    const std::vector<std::pair<int, int>> codes{{4, 3}, {0, 3}, {6, 3}, {0, 3}, {5, 4}};
    size_t end = 0;
    std::vector<std::string> w;
    const Bytes one = CodeStream(2, codes, 1);
    EXPECT_EQ(Decode(one, 4, 1, false, &w, &end), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_TRUE(w.empty());
    EXPECT_EQ(end, one.size());
    // Without the leading clear code.
    EXPECT_EQ(Decode(CodeStream(2, {{1, 3}, {2, 3}, {5, 3}}), 2, 1, false), (std::vector<uint8_t>{1, 2}));
    // A minimum code size above 8 decodes as 8.
    EXPECT_EQ(Decode(CodeStream(11, {{256, 9}, {7, 9}, {257, 9}}), 1, 1, false), (std::vector<uint8_t>{7}));
}

TEST(GIFCoder, HostileCodeStreams)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> codes;
        const char* error; // nullptr: decodes
        std::vector<uint8_t> pixels;
    };
    const Case cases[] = {
        // Code 7 while 6 is the next free one: corrupt.
        {"beyond next free", {{4, 3}, {0, 3}, {7, 3}, {5, 3}}, "Invalid GIF data", {}},
        // After a clear the first code may not be a table code.
        {"table code after clear", {{4, 3}, {6, 3}, {5, 3}}, "Invalid GIF data", {}},
        // The end code as first code ends the image; the pixels keep the fill value.
        {"end right after clear", {{4, 3}, {5, 3}}, nullptr, {9, 9, 9, 9}},
        {"repeated clears", {{4, 3}, {4, 3}, {4, 3}, {1, 3}, {5, 3}}, nullptr, {1, 9, 9, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes data = CodeStream(2, c.codes);
        if (c.error) {
            try {
                Decode(data, 4, 1, false, nullptr, nullptr, 9);
                ADD_FAILURE() << "no exception";
            } catch (const GIFException& e) {
                EXPECT_STREQ(e.what(), c.error);
            }
        } else {
            EXPECT_EQ(Decode(data, 4, 1, false, nullptr, nullptr, 9), c.pixels);
        }
    }
}

TEST(GIFCoder, DecoderStopsAtTerminatorWhateverFollows)
{
    // The image is complete before the end code; trailing sub-blocks are skipped up to the
    // terminator and the byte after it is left for the next reader.
    Bytes data = CodeStream(2, {{4, 3}, {1, 3}, {1, 3}}, 255, false);
    data.insert(data.end(), {3, 0xAA, 0xBB, 0xCC, 2, 0x11, 0x22, 0, '!'});
    size_t end = 0;
    EXPECT_EQ(Decode(data, 2, 1, false, nullptr, &end), (std::vector<uint8_t>{1, 1}));
    EXPECT_EQ(end, data.size() - 1);
}

TEST(GIFCoder, TruncatedDataWarnsAndKeepsFill)
{
    const auto px = RandomPixels(400, 16, 5);
    const Bytes full = Encode(px, 20, 20, 4, 16, false, false);
    // Cut inside the first sub-block: its length claims more than remains.
    const Bytes cut(full.begin(), full.begin() + 40);
    std::vector<std::string> w;
    const auto got = Decode(cut, 20, 20, false, &w, nullptr, 15);
    ASSERT_GE(w.size(), 1u);
    EXPECT_EQ(w.front(), "Premature end of data");
    EXPECT_EQ(w.back(), "Decoder bit buffer under-run");
    // Decoded head matches, the tail keeps the fill value.
    EXPECT_EQ(got[0], px[0]);
    EXPECT_EQ(got.back(), 15);
}

TEST(GIFCoder, SubBlockWriterRejectsReadAndSeek)
{
    try {
        char b;
        TGIFWriter::Read(&b, 1);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid stream operation");
    }
    EXPECT_THROW(TGIFWriter::Seek(0), std::runtime_error);
}

TEST(GIFCoder, DecoderKeepsAFullTableWithoutClear)
{
    // Literal pixels fill entries 6..4095 (the width grows as the decoder grows it), then codes
    // go on at 12 bits without a clear: the full table is kept and no entry is added.
    std::vector<std::pair<int, int>> codes{{4, 3}};
    std::vector<uint8_t> want;
    int width = 3, next = 6;
    bool first = true;
    auto put = [&](int code, const std::vector<uint8_t>& pixels) {
        codes.emplace_back(code, width);
        want.insert(want.end(), pixels.begin(), pixels.end());
        if (first) {
            first = false;
            return;
        }
        if (next < 4096) {
            ++next;
            if (next == (1 << width) && width < 12) ++width;
        }
    };
    for (int i = 0; next < 4096; ++i) put(i % 4, {static_cast<uint8_t>(i % 4)});
    ASSERT_EQ(width, 12);
    // Entry 6 is (0, 1); entry 4095 was made from the last two literals.
    const int last = static_cast<int>(want.size());
    put(6, {0, 1});
    put(4095, {static_cast<uint8_t>((last - 2) % 4), static_cast<uint8_t>((last - 1) % 4)});
    put(3, {3});
    codes.emplace_back(5, 12);
    std::vector<std::string> warnings;
    const int w = static_cast<int>(want.size());
    EXPECT_EQ(Decode(CodeStream(2, codes), w, 1, false, &warnings), want);
    EXPECT_TRUE(warnings.empty());
}
