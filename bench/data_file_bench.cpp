// The refrigerant data file's start (every record read and checked) with many records added to
// the shipped file: it should grow with the number of records, not with its square.
#include "engine/MvRefrig.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/BenchSupport.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The shipped file with `added` copies of its R22 record under names of their own.
fs::path DataFileWith(int added)
{
    const fs::path file = fs::path(benchsupport::ScratchFolder()) / ("Data" + std::to_string(added) + ".rdf");
    std::string text = ReadAll(fs::path(VT_DATA_DIR) / "ZavEro8.rdf");
    const std::size_t from = text.find("[R22]");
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
    std::size_t names = 0;
    for (auto _ : state) {
        TRefrigLib lib(file);
        names = lib.RefrigerantNames.size();
        benchmark::DoNotOptimize(lib.RefrigerantNames.data());
    }
    state.counters["records"] = static_cast<double>(names);
    fs::remove(file);
}
BENCHMARK(BM_DataFileStart)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
