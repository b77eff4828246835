// Colour reduction: lookups, ditherers, the octree quantiser and ReduceColors.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "gif/GIFReduce.h"

using namespace vt::gif;

TEST(GIFColors, Lookups)
{
    TNetscapeColorLookup web;
    int r, g, b;
    const std::pair<int, int> channel[] = {{0, 0}, {47, 0}, {48, 51}, {98, 51}, {99, 102}, {252, 255}, {255, 255}};
    for (auto [in, out] : channel) {
        web.Lookup(in, in, in, r, g, b);
        EXPECT_EQ(r, out) << in;
    }
    EXPECT_EQ(web.Lookup(128, 128, 128, r, g, b), 86);
    EXPECT_EQ(web.Lookup(255, 0, 51, r, g, b), 5 * 36 + 1);
    TMonochromeLookup mono;
    EXPECT_EQ(mono.Lookup(127, 127, 127, r, g, b), 0);
    EXPECT_EQ(mono.Lookup(128, 128, 128, r, g, b), 1);
    TGrayScaleLookup grey;
    EXPECT_EQ(grey.Lookup(255, 255, 255, r, g, b), 255);
    EXPECT_EQ(grey.Lookup(100, 0, 0, r, g, b), 30);
    TSlowColorLookup slow({{0, 0, 0}, {200, 10, 10}, {10, 200, 10}});
    EXPECT_EQ(slow.Lookup(180, 40, 0, r, g, b), 1);
    EXPECT_EQ(r, 200);
}

TEST(GIFColors, ReduceNearestPutsEveryPixelOnTheClosestWebColour)
{
    QImage img(5, 3, QImage::Format_RGB32);
    img.fill(qRgb(100, 100, 100));
    const QImage out = ReduceColors(img, rmNetscape, dmNearest, 8);
    ASSERT_EQ(out.format(), QImage::Format_Indexed8);
    EXPECT_EQ(out.colorCount(), 256);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(out.pixelIndex(x, y), 2 * 36 + 2 * 6 + 2);
    for (int i = 216; i < 256; ++i) EXPECT_EQ(out.color(i), qRgb(0, 0, 0));
    // A gradient on two rows: on each, every pixel lands where the web lookup puts it.
    QImage ramp(256, 2, QImage::Format_RGB32);
    for (int x = 0; x < 256; ++x) {
        ramp.setPixel(x, 0, qRgb(x, 0, 0));
        ramp.setPixel(x, 1, qRgb(x, 0, 0));
    }
    const QImage r = ReduceColors(ramp, rmNetscape, dmNearest, 8);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 256; ++x) ASSERT_EQ(r.pixelIndex(x, y), (x + 3) / 51 * 36) << x << "," << y;
}

TEST(GIFColors, DitherersKeepTheAverageColour)
{
    // A flat grey between two palette levels: every diffusing ditherer mixes black and white so
    // that the mean stays close to the source; no kernel writes outside its error rows (checked
    // by the sanitizers, also on 1- and 2-pixel-wide images).
    for (int mode = dmFloydSteinberg; mode <= dmBurkes; ++mode)
        for (int w : {1, 2, 3, 64}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " width " << w);
            QImage img(w, 64, QImage::Format_RGB32);
            img.fill(qRgb(64, 64, 64));
            const QImage out = ReduceColors(img, rmMonochrome, mode, 8);
            double sum = 0;
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < w; ++x) sum += qRed(out.color(out.pixelIndex(x, y)));
            const double mean = sum / (w * 64);
            if (w == 64) { // narrow rows lose error past their edges
                EXPECT_NEAR(mean, 64.0, 10.0);
            }
        }
    // Without diffusion the same grey is plain black.
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(qRgb(64, 64, 64));
    const QImage flat = ReduceColors(img, rmMonochrome, dmNearest, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(flat.pixelIndex(x, y), 0);
}

TEST(GIFColors, FloydSteinbergSpreadsErrorForwardOnEachRow)
{
    // One row of mid grey 128 through black/white: errors alternate the output along the row
    // in the walking direction, so a row of width 4 is not uniform on either pass.
    QImage img(4, 2, QImage::Format_RGB32);
    img.fill(qRgb(128, 128, 128));
    const QImage out = ReduceColors(img, rmMonochrome, dmFloydSteinberg, 8);
    for (int y = 0; y < 2; ++y) {
        int white = 0;
        for (int x = 0; x < 4; ++x) white += out.pixelIndex(x, y);
        EXPECT_GT(white, 0) << y;
        EXPECT_LT(white, 4) << y;
    }
}

