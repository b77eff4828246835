// Encode and decode a 2000 x 3000 8-bit report-like page (MB/s counts pixels, one byte each);
// encode a dithered photograph, a screenshot and an animation; reduce the photograph's colours;
// save and load pictures of very many small frames.
#include <benchmark/benchmark.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <unordered_set>
#include <vector>

#include "gif/GIFCoder.h"
#include "gif/GIFImage.h"
#include "gif/GIFReduce.h"

namespace {

constexpr int kW = 2000, kH = 3000;

// White page with text-like strokes, rules and a grey band: what a report page reduces to.
const std::vector<uint8_t>& Page()
{
    // Built once on the first call and shared after that, so the page is the same for the encode
    // and decode cases and the decode check can compare against it. The fixed seed 1 keeps the
    // compressed sizes comparable between runs.
    static const std::vector<uint8_t> page = [] {
        std::vector<uint8_t> p(static_cast<size_t>(kW) * kH, 215);
        std::mt19937 rng(1);
        // kH / 40 gives 75 text lines, each 40 rows tall. Strokes fill rows y0 to y0 + 13 and the
        // rule sits at y0 + 20, so the last line (y0 = 2970, rule at 2990) stays inside the 3000
        // rows.
        for (int line = 0; line < kH / 40; ++line) {
            const int y0 = line * 40 + 10;
            // About 3 columns in 7 carry a stroke, and in those columns about one row in 3 turns
            // black. This gives the short, broken runs of small text on the 215 background.
            for (int x = 100; x < 1900; ++x)
                if ((rng() % 7) < 3)
                    for (int y = y0; y < y0 + 14; ++y)
                        if (rng() % 3 == 0) p[static_cast<size_t>(y) * kW + x] = 0;
            for (int x = 100; x < 1900; ++x) p[static_cast<size_t>(y0 + 20) * kW + x] = 129;
        }
        // The band is drawn last and overwrites the text it crosses. It steps through 86, 87 and
        // 88 in 100-pixel blocks; for example, x = 250 gives (250 / 100) % 3 = 2, so the value is
        // 88.
        for (int y = 200; y < 400; ++y)
            for (int x = 0; x < kW; ++x) p[static_cast<size_t>(y) * kW + x] = static_cast<uint8_t>(86 + (x / 100) % 3);
        return p;
    }();
    return page;
}

// A fresh stream and encoder are made on each call, so every timed iteration also pays for setting
// them up. Compress takes the height before the width.
std::vector<uint8_t> EncodeLZW(const std::vector<uint8_t>& pixels, int width, int height)
{
    vt::gif::TGIFStream s;
    vt::gif::TLZWEncoder e;
    e.Compress(s, 8, 256, pixels.data(), false, height, width, {});
    return std::move(s.Bytes());
}

// The size from the last iteration is the one reported, and bytes processed counts width × height
// one-byte pixels per iteration.
void EncodeBench(benchmark::State& state, const std::vector<uint8_t>& pixels, int width, int height)
{
    size_t size = 0;
    for (auto _ : state) {
        auto out = EncodeLZW(pixels, width, height);
        size = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * width * height);
    state.counters["compressed"] = static_cast<double>(size);
}

void BM_Encode_Vantrel(benchmark::State& state) { EncodeBench(state, Page(), kW, kH); }
BENCHMARK(BM_Encode_Vantrel)->Unit(benchmark::kMillisecond);

void BM_Decode_Vantrel(benchmark::State& state)
{
    // The page is encoded once, outside the timing. Each iteration reads from a new stream over
    // the same bytes, because decoding consumes the stream.
    const auto data = EncodeLZW(Page(), kW, kH);
    std::vector<uint8_t> px(static_cast<size_t>(kW) * kH);
    for (auto _ : state) {
        vt::gif::TGIFStream s(data);
        vt::gif::DecodeLZW(s, px.data(), kW, kH, false, {});
        benchmark::DoNotOptimize(px.data());
    }
    // A decoder that gets the page wrong is reported as an error rather than timed as if it
    // worked.
    if (px != Page()) state.SkipWithError("decoded page differs");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kW * kH);
}
BENCHMARK(BM_Decode_Vantrel)->Unit(benchmark::kMillisecond);

// ---- photograph, screenshot, animation ----

constexpr int kPhotoW = 1024, kPhotoH = 768;

