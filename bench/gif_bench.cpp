// Encode and decode a 2000 x 3000 8-bit report-like page; MB/s counts pixels (one byte each).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "gif/GIFCoder.h"
#include "gif/GIFImage.h"

#ifdef VT_HAVE_GIFLIB
#include <gif_lib.h>
#endif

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

#ifdef VT_HAVE_GIFLIB
struct MemOut {
    std::vector<uint8_t> bytes;
};
int WriteMem(GifFileType* f, const GifByteType* b, int n)
{
    static_cast<MemOut*>(f->UserData)->bytes.insert(static_cast<MemOut*>(f->UserData)->bytes.end(), b, b + n);
    return n;
}
struct MemIn {
    const std::vector<uint8_t>* bytes;
    size_t pos;
};
int ReadMem(GifFileType* f, GifByteType* b, int n)
{
    auto* in = static_cast<MemIn*>(f->UserData);
    const size_t k = std::min<size_t>(static_cast<size_t>(n), in->bytes->size() - in->pos);
    std::memcpy(b, in->bytes->data() + in->pos, k);
    in->pos += k;
    return static_cast<int>(k);
}

std::vector<uint8_t> LibEncode()
{
    MemOut out;
    int err = 0;
    GifFileType* f = EGifOpen(&out, WriteMem, &err);
    ColorMapObject* cmap = GifMakeMapObject(256, nullptr);
    EGifPutScreenDesc(f, kW, kH, 8, 0, nullptr);
    EGifPutImageDesc(f, 0, 0, kW, kH, false, cmap);
    const auto& page = Page();
    for (int y = 0; y < kH; ++y)
        EGifPutLine(f, const_cast<GifPixelType*>(page.data() + static_cast<size_t>(y) * kW), kW);
    EGifCloseFile(f, &err);
    GifFreeMapObject(cmap);
    return std::move(out.bytes);
}

void BM_Encode_Giflib(benchmark::State& state)
{
    size_t size = 0;
    for (auto _ : state) {
        auto out = LibEncode();
        size = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kW * kH);
    state.counters["compressed"] = static_cast<double>(size);
}
BENCHMARK(BM_Encode_Giflib)->Unit(benchmark::kMillisecond);

void BM_Decode_Giflib(benchmark::State& state)
{
    const auto data = LibEncode();
    std::vector<uint8_t> px(static_cast<size_t>(kW) * kH);
    for (auto _ : state) {
        MemIn in{&data, 0};
        int err = 0;
        GifFileType* f = DGifOpen(&in, ReadMem, &err);
        GifRecordType rec;
        while (DGifGetRecordType(f, &rec) == GIF_OK && rec != TERMINATE_RECORD_TYPE) {
            if (rec == IMAGE_DESC_RECORD_TYPE) {
                DGifGetImageDesc(f);
                for (int y = 0; y < kH; ++y) DGifGetLine(f, px.data() + static_cast<size_t>(y) * kW, kW);
            } else if (rec == EXTENSION_RECORD_TYPE) {
                int code;
                GifByteType* ext;
                DGifGetExtension(f, &code, &ext);
                while (ext) DGifGetExtensionNext(f, &ext);
            }
        }
        DGifCloseFile(f, &err);
        benchmark::DoNotOptimize(px.data());
    }
    if (px != Page()) state.SkipWithError("decoded page differs");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kW * kH);
}
BENCHMARK(BM_Decode_Giflib)->Unit(benchmark::kMillisecond);
#endif

} // namespace

BENCHMARK_MAIN();
