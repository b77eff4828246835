// Opening the shipped data file, one full solve of the worked example and batches of property
// evaluations.
#include "engine/MvRefrig.h"
#include "engine/VtCalc.h"
#include "foundation/MvApplicationPath.h"

#include <benchmark/benchmark.h>

#include <filesystem>

using namespace engine;

namespace {

// The built-in record is enough here: no data file is read.
TRefrigLib& Lib()
{
    // The lambda runs only once per process, because a function-local static is initialised once,
    // so the data folder is set before the first RefrigLib() call and later calls of Lib() go
    // straight to RefrigLib().
    static bool once = [] {
        SetSharedDataDir((std::filesystem::temp_directory_path() / "vantrel-bench-none").string());
        return true;
    }();
    (void)once;
    return RefrigLib();
}

// Sets the shared inputs of the solve: the tube table parsed from the default lists into a scratch
// vector, then duty, temperatures, superheat, subcooling and lengths.
void SetUpWorkedExample()
{
    std::vector<std::string> work;
    ParseTubeTable(DefaultImperialOD, DefaultMetricNom, DefaultMetricOD, DefaultWallThickness, DefaultMetricID, work);
    Duty = 12;
    EvapTemp = 5;
    CondTemp = 47;
    Superheat = 7.5;
    Subcooling = 5;
    // The chained assignment gives all three lines the same length of 10.
    SuctionLength = LiquidLength = DischargeLength = 10;
}

void BM_SizeAllLines(benchmark::State& state)
{
    // Called first so the data folder is set before the solve runs.
    Lib();
    SetUpWorkedExample();
    std::int32_t s = 0, l = 0, d = 0;
    for (auto _ : state) {
        SizeAllLines(s, l, d);
        // Marks the results as used so the compiler cannot drop the solve.
        benchmark::DoNotOptimize(LineResults);
    }
}
BENCHMARK(BM_SizeAllLines);

// What every start does before its first window: the shipped data file read, each record checked.
void BM_OpenShippedData(benchmark::State& state)
{
    // Each iteration builds a fresh TRefrigLib from the file, so reading and checking are timed
    // every time.
    const std::filesystem::path file = std::filesystem::path(VT_DATA_DIR) / "ZavEro8.rdf";
    for (auto _ : state) {
        TRefrigLib lib(file);
        benchmark::DoNotOptimize(lib.RefrigerantNames.data());
    }
}
BENCHMARK(BM_OpenShippedData)->Unit(benchmark::kMillisecond);

// Runs f at 1000 temperatures per iteration, from -30 up to -30 + 0.08 * 999 = 49.92, and sums the
// results so no call can be optimised away.
template <class F>
void Thousand(benchmark::State& state, F f)
{
    TRefrigLib& lib = Lib();
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < 1000; ++i)
            sum += f(lib, -30.0 + 0.08 * i);
        benchmark::DoNotOptimize(sum);
    }
    lib.GetError();
}

void BM_DewPressure(benchmark::State& s) { Thousand(s, [](TRefrigLib& l, double t) { return l.DewPressure(t); }); }
void BM_DewTemperature(benchmark::State& s)
{
    // Maps the temperature sweep to pressures: t = -30 gives 200000 and t = 49.92 gives 279920.
    Thousand(s, [](TRefrigLib& l, double t) { return l.DewTemperature(2e5 + 1000 * (t + 30)); });
}
void BM_BubbleTemperature(benchmark::State& s)
{
    Thousand(s, [](TRefrigLib& l, double t) { return l.BubbleTemperature(2e5 + 1000 * (t + 30)); });
}
void BM_LiquidEnthalpy(benchmark::State& s) { Thousand(s, [](TRefrigLib& l, double t) { return l.LiquidEnthalpy(t); }); }
void BM_VapourEnthalpy(benchmark::State& s) { Thousand(s, [](TRefrigLib& l, double t) { return l.VapourEnthalpy(t); }); }
void BM_SuperheatedEnthalpy(benchmark::State& s)
{
    Thousand(s, [](TRefrigLib& l, double t) { return l.SuperheatedEnthalpy(t, t + 10); });
}
void BM_TemperatureFromEnthalpy(benchmark::State& s)
{
    // The third argument ranges from 439700 at t = -30 to 440499.2 at t = 49.92.
    Thousand(s, [](TRefrigLib& l, double t) { return l.TemperatureFromEnthalpy(1.8e6, 440000 + 10 * t, 0); });
}
void BM_LiquidVolume(benchmark::State& s) { Thousand(s, [](TRefrigLib& l, double t) { return l.LiquidVolume(t); }); }
void BM_VapourVolume(benchmark::State& s) { Thousand(s, [](TRefrigLib& l, double t) { return l.VapourVolume(t); }); }
void BM_SuperheatedVolume(benchmark::State& s)
{
    // The temperature sweep is shifted up by 40, so it runs from 10 to 89.92 at a fixed pressure.
    Thousand(s, [](TRefrigLib& l, double t) { return l.SuperheatedVolume(5e5, t + 40); });
}
void BM_LiquidViscosity(benchmark::State& s) { Thousand(s, [](TRefrigLib& l, double t) { return l.LiquidViscosity(t); }); }
void BM_VapourViscosity(benchmark::State& s) { Thousand(s, [](TRefrigLib& l, double t) { return l.VapourViscosity(t); }); }
void BM_IsentropicExponent(benchmark::State& s)
{
    Thousand(s, [](TRefrigLib& l, double t) { return l.IsentropicExponent(t, 7.5, 40); });
}
void BM_CompressionWork(benchmark::State& s)
{
    Thousand(s, [](TRefrigLib& l, double t) { return l.CompressionWork(t, t + 40, t + 7.5); });
}

BENCHMARK(BM_DewPressure);
BENCHMARK(BM_DewTemperature);
BENCHMARK(BM_BubbleTemperature);
BENCHMARK(BM_LiquidEnthalpy);
BENCHMARK(BM_VapourEnthalpy);
BENCHMARK(BM_SuperheatedEnthalpy);
BENCHMARK(BM_TemperatureFromEnthalpy);
BENCHMARK(BM_LiquidVolume);
BENCHMARK(BM_VapourVolume);
BENCHMARK(BM_SuperheatedVolume);
BENCHMARK(BM_LiquidViscosity);
BENCHMARK(BM_VapourViscosity);
BENCHMARK(BM_IsentropicExponent);
BENCHMARK(BM_CompressionWork);

} // namespace

BENCHMARK_MAIN();
