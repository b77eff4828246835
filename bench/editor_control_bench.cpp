// The editor control with the INI highlighter: a 10 MB file of 200 000 lines opened and its
// first screen painted; a page scrolled and repainted; a full highlighted screen painted; a
// single 10 MB line opened, scrolled across and painted, changed and painted again, and typed in
// with and without the highlighter; Enter and Backspace joining two lines at the top of a 100 MB
// file of 2 000 000 lines with the repaint, also the first of them right after opening.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <fstream>
#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "bench/IniEditorBench.h"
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

using TEditor = benchsupport::TPaintedIniEditor;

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

// One key typed in the middle of the 10 MB line, with its repaint; every 50 keys the typed
// characters are taken back (not timed).
void TypeInLongLine(benchmark::State& state, bool Highlighted)
{
    TEditor editor;
    NoPastEol(editor.Edit);
    // Typing far right of the default scroll width needs the width to follow the line.
    TCodeEditorOptions options = editor.Edit.Options();
    options.Include(eoAutoSizeMaxScrollWidth);
    editor.Edit.SetOptions(options);
    if (!Highlighted) editor.Edit.SetHighlighter(nullptr);
    editor.Edit.Lines().LoadFromFile(LongLineFile());
    editor.Edit.SetCaretXY(BufferCoord(5000000, 1));
    editor.Paint();
    const std::size_t length = editor.Edit.Lines()[0].size();
    // Letters, digits, blanks and signs: each kind of token starts, grows and ends.
    const std::string keys = "Key=1.5, x2;a ";
    int typed = 0;
    for (auto _ : state) {
        editor.Edit.CommandProcessor(ecChar, keys[static_cast<std::size_t>(typed) % keys.size()], nullptr);
        editor.Paint();
        if (++typed % 50 == 0) {
            state.PauseTiming();
            for (int i = 0; i < 50; ++i) editor.Edit.CommandProcessor(ecDeleteLastChar, 0, nullptr);
            editor.Paint();
            state.ResumeTiming();
        }
    }
    if (editor.Edit.Lines()[0].size() != length + static_cast<std::size_t>(typed % 50))
        state.SkipWithError("typing did not change the line");
}

void BM_TypeInLongLine10MB(benchmark::State& state) { TypeInLongLine(state, true); }
BENCHMARK(BM_TypeInLongLine10MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TypeInLongLine10MBPlain(benchmark::State& state) { TypeInLongLine(state, false); }
BENCHMARK(BM_TypeInLongLine10MBPlain)->Unit(benchmark::kMillisecond)->UseRealTime();

// 2 000 000 lines of tube sets, about 100 MB.
const std::string& HugeIniText()
{
    static const std::string text = benchsupport::TubeSetIniText(2000000);
    return text;
}

// The huge text open with its first screen painted and the caret at Caret.
std::unique_ptr<TEditor> OpenHuge(const TBufferCoord& Caret)
{
    auto editor = std::make_unique<TEditor>();
    editor->Edit.Lines().LoadFromBytes(HugeIniText());
    editor->Edit.SetCaretXY(Caret);
    editor->Paint();
    return editor;
}

// Enter at the end of the first line, Backspace to join the new line back.
void EnterAndPaint(TEditor& editor)
{
    editor.Edit.CommandProcessor(ecLineBreak, 0, nullptr);
    editor.Paint();
}
void JoinAndPaint(TEditor& editor)
{
    editor.Edit.CommandProcessor(ecDeleteLastChar, 0, nullptr);
    editor.Paint();
}

void BM_EnterAtTopOf2MLinesAndPaint(benchmark::State& state)
{
    auto editor = OpenHuge(BufferCoord(14, 1));
    for (auto _ : state) {
        EnterAndPaint(*editor);
        state.PauseTiming();
        JoinAndPaint(*editor);
        state.ResumeTiming();
    }
    if (editor->Edit.Lines().Count() != 2000001) state.SkipWithError("the lines did not come back");
}
BENCHMARK(BM_EnterAtTopOf2MLinesAndPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JoinAtTopOf2MLinesAndPaint(benchmark::State& state)
{
    auto editor = OpenHuge(BufferCoord(14, 1));
    for (auto _ : state) {
        state.PauseTiming();
        EnterAndPaint(*editor);
        state.ResumeTiming();
        JoinAndPaint(*editor);
    }
    if (editor->Edit.Lines().Count() != 2000001) state.SkipWithError("the lines did not come back");
}
BENCHMARK(BM_JoinAtTopOf2MLinesAndPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first Edit right after opening with the caret at Caret (opening not timed); Lines is the
// count the edit must leave.
template <typename F>
void FirstEditAfterOpening(benchmark::State& state, const TBufferCoord& Caret, F Edit, int Lines)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = OpenHuge(Caret);
        state.ResumeTiming();
        Edit(*editor);
        state.PauseTiming();
        const bool done = editor->Edit.Lines().Count() == Lines;
        editor.reset();
        state.ResumeTiming();
        if (!done) state.SkipWithError("the edit did not change the line count");
    }
}

// The first Enter right after opening.
void BM_FirstEnterAfterOpening2MLines(benchmark::State& state)
{
    FirstEditAfterOpening(state, BufferCoord(14, 1), EnterAndPaint, 2000002);
}
BENCHMARK(BM_FirstEnterAfterOpening2MLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The first Backspace right after opening, joining line 2 onto line 1.
void BM_FirstJoinAfterOpening2MLines(benchmark::State& state)
{
    FirstEditAfterOpening(state, BufferCoord(1, 2), JoinAndPaint, 2000000);
}
BENCHMARK(BM_FirstJoinAfterOpening2MLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return benchsupport::RunBenchmarks<QApplication>(argc, argv);
}
