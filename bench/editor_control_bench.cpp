// The editor control with the INI highlighter: a 10 MB file of 200 000 lines opened and its
// first screen painted; a page scrolled and repainted; a full highlighted screen painted; a
// single 10 MB line opened, scrolled across and painted, and changed and painted again.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <fstream>
#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "editor/CodeEditView.h"
#include "editor/CodeHighlighterIni.h"

namespace {

// 200 000 lines of tube sets, about 10 MB.
const std::string& IniFile()
{
    static const std::string name = benchsupport::WriteTubeSetIniFile("big.ini");
    return name;
}

// One line of 10 MB with keys, values and tabs.
const std::string& LongLineFile()
{
    static const std::string name = [] {
        const std::string path = benchsupport::ScratchFolder() + "/long.ini";
        std::ofstream out(path, std::ios::binary);
        std::size_t size = 0;
        for (int i = 0; size < (10u << 20); ++i) {
            const std::string piece = "Key" + std::to_string(i % 1000) + "=1.250,\t3.500 ";
            out << piece;
            size += piece.size();
        }
        return path;
    }();
    return name;
}

struct TEditor {
    TCodeIniHighlighter Highlighter;
    TCodeEdit Edit;
    QImage Screen;
    TEditor()
    {
        ApplyIniEditorColors(Highlighter);
        Edit.resize(1000, 720);
        Edit.Gutter().SetShowLineNumbers(true);
        Edit.SetHighlighter(&Highlighter);
        Screen = QImage(Edit.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    }
    // The whole viewport through its paint event.
    void Paint() { Edit.viewport()->render(&Screen); }
};

void BM_OpenIni10MBAndPaintFirstScreen(benchmark::State& state)
{
    const std::string& file = IniFile();
    for (auto _ : state) {
        auto editor = std::make_unique<TEditor>();
        editor->Edit.Lines().LoadFromFile(file);
        editor->Paint();
        benchmark::DoNotOptimize(editor->Screen.bits());
        state.PauseTiming();
        // The break after the last line leaves an empty line after it.
        const bool whole = editor->Edit.Lines().Count() == 200001;
        editor.reset();
        if (!whole) {
            state.SkipWithError("the file did not load whole");
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenIni10MBAndPaintFirstScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScrollPageAndRepaint(benchmark::State& state)
{
    TEditor editor;
    editor.Edit.Lines().LoadFromFile(IniFile());
    editor.Paint();
    for (auto _ : state) {
        if (editor.Edit.TopLine() + 2 * editor.Edit.LinesInWindow() > editor.Edit.Lines().Count())
            editor.Edit.WMVScroll(SB_TOP, 0);
        else
            editor.Edit.WMVScroll(SB_PAGEDOWN, 0);
        editor.Paint();
        benchmark::DoNotOptimize(editor.Screen.bits());
    }
    state.counters["lines"] = editor.Edit.LinesInWindow();
}
BENCHMARK(BM_ScrollPageAndRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PaintScreenHighlighted(benchmark::State& state)
{
    TEditor editor;
    editor.Edit.Lines().LoadFromFile(IniFile());
    editor.Edit.SetTopLine(100000);
    editor.Edit.SetCaretXY(BufferCoord(5, 100010));
    editor.Edit.SetBlockBegin(BufferCoord(3, 100005));
    editor.Edit.SetBlockEnd(BufferCoord(20, 100020));
    editor.Paint();
    for (auto _ : state) {
        editor.Paint();
        benchmark::DoNotOptimize(editor.Screen.bits());
    }
    state.counters["cells"] = editor.Edit.LinesInWindow() * editor.Edit.CharsInWindow();
}
BENCHMARK(BM_PaintScreenHighlighted)->Unit(benchmark::kMillisecond)->UseRealTime();

void NoPastEol(TCodeEdit& e)
{
    TCodeEditorOptions o = e.Options();
    o.Exclude(eoScrollPastEol);
    e.SetOptions(o);
}

void BM_LongLine10MBOpenAndPaint(benchmark::State& state)
{
    const std::string& file = LongLineFile();
    for (auto _ : state) {
        auto editor = std::make_unique<TEditor>();
        NoPastEol(editor->Edit);
        editor->Edit.Lines().LoadFromFile(file);
        editor->Paint();
        benchmark::DoNotOptimize(editor->Screen.bits());
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LongLine10MBOpenAndPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LongLine10MBScrollAndPaint(benchmark::State& state)
{
    TEditor editor;
    NoPastEol(editor.Edit);
    editor.Edit.Lines().LoadFromFile(LongLineFile());
    editor.Paint();
    const int width = editor.Edit.Lines().MaxExpandedLength();
    // Big steps across the whole line, so every paint starts somewhere new.
    const int step = width / 97 + editor.Edit.CharsInWindow();
    for (auto _ : state) {
        int next = editor.Edit.LeftChar() + step;
        if (next > width - editor.Edit.CharsInWindow()) next = next % 1000 + 1;
        editor.Edit.SetLeftChar(next);
        editor.Paint();
        benchmark::DoNotOptimize(editor.Screen.bits());
    }
    state.counters["columns"] = width;
}
BENCHMARK(BM_LongLine10MBScrollAndPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LongLine10MBChangeAndPaint(benchmark::State& state)
{
    TEditor editor;
    NoPastEol(editor.Edit);
    editor.Edit.Lines().LoadFromFile(LongLineFile());
    editor.Edit.SetLeftChar(5000000);
    editor.Paint();
    std::string line = editor.Edit.Lines()[0];
    char c = 'a';
    for (auto _ : state) {
        line[4999990] = c = c == 'z' ? 'a' : static_cast<char>(c + 1);
        editor.Edit.Lines().Put(0, line);
        editor.Paint();
        benchmark::DoNotOptimize(editor.Screen.bits());
    }
}
BENCHMARK(BM_LongLine10MBChangeAndPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return benchsupport::RunBenchmarks<QApplication>(argc, argv);
}
