// Encode and decode a 2000 x 3000 8-bit report-like page (MB/s counts pixels, one byte each);
// save and load pictures of very many small frames.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "gif/GIFCoder.h"
#include "gif/GIFImage.h"

namespace {

constexpr int kW = 2000, kH = 3000;

// White page with text-like strokes, rules and a grey band: what a report page reduces to.
const std::vector<uint8_t>& Page()
{
    static const std::vector<uint8_t> page = [] {
        std::vector<uint8_t> p(static_cast<size_t>(kW) * kH, 215);
        std::mt19937 rng(1);
        for (int line = 0; line < kH / 40; ++line) {
            const int y0 = line * 40 + 10;
            for (int x = 100; x < 1900; ++x)
                if ((rng() % 7) < 3)
                    for (int y = y0; y < y0 + 14; ++y)
                        if (rng() % 3 == 0) p[static_cast<size_t>(y) * kW + x] = 0;
            for (int x = 100; x < 1900; ++x) p[static_cast<size_t>(y0 + 20) * kW + x] = 129;
        }
        for (int y = 200; y < 400; ++y)
            for (int x = 0; x < kW; ++x) p[static_cast<size_t>(y) * kW + x] = static_cast<uint8_t>(86 + (x / 100) % 3);
        return p;
    }();
    return page;
}

std::vector<uint8_t> OurEncode()
{
    vt::gif::TGIFStream s;
    vt::gif::TLZWEncoder e;
    e.Compress(s, 8, 256, Page().data(), false, kH, kW, {});
    return std::move(s.Bytes());
}

void BM_Encode_Vantrel(benchmark::State& state)
{
    size_t size = 0;
    for (auto _ : state) {
        auto out = OurEncode();
        size = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kW * kH);
    state.counters["compressed"] = static_cast<double>(size);
}
BENCHMARK(BM_Encode_Vantrel)->Unit(benchmark::kMillisecond);

void BM_Decode_Vantrel(benchmark::State& state)
{
    const auto data = OurEncode();
    std::vector<uint8_t> px(static_cast<size_t>(kW) * kH);
    for (auto _ : state) {
        vt::gif::TGIFStream s(data);
        vt::gif::DecodeLZW(s, px.data(), kW, kH, false, {});
        benchmark::DoNotOptimize(px.data());
    }
    if (px != Page()) state.SkipWithError("decoded page differs");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kW * kH);
}
BENCHMARK(BM_Decode_Vantrel)->Unit(benchmark::kMillisecond);


// A picture of many 4 x 4 frames without colour tables of their own, sharing the global one.
std::unique_ptr<vt::gif::TGIFImage> ManyFrames(int frames)
{
    auto image = std::make_unique<vt::gif::TGIFImage>();
    image->Header().SetWidth(4);
    image->Header().SetHeight(4);
    for (uint8_t c = 0; c < 4; ++c) image->Header().ColorMap().Add({c, c, c});
    for (int i = 0; i < frames; ++i) {
        auto block = std::make_unique<vt::gif::TGIFSubImage>(image.get());
        block->SetSize(4, 4);
        for (size_t p = 0; p < block->Data().size(); ++p) block->Data()[p] = static_cast<uint8_t>((p + i) % 4);
        image->Add(std::move(block));
    }
    return image;
}

void BM_SaveManyFrames(benchmark::State& state)
{
    auto image = ManyFrames(static_cast<int>(state.range(0)));
    size_t size = 0;
    for (auto _ : state) {
        const auto bytes = image->SaveToBytes();
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SaveManyFrames)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_LoadManyFrames(benchmark::State& state)
{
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

BENCHMARK_MAIN();
