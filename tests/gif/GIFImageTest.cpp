// The picture class: the report export checked against Qt's own GIF reader, bitmaps, drawing,
// clipboard, files and the animation player.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include "gif/GIFFile.h"
#include "gif/GIFPainter.h"
#include "gif/GIFReduce.h"
#include "tests/common/TestSupport.h"
#include "tests/gif/GIFTestUtil.h"

using namespace vt::gif;
using namespace vt::gif::test;

namespace {

QImage ReadWithQt(const std::vector<uint8_t>& bytes)
{
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    QImage img = reader.read();
    return img.convertToFormat(QImage::Format_RGB32);
}

int WebLevel(int c) { return (c + 3) / 51 * 51; }

QImage MakeImage(int w, int h, int kind)
{
    QImage img(w, h, QImage::Format_RGB32);
    std::mt19937 rng(static_cast<uint32_t>(w * 7919 + h + kind));
    if (kind == 2) {
        img.fill(Qt::white);
        QPainter p(&img);
        p.setPen(Qt::black);
        p.setFont(QFont("DejaVu Sans", 11));
        for (int y = 14; y < h; y += 18) p.drawText(4, y, QStringLiteral("Suction line 22 mm  dT 0.84 K  V 9.3 m/s"));
        p.drawRect(2, 2, w - 5, h - 5);
        return img;
    }
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = kind == 0 ? qRgb(int(rng() & 255), int(rng() & 255), int(rng() & 255))
                                : qRgb(x * 255 / std::max(w - 1, 1), y * 255 / std::max(h - 1, 1), (x + y) & 255);
    }
    return img;
}

} // namespace

TEST(GIFImage, OnePixelWhiteExportIsExact)
{
    QImage white(1, 1, QImage::Format_RGB32);
    white.fill(Qt::white);
    TGIFImage gif;
    gif.Assign(white);
    const auto b = gif.SaveToBytes();
    ASSERT_EQ(b.size(), 799u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 6), "GIF87a");
    EXPECT_EQ(Bytes(b.begin() + 6, b.begin() + 13), (Bytes{1, 0, 1, 0, 0x77, 0, 0}));
    EXPECT_EQ(Bytes(b.begin() + 13, b.begin() + 23), (Bytes{0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x87}));
    const uint8_t* table = b.data() + 23;
    for (int i = 0; i < 216; ++i) {
        EXPECT_EQ(table[i * 3], i / 36 * 51);
        EXPECT_EQ(table[i * 3 + 1], i / 6 % 6 * 51);
        EXPECT_EQ(table[i * 3 + 2], i % 6 * 51);
    }
    for (int i = 216 * 3; i < 768; ++i) EXPECT_EQ(table[i], 0) << i;
    EXPECT_EQ(Bytes(b.begin() + 791, b.end()), (Bytes{0x08, 0x04, 0x00, 0xAF, 0x05, 0x04, 0x00, 0x3B}));
}

TEST(GIFImage, ExportsDecodeWithQtReader)
{
    struct Case {
        int w, h, kind;
    };
    const Case cases[] = {{1, 1, 0},   {3, 2, 0},    {5, 7, 1},     {13, 1, 0},  {101, 33, 0},
                          {257, 19, 1}, {640, 90, 2}, {798, 3387, 1}, {799, 41, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " kind " << c.kind);
        const QImage src = MakeImage(c.w, c.h, c.kind);
        TGIFImage gif;
        gif.Assign(src);
        const auto bytes = gif.SaveToBytes();
        const QImage back = ReadWithQt(bytes);
        ASSERT_EQ(back.size(), src.size());
        int bad = 0;
        for (int y = 0; y < c.h && bad < 5; ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(src.constScanLine(y));
            const auto* r = reinterpret_cast<const QRgb*>(back.constScanLine(y));
            for (int x = 0; x < c.w && bad < 5; ++x) {
                const QRgb want = qRgb(WebLevel(qRed(a[x])), WebLevel(qGreen(a[x])), WebLevel(qBlue(a[x])));
                if ((r[x] & 0xFFFFFF) != (want & 0xFFFFFF)) {
                    ++bad;
                    ADD_FAILURE() << "pixel " << x << "," << y;
                }
            }
        }
        // Our own reader agrees, index for index.
        TGIFImage again;
        again.LoadFromBytes(bytes);
        ASSERT_EQ(again.Images().Count(), 1);
        EXPECT_EQ(again.Images()[0].Data(), gif.Images()[0].Data());
    }
}