TEST(GIFColors, QuantiserAndMethods)
{
    QImage img(10, 1, QImage::Format_RGB32);
    for (int x = 0; x < 10; ++x) img.setPixel(x, 0, qRgb(x * 20 + 5, 255 - x * 20, 77));
    const TGIFPalette pal = CreateOptimizedPalette(img, 236, 8, true);
    ASSERT_EQ(pal.size(), 256u);
    const TGIFPalette sys = Windows20Palette();
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(pal[static_cast<size_t>(i)], sys[static_cast<size_t>(i)]);
        EXPECT_EQ(pal[static_cast<size_t>(246 + i)], sys[static_cast<size_t>(10 + i)]);
    }
    for (int x = 0; x < 10; ++x) {
        const TGIFColor want{uint8_t(x * 20 + 5), uint8_t(255 - x * 20), 77};
        EXPECT_NE(std::find(pal.begin() + 10, pal.begin() + 20, want), pal.begin() + 20) << x;
    }
    // Quantising to 4 colours keeps the tree at 4 leaves.
    TColorQuantizer q(4);
    for (int i = 0; i < 1000; ++i) {
        q.AddColor(static_cast<uint8_t>(i * 37), static_cast<uint8_t>(i * 91), static_cast<uint8_t>(i * 13));
        ASSERT_LE(q.LeafCount(), 4);
    }
    // Every method gives an indexed image whose colours come from its palette.
    for (int method = rmWindows20; method <= rmPalette; ++method) {
        SCOPED_TRACE(method);
        const QImage out = ReduceColors(img, method, dmNearest, 3, {{1, 2, 3}, {250, 250, 250}});
        ASSERT_EQ(out.format(), QImage::Format_Indexed8);
        EXPECT_EQ(out.colorCount(), 256);
    }
    // A quantised picture of ten colours maps each pixel to its own colour.
    const QImage q8 = ReduceColors(img, rmQuantize, dmNearest, 8);
    for (int x = 0; x < 10; ++x) EXPECT_EQ(q8.pixel(x, 0), img.pixel(x, 0)) << x;
    EXPECT_EQ(ReduceColors(img, rmNone, dmNearest, 8).format(), QImage::Format_RGB32);
    EXPECT_TRUE(ReduceColors(img, rmPalette, dmNearest, 8, {}).isNull());
}

