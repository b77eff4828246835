// The print of each window that prints: the report preview, the text report and the INI File
// Editor, each driven through one routine that prints once in it, so that every case holds for all
// three: the pages chosen in Printer Setup, a print that cannot be written whole, a job dropped at
// the program's end, and a file printed straight into where its folder takes no new file.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QPrinter>
#include <QToolButton>
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/EndSignals.h"
#include "foundation/MvApplicationPath.h"
#include "inipad/MvIniPad.h"
#include "platform/Dialogs.h"
#include "platform/Printing.h"
#include "platform/Seams.h"
#include "reports/MvReporter.h"
#include "reports/MvReports.h"
#include "reports/MvStdReport.h"
#include "reports/MvfReport.h"
#include "tests/common/PdfTools.h"
#include "tests/common/TestSupport.h"

namespace fs = std::filesystem;
using namespace vt::test;

namespace {

bool WholePdf(const fs::path& pdf)
{
    const int fd = ::open(pdf.c_str(), O_RDONLY | O_CLOEXEC);
    const bool whole = platform::PdfFileWhole(fd);
    if (fd >= 0) ::close(fd);
    return whole;
}

// One window that prints, as its user prints from it.
class PrintWindow {
public:
    virtual ~PrintWindow() = default;
    // The printer the window's Printer Setup sets up and its Print uses.
    virtual QPrinter& Printer() = 0;
    // Makes the document at least `pages` pages long; every page of it differs from the others.
    virtual void Fill(int pages) = 0;
    // Adds the line "One line more" at the end of the document.
    virtual void AddLastLine() = 0;
    // Prints once, as the window's Print command does; whether the print came through, where the
    // window tells.
    virtual std::optional<bool> PrintOnce() = 0;
    // The window after a print, however it went, is ready for the next.
    virtual void ExpectSettled() = 0;
    // The window shows every page of its document on the screen.
    virtual void ExpectShowsEveryPage(int) {}
    // The window lays out the printer's copies itself.
    virtual bool PrintsCopies() const { return false; }
};

class PreviewWindow : public PrintWindow {
public:
    PreviewWindow()
    {
        SetScreenResolutionReader([] { return std::pair<double, double>(40.0, 40.0); });
        StdReport().SetColumnStops({6.0, 8.0});
        LoadReportLayout();
    }
    ~PreviewWindow() override
    {
        FreePreviewForm();
        SetScreenResolutionReader(nullptr);
    }
    QPrinter& Printer() override { return PreviewForm().Printer(); }
    void Fill(int pages) override
    {
        // Lines until the report has `pages` pages, and three more; later passes (printing) write
        // as many.
        auto count = std::make_shared<int>(-1);
        StdReport().InitReport(
            [pages, count, extra = FExtra] {
                int i = 0;
                auto line = [&i] { StdReport().WriteValueLine(QString("Label %1").arg(i++), "1.0", "m", 0, 0, false); };
                if (*count < 0) {
                    while (PreviewForm().PageCount < pages) line();
                    *count = i + 3;
                }
                while (i < *count) line();
                if (*extra) StdReport().WriteValueLine("One line more", "", "", 0, 0, false);
            },
            {"Morvane Vantrel"}, {"Project X"}, true);
        StdReport().SetLetterhead({"Head Office", "Street 1", "Town"}, "", false, 4, 4, "", "");
        StdReport().OnProjectLines = [] { return TProjectLines{QDate(2024, 3, 5), "P-17", {"First comment", "Second"}}; };
        PreviewForm().FormActivate();
    }
    void AddLastLine() override
    {
        *FExtra = true;
        PreviewForm().FormActivate();
    }
    std::optional<bool> PrintOnce() override
    {
        PreviewForm().PrintBtnClick();
        return std::nullopt;
    }
    void ExpectSettled() override { EXPECT_FALSE(PreviewForm().Printing); }
    void ExpectShowsEveryPage(int pages) override
    {
        PreviewForm().DoReport();
        EXPECT_EQ(PreviewForm().Pages.size(), static_cast<std::size_t>(pages));
    }
    bool PrintsCopies() const override { return true; }

private:
    std::shared_ptr<bool> FExtra = std::make_shared<bool>(false);
};

class TextReportWindow : public PrintWindow {
public:
    TextReportWindow()
    {
        QCoreApplication::setApplicationName("Vantrel");
        FForm = std::make_unique<TReportForm>();
    }
    QPrinter& Printer() override { return FForm->Printer(); }
    void Fill(int pages) override
    {
        for (int i = 1; i <= pages * 100; ++i) FForm->AddLine(QString("Line%1\tvalue").arg(i, 4, 10, QChar('0')));
    }
    void AddLastLine() override { FForm->AddLine("One line more"); }
    std::optional<bool> PrintOnce() override
    {
        FForm->ButtonPrint->click();
        return std::nullopt;
    }
    void ExpectSettled() override { EXPECT_EQ(FForm->Status(), "Ready"); }

private:
    std::unique_ptr<TReportForm> FForm;
};

class IniEditorWindow : public PrintWindow {
public:
    IniEditorWindow() : FFile(MakeTempDir("ini") / "Tubes.ini"), FForm(std::make_unique<TIniPadForm>()) {}
    QPrinter& Printer() override { return FForm->Printer(); }
    void Fill(int pages) override
    {
        for (int i = 1; i <= pages * 60; ++i) {
            if (i % 50 == 1)
                FText += "[Set " + std::to_string(i / 50 + 1) + "]\r\n";
            else
                FText += "Size" + std::to_string(i) + "=" + std::to_string(i * 3) + ".25\r\n";
        }
        Load();
    }
    void AddLastLine() override
    {
        FText += "One line more\r\n";
        Load();
    }
    std::optional<bool> PrintOnce() override { return FForm->FilePrint1Execute(); }
    void ExpectSettled() override {}

private:
    void Load()
    {
        WriteFileBytes(FFile, FText);
        FForm->FileName = FFile.string();
        FForm->LoadFile();
    }
    fs::path FFile;
    std::string FText;
    std::unique_ptr<TIniPadForm> FForm;
};

enum class Window { Preview, TextReport, IniEditor };

std::string WindowName(const ::testing::TestParamInfo<Window>& info)
{
    switch (info.param) {
    case Window::Preview: return "Preview";
    case Window::TextReport: return "TextReport";
    case Window::IniEditor: return "IniEditor";
    }
    return "Unknown";
}

// What a child process that printed brought back.
struct ChildRun {
    int status = -1;
    std::vector<std::string> messages; // the message boxes, in order
    std::string errorOutput;
    std::string report; // what the child's body wrote
};

class PrintWindows : public ::testing::TestWithParam<Window> {
protected:
    void SetUp() override
    {
        SetApplicationDir(MakeTempDir("bin").string());
        SetSharedDataDir(MakeTempDir("share").string());
        platform::SetMessageHandler([this](const platform::MessageRequest& r) {
            Messages.push_back(r.text);
            return platform::mrOK;
        });
        platform::SetPrinterInstalledOverride(false);
        switch (GetParam()) {
        case Window::Preview: W = std::make_unique<PreviewWindow>(); break;
        case Window::TextReport: W = std::make_unique<TextReportWindow>(); break;
        case Window::IniEditor: W = std::make_unique<IniEditorWindow>(); break;
        }
    }
    void TearDown() override
    {
        W.reset();
        platform::SetMessageHandler(nullptr);
        platform::SetPrintStopQuery(nullptr);
        platform::SetPrinterInstalledOverride(std::nullopt);
    }