TEST(GIFImage, RunLengthAndInterlacedFilesDecodeWithQtReader)
{
    for (int compression : {0, 1})
        for (int h = 1; h <= 17; ++h) {
            // Qt's reader takes its own row order for interlaced images of 3 and 4 rows (not the
            // four passes); our own decoder checks those heights in the coder tests.
            if (h == 3 || h == 4) continue;
            SCOPED_TRACE(testing::Message() << "compression " << compression << " height " << h);
            QImage src(9, h, QImage::Format_Indexed8);
            src.setColorTable(PaddedColorTable(NetscapePalette()));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < 9; ++x) src.setPixel(x, y, static_cast<uint>((y * 31 + x / 3) % 216));
            TGIFImage gif;
            gif.SetCompression(compression);
            gif.Assign(src);
            gif.Images()[0].SetInterlaced(true);
            const QImage back = ReadWithQt(gif.SaveToBytes());
            ASSERT_EQ(back.size(), src.size());
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < 9; ++x) ASSERT_EQ(back.pixel(x, y), src.color(src.pixelIndex(x, y))) << x << "," << y;
        }
    // 100 000 random pixels through the run-length coder.
    QImage noise(400, 250, QImage::Format_Indexed8);
    noise.setColorTable(PaddedColorTable(NetscapePalette()));
    const auto px = RandomPixels(100000, 216, 11);
    for (int y = 0; y < 250; ++y) std::copy_n(px.data() + y * 400, 400, noise.scanLine(y));
    TGIFImage gif;
    gif.SetCompression(1);
    gif.Assign(noise);
    const QImage back = ReadWithQt(gif.SaveToBytes());
    for (int y = 0; y < 250; ++y)
        for (int x = 0; x < 400; ++x) ASSERT_EQ(back.pixel(x, y), noise.color(px[static_cast<size_t>(y * 400 + x)]));
}

TEST(GIFImage, AssignIndexedAndTrueColourWithoutReduction)
{
    QImage indexed(3, 1, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(1, 2, 3), qRgb(4, 5, 6), qRgb(7, 8, 9)});
    indexed.setPixel(0, 0, 2);
    indexed.setPixel(1, 0, 0);
    indexed.setPixel(2, 0, 1);
    TGIFImage gif;
    gif.Assign(indexed);
    EXPECT_EQ(gif.Images()[0].Data(), (std::vector<uint8_t>{2, 0, 1}));
    EXPECT_EQ(gif.Images()[0].ColorMap().Count(), 3);

    // Colour reduction none: up to 256 colours are taken as they are, more fail.
    QImage rgb(256, 2, QImage::Format_RGB32);
    for (int x = 0; x < 256; ++x) {
        rgb.setPixel(x, 0, qRgb(x, 0, 0));
        rgb.setPixel(x, 1, qRgb(x, 0, 0));
    }
    TGIFImage none;
    none.ColorReduction = rmNone;
    none.Assign(rgb);
    EXPECT_EQ(none.Images()[0].ColorMap().Count(), 256);
    rgb.setPixel(0, 1, qRgb(0, 1, 0));
    try {
        none.Assign(rgb);
        FAIL();
    } catch (const GIFException& e) {
        EXPECT_STREQ(e.what(), "Color table overflow");
    }
}

