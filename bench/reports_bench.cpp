// The graphic report of the worked example: layout (DoReport, one page), the preview from the
// Report command to its first painted page, and the GIF export of a three-page report.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QStringList>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/AppMain.h"
#include "bench/BenchSupport.h"
#include "app/Main.h"
#include "foundation/MvApplicationPath.h"
#include "platform/Dialogs.h"
#include "platform/Printing.h"
#include "platform/Seams.h"
#include "reports/MvReports.h"
#include "reports/MvStdReport.h"
#include "reports/MvfReport.h"

namespace {

std::filesystem::path g_root;

// The program with the worked example solved; the report set up as the Report command does.
struct Program {
    Program()
    {
        SetApplicationDir((g_root / "bin").string());
        SetSharedDataDir(VT_DATA_DIR);
        platform::SetMessageHandler([](const platform::MessageRequest&) { return platform::mrOK; });
        platform::SetPrinterInstalledOverride(false);
        InitialiseUnits();
        windows = std::make_unique<TApplicationWindows>();
        windows->MainForm->show();
        if (!QTest::qWaitForWindowExposed(windows->MainForm.get())) std::abort();
        windows->MainForm->ActionSolveExecute();
    }
    ~Program()
    {
        FreePreviewForm();
        windows->MainForm->close();
    }
    void InitReport(TReportBodyProc body)
    {
        TMainForm& form = *windows->MainForm;
        StdReport().InitReport(body ? body : [&form] { form.ReportBody(); }, {"Morvane Vantrel"}, {"Cold store 3"}, true);
        StdReport().LoadLetterhead((g_root / "bin/letterhead.txt").string(), (g_root / "bin/reportlogo.gif").string(),
                                   false, 4, 4, "", "");
    }
    std::unique_ptr<TApplicationWindows> windows;
};

void BM_DoReport(benchmark::State& state)
{
    Program program;
    program.InitReport({});
    TPreviewForm& preview = PreviewForm();
    preview.OnLayoutIn();
    for (auto _ : state) preview.DoReport();
    if (preview.PageCount != 1) state.SkipWithError("not one page");
}
BENCHMARK(BM_DoReport)->Unit(benchmark::kMillisecond)->UseRealTime();

// A letterhead file of about 50 MB (600 000 lines): the report laid out again, as after every
// drag or font change in the preview.
void BM_DoReportHugeLetterhead(benchmark::State& state)
{
    Program program;
    program.InitReport({});
    QStringList lines;
    for (int i = 0; i < 600000; ++i)
        lines << QString("Morvane Cooling Services, 12 Harbour Road, Anytown AB1 2CD, line %1 of the letterhead").arg(i);
    StdReport().SetLetterhead(lines, StdReport().LogoFile(), false, 4, 4, "", "");
    TPreviewForm& preview = PreviewForm();
    preview.OnLayoutIn();
    for (auto _ : state) preview.DoReport();
    state.counters["pages"] = preview.PageCount;
}
BENCHMARK(BM_DoReportHugeLetterhead)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same letterhead read from its file, as every Report command does.
void BM_LoadHugeLetterhead(benchmark::State& state)
{
    const std::filesystem::path file = g_root / "huge-letterhead.txt";
    {
        std::string text;
        for (int i = 0; i < 600000; ++i)
            text += "Morvane Cooling Services, 12 Harbour Road, Anytown AB1 2CD, line " + std::to_string(i) + "\n";
        std::FILE* f = std::fopen(file.c_str(), "wb");
        if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size()) state.SkipWithError("cannot write");
        if (f) std::fclose(f);
    }
    for (auto _ : state) StdReport().LoadLetterhead(file.string(), "", false, 4, 4, "", "");
    state.counters["lines"] = static_cast<double>(StdReport().LetterheadLines().size());
    std::filesystem::remove(file);
}
BENCHMARK(BM_LoadHugeLetterhead)->Unit(benchmark::kMillisecond)->UseRealTime();

// The start-up's share: the report layout read from the settings store.
void BM_LoadReportLayout(benchmark::State& state)
{
    Program program;
    program.windows->MainForm->close(); // writes a full "Report" section to read back
    for (auto _ : state) LoadReportLayout();
}
BENCHMARK(BM_LoadReportLayout)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Watches for the page image's first paint.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) painted = true;
        return false;
    }
};

void BM_PreviewFirstPaint(benchmark::State& state)
{
    Program program;
    for (auto _ : state) {
        // From the command to the painted page, the preview window made afresh as on its first use.
        FreePreviewForm();
        program.InitReport({});
        TPreviewForm& preview = PreviewForm();
        PaintWatch watch;
        preview.RepImage->installEventFilter(&watch);
        preview.show();
        while (!watch.painted) QApplication::processEvents(QEventLoop::AllEvents, 5);
        state.PauseTiming();
        preview.close();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PreviewFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GIFExport3Pages(benchmark::State& state)
{
    Program program;
    TMainForm& form = *program.windows->MainForm;
    // The worked example's body three times over.
    program.InitReport([&form] {
        for (int i = 0; i < 3; ++i) {
            if (i > 0) PreviewForm().NewPage();
            form.ReportBody();
        }
    });
    TPreviewForm& preview = PreviewForm();
    preview.OnLayoutIn();
    preview.DoReport();
    if (preview.PageCount != 3) state.SkipWithError("not three pages");
    const std::string file = (g_root / "Report.gif").string();
    platform::SetFileDialogHandler([file](const platform::FileDialogRequest&) { return file; });
    for (auto _ : state) preview.GIFBtnClick();
    state.counters["pages"] = preview.PageCount;
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
}
BENCHMARK(BM_GIFExport3Pages)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    g_root = benchsupport::UseProgramFolders({"Tubes.ini", "letterhead.txt", "reportlogo.gif"});
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