// A true-colour photograph: soft gradients and shapes under sensor grain, so that nearly every
// pixel differs from its neighbours (well over 100 000 distinct colours).
const QImage& Photo()
{
    static const QImage photo = [] {
        QImage img(kPhotoW, kPhotoH, QImage::Format_RGB32);
        std::mt19937 rng(7);
        // The grain has a standard deviation of 2 per channel. That is enough to make neighbouring
        // pixels differ even where the smooth terms are flat.
        std::normal_distribution<double> grain(0.0, 2.0);
        for (int y = 0; y < kPhotoH; ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < kPhotoW; ++x) {
                // sky falls from 1 at the top row to 0 at row 300, hill is a wavy sine band, and
                // sun is a Gaussian glow centred at (640, 420). For example, at y = 0 far from the
                // sun, r ≈ 40 + 60 = 100 and b ≈ 50 + 190 = 240.
                const double sky = y < 300 ? 1.0 - y / 300.0 : 0.0;
                const double hill = 0.5 + 0.5 * std::sin(x / 83.0 + std::sin(y / 57.0) * 2.0);
                const double dx = x - 640.0, dy = y - 420.0;
                const double sun = std::exp(-(dx * dx + dy * dy) / 20000.0);
                double r = 40 + 120 * hill * (1 - sky) + 90 * sun + 60 * sky;
                double g = 70 + 100 * hill * (1 - sky) + 70 * sun + 110 * sky;
                double b = 50 + 30 * hill * (1 - sky) + 20 * sun + 190 * sky;
                const auto ch = [&](double v) { return std::clamp(static_cast<int>(v + grain(rng)), 0, 255); };
                line[x] = qRgb(ch(r), ch(g), ch(b));
            }
        }
        return img;
    }();
    return photo;
}

// The photograph in 8 bits: Floyd-Steinberg onto the 6 x 6 x 6 colour cube, the kind of
// high-entropy index data a dithered picture hands the encoder.
const std::vector<uint8_t>& DitheredPhoto()
{
    static const std::vector<uint8_t> pixels = [] {
        const QImage& src = Photo();
        std::vector<uint8_t> out(static_cast<size_t>(kPhotoW) * kPhotoH);
        // The buffer holds two error rows, and the row used swaps with the parity of y. Each row
        // is offset by one pixel, so pixel x − 1 lands at index x * 3 and the left neighbour of x
        // = 0 never goes negative. Errors are stored ×16, matching the weights 7, 3, 5 and 1,
        // which sum to 16. They are divided by 16 when read.
        std::vector<int> err(static_cast<size_t>(kPhotoW + 2) * 3 * 2, 0);
        for (int y = 0; y < kPhotoH; ++y) {
            int* cur = err.data() + (y % 2) * (kPhotoW + 2) * 3;
            int* next = err.data() + ((y + 1) % 2) * (kPhotoW + 2) * 3;
            // The next row still holds the errors from two rows up, so it is cleared before it
            // collects this row's errors.
            std::fill(next, next + (kPhotoW + 2) * 3, 0);
            const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
            for (int x = 0; x < kPhotoW; ++x) {
                const int v[3] = {qRed(line[x]), qGreen(line[x]), qBlue(line[x])};
                int idx = 0;
                for (int c = 0; c < 3; ++c) {
                    const int want = std::clamp(v[c] + cur[(x + 1) * 3 + c] / 16, 0, 255);
                    // This rounds to the nearest of the six levels, spaced 51 apart. For example,
                    // want = 130 gives 155 / 51 = 3, level value 153, and an error of −23. idx
                    // builds r * 36 + g * 6 + b in 0..215; levels 3, 1, 5 give 119.
                    const int level = (want + 25) / 51;
                    idx = idx * 6 + level;
                    const int e = want - level * 51;
                    cur[(x + 2) * 3 + c] += e * 7;
                    next[x * 3 + c] += e * 3;
                    next[(x + 1) * 3 + c] += e * 5;
                    next[(x + 2) * 3 + c] += e;
                }
                out[static_cast<size_t>(y) * kPhotoW + x] = static_cast<uint8_t>(idx);
            }
        }
        return out;
    }();
    return pixels;
}

constexpr int kShotW = 1280, kShotH = 800;

