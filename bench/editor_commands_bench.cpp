// The editor control's command path on big texts, without painting: one character typed into a
// 200 000-line INI file with its highlighter (the pipeline, the undo record, the range rescan and
// the repaint requests), Enter at the top, and pasting, undoing and redoing 100 000 lines.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "editor/CodeEdit.h"
#include "editor/CodeHighlighterIni.h"

namespace {

// The core with a window of 1000 x 720 pixels and cells of 8 x 16 (no widget, no painting).
class TBenchEdit : public TCustomCodeEdit {
public:
    TBenchEdit()
    {
        RecalcCharExtent();
        SizeOrFontChanged(true);
    }
    void RecalcCharExtent() override
    {
        FCharWidth = 8;
        FLineHeight = 16;
    }
    bool HandleAllocated() const override { return true; }
    int ClientWidth() const override { return 1000; }
    int ClientHeight() const override { return 720; }
    bool Focused() const override { return true; }
};

struct TEditor {
    TCodeIniHighlighter Highlighter;
    TBenchEdit Edit;
    explicit TEditor(int lines)
    {
        Edit.SetHighlighter(&Highlighter);
        Edit.Lines().LoadFromBytes(benchsupport::TubeSetIniText(lines));
    }
    // As the first paint of a screen leaves it: the ranges down to the window's end scanned.
    void Show(int line)
    {
        Edit.SetCaretXY(BufferCoord(20, line));
        Edit.EnsureRangesScanned(Edit.TopLine() + Edit.LinesInWindow());
    }
};

// The line gets its text back every 50 characters; a run that typed nothing is an error.
bool TypedAndRestored(TEditor& editor, const std::string& before)
{
    editor.Edit.CommandProcessor(ecChar, 'x', nullptr);
    const bool typed = editor.Edit.LineText() != before;
    editor.Edit.CommandProcessor(ecDeleteLastChar, 0, nullptr);
    return typed && editor.Edit.LineText() == before;
}

// One character typed per iteration; every 50 characters the line gets its text back (not timed).
void TypeCharacters(benchmark::State& state, TEditor& editor)
{
    int typed = 0;
    for (auto _ : state) {
        editor.Edit.CommandProcessor(ecChar, 'x', nullptr);
        if (++typed % 50 == 0) {
            state.PauseTiming();
            for (int i = 0; i < 50; ++i) editor.Edit.CommandProcessor(ecDeleteLastChar, 0, nullptr);
            state.ResumeTiming();
        }
    }
}

void BM_TypeCharacterIn200kLines(benchmark::State& state)
{
    TEditor editor(200000);
    editor.Show(100000);
    if (!TypedAndRestored(editor, editor.Edit.LineText())) state.SkipWithError("typing changed nothing");
    TypeCharacters(state, editor);
    state.counters["lines"] = editor.Edit.Lines().Count();
}
BENCHMARK(BM_TypeCharacterIn200kLines)->Unit(benchmark::kMicrosecond);

// Without eoScrollPastEol the horizontal scroll bar follows the longest line, which every change
// makes the store find again among its 200 000 cached widths.
void BM_TypeCharacterIn200kLinesNoPastEol(benchmark::State& state)
{
    TEditor editor(200000);
    TCodeEditorOptions options = editor.Edit.Options();
    options.Exclude(eoScrollPastEol);
    editor.Edit.SetOptions(options);
    editor.Show(100000);
    if (!TypedAndRestored(editor, editor.Edit.LineText())) state.SkipWithError("typing changed nothing");
    TypeCharacters(state, editor);
}
BENCHMARK(BM_TypeCharacterIn200kLinesNoPastEol)->Unit(benchmark::kMicrosecond);

void BM_TypeCharacterAtTheTopOf200kLines(benchmark::State& state)
{
    TEditor editor(200000);
    editor.Show(2);
    TypeCharacters(state, editor);
}
BENCHMARK(BM_TypeCharacterAtTheTopOf200kLines)->Unit(benchmark::kMicrosecond);

void BM_EnterAndUndoAtTheTopOf200kLines(benchmark::State& state)
{
    TEditor editor(200000);
    editor.Show(2);
    for (auto _ : state) {
        editor.Edit.CommandProcessor(ecLineBreak, 0, nullptr);
        editor.Edit.CommandProcessor(ecUndo, 0, nullptr);
    }
}
BENCHMARK(BM_EnterAndUndoAtTheTopOf200kLines)->Unit(benchmark::kMicrosecond);

const std::string& PasteText()
{
    static const std::string text = benchsupport::TubeSetIniText(100000);
    return text;
}

void BM_Paste100kLines(benchmark::State& state)
{
    TEditor editor(2000);
    editor.Show(1000);
    const std::string& text = PasteText();
    for (auto _ : state) {
        editor.Edit.PasteText(text);
        state.PauseTiming();
        editor.Edit.Undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Paste100kLines)->Unit(benchmark::kMillisecond);

void BM_UndoPaste100kLines(benchmark::State& state)
{
    TEditor editor(2000);
    editor.Show(1000);
    const std::string& text = PasteText();
    for (auto _ : state) {
        state.PauseTiming();
        editor.Edit.PasteText(text);
        if (editor.Edit.Lines().Count() != 2001 + 100000) {
            state.SkipWithError("the paste did not insert 100 000 lines");
            break;
        }
        state.ResumeTiming();
        editor.Edit.Undo();
    }
    if (editor.Edit.Lines().Count() != 2001) state.SkipWithError("the undo did not take the paste back");
}
BENCHMARK(BM_UndoPaste100kLines)->Unit(benchmark::kMillisecond);

void BM_RedoPaste100kLines(benchmark::State& state)
{
    TEditor editor(2000);
    editor.Show(1000);
    editor.Edit.PasteText(PasteText());
    editor.Edit.Undo();
    for (auto _ : state) {
        editor.Edit.Redo();
        state.PauseTiming();
        editor.Edit.Undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RedoPaste100kLines)->Unit(benchmark::kMillisecond);

void BM_BlockIndentAndUndo200kLines(benchmark::State& state)
{
    TEditor editor(200000);
    editor.Show(100);
    editor.Edit.SelectAll();
    for (auto _ : state) {
        editor.Edit.CommandProcessor(ecBlockIndent, 0, nullptr);
        editor.Edit.CommandProcessor(ecUndo, 0, nullptr);
    }
}
BENCHMARK(BM_BlockIndentAndUndo200kLines)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchsupport::RunBenchmarks<QGuiApplication>(argc, argv);
}