TEST(GIFImage, GetBitmapAndSizes)
{
    TGIFImage gif;
    EXPECT_EQ(gif.GetBitmap(), nullptr);
    // A 2x1 block at (1, 1) on a 4x3 screen with a global table of black and white.
    const Bytes file = Cat({Header(4, 3, 1), Descriptor(2, 1, 0, 1, 1), CodeStream(2, {{4, 3}, {1, 3}, {1, 3}, {5, 3}}), {';'}});
    gif.LoadFromBytes(file);
    const QImage* bmp = gif.GetBitmap();
    ASSERT_NE(bmp, nullptr);
    ASSERT_EQ(bmp->size(), QSize(4, 3));
    EXPECT_EQ(bmp->pixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(bmp->pixel(2, 1) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(gif.GetBitmap(), bmp); // cached
    try {
        gif.SetWidth(2);
        FAIL();
    } catch (const GIFException& e) {
        EXPECT_STREQ(e.what(), "Image width too small for contained frames");
    }
    EXPECT_EQ(gif.Width(), 4);
    EXPECT_THROW(gif.SetHeight(1), GIFException);
    gif.SetWidth(10);
    EXPECT_EQ(gif.GetBitmap()->width(), 10);

    // Exact-size block: the indexed bitmap with a 256-entry opaque table.
    TGIFImage exact;
    exact.LoadFromBytes(Cat({Header(2, 1, 1), Descriptor(2, 1), CodeStream(2, {{4, 3}, {1, 3}, {0, 3}, {5, 3}}), {';'}}));
    const QImage* e = exact.GetBitmap();
    ASSERT_EQ(e->format(), QImage::Format_Indexed8);
    EXPECT_EQ(e->colorCount(), 256);
    EXPECT_EQ(e->pixelIndex(0, 0), 1);
    EXPECT_EQ(e->pixel(0, 0), qRgb(255, 255, 255));

    // No colour table anywhere.
    TGIFImage bare;
    bare.LoadFromBytes(Cat({Header(2, 1, 0), Descriptor(2, 1), CodeStream(2, {{4, 3}, {1, 3}, {0, 3}, {5, 3}}), {';'}}));
    try {
        bare.GetBitmap();
        FAIL();
    } catch (const GIFException& ex) {
        EXPECT_STREQ(ex.what(), "No global or local color table defined");
    }
}

TEST(GIFImage, DrawScalesTilesAndHonoursTransparency)
{
    // 2x1: white, then transparent index 0 (black).
    TGIFImage gif;
    const Bytes gce{'!', 0xF9, 4, 0x01, 0, 0, 0, 0};
    gif.LoadFromBytes(Cat({Header(2, 1, 1), gce, Descriptor(2, 1), CodeStream(2, {{4, 3}, {1, 3}, {0, 3}, {5, 3}}), {';'}}));
    ASSERT_TRUE(gif.Images()[0].Transparent());
    QImage canvas(8, 4, QImage::Format_RGB32);
    canvas.fill(Qt::red);
    {
        QPainter p(&canvas);
        gif.Draw(p, QRect(0, 0, 8, 4));
    }
    EXPECT_EQ(canvas.pixel(1, 1), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.pixel(6, 2), qRgb(255, 0, 0)); // transparent part not painted
    gif.DrawOptions &= static_cast<uint16_t>(~doTransparent);
    gif.DrawOptions |= doTile;
    canvas.fill(Qt::red);
    {
        QPainter p(&canvas);
        gif.Draw(p, QRect(0, 0, 8, 4));
    }
    // Tiled at the picture's own size: white at even columns, black at odd, every row.
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(canvas.pixel(x, 3), x % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255)) << x;

    // A picture of no size draws nothing.
    TGIFImage zero;
    zero.LoadFromBytes(Cat({Header(0, 0, 1), Descriptor(0, 0), CodeStream(2, {{4, 3}, {5, 3}}), {';'}}));
    canvas.fill(Qt::red);
    {
        QPainter p(&canvas);
        zero.Draw(p, QRect(0, 0, 8, 4));
    }
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(255, 0, 0));
}

TEST(GIFImage, NestedDrawFromChangeHandlerPaintsNothing)
{
    TGIFImage gif;
    gif.LoadFromBytes(Cat({Header(2, 1, 1), Descriptor(2, 1), CodeStream(2, {{4, 3}, {1, 3}, {1, 3}, {5, 3}}), {';'}}));
    QImage canvas(2, 1, QImage::Format_RGB32);
    canvas.fill(Qt::red);
    QImage inner(2, 1, QImage::Format_RGB32);
    inner.fill(Qt::red);
    int calls = 0;
    gif.OnProgress = [&](TGIFImage& g, TProgressStage, int, const std::string&) {
        ++calls;
        QPainter p(&inner);
        g.Draw(p, QRect(0, 0, 2, 1));
    };
    {
        QPainter p(&canvas);
        gif.Draw(p, QRect(0, 0, 2, 1));
    }
    EXPECT_GT(calls, 0);
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(inner.pixel(0, 0), qRgb(255, 0, 0));
}

