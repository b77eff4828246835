// The whole program in child processes: two instances on one settings store, the end signals of a
// log-out, Ctrl+C or `kill`, a file-size limit, and the signals of the programs it starts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPrinter>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/AppMain.h"
#include "app/Main.h"
#include "editor/CodeEdit.h"
#include "editor/CodeEditKeyCmds.h"
#include "editor/CodeEditPrint.h"
#include "inipad/MvIniPad.h"
#include "foundation/MvApplicationPath.h"
#include "platform/Profile.h"
#include "platform/Registry.h"
#include "platform/Seams.h"
#include "reports/MvReports.h"
#include <QListWidget> // MvEntryGrid.h holds a QPointer to it
#include "entry/MvEntryGrid.h"
#include "tests/common/TestSupport.h"

namespace fs = std::filesystem;

namespace {

using Step = std::function<void(TMainForm&)>;

int g_toParent = -1;   // in a child: lines for the parent ("ready", messages)
int g_fromParent = -1; // in a child: the parent's go

void Tell(const std::string& line)
{
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t n = ::write(g_toParent, text.data(), text.size());
}

// The program started as main() starts it, in a child process with its own program folder. Once
// its main window has painted, Started runs; the child then says "ready" and, when there is a
// Finish, waits for the parent's go, runs it and closes the main window.
class Instance {
public:
    struct Options {
        Step Started;
        Step Finish;
        std::string CommandLineFile;
        bool RecordMessages = true; // false: the real message boxes
        std::optional<rlim_t> FileSizeLimit;
        std::vector<int> IgnoredAtStart = {}; // signals the program is started with ignored
        bool CaptureErrorOutput = false; // the program's error output goes to ErrorOutput()
    };

    Instance(const fs::path& programDir, Options options)
    {
        int up[2], down[2], err[2] = {-1, -1};
        if (::pipe(up) != 0 || ::pipe(down) != 0) throw std::runtime_error("pipe");
        if (options.CaptureErrorOutput && ::pipe(err) != 0) throw std::runtime_error("pipe");
        FPid = ::fork();
        if (FPid < 0) throw std::runtime_error("fork");
        if (FPid == 0) {
            ::close(up[0]);
            ::close(down[1]);
            if (err[1] >= 0) {
                ::dup2(err[1], 2);
                ::close(err[0]);
                ::close(err[1]);
            }
            g_toParent = up[1];
            g_fromParent = down[0];
            RunChild(programDir, std::move(options), down[0]);
        }
        ::close(up[1]);
        ::close(down[0]);
        if (err[1] >= 0) ::close(err[1]);
        FFromChild = up[0];
        FToChild = down[1];
        FErrors = err[0];
    }

    ~Instance()
    {
        if (FPid > 0 && !FReaped) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
        ::close(FFromChild);
        ::close(FToChild);
        if (FErrors >= 0) ::close(FErrors);
    }

    // All the program wrote to its error output, once it has ended.
    std::string ErrorOutput()
    {
        std::string all;
        char chunk[512];
        ssize_t n;
        while (FErrors >= 0 && (n = ::read(FErrors, chunk, sizeof chunk)) > 0) all.append(chunk, static_cast<std::size_t>(n));
        return all;
    }

    pid_t Pid() const { return FPid; }

    // Lines from the child until "ready"; false when it did not come within the time.
    bool WaitReady() { return WaitFor("ready"); }

    // Lines from the child until this one; false when it did not come within the time.
    bool WaitFor(const std::string& wanted)
    {
        std::string line;
        while (ReadLine(line))
            if (line == wanted) return true;
        return false;
    }

    void Go() { [[maybe_unused]] const ssize_t n = ::write(FToChild, "g", 1); }

    // The child's wait status once it has ended; killed (and reported as hanging) after the time.
    int WaitEnd(std::chrono::seconds limit = std::chrono::seconds(60))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(FPid, &status, WNOHANG) == FPid) {
                FReaped = true;
                std::string line;
                while (ReadLine(line)) {
                }
                return status;
            }
            ::usleep(20000);
        }
        ADD_FAILURE() << "the program did not end";
        return -1;
    }

    // Every line the child sent besides "ready".
    const std::vector<std::string>& Lines() const { return FLines; }