    // Directs the window's printer to the PDF file, as Printer Setup does.
    void ToFile(const fs::path& pdf)
    {
        W->Printer().setOutputFormat(QPrinter::PdfFormat);
        W->Printer().setOutputFileName(QString::fromStdString(pdf.string()));
    }
    void ChoosePages(const std::string& pages)
    {
        W->Printer().setPrintRange(QPrinter::PageRange);
        W->Printer().setPageRanges(QPageRanges::fromString(QString::fromStdString(pages)));
    }
    void ChooseEveryPage() { W->Printer().setPrintRange(QPrinter::AllPages); }

    // Prints once into `pdf`, every page; the number of pages printed.
    int PrintEveryPage(const fs::path& pdf)
    {
        ToFile(pdf);
        ChooseEveryPage();
        const std::optional<bool> printed = W->PrintOnce();
        EXPECT_NE(printed, std::optional<bool>(false));
        EXPECT_TRUE(Messages.empty()) << Messages.front();
        return CountPdfPages(ReadFileBytes(pdf));
    }

    // Runs body in a child process for which `dir` takes no new file while the files in it may
    // be written: as another account where the test runs as root (root may write anywhere), else
    // with the folder made read-only for the time.
    ChildRun InFolderTakingNoNewFile(const fs::path& dir, const std::function<void(std::string& report)>& body)
    {
        const fs::path results = MakeTempDir("child");
        const fs::path said = results / "messages", errors = results / "stderr", written = results / "report";
        const bool root = ::geteuid() == 0;
        if (root) {
            fs::permissions(TempRoot(), fs::perms::others_exec, fs::perm_options::add);
            fs::permissions(dir, fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
            for (const auto& entry : fs::directory_iterator(dir))
                fs::permissions(entry.path(), fs::perms::others_read | fs::perms::others_write, fs::perm_options::add);
        } else {
            fs::permissions(dir, fs::perms::owner_write, fs::perm_options::remove);
        }
        ChildRun run;
        run.status = RunInChild(
            [&] {
                const int saidFd = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                const int errorsFd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                const int writtenFd = ::open(written.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                if (saidFd < 0 || errorsFd < 0 || writtenFd < 0 || ::dup2(errorsFd, STDERR_FILENO) < 0) ::_exit(30);
                platform::SetMessageHandler([saidFd](const platform::MessageRequest& r) {
                    const std::string text = r.text + '\0';
                    [[maybe_unused]] const ssize_t n = ::write(saidFd, text.data(), text.size());
                    return platform::mrOK;
                });
                if (root && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(31);
                std::string report;
                body(report);
                [[maybe_unused]] const ssize_t n = ::write(writtenFd, report.data(), report.size());
                ::_exit(0);
            },
            120);
        if (!root) fs::permissions(dir, fs::perms::owner_write, fs::perm_options::add);
        const std::string messages = ReadFileBytes(said);
        for (std::size_t at = 0; at < messages.size();) {
            const std::size_t end = messages.find('\0', at);
            run.messages.push_back(messages.substr(at, end - at));
            at = end + 1;
        }
        run.errorOutput = ReadFileBytes(errors);
        run.report = ReadFileBytes(written);
        return run;
    }

    std::unique_ptr<PrintWindow> W;
    std::vector<std::string> Messages;
};

// The line the error output holds once, or a note of how often it holds it.
::testing::AssertionResult SaidOnce(const std::string& output, const std::string& line)
{
    std::size_t count = 0;
    for (std::size_t at = output.find(line); at != std::string::npos; at = output.find(line, at + 1)) ++count;
    if (count == 1) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "said " << count << " times: " << line << "\nin: " << output;
}

// Leaves the process exactly `free` more descriptors: every lower number taken, the limit right
// above the free ones. False when that cannot be had.
bool LeaveDescriptors(int free)
{
    int top = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) top = std::max(top, std::stoi(entry.path().filename()));
    std::vector<int> held;
    for (;;) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        held.push_back(fd);
        if (fd > top + free) break;
    }
    for (int i = 0; i < free; ++i) {
        ::close(held.back());
        held.pop_back();
    }
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(held.back() + free + 1);
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

// "out.pdf" holding an old print, alone in a new folder.
fs::path OldPrintInAFolderOfItsOwn()
{
    const fs::path out = MakeTempDir("inplace") / "out.pdf";
    WriteFileBytes(out, "the old print");
    return out;
}

} // namespace

TEST_P(PrintWindows, OnlyThePagesChosenInPrinterSetupArePrinted)
{
    W->Fill(4);
    const fs::path dir = MakeTempDir("range");
    const int all = PrintEveryPage(dir / "all.pdf");
    ASSERT_GE(all, 4);
    const std::vector<std::string> pages = PdfPageTexts(dir / "all.pdf");
    const std::string last = std::to_string(all);
    const struct {
        std::string chosen; // as typed in the set-up's page field
        int copies;
        std::vector<int> printed; // page numbers in print order; empty: nothing
    } cases[] = {
        {"2-3", 1, {2, 3}},
        {last, 1, {all}},
        {std::to_string(all - 1) + "-" + std::to_string(all + 5), 1, {all - 1, all}},
        {"1,3-4", 1, {1, 3, 4}},
        {"1-2", 2, {1, 2, 1, 2}},
        {std::to_string(all + 1) + "-" + std::to_string(all + 2), 1, {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen + ", " + std::to_string(c.copies) + " copies");
        if (c.copies > 1 && !W->PrintsCopies()) continue;
        Messages.clear();
        const fs::path pdf = dir / ("range" + std::to_string(++n) + ".pdf");
        ToFile(pdf);
        ChoosePages(c.chosen);
        W->Printer().setCopyCount(c.copies);
        const std::optional<bool> printed = W->PrintOnce();
        W->Printer().setCopyCount(1);
        W->ExpectSettled();
        if (printed) {
            EXPECT_EQ(*printed, !c.printed.empty());
        }
        if (c.printed.empty()) {
            EXPECT_FALSE(fs::exists(pdf));
            EXPECT_EQ(Messages, std::vector<std::string>{"Nothing was printed to " + pdf.string() +
                                                          ": the document has none of the pages " +
                                                          std::to_string(all + 1) + " to " + std::to_string(all + 2) +
                                                          " chosen in Printer Setup.\nNo file was made."});
            continue;
        }
        EXPECT_TRUE(Messages.empty());
        ASSERT_EQ(CountPdfPages(ReadFileBytes(pdf)), static_cast<int>(c.printed.size()));
        if (pages.empty()) continue; // no PDF tools to read the text with
        const std::vector<std::string> sheets = PdfPageTexts(pdf);
        ASSERT_EQ(sheets.size(), c.printed.size());
        for (std::size_t i = 0; i < sheets.size(); ++i)
            EXPECT_EQ(sheets[i], pages[static_cast<std::size_t>(c.printed[i] - 1)])
                << "page " << c.printed[i] << " on sheet " << i + 1;
    }
    // The screen still shows every page.
    W->ExpectShowsEveryPage(all);
    if (pages.empty()) GTEST_SKIP() << "the PDF tools are not installed: the pages' texts were not compared";
}

TEST_P(PrintWindows, APrintThatCannotBeWrittenWholeLeavesTheOldFileAndSaysWhy)
{
    W->Fill(2);
    const fs::path dir = MakeTempDir("full");
    const fs::path old = dir / "old.pdf";
    PrintEveryPage(old);
    const std::string oldBytes = ReadFileBytes(old);
    ASSERT_GT(oldBytes.size(), 8192u);
    W->AddLastLine(); // another text: the old file must not be taken for the new one
    const struct {
        const char* what;
        fs::path pdf;
        std::string after;
    } cases[] = {
        {"over a whole PDF", old, "The file there is as it was."},
        {"to a new name", dir / "new.pdf", "No file was made."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Messages.clear();
        ToFile(c.pdf);
        {
            const FileSizeLimit limit(8192);
            EXPECT_NE(W->PrintOnce(), std::optional<bool>(true));
        }
        W->ExpectSettled();
        EXPECT_EQ(Messages, std::vector<std::string>{"The print was not written to " + c.pdf.string() +
                                                      ": File too large.\n" + c.after});
        EXPECT_EQ(ReadFileBytes(old), oldBytes);
        EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"old.pdf"});
        // The printer is still set up for the file.
        EXPECT_EQ(W->Printer().outputFileName().toStdString(), c.pdf.string());
    }
    // The failures leave nothing behind in the window's printer: the next job comes out whole,
    // with the new text.
    Messages.clear();
    const fs::path after = dir / "after.pdf";
    ToFile(after);
    EXPECT_NE(W->PrintOnce(), std::optional<bool>(false));
    EXPECT_TRUE(Messages.empty());
    EXPECT_TRUE(WholePdf(after));
    const std::vector<std::string> pages = PdfPageTexts(after);
    if (pages.empty()) GTEST_SKIP() << "the PDF tools are not installed";
    EXPECT_GE(pages.size(), 2u);
    EXPECT_NE(pages.back().find("One line more"), std::string::npos) << pages.back();
}

TEST_P(PrintWindows, AJobIsDroppedBetweenPagesWhenTheProgramIsToEnd)
{
    W->Fill(3);
    const fs::path dir = MakeTempDir("stop");
    const fs::path old = dir / "old.pdf";
    WriteFileBytes(old, "the old file");
    for (const fs::path& pdf : {old, dir / "new.pdf"}) {
        SCOPED_TRACE(pdf.filename().string());
        int asked = 0;
        platform::SetPrintStopQuery([&asked] { return ++asked >= 2; });
        ToFile(pdf);
        // Many copies: the stop ends them all, not only the page.
        W->Printer().setCopyCount(50);
        EXPECT_NE(W->PrintOnce(), std::optional<bool>(true));
        W->Printer().setCopyCount(1);
        EXPECT_EQ(asked, 2) << "asked once a page, and no more once the job stopped";
        EXPECT_TRUE(Messages.empty());
        EXPECT_EQ(ReadFileBytes(old), "the old file");
        EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"old.pdf"});
        W->ExpectSettled();
    }
    platform::SetPrintStopQuery(nullptr);
    W->ExpectShowsEveryPage(3);
}