TEST(GIFImage, ClipboardFormat)
{
    QImage img = MakeImage(5, 4, 1);
    TGIFImage gif;
    gif.Assign(img);
    QMimeData mime;
    gif.SaveToClipboardFormat(mime);
    EXPECT_TRUE(mime.hasFormat("GIF Image"));
    EXPECT_TRUE(mime.hasImage());
    TGIFImage back;
    back.LoadFromClipboardFormat(mime);
    EXPECT_EQ(back.Images()[0].Data(), gif.Images()[0].Data());
    QMimeData text;
    text.setText("x");
    try {
        back.LoadFromClipboardFormat(text);
        FAIL();
    } catch (const GIFException& e) {
        EXPECT_STREQ(e.what(), "Unsupported clipboard format");
    }
}

TEST(GIFImage, FilesAreWrittenAtomically)
{
    const auto dir = vt::test::MakeTempDir("gif");
    const std::string path = (dir / "Report.gif").string();
    QImage img = MakeImage(30, 20, 1);
    TGIFImage gif;
    gif.Assign(img);
    gif.SaveToFile(path);
    const std::string first = vt::test::ReadFileBytes(path);
    TGIFImage loaded;
    loaded.LoadFromFile(path);
    EXPECT_EQ(loaded.Images()[0].Data(), gif.Images()[0].Data());

    // A save that fails half-way keeps the old file whole and leaves no temporary behind.
    TGIFImage broken;
    broken.Assign(img);
    broken.Images()[0].ColorMap().Clear();
    broken.Images()[0].ColorMap().Add({0, 0, 0});
    broken.Images()[0].ColorMap().Add({1, 1, 1});
    EXPECT_THROW(broken.SaveToFile(path), GIFException);
    EXPECT_EQ(vt::test::ReadFileBytes(path), first);
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 1);
    EXPECT_THROW(loaded.LoadFromFile((dir / "missing.gif").string()), GIFException);

    // Wider than a GIF can say: refused instead of writing a wrapped size.
    TGIFImage wide;
    QImage strip(70000, 1, QImage::Format_RGB32);
    strip.fill(Qt::black);
    EXPECT_THROW(wide.Assign(strip), GIFException);
}

TEST(GIFImage, PainterPlaysFramesOnTimer)
{
    // Two frames, 1x1, delays 0 (taken as 3 units), loop extension with count 1.
    const Bytes frame0 = Cat({{'!', 0xF9, 4, 0, 0, 0, 0, 0}, Descriptor(1, 1), CodeStream(2, {{4, 3}, {0, 3}, {5, 3}})});
    const Bytes frame1 = Cat({{'!', 0xF9, 4, 0, 1, 0, 0, 0}, Descriptor(1, 1), CodeStream(2, {{4, 3}, {1, 3}, {5, 3}})});
    const Bytes loop = Cat({{'!', 0xFF, 11}, Str("NETSCAPE2.0"), {3, 1, 1, 0, 0}});
    TGIFImage gif;
    gif.LoadFromBytes(Cat({Header(1, 1, 1), loop, frame0, frame1, {';'}}));
    // The loop extension belongs to the first frame's block.
    ASSERT_EQ(gif.Images().Count(), 2);
    std::vector<QRgb> shown;
    int ended = 0;
    gif.OnPaint = [&](TGIFPainter& p) { shown.push_back(p.Buffer().pixel(0, 0) & 0xFFFFFF); };
    gif.OnEndPaint = [&](TGIFPainter&) { ++ended; };
    QImage canvas(1, 1, QImage::Format_RGB32);
    {
        QPainter p(&canvas);
        gif.Draw(p, QRect(0, 0, 1, 1));
    }
    ASSERT_NE(gif.Painter(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&ended] { return ended == 1; }, 5000)) << ended;
    // Loop count 1: played twice in all, then stopped.
    EXPECT_EQ(shown, (std::vector<QRgb>{0x000000u, 0xFFFFFFu, 0x000000u, 0xFFFFFFu}));
    EXPECT_EQ(gif.Painter(), nullptr);
}

