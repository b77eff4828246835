// The refrigerant data file's start (every record read and checked) with many records added to
// the shipped file: it should grow with the number of records, not with its square.
#include "engine/MvRefrig.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/BenchSupport.h"
#include "platform/Profile.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// The shipped file with `added` copies of its R22 record under names of their own.
fs::path DataFileWith(int added)
{
    const fs::path file = fs::path(benchsupport::ScratchFolder()) / ("Data" + std::to_string(added) + ".rdf");
    std::string text;
    platform::ReadFileBytes((fs::path(VT_DATA_DIR) / "ZavEro8.rdf").string(), text);
    const std::size_t from = text.find("[R22]");
    if (from == std::string::npos) return {};
    std::size_t to = text.find("\n[", from);
    to = to == std::string::npos ? text.size() : to + 1;
    const std::string body = text.substr(text.find('\n', from) + 1, to - text.find('\n', from) - 1);
    if (!text.empty() && text.back() != '\n') text += "\r\n";
    for (int i = 0; i < added; ++i) text += "\r\n[X" + std::to_string(i) + "]\r\n" + body;
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

void BM_DataFileStart(benchmark::State& state)
{
    const fs::path file = DataFileWith(static_cast<int>(state.range(0)));
    if (file.empty()) {
        state.SkipWithError("the shipped data file has no R22 record to copy");
        return;
    }
    std::size_t names = 0;
    for (auto _ : state) {
        TRefrigLib lib(file);
        names = lib.RefrigerantNames.size();
        benchmark::DoNotOptimize(lib.RefrigerantNames.data());
    }
    state.counters["records"] = static_cast<double>(names);
}
BENCHMARK(BM_DataFileStart)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
