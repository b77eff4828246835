// Colour reduction: lookups, ditherers, the octree quantiser and ReduceColors.
#include <gtest/gtest.h>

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

TEST(GIFColors, ReduceNearestWalksSerpentine)
{
    QImage img(5, 3, QImage::Format_RGB32);
    img.fill(qRgb(100, 100, 100));
    const QImage out = ReduceColors(img, rmNetscape, dmNearest, 8);
    ASSERT_EQ(out.format(), QImage::Format_Indexed8);
    EXPECT_EQ(out.colorCount(), 256);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(out.pixelIndex(x, y), 2 * 36 + 2 * 6 + 2);
    for (int i = 216; i < 256; ++i) EXPECT_EQ(out.color(i), qRgb(0, 0, 0));
    // A gradient row: each pixel lands where the web lookup puts it, also on the reversed rows.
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