TEST(GIFImage, PainterTiming)
{
    EXPECT_EQ(TGIFPainter::WaitTime(3, 0, 100), 30);
    EXPECT_EQ(TGIFPainter::WaitTime(10, 0, 200), 50);
    EXPECT_EQ(TGIFPainter::WaitTime(3, 100, 100), 0); // late: no negative wait
    EXPECT_GE(TGIFPainter::WaitTime(3, 0, 0), 0);     // speed 0 does not divide by zero
    EXPECT_GE(TGIFPainter::WaitTime(3, 0, -50), 0);
}

TEST(GIFImage, OpaqueAlphaBitmapExportsLikeTrueColour)
{
    // Pages are often rendered into alpha formats; fully opaque they must give the same file as
    // a plain true-colour bitmap (87a, the 256-entry web table, no extension).
    const QImage rgb = MakeImage(37, 11, 1);
    TGIFImage plain;
    plain.Assign(rgb);
    const auto want = plain.SaveToBytes();
    for (auto format : {QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGBA8888}) {
        SCOPED_TRACE(static_cast<int>(format));
        TGIFImage gif;
        gif.Assign(rgb.convertToFormat(format));
        EXPECT_EQ(gif.SaveToBytes(), want);
    }

    // With transparent pixels the block gets a transparent entry and a graphic control
    // extension; Qt's reader sees those pixels as transparent.
    QImage holes = rgb.convertToFormat(QImage::Format_ARGB32);
    holes.setPixel(3, 4, qRgba(0, 0, 0, 0));
    holes.setPixel(30, 10, qRgba(0, 0, 0, 0));
    TGIFImage gif;
    gif.Assign(holes);
    auto& block = gif.Images()[0];
    ASSERT_TRUE(block.Transparent());
    const int t = block.TransparentIndex();
    EXPECT_EQ(block.Pixel(3, 4), t);
    EXPECT_EQ(block.Pixel(30, 10), t);
    EXPECT_NE(block.Pixel(4, 4), t);
    const auto bytes = gif.SaveToBytes();
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    const QImage back = QImageReader(&buffer, "gif").read();
    EXPECT_EQ(qAlpha(back.pixel(3, 4)), 0);
    EXPECT_EQ(qAlpha(back.pixel(4, 4)), 255);
    EXPECT_EQ(back.pixel(4, 4) & 0xFFFFFF, qRgb(WebLevel(qRed(rgb.pixel(4, 4))), WebLevel(qGreen(rgb.pixel(4, 4))),
                                                 WebLevel(qBlue(rgb.pixel(4, 4)))) & 0xFFFFFF);
}