// ---- A folder that takes no new file: the print goes straight into the file

TEST_P(PrintWindows, AJobWithNoPageToPrintLeavesAFileItWouldGoStraightIntoAsItWas)
{
    W->Fill(3);
    const int all = PrintEveryPage(MakeTempDir("all") / "all.pdf");
    const fs::path out = OldPrintInAFolderOfItsOwn();
    const fs::path dir = out.parent_path();
    const std::string beyond = std::to_string(all + 2) + "-" + std::to_string(all + 3);
    const ChildRun run = InFolderTakingNoNewFile(dir, [&](std::string& report) {
        ToFile(out);
        ChoosePages(beyond);
        const std::optional<bool> printed = W->PrintOnce();
        report += printed == std::optional<bool>(true) ? "printed;" : "";
        report += ReadFileBytes(out) == "the old print" ? "" : "the file changed;";
        // Every page, straight into the file, and whole.
        ChooseEveryPage();
        if (W->PrintOnce() == std::optional<bool>(false)) report += "not printed;";
        if (!WholePdf(out)) report += "not whole;";
    });
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status << "\n" << run.errorOutput;
    EXPECT_EQ(run.report, "");
    EXPECT_EQ(run.messages, std::vector<std::string>{"Nothing was printed to " + out.string() +
                                                     ": the document has none of the pages " +
                                                     std::to_string(all + 2) + " to " + std::to_string(all + 3) +
                                                     " chosen in Printer Setup.\nThe file there is as it was."});
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"out.pdf"});
    EXPECT_EQ(CountPdfPages(ReadFileBytes(out)), all);
}

