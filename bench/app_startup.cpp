// Start-up to the first painted main window (a fresh process each time, offscreen, no splash),
// against a plain Qt window with the same kinds of widgets started the same way; the close that
// follows; and one solve from F9 to repainted results.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/AppMain.h"
#include "bench/BenchSupport.h"
#include "app/Main.h"
#include "foundation/MvApplicationPath.h"
#include "platform/Seams.h"

extern char** environ;

namespace {

std::filesystem::path g_root;

void UseBenchFolders()
{
    SetApplicationDir((g_root / "bin").string());
    SetSharedDataDir(VT_DATA_DIR);
    platform::SetMessageHandler([](const platform::MessageRequest&) { return platform::mrOK; });
}

double MonotonicMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double ProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The child tells its parent when it painted, the processor time it had used by then (all its
// threads) and how long its close took.
void Report(double paintedAt, double cpuMs, double closeMs)
{
    std::ofstream(std::getenv("VANTREL_BENCH_RESULT")) << paintedAt << ' ' << cpuMs << ' ' << closeMs << '\n';
}

// Runs a callback once, right after the window's first paint, as the program does it.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget& window, std::function<void()> callback) : FWindow(window), FCallback(std::move(callback))
    {
        window.installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (FCallback && watched == &FWindow && event->type() == QEvent::Paint)
            QTimer::singleShot(0, &FWindow, std::exchange(FCallback, nullptr));
        return false;
    }

private:
    QWidget& FWindow;
    std::function<void()> FCallback;
};

// The whole program, ended right after the main window's first paint.
int RunProgramChild(char** argv)
{
    g_root = std::getenv("VANTREL_BENCH_ROOT");
    UseBenchFolders();
    // Started as a user starts it: without parameters (the child's marker is none).
    int childArgc = 1;
    return RunVantrel(childArgc, argv, [](TMainForm& form) {
        const double painted = MonotonicMs(), cpu = ProcessCpuMs();
        form.close();
        Report(painted, cpu, MonotonicMs() - painted);
    });
}

// A plain Qt window with the kinds of widgets the program shows: its menus, a tool bar, a table
// with bold texts, a status bar with three panels. Against it the ratio is what the program adds.
int RunControlChild(char** argv)
{
    int childArgc = 1;
    QApplication app(childArgc, argv);
    QMainWindow window;
    QMenu* file = window.menuBar()->addMenu("&File");
    file->addAction("&Report");
    file->addAction("&Text Report");
    file->addSeparator();
    file->addAction("Project");
    file->addSeparator();
    file->addAction("&Exit");
    window.menuBar()->addMenu("&Edit")->addAction("&Copy");
    QMenu* calc = window.menuBar()->addMenu("&Calculate");
    calc->addAction("&Solve")->setShortcut(Qt::Key_F9);
    calc->addAction("Selection &Table");
    calc->addSeparator();
    calc->addAction("S&ettings");
    calc->addAction("Edit Tube &Database");
    QMenu* units = calc->addMenu("&Units");
    for (const char* name : {"Metric", "Imperial", "Custom"}) units->addAction(name)->setCheckable(true);
    QMenu* help = window.menuBar()->addMenu("&Help");
    help->addAction("&Help")->setShortcut(Qt::Key_F1);
    help->addSeparator();
    help->addAction("&About");

    QToolBar* tools = window.addToolBar("Tools");
    tools->setMovable(false);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const char* name : {"&Solve", "&Report", "Project"}) tools->addAction(name);

    auto* table = new QTableWidget(40, 4, &window);
    table->setHorizontalHeaderLabels({"Property", "Value", "Units", "Result"});
    QFont bold = table->font();
    bold.setBold(true);
    for (int row = 0; row < table->rowCount(); ++row) {
        auto* name = new QTableWidgetItem(QString("Property %1").arg(row + 1));
        if (row % 4 == 0) name->setFont(bold);
        table->setItem(row, 0, name);
        table->setItem(row, 1, new QTableWidgetItem(QString::number(row * 2.5, 'f', 1)));
        table->setItem(row, 2, new QTableWidgetItem(row % 2 ? "kW" : "\u00b0C"));
        table->setItem(row, 3, new QTableWidgetItem(QString("1 %1/8\"").arg(row % 8)));
    }
    window.setCentralWidget(table);

