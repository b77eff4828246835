// The editor as the INI window sets it up, a 100 MB file of 4.5 million short lines open: the
// first Ctrl+End after opening with its repaint, the first drag of the scroll bar's thumb to
// three quarters and the first jump to a line far down, each timed on a freshly opened file
// (opening not timed), and Ctrl+End once the file has been seen to its end. The same first
// Ctrl+End with a highlighter whose state runs on from line to line, which must know every
// line's state above the screen.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "bench/IniEditorBench.h"
#include "editor/CodeEditView.h"

namespace {

constexpr int kLines = 4500000;

// Short lines as in a big tube database: a section every 25 lines, a comment closing each set,
// keys with an outside diameter and a wall; about 100 MB.
const std::string& HugeShortLineText()
{
    static const std::string text = [] {
        std::string t;
        t.reserve(std::size_t{104} << 20);
        char line[64];
        for (int i = 0; i < kLines; ++i) {
            if (i % 25 == 0)
                std::snprintf(line, sizeof line, "[Tube set %06d]\r\n", i / 25);
            else if (i % 25 == 24)
                std::snprintf(line, sizeof line, "; wall %d.%03d mm\r\n", i % 3, i % 1000);
            else
                std::snprintf(line, sizeof line, "Size%04d=%d.%03d,0.%03d\r\n", i % 10000, 6 + i % 90, i % 1000,
                              500 + i % 400);
            t += line;
        }
        return t;
    }();
    return text;
}

// One token per line; the state counts the sections so far, so it runs on into the next line.
class TSectionCountHighlighter : public TCodeCustomHighlighter {
public:
    TSectionCountHighlighter()
    {
        FAttr = RegisterAttribute(std::make_unique<TCodeHighlighterAttributes>("Text"));
        HookAttributes();
    }
    TCodeHighlighterAttributes* RoleAttribute(int) const override { return nullptr; }
    bool EndOfLine() const override { return FAtEnd; }
    std::string_view TokenText() const override { return FLine; }
    TCodeHighlighterAttributes* TokenAttribute() const override { return FAttr; }
    int TokenKind() const override { return 0; }
    int TokenStart() const override { return 0; }
    void NextToken() override { FAtEnd = true; }
    void StartLine(std::string_view Text, int) override
    {
        FLine = Text;
        FAtEnd = Text.empty();
        if (!Text.empty() && Text[0] == '[') ++FState;
    }
    TCodeRangeState RangeState() const override { return FState; }
    void SetRangeState(TCodeRangeState Value) override { FState = Value; }
    void ResetRangeState() override { FState = 0; }

private:
    TCodeHighlighterAttributes* FAttr;
    std::string_view FLine;
    bool FAtEnd = true;
    TCodeRangeState FState = 0;
};

using TEditor = benchsupport::TPaintedIniEditor;

// The huge text open with its first screen painted.
std::unique_ptr<TEditor> OpenHuge()
{
    auto editor = std::make_unique<TEditor>();
    editor->Edit.Lines().LoadFromBytes(HugeShortLineText());
    editor->Paint();
    return editor;
}

// Move on a freshly opened file, then its repaint; opening is not timed. Check says whether the
// move went where it should.
template <typename FMove, typename FCheck>
void FirstMoveAfterOpening(benchmark::State& state, FMove Move, FCheck Check,
                           TCodeCustomHighlighter* Highlighter = nullptr)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = OpenHuge();
        if (Highlighter) {
            editor->Edit.SetHighlighter(Highlighter);
            editor->Paint();
        }
        state.ResumeTiming();
        Move(editor->Edit);
        editor->Paint();
        benchmark::DoNotOptimize(editor->Screen.bits());
        state.PauseTiming();
        const bool went = Check(editor->Edit);
        editor.reset();
        state.ResumeTiming();
        if (!went) {
            state.SkipWithError("the move did not get there");
            break;
        }
    }
}

void CtrlEnd(TCodeEdit& e) { e.CommandProcessor(ecEditorBottom, 0, nullptr); }
bool AtEnd(TCodeEdit& e) { return e.CaretY() == e.Lines().Count() && e.TopLine() > kLines - 100; }

void BM_FirstCtrlEndAfterOpening100MB(benchmark::State& state) { FirstMoveAfterOpening(state, CtrlEnd, AtEnd); }
BENCHMARK(BM_FirstCtrlEndAfterOpening100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_FirstThumbDragAfterOpening100MB(benchmark::State& state)
{
    FirstMoveAfterOpening(
        state, [](TCodeEdit& e) { e.WMVScroll(SB_THUMBTRACK, MAX_SCROLL / 4 * 3); },
        [](TCodeEdit& e) { return e.TopLine() > kLines / 2; });
}
BENCHMARK(BM_FirstThumbDragAfterOpening100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_FirstGoToLineFarDownAfterOpening100MB(benchmark::State& state)
{
    constexpr int kLine = 4000000;
    FirstMoveAfterOpening(
        state,
        [](TCodeEdit& e) {
            e.SetCaretXY(BufferCoord(1, kLine));
            e.EnsureCursorPosVisible();
        },
        [](TCodeEdit& e) { return e.CaretY() == kLine && e.TopLine() <= kLine && e.TopLine() > kLine - 100; });
}
BENCHMARK(BM_FirstGoToLineFarDownAfterOpening100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Once seen to the end: Ctrl+Home and Ctrl+End in turn, each with its repaint.
void BM_CtrlEndOnceSeen100MB(benchmark::State& state)
{
    auto editor = OpenHuge();
    CtrlEnd(editor->Edit);
    editor->Paint();
    for (auto _ : state) {
        editor->Edit.CommandProcessor(ecEditorTop, 0, nullptr);
        editor->Paint();
        CtrlEnd(editor->Edit);
        editor->Paint();
        benchmark::DoNotOptimize(editor->Screen.bits());
    }
    if (!AtEnd(editor->Edit)) state.SkipWithError("Ctrl+End did not get there");
}
BENCHMARK(BM_CtrlEndOnceSeen100MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FirstCtrlEndAfterOpening100MBStateRunsOn(benchmark::State& state)
{
    TSectionCountHighlighter highlighter;
    FirstMoveAfterOpening(state, CtrlEnd, AtEnd, &highlighter);
}
BENCHMARK(BM_FirstCtrlEndAfterOpening100MBStateRunsOn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return benchsupport::RunBenchmarks<QApplication>(argc, argv);
}
