// The editor widget typing: a key event that types one character in the middle of a 200 000-line
// INI file (highlighted, line numbers on), with the repaint it causes, as the user sees it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <string>

#include "bench/BenchSupport.h"
#include "editor/CodeEditView.h"
#include "editor/CodeHighlighterIni.h"

namespace {

// Counts the paint events of the viewport.
class TPaintCounter : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == QEvent::Paint) ++Paints;
        return false;
    }
};

void BM_TypeCharacterWithRepaint(benchmark::State& state)
{
    TCodeIniHighlighter highlighter;
    ApplyIniEditorColors(highlighter);
    TCodeEdit edit;
    edit.resize(1000, 720);
    edit.Gutter().SetShowLineNumbers(true);
    edit.SetHighlighter(&highlighter);
    // 200 000 lines of tube sets, about 10 MB.
    edit.Lines().LoadFromFile(benchsupport::WriteTubeSetIniFile("big.ini"));
    edit.show();
    if (!QTest::qWaitForWindowExposed(&edit)) {
        state.SkipWithError("no window");
        return;
    }
    edit.activateWindow();
    edit.setFocus();
    const int line = 100005;
    const std::string original = edit.Lines()[line - 1];
    edit.SetTopLine(line - 20);
    edit.SetCaretXY(BufferCoord(12, line));
    QApplication::processEvents();
    TPaintCounter counter;
    edit.viewport()->installEventFilter(&counter);

    int typed = 0;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(&edit, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(&edit, &release);
        // The repaint the key asked for.
        QApplication::processEvents();
        if (++typed == 64) {
            state.PauseTiming();
            edit.Lines().Put(line - 1, original);
            edit.SetCaretXY(BufferCoord(12, line));
            QApplication::processEvents();
            typed = 0;
            state.ResumeTiming();
        }
    }
    state.counters["paints/key"] = benchmark::Counter(counter.Paints, benchmark::Counter::kAvgIterations);
    if (edit.Lines().Count() != 200001) state.SkipWithError("the file did not load whole");
}
BENCHMARK(BM_TypeCharacterWithRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return benchsupport::RunBenchmarks<QApplication>(argc, argv);
}
