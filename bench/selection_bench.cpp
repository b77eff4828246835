// The selection table: filling its three lists (3 x 14 sizes through the selection engine), and
// making the window the first time the command is used.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <memory>

#include "app/SelectionTable.h"
#include "engine/MvRefrig.h"
#include "foundation/MvApplicationPath.h"

namespace {

void BM_FillSelectionTable(benchmark::State& state)
{
    TSelectionForm form;
    form.SetConditions(12.0, 5.0, 45.0, 7.5, 5.0);
    form.Metric = state.range(0) != 0;
    for (auto _ : state) form.FormActivate();
}
BENCHMARK(BM_FillSelectionTable)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_CreateSelectionForm(benchmark::State& state)
{
    for (auto _ : state) {
        auto form = std::make_unique<TSelectionForm>();
        benchmark::DoNotOptimize(form.get());
    }
}
BENCHMARK(BM_CreateSelectionForm)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    SetSharedDataDir(VT_DATA_DIR);
    QApplication app(argc, argv);
    engine::RefrigLib();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
