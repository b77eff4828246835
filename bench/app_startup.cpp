// Start-up to the first painted main window (a fresh process each time, offscreen, no splash)
// and one solve from F9 to repainted results.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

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

// The child: the whole program, ended right after the main window's first paint.
int RunChild(int argc, char** argv)
{
    g_root = std::getenv("VANTREL_BENCH_ROOT");
    UseBenchFolders();
    // Started as a user starts it: without parameters (the child's marker is none).
    int childArgc = 1;
    (void)argc;
    return RunVantrel(childArgc, argv, [](TMainForm& form) { form.close(); });
}

void BM_StartToFirstPaint(benchmark::State& state)
{
    setenv("VANTREL_BENCH_ROOT", g_root.c_str(), 1);
    char self[] = "/proc/self/exe";
    char child[] = "--startup-child";
    char* args[] = {self, child, nullptr};
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, args, environ) != 0) {
            state.SkipWithError("spawn failed");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("child failed");
            break;
        }
    }
}
BENCHMARK(BM_StartToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(15)->UseRealTime();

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
    if (argc > 1 && std::strcmp(argv[1], "--startup-child") == 0) return RunChild(argc, argv);
    g_root = benchsupport::UseProgramFolders({"Tubes.ini"});
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