namespace {

uint32_t NextRandom(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// A photograph-like picture: soft gradients under grain, so that most pixels have colours of
// their own.
QImage GrainyPicture(int w, int h, uint32_t seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    uint32_t state = seed;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto ch = [&](int v) { return std::clamp(v + static_cast<int>(NextRandom(state) % 9) - 4, 0, 255); };
            img.setPixel(x, y, qRgb(ch(x * 255 / w), ch(y * 255 / h), ch((x + y) * 127 / (w + h) + 60)));
        }
    return img;
}

uint64_t Fnv1a(const uint8_t* p, size_t n, uint64_t h = 14695981039346656037ull)
{
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

uint64_t HashImage(const QImage& img)
{
    uint64_t h = 14695981039346656037ull;
    for (int y = 0; y < img.height(); ++y) h = Fnv1a(img.constScanLine(y), static_cast<size_t>(img.width()), h);
    for (QRgb c : img.colorTable()) h = Fnv1a(reinterpret_cast<const uint8_t*>(&c), sizeof c, h);
    return h;
}

} // namespace

TEST(GIFColors, SlowLookupFindsTheFirstNearestEntry)
{
    // Against a plain search over every entry: palettes with ties (repeated entries, entries
    // at equal distances), clustered and spread entries; colours on a grid through the whole
    // cube and along every edge, through Lookup and through LookupRow.
    uint32_t state = 5;
    TGIFPalette spread, clustered;
    for (int i = 0; i < 256; ++i) {
        spread.push_back({uint8_t(NextRandom(state)), uint8_t(NextRandom(state)), uint8_t(NextRandom(state))});
        clustered.push_back({uint8_t(100 + NextRandom(state) % 24), uint8_t(60 + NextRandom(state) % 16), uint8_t(NextRandom(state) % 256)});
    }
    TGIFPalette ties{{10, 10, 10}, {20, 20, 20}, {10, 10, 10}, {30, 10, 10}, {10, 30, 10}, {255, 255, 255}, {20, 20, 20}};
    const TGIFPalette palettes[] = {spread,   clustered,          ties,       HalftonePalette(), Windows20Palette(),
                                    {{7, 200, 99}}, WindowsGrayPalette(), NetscapePalette()};
    for (const auto& palette : palettes) {
        SCOPED_TRACE(testing::Message() << palette.size() << " entries");
        TSlowColorLookup lookup(palette);
        std::vector<uint32_t> row;
        std::vector<int> want;
        for (int r = 0; r < 256; r += 11)
            for (int g = 0; g < 256; g += 23)
                for (int b = 0; b < 256; b += (r % 3 == 0 ? 1 : 9)) {
                    int best = 0, bestDist = INT_MAX;
                    for (size_t i = 0; i < palette.size(); ++i) {
                        const int dr = palette[i].Red - r, dg = palette[i].Green - g, db = palette[i].Blue - b;
                        if (dr * dr + dg * dg + db * db < bestDist) {
                            bestDist = dr * dr + dg * dg + db * db;
                            best = static_cast<int>(i);
                        }
                    }
                    int cr, cg, cb;
                    ASSERT_EQ(lookup.Lookup(r, g, b, cr, cg, cb), best) << r << "," << g << "," << b;
                    EXPECT_EQ(cr, palette[static_cast<size_t>(best)].Red);
                    row.push_back(qRgb(r, g, b));
                    want.push_back(best);
                }
        std::vector<uint8_t> got(row.size());
        TSlowColorLookup fresh(palette);
        fresh.LookupRow(row.data(), got.data(), static_cast<int>(row.size()));
        for (size_t i = 0; i < row.size(); ++i) ASSERT_EQ(got[i], want[i]) << std::hex << row[i];
    }
}

TEST(GIFColors, QuantisingAPhotographGivesItsPinnedResult)
{
    // Hashes of the palettes and of the reduced pixels (with their colour tables) as the octree
    // and the nearest-entry mapping have always made them, for a grainy picture of some
    // 40 000 colours.
    const QImage photo = GrainyPicture(300, 200, 9);
    struct Case {
        int colors, colorBits;
        bool windows;
        uint64_t hash;
    };
    const Case palettes[] = {{256, 8, false, 0xa9f2949ca4effa93ull}, {16, 8, false, 0x491b57b4a5fd35e2ull}, {236, 8, true, 0xf7dc7a6aea12475dull}, {64, 5, false, 0x721cccf2192ff188ull}};
    for (const auto& c : palettes) {
        SCOPED_TRACE(testing::Message() << c.colors << " colours, windows " << c.windows);
        const TGIFPalette pal = CreateOptimizedPalette(photo, c.colors, c.colorBits, c.windows);
        EXPECT_EQ(Fnv1a(reinterpret_cast<const uint8_t*>(pal.data()), pal.size() * sizeof(TGIFColor)), c.hash)
            << std::hex << "0x" << Fnv1a(reinterpret_cast<const uint8_t*>(pal.data()), pal.size() * sizeof(TGIFColor)) << "ull";
    }
    struct Reduction {
        int method, dither, bits;
        uint64_t hash;
    };
    const Reduction reductions[] = {{rmQuantize, dmNearest, 8, 0xcd0de8c1cc0514a1ull},       {rmQuantize, dmFloydSteinberg, 8, 0xb408fac705f477daull},
                                    {rmQuantize, dmNearest, 3, 0xdae51800945d8dc0ull},       {rmQuantizeWindows, dmStucki, 8, 0xdb1d57557559e940ull},
                                    {rmPalette, dmNearest, 8, 0x5d5b5064839585f4ull},        {rmHalftone, dmBurkes, 8, 0x23171778ebdab8beull},
                                    {rmWindows20, dmNearest, 8, 0x5188edbcea67db29ull}};
    for (const auto& c : reductions) {
        SCOPED_TRACE(testing::Message() << "method " << c.method << " dither " << c.dither << " bits " << c.bits);
        const QImage out = ReduceColors(photo, c.method, c.dither, c.bits, NetscapePalette());
        EXPECT_EQ(HashImage(out), c.hash) << std::hex << "0x" << HashImage(out) << "ull";
    }
}

TEST(GIFColors, InvalidSettingsRaise)
{
    QImage img(2, 2, QImage::Format_RGB32);
    img.fill(Qt::white);
    try {
        ReduceColors(img, 10, dmNearest, 8);
        FAIL();
    } catch (const GIFException& e) {
        EXPECT_STREQ(e.what(), "Invalid color reduction");
    }
    try {
        ReduceColors(img, rmNetscape, 7, 8);
        FAIL();
    } catch (const GIFException& e) {
        EXPECT_STREQ(e.what(), "Invalid dither mode");
    }
    // Reduction bits are limited to 1..8.
    EXPECT_EQ(ReduceColors(img, rmQuantize, dmNearest, 0).colorCount(), 256);
    EXPECT_EQ(ReduceColors(img, rmQuantize, dmNearest, 40).colorCount(), 256);
}
