// The editor widget typing: a key event that types one character in the middle of a 200 000-line
// INI file (highlighted, line numbers on), with the repaint it causes, as the user sees it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "editor/CodeEditView.h"
#include "editor/CodeHighlighterIni.h"

namespace {

std::string g_folder;

// 200 000 lines of tube sets, about 10 MB.
std::string IniFile()
{
    const std::string path = g_folder + "/big.ini";
    std::ofstream out(path, std::ios::binary);
    int set = 0;
    for (int line = 0; line < 200000; ++line) {
        if (line % 10 == 0) {
            out << "[Tube set " << ++set << "]\r\n";
            continue;
        }
        out << "MetricOD" << line % 7 << "=6.350,9.525,12.700,15.875,19.050 ; size " << line << "\r\n";
    }
    return path;
}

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
    edit.Lines().LoadFromFile(IniFile());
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
    std::string root = (std::filesystem::temp_directory_path() / "vantrel-bench-XXXXXX").string();
    if (!mkdtemp(root.data())) return 1;
    g_folder = root;
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    setenv("XDG_DATA_HOME", root.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    {
        QApplication app(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}