TEST_P(PrintWindows, AJobThatCannotStartLeavesAFileItWouldGoStraightIntoAsItWas)
{
    W->Fill(2);
    // A job that came through first (the sanitizers' checks of its types then need no file
    // descriptor of their own in the child).
    PrintEveryPage(MakeTempDir("first") / "first.pdf");
    const struct {
        const char* what;
        std::function<bool()> limit; // in the child, before the print
        std::string why;
    } cases[] = {
        {"no descriptor for the file", [] { return LeaveDescriptors(0); }, "Too many open files"},
        {"none for the copy's pipe", [] { return LeaveDescriptors(1); }, "Too many open files"},
        {"none for the copy's own handle of the file", [] { return LeaveDescriptors(2); }, "Too many open files"},
        {"no thread for the copy",
         [] {
             rlimit limit{};
             ::getrlimit(RLIMIT_NPROC, &limit);
             limit.rlim_cur = 1;
             return ::setrlimit(RLIMIT_NPROC, &limit) == 0;
         },
         "Resource temporarily unavailable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path out = OldPrintInAFolderOfItsOwn();
        const fs::path dir = out.parent_path();
        const ChildRun run = InFolderTakingNoNewFile(dir, [&](std::string& report) {
            ToFile(out);
            if (!c.limit()) report += "no limit set;";
            if (W->PrintOnce() == std::optional<bool>(true)) report += "printed;";
        });
        ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status << "\n" << run.errorOutput;
        EXPECT_EQ(run.report, "");
        EXPECT_EQ(run.messages, std::vector<std::string>{"The print was not written to " + out.string() + ": " +
                                                         c.why + ".\nThe file there is as it was."});
        EXPECT_EQ(ReadFileBytes(out), "the old print");
        EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"out.pdf"});
    }
}