private:
    bool ReadLine(std::string& line)
    {
        for (;;) {
            const std::size_t end = FBuffer.find('\n');
            if (end != std::string::npos) {
                line = FBuffer.substr(0, end);
                FBuffer.erase(0, end + 1);
                if (line != "ready") FLines.push_back(line);
                return true;
            }
            pollfd p{FFromChild, POLLIN, 0};
            if (::poll(&p, 1, 60000) <= 0) return false;
            char chunk[512];
            const ssize_t n = ::read(FFromChild, chunk, sizeof chunk);
            if (n <= 0) return false;
            FBuffer.append(chunk, static_cast<std::size_t>(n));
        }
    }

    [[noreturn]] static void RunChild(const fs::path& programDir, Options options, int fromParent)
    {
        ::alarm(90); // a child that hangs must not hold the test up
        // As a terminal starts the program, whatever the test runner ignores.
        for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
            const bool ignored = std::find(options.IgnoredAtStart.begin(), options.IgnoredAtStart.end(), sig) !=
                                 options.IgnoredAtStart.end();
            std::signal(sig, ignored ? SIG_IGN : SIG_DFL);
        }
        if (options.FileSizeLimit) {
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = *options.FileSizeLimit;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        SetApplicationDir(programDir.string());
        SetSharedDataDir(vt::test::SourceDataDir().string());
        std::vector<std::string> args = {"app_instance_tests"};
        if (!options.CommandLineFile.empty()) args.push_back(options.CommandLineFile);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int argc = static_cast<int>(args.size());
        const int rc = RunVantrel(argc, argv.data(), [&](TMainForm& form) {
            if (options.RecordMessages)
                platform::SetMessageHandler([](const platform::MessageRequest& r) {
                    Tell("message: " + r.text);
                    return platform::mrOK;
                });
            if (options.Started) options.Started(form);
            Tell("ready");
            if (!options.Finish) return;
            char go = 0;
            if (::read(fromParent, &go, 1) != 1) ::_exit(3);
            options.Finish(form);
            form.close(); // the close box
        });
        ::_exit(rc);
    }

    pid_t FPid = -1;
    bool FReaped = false;
    int FFromChild = -1;
    int FToChild = -1;
    int FErrors = -1;
    std::string FBuffer;
    std::vector<std::string> FLines;
};

void Enter(TMainForm& form, int row, double value)
{
    form.Grid->SetRowValue(1, row, value);
    form.Grid->OnDoSetData(*form.Grid, 1, row);
}

std::string StoreFile();

// In a child: each write of the settings store waits for the parent's go, after saying
// "committing", once the instance has read all it reads for it: the parent decides in which order
// instances that end together write the store.
void HoldStoreWrites()
{
    platform::SetProfileBeforeCommit([](const std::string& file) {
        if (file != StoreFile()) return;
        Tell("committing");
        char go = 0;
        if (::read(g_fromParent, &go, 1) != 1) ::_exit(3);
    });
}

// The settings key of this test program, as the program names it after its file.
const char* const kKey = "Software\\Morvane\\app_instance_tests";

std::string Stored(const char* section, const char* ident)
{
    return platform::RegistryKey(kKey).Read(section, ident).value_or("<missing>");
}

std::string StoreFile() { return platform::RegistryKeyFile(kKey); }

class Instances : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProgramDir = vt::test::MakeTempDir("bin");
        for (const char* f : {"Tubes.ini", "Limits.ini"})
            if (fs::exists(vt::test::SourceDataDir() / f)) fs::copy_file(vt::test::SourceDataDir() / f, ProgramDir / f);
    }

    // A settings folder of its own for each case.
    void FreshSettings(const std::string& name)
    {
        ::setenv("XDG_CONFIG_HOME", vt::test::MakeTempDir(name).c_str(), 1);
        fs::create_directories(fs::path(StoreFile()).parent_path());
    }

    fs::path ProgramDir;
};