    for (const char* text : {"Not Solved...", "Standard Copper Tube", ""}) {
        auto* panel = new QLabel(text, &window);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        window.statusBar()->addPermanentWidget(panel);
    }
    window.resize(510, 311);
    AfterFirstPaint watcher(window, [&window] {
        const double painted = MonotonicMs(), cpu = ProcessCpuMs();
        window.close();
        Report(painted, cpu, MonotonicMs() - painted);
    });
    window.show();
    return QApplication::exec();
}

struct ChildTimes {
    double startMs = 0; // spawn to first paint
    double cpuMs = 0;   // processor time to first paint
    double closeMs = 0;
};

bool SpawnChild(const char* mode, ChildTimes& times)
{
    const std::string result = (g_root / "child-result").string();
    setenv("VANTREL_BENCH_ROOT", g_root.c_str(), 1);
    setenv("VANTREL_BENCH_RESULT", result.c_str(), 1);
    std::filesystem::remove(result);
    char self[] = "/proc/self/exe";
    std::string modeArg = mode;
    char* args[] = {self, modeArg.data(), nullptr};
    pid_t pid = 0;
    const double spawned = MonotonicMs();
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, args, environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    double painted = 0;
    std::ifstream in(result);
    if (!(in >> painted >> times.cpuMs >> times.closeMs)) return false;
    times.startMs = painted - spawned;
    return true;
}

double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Program and plain window alternately, so that both see the same machine. The time is the
// program's exec to first paint; the counters are medians over the pairs: "ratio" of the
// program's time over the plain window's, "cpu_ratio" of their processor times (steadier on a
// busy machine), the plain window's time and the program's close.
void BM_StartToFirstPaint(benchmark::State& state)
{
    std::vector<double> ratio, cpuRatio, controlMs, closeMs;
    for (auto _ : state) {
        ChildTimes control, program;
        if (!SpawnChild("--control-child", control) || !SpawnChild("--startup-child", program)) {
            state.SkipWithError("child failed");
            break;
        }
        state.SetIterationTime(program.startMs / 1e3);
        ratio.push_back(program.startMs / control.startMs);
        cpuRatio.push_back(program.cpuMs / control.cpuMs);
        controlMs.push_back(control.startMs);
        closeMs.push_back(program.closeMs);
    }
    state.counters["ratio"] = Median(ratio);
    state.counters["cpu_ratio"] = Median(cpuRatio);
    state.counters["control_ms"] = Median(controlMs);
    state.counters["close_ms"] = Median(closeMs);
}
BENCHMARK(BM_StartToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(30)->UseManualTime();

// The close of the main window with its settings written, in this process: what the user waits
// for between the click and the window going away.
void BM_CloseWithSettings(benchmark::State& state)
{
    UseBenchFolders();
    InitialiseUnits();
    for (auto _ : state) {
        state.PauseTiming();
        {
            TApplicationWindows windows;
            TMainForm& form = *windows.MainForm;
            form.show();
            if (!QTest::qWaitForWindowExposed(&form)) state.SkipWithError("window not shown");
            state.ResumeTiming();
            form.close();
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CloseWithSettings)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void BM_SolveToRepaint(benchmark::State& state)
{
    UseBenchFolders();
    InitialiseUnits();
    TApplicationWindows windows;
    TMainForm& form = *windows.MainForm;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) state.SkipWithError("window not shown");
    for (auto _ : state) {
        QTest::keyClick(&form, Qt::Key_F9);
        form.repaint();
    }
    form.close();
}
BENCHMARK(BM_SolveToRepaint)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--startup-child") == 0) return RunProgramChild(argv);
    if (argc > 1 && std::strcmp(argv[1], "--control-child") == 0) return RunControlChild(argv);
    g_root = benchsupport::UseProgramFolders({"Tubes.ini"});
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
