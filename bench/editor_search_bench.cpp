// The search engine over the lines of a 10 MB INI text of 200 000 lines: "find next" from the
// top to a hit on the last line, line by line as the editor's search walks the text.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "editor/CodeEditSearch.h"
#include "editor/CodeEditTextBuffer.h"

namespace {

constexpr int kLines = 200000;

// Tube-database-like lines: a section every 25 lines, keys with lists of sizes, comments; the
// searched words occur only on the last line.
const TCodeEditStringList& Lines()
{
    static const TCodeEditStringList* lines = [] {
        auto* l = new TCodeEditStringList;
        std::string t;
        t.reserve(11 * 1024 * 1024);
        char line[128];
        for (int i = 0; i < kLines - 1; ++i) {
            if (i % 25 == 0) {
                std::snprintf(line, sizeof line, "[Tube set %06d copper ACR hard drawn, metric sizes]", i / 25);
            } else if (i % 25 == 24) {
                std::snprintf(line, sizeof line, ";\tcomment %06d: wall thickness from the maker's table", i);
            } else {
                std::snprintf(line, sizeof line, "Key%06d=1/4,3/8,1/2,5/8,3/4,7/8,1-1/8,1-3/8,1-5/8", i);
            }
            t += line;
            t += "\r\n";
        }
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

} // namespace

BENCHMARK(BM_FindNext200kLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNext200kLinesIgnoreCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNext200kLinesWholeWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNext200kLinesShortPattern)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
