// Editor layout speed: INI highlighting of 200 000 lines (target under 100 ms), the page count
// of a 10 MB file (target under 300 ms) and the word-wrap map of a 10 MB file.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "editor/CodeEditPrint.h"
#include "editor/CodeEditTextBuffer.h"
#include "editor/CodeEditWordWrap.h"
#include "editor/CodeHighlighterIni.h"

namespace {

// Tube-database-like text: a section, a comment and six lists of sizes, repeated.
std::vector<std::string> IniLines(int count)
{
    const char* block[] = {
        "[Standard Copper Tube]",
        "; sizes in inches and millimetres",
        "ImperialOD=1/4,3/8,1/2,5/8,3/4,7/8,1-1/8,1-3/8,1-5/8,2-1/8,2-5/8,3-1/8,3-5/8,4-1/8",
        "MetricNom=6,10,12,15,18,22,28,35,42,54,67,79,92,105",
        "MetricOD=6.350,9.525,12.700,15.875,19.050,22.225,28.575,34.925,41.275,53.975,66.675,79.375,92.075,104.775",
        "WallThickness=0.71,0.71,0.76,0.81,0.89,1.02,1.02,1.22,1.40,1.65,1.78,2.03,2.54,2.79",
        "MetricID=4.930,8.105,11.180,14.255,17.270,20.185,26.535,32.485,38.475,50.675,63.115,75.315,86.995,99.195",
        "Description = \"Copper; hard drawn\"",
        "",
    };
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) lines.emplace_back(block[i % std::size(block)]);
    return lines;
}

// Every token of every line, as the editor's painter and the print engine walk them.
void BM_HighlightIni200k(benchmark::State& state)
{
    const std::vector<std::string> lines = IniLines(200000);
    TCodeIniHighlighter h;
    std::size_t bytes = 0;
    for (const auto& l : lines) bytes += l.size();
    for (auto _ : state) {
        std::size_t tokens = 0;
        h.ResetRangeState();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            h.StartLine(lines[i], static_cast<int>(i));
            while (!h.EndOfLine()) {
                benchmark::DoNotOptimize(h.TokenAttribute());
                benchmark::DoNotOptimize(h.TokenText().size());
                ++tokens;
                h.NextToken();
            }
            benchmark::DoNotOptimize(h.RangeState());
        }
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_HighlightIni200k)->Unit(benchmark::kMillisecond);

// Lines of the tube text up to Bytes bytes; every fifth line also holds tabs, every 50th is a
// 400-character list that the printer wraps.
std::vector<std::string> TenMegabytes(std::size_t Bytes = 10u << 20)
{
    std::vector<std::string> block = IniLines(9);
    block.push_back("\tIndented\t= 1,\t2,\t3");
    std::string wide = "Long=";
    while (wide.size() < 400) wide += "12.345, ";
    std::vector<std::string> lines;
    std::size_t total = 0;
    for (std::size_t i = 0; total < Bytes; ++i) {
        const std::string& l = i % 50 == 49 ? wide : block[i % block.size()];
        lines.push_back(l);
        total += l.size() + 2;
    }
    return lines;
}

// Copying the lines into the print engine (tabs expanded) and counting the pages of the fixed
// A4 page, as the print command does before printing.
void BM_PrintPageCount10MB(benchmark::State& state)
{
    const std::vector<std::string> lines = TenMegabytes();
    TCodeEditPrint print;
    print.SetFont(PrintFont("Courier New", 10));
    print.LineNumbers = true;
    TCodeRecordingPrintTarget target;
    int pages = 0;
    for (auto _ : state) {
        print.SetLines(lines);
        pages = print.GetPageCount(target);
        benchmark::DoNotOptimize(pages);
    }
    state.counters["lines"] = static_cast<double>(lines.size());
    state.counters["pages"] = pages;
}
BENCHMARK(BM_PrintPageCount10MB)->Unit(benchmark::kMillisecond);

// Counting alone, with the lines already copied.
void BM_PrintPageCountOnly10MB(benchmark::State& state)
{
    TCodeEditPrint print;
    print.SetFont(PrintFont("Courier New", 10));
    print.SetLines(TenMegabytes());
    TCodeRecordingPrintTarget target;
    for (auto _ : state) benchmark::DoNotOptimize(print.GetPageCount(target));
}
BENCHMARK(BM_PrintPageCountOnly10MB)->Unit(benchmark::kMillisecond);

struct WrapHost : ICodeWordWrapHost {
    TCodeEditStringList lines;
    TCodeIniHighlighter ini;
    TCodeEditStringList& Lines() override { return lines; }
    int CharsInWindow() const override { return 80; }
    TCodeCustomHighlighter* Highlighter() const override { return const_cast<TCodeIniHighlighter*>(&ini); }
};

// Switching word wrap on for a 10 MB text at 80 columns.
void BM_WordWrapAll10MB(benchmark::State& state)
{
    WrapHost host;
    host.lines.Assign(TenMegabytes());
    for (auto _ : state) {
        TCodeWordWrapPlugin wrap(&host);
        benchmark::DoNotOptimize(wrap.RowCount());
    }
}
BENCHMARK(BM_WordWrapAll10MB)->Unit(benchmark::kMillisecond);

// Enter at the top of a wrapped 200 000-line text: one line in, every later line end shifts.
void BM_WordWrapInsertAtTop200k(benchmark::State& state)
{
    WrapHost host;
    host.lines.Assign(IniLines(200000));
    TCodeWordWrapPlugin wrap(&host);
    for (auto _ : state) {
        host.lines.Insert(0, "");
        wrap.LinesInserted(0, 1);
        host.lines.Delete(0);
        wrap.LinesDeleted(0, 1);
    }
}
BENCHMARK(BM_WordWrapInsertAtTop200k)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