// A desktop screenshot: flat backgrounds, windows with title bars, rows of text-like strokes.
const std::vector<uint8_t>& Screenshot()
{
    static const std::vector<uint8_t> shot = [] {
        // The background is index 3, and the fixed seed 11 places the same six windows on every
        // run.
        std::vector<uint8_t> p(static_cast<size_t>(kShotW) * kShotH, 3);
        std::mt19937 rng(11);
        // fill paints the half-open rectangle [x0, x1) × [y0, y1), clipped to the image. The
        // clipping is needed because the border call reaches one pixel outside each window, and x1
        // can reach 1300 while y1 can reach 900.
        auto fill = [&](int x0, int y0, int x1, int y1, uint8_t c) {
            for (int y = std::max(y0, 0); y < std::min(y1, kShotH); ++y)
                std::fill(p.begin() + static_cast<ptrdiff_t>(y) * kShotW + std::max(x0, 0),
                          p.begin() + static_cast<ptrdiff_t>(y) * kShotW + std::min(x1, kShotW), c);
        };
        for (int w = 0; w < 6; ++w) {
            const int x0 = static_cast<int>(rng() % 700), y0 = static_cast<int>(rng() % 400);
            const int x1 = x0 + 300 + static_cast<int>(rng() % 300), y1 = y0 + 200 + static_cast<int>(rng() % 300);
            fill(x0 - 1, y0 - 1, x1 + 1, y1 + 1, 8);
            fill(x0, y0, x1, y1, 15);
            // The title bar is 24 rows whose shade steps every 3 rows, from 20 up to 20 + 23 / 3 =
            // 27.
            for (int y = y0; y < y0 + 24; ++y) fill(x0, y, x1, y + 1, static_cast<uint8_t>(20 + (y - y0) / 3));
            // Text rows start 34 pixels below the window top and repeat every 18 pixels. Three
            // strokes in four are black (0); the rest take a colour from 40 to 47.
            for (int row = y0 + 34; row + 12 < y1; row += 18)
                for (int x = x0 + 8; x < x1 - 8; ++x)
                    if (rng() % 5 < 2)
                        for (int y = row; y < row + 11; ++y)
                            if (rng() % 3 == 0) p[static_cast<size_t>(y) * kShotW + x] = static_cast<uint8_t>(rng() % 4 ? 0 : 40 + rng() % 8);
        }
        return p;
    }();
    return shot;
}

void BM_Encode_Photo(benchmark::State& state) { EncodeBench(state, DitheredPhoto(), kPhotoW, kPhotoH); }
BENCHMARK(BM_Encode_Photo)->Unit(benchmark::kMillisecond);

void BM_Encode_Screenshot(benchmark::State& state) { EncodeBench(state, Screenshot(), kShotW, kShotH); }
BENCHMARK(BM_Encode_Screenshot)->Unit(benchmark::kMillisecond);

// 40 frames of 320 x 240: a ball moving over a banded background, each frame a full block.
std::unique_ptr<vt::gif::TGIFImage> Animation()
{
    // A 320 × 240 header with a full 256-entry global colour map. Entry c is (c, 255 − c, c / 2).
    auto image = std::make_unique<vt::gif::TGIFImage>();
    image->Header().SetWidth(320);
    image->Header().SetHeight(240);
    for (int c = 0; c < 256; ++c)
        image->Header().ColorMap().Add({static_cast<uint8_t>(c), static_cast<uint8_t>(255 - c), static_cast<uint8_t>(c / 2)});
    for (int f = 0; f < 40; ++f) {
        auto block = std::make_unique<vt::gif::TGIFSubImage>(image.get());
        block->SetSize(320, 240);
        // The ball moves 6 pixels right per frame, from x = 40 to 274, and swings up to 60 pixels
        // above and below row 120. 900 is its radius of 30 squared.
        const int cx = 40 + f * 6, cy = 120 + static_cast<int>(60 * std::sin(f / 6.0));
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                const int dx = x - cx, dy = y - cy;
                const bool ball = dx * dx + dy * dy < 900;
                // Inside the ball, dx + dy lies in about −42..42, so ball indices run from 202 to
                // 212. Background indices reach at most 14 * 8 + 7 = 119, so the two ranges never
                // overlap.
                block->Data()[static_cast<size_t>(y) * 320 + x] =
                    static_cast<uint8_t>(ball ? 200 + (dx + dy + 60) / 8 : (y / 16) * 8 + (x / 40));
            }
        image->Add(std::move(block));
    }
    return image;
}