TEST(GIFImage, BlockWithoutLocalTableRendersWithTheGlobalTable)
{
    // Frame 0 has a local table (red, blue); frame 1 uses the global one (black, white). The
    // picture's cached bitmap comes from frame 0 and must not lend frame 1 its colours.
    const Bytes local{255, 0, 0, 0, 0, 255};
    const Bytes file = Cat({Header(2, 1, 1), Descriptor(2, 1, 0x80), local, CodeStream(2, {{4, 3}, {0, 3}, {1, 3}, {5, 3}}),
                            Descriptor(2, 1), CodeStream(2, {{4, 3}, {1, 3}, {1, 3}, {5, 3}}), {';'}});
    TGIFImage gif;
    gif.LoadFromBytes(file);
    ASSERT_EQ(gif.Images().Count(), 2);
    ASSERT_NE(gif.GetBitmap(), nullptr);
    EXPECT_EQ(gif.GetBitmap()->pixel(0, 0), qRgb(255, 0, 0));
    const QImage& frame1 = gif.BlockBitmap(gif.Images()[1]);
    EXPECT_EQ(frame1.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(frame1.pixel(1, 0), qRgb(255, 255, 255));
    // A palette set on the picture serves blocks without a table of their own.
    TGIFImage custom;
    custom.LoadFromBytes(file);
    QList<QRgb> green(256, qRgb(0, 0, 0));
    green[1] = qRgb(0, 255, 0);
    custom.SetPalette(green);
    EXPECT_EQ(custom.BlockBitmap(custom.Images()[1]).pixel(0, 0), qRgb(0, 255, 0));
}

TEST(GIFImage, ScreenSizeSettersRefuseWhatSixteenBitsCannotHold)
{
    TGIFImage gif;
    gif.Assign(MakeImage(3, 2, 0));
    const int cases[] = {65536, 70000, -1};
    for (int v : cases) {
        SCOPED_TRACE(v);
        EXPECT_THROW(gif.SetWidth(v), GIFException);
        EXPECT_THROW(gif.SetHeight(v), GIFException);
        EXPECT_EQ(gif.Width(), 3);
        EXPECT_EQ(gif.Height(), 2);
    }
    gif.SetWidth(65535);
    const auto bytes = gif.SaveToBytes();
    EXPECT_EQ(bytes[6] | (bytes[7] << 8), 65535);
}

TEST(GIFImage, AssignKeepsTheTargetsOwnEvents)
{
    TGIFImage source;
    source.Assign(MakeImage(4, 4, 1));
    int sourceProgress = 0;
    source.OnProgress = [&](TGIFImage&, TProgressStage, int, const std::string&) { ++sourceProgress; };
    TGIFImage target;
    WarningLog log;
    log.Attach(target);
    std::vector<std::string> progress;
    target.OnProgress = [&](TGIFImage&, TProgressStage, int, const std::string& text) { progress.push_back(text); };
    target.Assign(source);
    EXPECT_GT(sourceProgress, 0); // the copy reports through the source's event
    EXPECT_TRUE(progress.empty());
    // Afterwards the target's own handlers are still in place.
    target.LoadFromBytes(Cat({Header(2, 1), Descriptor(0, 0), CodeStream(2, {{4, 3}, {1, 3}, {0, 3}, {5, 3}}), {';'}}));
    EXPECT_TRUE(log.Has("Image exceeds Logical Screen size"));
    EXPECT_FALSE(progress.empty());
}

TEST(GIFImage, PainterNeverTouchesAGoneTarget)
{
    // An animation drawn once onto a temporary bitmap: the bitmap is gone while the frames go
    // on; the painter keeps composing its own buffer only (the sanitizers see any stray write).
    const Bytes frame0 = Cat({{'!', 0xF9, 4, 0, 0, 0, 0, 0}, Descriptor(2, 2), CodeStream(2, {{4, 3}, {0, 3}, {6, 3}, {0, 3}, {5, 4}})});
    // Frame 1 stays 0.5 s, long enough to be seen by a repaint.
    const Bytes frame1 = Cat({{'!', 0xF9, 4, 0, 50, 0, 0, 0}, Descriptor(2, 2), CodeStream(2, {{4, 3}, {1, 3}, {6, 3}, {1, 3}, {5, 4}})});
    TGIFImage gif;
    gif.LoadFromBytes(Cat({Header(2, 2, 1), frame0, frame1, {';'}}));
    std::vector<QRgb> shown;
    int ended = 0;
    gif.OnPaint = [&](TGIFPainter& p) { shown.push_back(p.Buffer().pixel(1, 1) & 0xFFFFFF); };
    gif.OnEndPaint = [&](TGIFPainter&) { ++ended; };
    {
        auto canvas = std::make_unique<QImage>(2, 2, QImage::Format_RGB32);
        canvas->fill(Qt::red);
        QPainter p(canvas.get());
        gif.Draw(p, QRect(0, 0, 2, 2));
        p.end();
        EXPECT_EQ(canvas->pixel(1, 1), qRgb(0, 0, 0)); // the first frame, through Draw
    }
    EXPECT_TRUE(QTest::qWaitFor([&ended] { return ended == 1; }, 5000)) << ended;
    EXPECT_EQ(shown, (std::vector<QRgb>{0x000000u, 0xFFFFFFu}));

    // A repaint on the same device and rectangle shows the frame the painter has reached.
    QImage canvas(2, 2, QImage::Format_RGB32);
    canvas.fill(Qt::red);
    QPainter p(&canvas);
    gif.OnEndPaint = nullptr;
    gif.Draw(p, QRect(0, 0, 2, 2));
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_TRUE(QTest::qWaitFor([&gif] { return gif.Painter() && gif.Painter()->ActiveImage() == 1; }, 5000));
    gif.Draw(p, QRect(0, 0, 2, 2));
    p.end();
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(255, 255, 255));
    gif.StopPainters();
}