void Exited(int status)
{
    ASSERT_TRUE(WIFEXITED(status)) << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                                           : "status " + std::to_string(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace

TEST_F(Instances, ASecondInstanceKeepsWhatTheFirstSavedAndSavesWhatItChanged)
{
    const struct {
        const char* name;
        Step a, b; // what each instance changes before it quits, A first
        std::vector<std::pair<std::pair<const char*, const char*>, std::string>> expected;
    } cases[] = {
        {"B changed nothing", [](TMainForm& f) { Enter(f, 2, 20.0); }, {},
         {{{"Settings", "Duty"}, "20"}, {{"Settings", "Evaporating"}, "5"}}},
        {"each changed another value", [](TMainForm& f) { Enter(f, 2, 20.0); },
         [](TMainForm& f) { Enter(f, 3, -10.0); },
         {{{"Settings", "Duty"}, "20"}, {{"Settings", "Evaporating"}, "-10"}}},
        {"both changed one value: the later stands", [](TMainForm& f) { Enter(f, 2, 20.0); },
         [](TMainForm& f) { Enter(f, 2, 30.0); }, {{{"Settings", "Duty"}, "30"}}},
        {"A changed a value the store did not hold", [](TMainForm& f) { Enter(f, 4, 40.0); }, {},
         {{{"Settings", "Condensing"}, "40"}}},
        {"A moved its window", [](TMainForm& f) { f.setGeometry(300, 200, f.width(), f.height()); }, {},
         {{{"MainForm", "Left"}, "300"}, {{"MainForm", "Top"}, "200"}}},
        {"A changed the report layout", [](TMainForm&) { StoredReportLayout().Margins.LeftMargin = 1.75; }, {},
         {{{"Report", "Left margin"}, "1.75"}, {{"Report", "Right margin"}, "2.5"}}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshSettings("config" + std::to_string(n++));
        // Both start from a store that a session before them wrote, window place included; its
        // duty is written otherwise than the program writes 12, and it holds no condensing value.
        vt::test::WriteFileBytes(StoreFile(), "[MainForm]\r\nLeft=40\r\nTop=50\r\nWidth=560\r\nHeight=311\r\nVisible=1\r\n"
                                              "WinState=0\r\n[Settings]\r\nDuty=12.0\r\nEvaporating=5\r\n");
        Instance a(ProgramDir, {[](TMainForm&) {}, c.a, {}, true, {}});
        Instance b(ProgramDir, {[](TMainForm&) {}, c.b ? c.b : Step([](TMainForm&) {}), {}, true, {}});
        ASSERT_TRUE(a.WaitReady());
        ASSERT_TRUE(b.WaitReady());
        a.Go();
        Exited(a.WaitEnd());
        b.Go();
        Exited(b.WaitEnd());
        for (const auto& [key, value] : c.expected) EXPECT_EQ(Stored(key.first, key.second), value) << key.second;
        EXPECT_EQ(a.Lines(), std::vector<std::string>{}) << "no message";
        EXPECT_EQ(b.Lines(), std::vector<std::string>{}) << "no message";
    }
}

TEST_F(Instances, TwoInstancesEndingTogetherKeepEachOthersChanges)
{
    // A log-out ends both at once. B has read the store for its close before A writes it, and
    // writes it after A: the order in which B's change was lost.
    const struct {
        const char* name;
        std::string before;
        Step a, b;
        const char *section, *key;
        std::string expected;
    } cases[] = {
        {"a value stored otherwise than the program writes it", "[Settings]\r\nDuty=12.0\r\n",
         [](TMainForm& f) { Enter(f, 2, 20.0); }, {}, "Settings", "Duty", "20"},
        {"a value the store did not hold", "[Settings]\r\nEvaporating=5\r\n", [](TMainForm& f) { Enter(f, 2, 20.0); },
         {}, "Settings", "Duty", "20"},
        {"a value of the report layout", "[Report]\r\nLeft margin=2.5\r\nRight margin=2.5\r\n",
         [](TMainForm&) { StoredReportLayout().Margins.LeftMargin = 1.75; }, {}, "Report", "Left margin", "1.75"},
        {"both changed it: the later wins", "[Settings]\r\nDuty=12.0\r\n", [](TMainForm& f) { Enter(f, 2, 20.0); },
         [](TMainForm& f) { Enter(f, 2, 30.0); }, "Settings", "Duty", "30"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshSettings("config" + std::to_string(n++));
        vt::test::WriteFileBytes(StoreFile(), c.before);
        const auto started = [](Step change) {
            return [change](TMainForm& f) {
                if (change) change(f);
                HoldStoreWrites();
            };
        };
        Instance a(ProgramDir, {started(c.a), {}, {}, true, {}});
        Instance b(ProgramDir, {started(c.b), {}, {}, true, {}});
        ASSERT_TRUE(a.WaitReady());
        ASSERT_TRUE(b.WaitReady());
        ASSERT_EQ(::kill(b.Pid(), SIGTERM), 0);
        ASSERT_EQ(::kill(a.Pid(), SIGTERM), 0);
        ASSERT_TRUE(a.WaitFor("committing"));
        ASSERT_TRUE(b.WaitFor("committing"));
        a.Go();
        Exited(a.WaitEnd());
        b.Go();
        Exited(b.WaitEnd());
        EXPECT_EQ(Stored(c.section, c.key), c.expected);
        EXPECT_EQ(a.Lines(), std::vector<std::string>{"committing"}) << "no message";
        EXPECT_EQ(b.Lines(), std::vector<std::string>{"committing"}) << "no message";
    }
}

// A settings folder on NFS, which refuses a lock on a folder (ENOLCK, or EBADF as the folder is
// open for reading only). Two instances ending together (a log-out) still keep each other's
// changes: a file in the folder is locked instead. Where no lock can be had at all, each write
// says so on the error output.
TEST_F(Instances, WhereTheSettingsFolderCannotBeLockedTwoInstancesEndingTogetherKeepEachOthersChanges)
{
    struct RefusalBack {
        ~RefusalBack() { platform::SetProfileFolderLockRefusal(0); }
    } back;
    const struct {
        const char* name;
        int refusal;
        bool noLockFile; // a folder in its place
    } cases[] = {
        {"ENOLCK", ENOLCK, false},
        {"EBADF", EBADF, false},
        {"no lock to be had at all", ENOLCK, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshSettings("nfs" + std::to_string(n++));
        const fs::path folder = fs::path(StoreFile()).parent_path();
        vt::test::WriteFileBytes(StoreFile(), "[Settings]\r\nDuty=12\r\nEvaporating=5\r\n");
        if (c.noLockFile) fs::create_directory(folder / ".vantrel-lock");
        // The instances are forked with the refusal in place.
        platform::SetProfileFolderLockRefusal(c.refusal);
        const auto changing = [](Step change) {
            return [change](TMainForm& f) {
                change(f);
                HoldStoreWrites();
            };
        };
        Instance a(ProgramDir, {changing([](TMainForm& f) { Enter(f, 2, 20.0); }), {}, {}, true, {}, {}, true});
        Instance b(ProgramDir, {changing([](TMainForm& f) { Enter(f, 3, -10.0); }), {}, {}, true, {}, {}, true});
        platform::SetProfileFolderLockRefusal(0);
        ASSERT_TRUE(a.WaitReady());
        ASSERT_TRUE(b.WaitReady());
        ASSERT_EQ(::kill(a.Pid(), SIGTERM), 0);
        ASSERT_EQ(::kill(b.Pid(), SIGTERM), 0);
        ASSERT_TRUE(a.WaitFor("committing"));
        ASSERT_TRUE(b.WaitFor("committing"));
        if (c.noLockFile) {
            // Unlocked, only writes one after the other are sure to keep both.
            a.Go();
            Exited(a.WaitEnd());
            b.Go();
            Exited(b.WaitEnd());
        } else {
            // Both write the store at once.
            a.Go();
            b.Go();
            Exited(a.WaitEnd());
            Exited(b.WaitEnd());
        }
        EXPECT_EQ(Stored("Settings", "Duty"), "20");
        EXPECT_EQ(Stored("Settings", "Evaporating"), "-10");
        for (Instance* i : {&a, &b}) {
            const std::string said = i->ErrorOutput();
            if (c.noLockFile)
                EXPECT_NE(said.find("Vantrel: " + StoreFile() + " is written without a lock ("), std::string::npos)
                    << said;
            else
                EXPECT_EQ(said.find("without a lock"), std::string::npos) << said;
        }
        EXPECT_TRUE(c.noLockFile ? fs::is_directory(folder / ".vantrel-lock")
                                 : fs::is_regular_file(folder / ".vantrel-lock"));
    }
}

TEST_F(Instances, AnEndSignalEndsTheProgramAsItsCloseBoxDoesWithoutAQuestion)
{
    const fs::path edited = ProgramDir / "Edited.ini";
    const std::string editedBytes = "[Copper]\r\nImperialOD=1/2\r\n";
    const auto typeIntoEditor = [](TMainForm& f) {
        TIniPadForm& pad = f.IniPadForm();
        for (char ch : std::string("x=1"))
            pad.CodeEdit1->ExecuteCommand(ecChar, ch, nullptr);
        Tell(pad.Modified() ? "editor modified" : "editor not modified");
    };
    // Runs body inside a modal loop, once that loop runs: the child says "ready" from there.
    const auto inModalLoop = [](std::function<void()> open) {
        QTimer::singleShot(0, [] { Tell("ready"); });
        open();
    };
    const struct {
        const char* name;
        int signal;
        Step started; // after the change of the duty; may open something modal
        std::string commandLineFile;
    } cases[] = {
        {"SIGTERM", SIGTERM, {}, ""},
        {"SIGHUP", SIGHUP, {}, ""},
        {"SIGINT (Ctrl+C)", SIGINT, {}, ""},
        {"SIGTERM with a message box open", SIGTERM,
         [&](TMainForm&) { inModalLoop([] { platform::ShowMessage("Waiting for the user", "Vantrel"); }); }, ""},
        {"SIGTERM with a dialog open", SIGTERM, [&](TMainForm& f) { inModalLoop([&f] { f.ActionSettingsExecute(); }); },
         ""},
        {"SIGTERM with unsaved editor text", SIGTERM, typeIntoEditor, edited.string()},
        {"SIGTERM while the editor asks whether to save", SIGTERM,
         [&](TMainForm& f) {
             typeIntoEditor(f);
             inModalLoop([&f] { f.IniPadForm().close(); });
         },
         edited.string()},
        // The start's message about a file it cannot open waits before the program's loop runs.
        {"SIGTERM while a message of the start waits", SIGTERM, {}, "/proc/self/mem"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshSettings("config" + std::to_string(n++));
        vt::test::WriteFileBytes(edited, editedBytes);
        Instance program(ProgramDir, {[&c](TMainForm& f) {
                                          Enter(f, 2, 20.0);
                                          if (c.started) c.started(f);
                                      },
                                      {}, c.commandLineFile, false, {}, {}, true});
        ASSERT_TRUE(program.WaitReady());
        ASSERT_EQ(::kill(program.Pid(), c.signal), 0);
        Exited(program.WaitEnd(std::chrono::seconds(30)));
        EXPECT_EQ(Stored("Settings", "Duty"), "20") << "the settings are written as at the close box";
        EXPECT_NE(Stored("MainForm", "Left"), "<missing>");
        EXPECT_EQ(vt::test::ReadFileBytes(edited), editedBytes) << "the unsaved text is not written";
        // ... but that it was left unsaved is said.
        const bool unsaved = c.commandLineFile == edited.string();
        const std::string said = program.ErrorOutput();
        EXPECT_EQ(said.find("Vantrel: the changes to " + edited.string() + " were not saved.\n") != std::string::npos,
                  unsaved)
            << said;
        if (unsaved) {
            EXPECT_EQ(program.Lines(), std::vector<std::string>{"editor modified"});
        }
    }
}

TEST_F(Instances, AnEndSignalDuringAPrintDropsTheJobAndEndsTheProgram)
{
    // Hundreds of pages: the job is still running when the signal comes.
    const fs::path big = ProgramDir / "Big.ini";
    std::string text = "[Big]\r\n";
    for (int i = 0; i < 30000; ++i) text += "Key" + std::to_string(i) + "=a value of some length\r\n";
    vt::test::WriteFileBytes(big, text);
    const fs::path pdf = ProgramDir / "print.pdf";
    const struct {
        const char* name;
        int signal;
    } cases[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshSettings("config" + std::to_string(n++));
        vt::test::WriteFileBytes(pdf, "the old print");
        Instance program(ProgramDir, {[&](TMainForm& f) {
                                          Enter(f, 2, 20.0);
                                          TIniPadForm& pad = f.IniPadForm();
                                          pad.FileName = big.string();
                                          pad.LoadFile();
                                          pad.Printer().setOutputFormat(QPrinter::PdfFormat);
                                          pad.Printer().setOutputFileName(QString::fromStdString(pdf.string()));
                                          pad.CodeEditPrint1.OnPrintStatus = [](TObject*, TCodePrintStatus status,
                                                                                int page, bool&) {
                                              if (status == psEnd) Tell("job ended");
                                              if (status == psNewPage && page == 3) Tell("ready");
                                          };
                                          pad.FilePrint1Execute();
                                          Tell("print returned");
                                      },
                                      {}, "", true, {}});
        ASSERT_TRUE(program.WaitReady());
        ASSERT_EQ(::kill(program.Pid(), c.signal), 0);
        Exited(program.WaitEnd(std::chrono::seconds(60)));
        EXPECT_EQ(program.Lines(), std::vector<std::string>{"print returned"}) << "dropped without a message";
        EXPECT_EQ(vt::test::ReadFileBytes(pdf), "the old print");
        for (const auto& entry : fs::directory_iterator(ProgramDir))
            EXPECT_EQ(entry.path().filename().string().rfind(".print.pdf", 0), std::string::npos) << entry.path();
        EXPECT_EQ(Stored("Settings", "Duty"), "20") << "the settings are written as at the close box";
    }
}

TEST_F(Instances, ASecondCtrlCEndsTheProgramAtOnce)
{
    const struct {
        const char* name;
        Step started;
        std::function<void(Instance&)> afterFirst; // shows that the program still runs
    } cases[] = {
        {"while it writes its settings on the way out",
         [](TMainForm& f) {
             Enter(f, 2, 20.0);
             HoldStoreWrites();
         },
         [](Instance& program) { ASSERT_TRUE(program.WaitFor("committing")); }},
        {"while it is busy and its loop does not run",
         [](TMainForm&) {
             Tell("ready");
             // A long job: the loop does not run again.
             for (;;) {
                 char go = 0;
                 if (::read(g_fromParent, &go, 1) != 1) ::_exit(3);
                 Tell("still busy");
             }
         },
         [](Instance& program) {
             program.Go();
             ASSERT_TRUE(program.WaitFor("still busy"));
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshSettings("config" + std::to_string(n++));
        Instance program(ProgramDir, {c.started, {}, {}, true, {}});
        ASSERT_TRUE(program.WaitReady());
        ASSERT_EQ(::kill(program.Pid(), SIGINT), 0);
        c.afterFirst(program);
        ASSERT_EQ(::kill(program.Pid(), SIGINT), 0);
        const int status = program.WaitEnd(std::chrono::seconds(20));
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "status " << status;
    }
}

TEST_F(Instances, EndSignalsIgnoredAtTheStartStayIgnored)
{
    // nohup, or a background job of a script, starts the program to outlive these.
    FreshSettings("config");
    Instance program(ProgramDir, {[](TMainForm& f) {
                                      Enter(f, 2, 20.0);
                                      const std::pair<int, const char*> watched[] = {
                                          {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}};
                                      for (const auto& [sig, name] : watched) {
                                          struct sigaction now{};
                                          ::sigaction(sig, nullptr, &now);
                                          Tell(std::string(name) + (now.sa_handler == SIG_IGN ? " ignored" : " taken"));
                                      }
                                  },
                                  {}, {}, true, {}, {SIGHUP, SIGINT}});
    ASSERT_TRUE(program.WaitReady());
    ASSERT_EQ(::kill(program.Pid(), SIGTERM), 0);
    Exited(program.WaitEnd(std::chrono::seconds(30)));
    EXPECT_EQ(program.Lines(), (std::vector<std::string>{"SIGHUP ignored", "SIGINT ignored", "SIGTERM taken"}));
    EXPECT_EQ(Stored("Settings", "Duty"), "20");
}

TEST_F(Instances, ProgramsStartedThroughTheLibraryGetTheFileSizeSignalAtItsDefault)
{
    // The library starts some programs of its own (a help page or a link opens through it), as
    // this does; the program's own way with the file-size signal must not reach them.
    FreshSettings("config");
    const fs::path status = ProgramDir / "status";
    Instance program(ProgramDir, {[status](TMainForm&) {
                                      const QString command = "exec grep '^SigIgn:' /proc/self/status > '" +
                                                              QString::fromStdString(status.string()) + "'";
                                      if (!QProcess::startDetached("/bin/sh", {"-c", command})) Tell("not started");
                                  },
                                  {}, {}, true, {}});
    ASSERT_TRUE(program.WaitReady());
    std::string line;
    for (int i = 0; i < 500 && line.find('\n') == std::string::npos; ++i) {
        ::usleep(20000);
        if (fs::exists(status)) line = vt::test::ReadFileBytes(status);
    }
    ASSERT_EQ(line.rfind("SigIgn:", 0), 0u) << line;
    const unsigned long long ignored = std::stoull(line.substr(7), nullptr, 16);
    EXPECT_EQ(ignored & (1ULL << (SIGXFSZ - 1)), 0u) << line;
    ASSERT_EQ(::kill(program.Pid(), SIGTERM), 0);
    Exited(program.WaitEnd(std::chrono::seconds(30)));
    EXPECT_EQ(program.Lines(), std::vector<std::string>{});
}

TEST_F(Instances, ASettingsWriteThatFailsWhileASignalEndsTheProgramIsSaid)
{
    FreshSettings("config");
    const std::string oldSettings = "[Settings]\r\nDuty=12\r\n";
    vt::test::WriteFileBytes(StoreFile(), oldSettings);
    // Under `ulimit -f 0`, with the real message handler: nobody is there to see a box.
    Instance program(ProgramDir, {[](TMainForm& f) { Enter(f, 2, 20.0); }, {}, {}, false, rlim_t{0}, {}, true});
    ASSERT_TRUE(program.WaitReady());
    ASSERT_EQ(::kill(program.Pid(), SIGTERM), 0);
    const int status = program.WaitEnd(std::chrono::seconds(30));
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the exit status says that the end failed";
    const std::string said = program.ErrorOutput();
    EXPECT_NE(said.find("Vantrel: Unable to write to " + StoreFile() + "\n"), std::string::npos) << said;
    EXPECT_EQ(vt::test::ReadFileBytes(StoreFile()), oldSettings);
}

TEST_F(Instances, AWritePastTheFileSizeLimitIsReportedAndLeavesTheOldFileWhole)
{
    // The old files are smaller than the limit; what the program writes is larger.
    const rlim_t limit = 400;
    const std::string oldSettings = "[Settings]\r\nDuty=12\r\n";
    const fs::path edited = ProgramDir / "Edited.ini";
    const std::string editedBytes = "[Copper]\r\nImperialOD=1/2\r\n";
    const struct {
        const char* name;
        Step finish;
        std::string commandLineFile;
        std::string message; // the start of the text reported
    } cases[] = {
        {"the settings at the close", [](TMainForm& f) {
             Enter(f, 2, 20.0);
             f.close();
         },
         "", "Unable to write to "},
        {"a file the editor saves",
         [](TMainForm& f) {
             TIniPadForm& pad = f.IniPadForm();
             for (int i = 0; i < 500; ++i) pad.CodeEdit1->ExecuteCommand(ecChar, 'x', nullptr);
             try {
                 pad.FileSave1Execute();
             } catch (const std::exception& e) {
                 platform::ShowMessage(e.what());
             }
             Tell(pad.Modified() ? "still modified" : "not modified");
             pad.SetModified(false);
         },
         edited.string(), "Cannot create file \"" + edited.string() + "\""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshSettings("config" + std::to_string(n++));
        vt::test::WriteFileBytes(StoreFile(), oldSettings);
        vt::test::WriteFileBytes(edited, editedBytes);
        Instance program(ProgramDir, {{}, [&c](TMainForm& f) { c.finish(f); }, c.commandLineFile, true, limit});
        ASSERT_TRUE(program.WaitReady());
        program.Go();
        Exited(program.WaitEnd());
        std::string said;
        for (const std::string& line : program.Lines())
            if (line.rfind("message: " + c.message, 0) == 0) said = line;
        EXPECT_NE(said, "") << ::testing::PrintToString(program.Lines());
        if (!c.commandLineFile.empty()) {
            EXPECT_NE(std::find(program.Lines().begin(), program.Lines().end(), "still modified"), program.Lines().end());
            EXPECT_EQ(vt::test::ReadFileBytes(edited), editedBytes);
        } else {
            EXPECT_EQ(vt::test::ReadFileBytes(StoreFile()), oldSettings);
        }
        for (const auto& entry : fs::directory_iterator(fs::path(StoreFile()).parent_path()))
            EXPECT_EQ(entry.path(), fs::path(StoreFile())) << "nothing left behind";
    }
}