void SaveBench(benchmark::State& state, vt::gif::TGIFImage& image)
{
    size_t size = 0;
    for (auto _ : state) {
        // The whole picture is serialised on every iteration, and the size of the last result is
        // reported as bytes.
        const auto bytes = image.SaveToBytes();
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}

// The animation is built before SaveBench's loop. The temporary lives until the end of the
// statement, so the reference stays valid through every iteration.
void BM_SaveAnimation(benchmark::State& state) { SaveBench(state, *Animation()); }
BENCHMARK(BM_SaveAnimation)->Unit(benchmark::kMillisecond);

// Reducing the photograph to 256 colours: octree palette plus the nearest-colour mapping, with
// and without diffusion; the custom-palette method maps onto a fixed 256-colour palette.
// How many colours the photograph holds: what the reduction has to bring down to 256.
size_t DistinctPhotoColours()
{
    // This scans the whole photograph once, after the timed loop, so the count never affects the
    // timing.
    std::unordered_set<QRgb> distinct;
    for (int y = 0; y < kPhotoH; ++y)
        for (int x = 0; x < kPhotoW; ++x) distinct.insert(Photo().pixel(x, y));
    return distinct.size();
}

void BM_Reduce_Photo(benchmark::State& state)
{
    const int method = static_cast<int>(state.range(0)), dither = static_cast<int>(state.range(1));
    // The fixed palette is built outside the loop. It is passed to every case, and the code
    // comment says only the custom-palette method maps onto it.
    const vt::gif::TGIFPalette custom = vt::gif::HalftonePalette();
    size_t sum = 0;
    for (auto _ : state) {
        const QImage out = vt::gif::ReduceColors(Photo(), method, dither, 8, custom);
        sum = 0;
        // Summing one byte per row makes the benchmark use the reduced image cheaply. The "check"
        // counter lets runs of the same method be compared.
        for (int y = 0; y < out.height(); ++y) sum += out.constScanLine(y)[y % out.width()];
        benchmark::DoNotOptimize(sum);
    }
    state.counters["check"] = static_cast<double>(sum);
    state.counters["distinct"] = static_cast<double>(DistinctPhotoColours());
}
BENCHMARK(BM_Reduce_Photo)
    ->Args({vt::gif::rmQuantize, vt::gif::dmNearest})
    ->Args({vt::gif::rmQuantize, vt::gif::dmFloydSteinberg})
    ->Args({vt::gif::rmPalette, vt::gif::dmNearest})
    ->Unit(benchmark::kMillisecond);

// A picture of many 4 x 4 frames without colour tables of their own, sharing the global one.
std::unique_ptr<vt::gif::TGIFImage> ManyFrames(int frames)
{
    auto image = std::make_unique<vt::gif::TGIFImage>();
    image->Header().SetWidth(4);
    image->Header().SetHeight(4);
    // Four grey entries, so every pixel value 0..3 has a colour in the global table.
    for (uint8_t c = 0; c < 4; ++c) image->Header().ColorMap().Add({c, c, c});
    for (int i = 0; i < frames; ++i) {
        auto block = std::make_unique<vt::gif::TGIFSubImage>(image.get());
        block->SetSize(4, 4);
        // Each frame is the pattern (p + i) % 4, so neighbouring frames differ. For example, pixel
        // 0 of frame 1 is 1.
        for (size_t p = 0; p < block->Data().size(); ++p) block->Data()[p] = static_cast<uint8_t>((p + i) % 4);
        image->Add(std::move(block));
    }
    return image;
}

void BM_SaveManyFrames(benchmark::State& state)
{
    // The picture is built once before timing. The complexity fit relates save time to the number
    // of frames.
    SaveBench(state, *ManyFrames(static_cast<int>(state.range(0))));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SaveManyFrames)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_LoadManyFrames(benchmark::State& state)
{
    // The bytes are encoded once. Each iteration loads them into a new image, so frames never
    // accumulate from one load to the next, and throughput is measured in file bytes.
    const auto bytes = ManyFrames(static_cast<int>(state.range(0)))->SaveToBytes();
    for (auto _ : state) {
        vt::gif::TGIFImage image;
        image.LoadFromBytes(bytes);
        benchmark::DoNotOptimize(image.Images().Count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_LoadManyFrames)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

// This supplies main, which runs every benchmark registered above, including those inside the
// anonymous namespace.
BENCHMARK_MAIN();
