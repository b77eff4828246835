// The text report window: made and painted for the first time (what the first Text Report
// command adds), and filled with the main window's report lines.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "reports/MvReporter.h"

namespace {

// Tab stops for the report columns; every row with tabs below is laid out on them, so each fill
// sets them before adding lines.
const std::vector<int> kStops = {105, 150, 190, 230, 270, 310, 350, 390, 430, 470};

// Clears the report first, so filling the same form again rebuilds identical content instead of
// appending to it.
void Fill(TReportForm& form)
{
    form.SetTabStops(kStops);
    form.ClearReport();
    form.AddLine("Vantrel");
    form.AddLine("");
    form.AddLine("Project\r\n001\r\n");
    form.AddLine("");
    for (int row = 0; row < 9; ++row) form.AddLine(QString("Row %1\t12.000\tkW").arg(row));
    form.AddLine("");
    for (int line = 0; line < 3; ++line)
        form.AddLine("Suction (auto)\t3/4\"\t18mm\tdT,\u00b0C\t1.0\tdP,kPa\t17.9\tV,m/s\t13.4");
    form.AddLine("");
    form.AddLine("Vantrel 1.0.0.0");
}

void BM_TextReportFirstShow(benchmark::State& state)
{
    for (auto _ : state) {
        auto form = std::make_unique<TReportForm>();
        Fill(*form);
        form->show();
        // A window that never appears marks the run as failed, but the loop still finishes this
        // iteration.
        if (!QTest::qWaitForWindowExposed(form.get())) state.SkipWithError("window not shown");
        form->repaint();
        // Destroying the form is left out of the timing, so only making, filling, showing and the
        // first paint are measured.
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TextReportFirstShow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TextReportFill(benchmark::State& state)
{
    // One form serves every iteration, so only the clear and refill are timed, not its
    // construction.
    TReportForm form;
    for (auto _ : state) Fill(form);
}
BENCHMARK(BM_TextReportFill)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return benchsupport::RunBenchmarks<QApplication>(argc, argv);
}