// A job that goes straight into its file and fails once it has cut it says that the file is now
// empty, and leaves it so rather than holding a part of a print.
TEST_P(PrintWindows, AJobStraightIntoItsFileThatFailsAfterCuttingItSaysTheFileIsNowEmpty)
{
    W->Fill(3);
    const fs::path dir = MakeTempDir("inplace");
    const fs::path out = dir / "out.pdf";
    PrintEveryPage(out);
    ASSERT_GT(ReadFileBytes(out).size(), 8192u);
    const ChildRun run = InFolderTakingNoNewFile(dir, [&](std::string& report) {
        ToFile(out);
        const FileSizeLimit limit(8192);
        if (W->PrintOnce() == std::optional<bool>(true)) report += "printed;";
    });
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status << "\n" << run.errorOutput;
    EXPECT_EQ(run.report, "");
    EXPECT_EQ(run.messages, std::vector<std::string>{"The print was not written to " + out.string() +
                                                     ": File too large.\nIts folder takes no new file, so the print "
                                                     "went straight into the file, which is now empty."});
    EXPECT_EQ(ReadFileBytes(out), "");
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"out.pdf"});
}

TEST_P(PrintWindows, AnEndSignalDuringAPrintStraightIntoAFileSaysOnTheErrorOutputThatTheFileWasCut)
{
    // Pages enough that the job's first bytes reach the file well before its end.
    W->Fill(30);
    enum Said { Nothing, Emptied, CutShort };
    const struct {
        const char* what;
        int signal;
        int times;
        bool beforeTheFirstBytes; // else once the job has begun to write into the file
        Said said;
    } cases[] = {
        {"SIGTERM", SIGTERM, 1, false, Emptied},
        {"SIGHUP", SIGHUP, 1, false, Emptied},
        {"Ctrl+C", SIGINT, 1, false, Emptied},
        {"Ctrl+C twice: the program ends at once", SIGINT, 2, false, CutShort},
        {"SIGTERM at the first page, before anything reached the file", SIGTERM, 1, true, Nothing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path out = OldPrintInAFolderOfItsOwn();
        const fs::path dir = out.parent_path();
        const ChildRun run = InFolderTakingNoNewFile(dir, [&](std::string& report) {
            for (const int sig : {SIGTERM, SIGHUP, SIGINT}) std::signal(sig, SIG_DFL);
            app::WatchEndSignals(nullptr);
            bool sent = false;
            platform::SetPrintStopQuery([&] {
                if (!sent && (c.beforeTheFirstBytes || ReadFileBytes(out) != "the old print")) {
                    sent = true;
                    for (int i = 0; i < c.times; ++i) ::raise(c.signal);
                }
                return app::EndAsked();
            });
            ToFile(out);
            const std::optional<bool> printed = W->PrintOnce();
            report += sent ? "" : "the job ended before it wrote into the file;";
            report += printed == std::optional<bool>(true) ? "printed;" : "";
            report += platform::PrintCutByEnd() ? "noted as cut;" : "";
        });
        EXPECT_TRUE(run.messages.empty()) << run.messages.front();
        EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"out.pdf"});
        const std::string gone = " Its folder takes no new file, so the print went straight into the file, which is now ";
        const std::string emptied =
            "Vantrel: the print to " + out.string() + " was stopped as the program ends." + gone + "empty.\n";
        const std::string cutShort =
            "Vantrel: the program ended during the print to " + out.string() + "." + gone + "cut short.\n";
        if (c.said == CutShort) {
            ASSERT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGINT)
                << run.status << " " << run.report << "\n" << run.errorOutput;
            EXPECT_TRUE(SaidOnce(run.errorOutput, cutShort));
            EXPECT_NE(ReadFileBytes(out), "the old print");
            continue;
        }
        ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status << "\n" << run.errorOutput;
        EXPECT_EQ(run.errorOutput.find("Vantrel:"), c.said == Nothing ? std::string::npos : run.errorOutput.find(emptied))
            << run.errorOutput;
        if (c.said == Nothing) {
            EXPECT_EQ(run.report, "");
            EXPECT_EQ(ReadFileBytes(out), "the old print");
            continue;
        }
        EXPECT_EQ(run.report, "noted as cut;");
        EXPECT_TRUE(SaidOnce(run.errorOutput, emptied));
        EXPECT_EQ(ReadFileBytes(out), "");
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, PrintWindows,
                         ::testing::Values(Window::Preview, Window::TextReport, Window::IniEditor), WindowName);
