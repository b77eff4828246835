// The search engine over the lines of a 10 MB INI text of 200 000 lines: "find next" from the
// top to a hit on the last line, line by line as the editor's search walks the text; the same
// through the editor control (hit selected and scrolled to); replace-all of 100 000 hits in a
// 10 MB text through the control.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <string>

#include "bench/BenchSupport.h"
#include "bench/IniEditorBench.h"
#include "editor/CodeEditSearch.h"
#include "editor/CodeEditTextBuffer.h"
#include "editor/CodeEditView.h"
#include "editor/CodeHighlighterIni.h"

namespace {

constexpr int kLines = 200000;

// Tube-database-like lines: a section every 25 lines, keys with lists of sizes, comments; the
// searched words occur only on the last line.
const TCodeEditStringList& Lines()
{
    static const TCodeEditStringList* lines = [] {
        auto* l = new TCodeEditStringList;
        std::string t = benchsupport::KeyedIniText(kLines - 1);
        t += "MetricNom=6,10,12,15,18,22,28,35,42,54,67,79,92,105\r\n";
        l->SetTextStr(t);
        return l;
    }();
    return *lines;
}

// Lines searched until the first hit, as a forward search from the caret at the top does.
void FindNext(benchmark::State& state, const char* pattern, TCodeSearchOptions options)
{
    const TCodeEditStringList& lines = Lines();
    TCodeEditSearch engine;
    engine.SetOptions(options);
    engine.SetPattern(pattern);
    for (auto _ : state) {
        int found = 0;
        for (int i = 0; i < lines.Count() && !found; ++i)
            if (engine.FindAll(lines.Get(i)) > 0) found = i + 1;
        if (found != kLines) state.SkipWithError("hit not on the last line");
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_FindNext200kLines(benchmark::State& state) { FindNext(state, "MetricNom", {soMatchCase}); }
void BM_FindNext200kLinesIgnoreCase(benchmark::State& state) { FindNext(state, "metricnom", {}); }
void BM_FindNext200kLinesWholeWord(benchmark::State& state) { FindNext(state, "MetricNom", {soWholeWord}); }
// A short pattern made of letters that fill every line: the worst case for the shifts.
void BM_FindNext200kLinesShortPattern(benchmark::State& state) { FindNext(state, "m=", {}); }

// The editor window's control with its search engine.
struct TControl : benchsupport::TIniEditor {
    TCodeEditSearch Engine;
    TControl() { Edit.SetSearchEngine(&Engine); }
};

// Find next through the control: from the caret at the top to the hit on the last line, which
// is then selected and scrolled into the middle of the window.
void BM_FindNextThroughControl200kLines(benchmark::State& state)
{
    TControl c;
    c.Edit.Lines().Assign(Lines());
    for (auto _ : state) {
        c.Edit.SetCaretXY(BufferCoord(1, 1));
        if (c.Edit.SearchReplace("MetricNom", "MetricNom", {soMatchCase}) != 1 || c.Edit.CaretY() != kLines)
            state.SkipWithError("hit not on the last line");
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

// 200 000 lines, 10 MB; every other line holds one hit of "MetricOD".
std::string ReplaceText()
{
    std::string t;
    t.reserve(11 * 1024 * 1024);
    char line[128];
    for (int i = 0; i < kLines; ++i) {
        if (i % 2 == 0)
            std::snprintf(line, sizeof line, "MetricOD=6.350,9.525,12.700,15.875,19.050 ; size %06d", i);
        else if (i % 50 == 1)
            std::snprintf(line, sizeof line, "[Tube set %06d copper ACR hard drawn, metric sizes]", i / 50);
        else
            std::snprintf(line, sizeof line, "MetricNom=6,10,12,15,18,22,28,35,42 ; tube %06d", i);
        t += line;
        t += "\r\n";
    }
    return t;
}

// Replace-all of 100 000 hits by a longer text: one undo step, one repaint.
void BM_ReplaceAll100kHits10MB(benchmark::State& state)
{
    static const std::string text = ReplaceText();
    TControl c;
    for (auto _ : state) {
        state.PauseTiming();
        c.Edit.Lines().SetTextStr(text);
        state.ResumeTiming();
        const int n = c.Edit.SearchReplace("MetricOD", "MetricODs", {soReplaceAll, soEntireScope, soMatchCase});
        if (n != kLines / 2) state.SkipWithError("not every hit replaced");
    }
    state.SetItemsProcessed(state.iterations() * kLines / 2);
}

} // namespace

BENCHMARK(BM_FindNext200kLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNext200kLinesIgnoreCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNext200kLinesWholeWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNext200kLinesShortPattern)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNextThroughControl200kLines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReplaceAll100kHits10MB)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return benchsupport::RunBenchmarks<QApplication>(argc, argv);
}
