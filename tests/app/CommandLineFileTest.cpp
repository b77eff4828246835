// The program started with a file to edit: a file that cannot be read, and an exit with the
// file's edits unsaved.
#include <QApplication>
#include <functional>
#include <map>
#include <sys/stat.h>

#include "app/AppMain.h"
#include "app/Main.h"
#include "inipad/MvIniPad.h"
#include "platform/Machine.h"
#include "tests/app/AppFixture.h"

namespace fs = std::filesystem;

namespace {

// Every file below the folder with its bytes.
std::map<fs::path, std::string> Snapshot(const fs::path& dir)
{
    // Maps the path of each regular file found under the folder to its bytes. std::map keeps the
    // paths sorted, so two snapshots compare equal only when the same files hold the same bytes.
    std::map<fs::path, std::string> files;
    std::error_code ec;
    // Errors go into ec instead of throwing, so a folder that cannot be walked does not stop the
    // test here.
    for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec)) files[it->path()] = vt::test::ReadFileBytes(it->path());
    return files;
}

} // namespace

using CommandLineFile = AppFixture;

// RunWindows starts the program as if the string were the file named on its command line. It hands
// the callback the main form once it is up, and returns the exit code; closing the form in the
// callback lets that return happen.
TEST_F(CommandLineFile, OneThatCannotBeReadIsReportedAndTheProgramRuns)
{
    // It exists, and reading it fails for every user, root included.
    const std::string unreadable = "/proc/self/mem";
    bool mainShown = false;
    // It starts true and mainShown starts false, so a callback that never runs fails both checks.
    bool editorShown = true;
    const int rc = RunWindows(unreadable, [&](TMainForm& form) {
        mainShown = form.isVisible();
        // HasIniPadForm is asked first, so a start that made no editor counts as showing none.
        editorShown = form.HasIniPadForm() && form.IniPadForm().isVisible();
        form.close();
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(mainShown);
    EXPECT_FALSE(editorShown);
    // Exactly one message is recorded by the fixture's handler: the report of the unreadable file,
    // and nothing more at exit.
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("Cannot open file \"" + unreadable + "\""), std::string::npos) << Messages[0];
}

TEST_F(CommandLineFile, SomethingThatIsNoFileIsReportedAsOneThatCannotBeRead)
{
    // A folder, a FIFO (whose opening waits for a writer) and a device named on the command line.
    const fs::path fifo = ProgramDir / "pipe.ini";
    // The mode is 0600, and the mkfifo call must succeed for the test to mean anything. Opening
    // the pipe for reading would block with no writer, so the program has to reject it without
    // opening it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string names[] = {ProgramDir.string(), fifo.string(), "/dev/null"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Messages.clear();
        bool editorShown = true;
        const int rc = RunWindows(name, [&](TMainForm& form) {
            editorShown = form.HasIniPadForm() && form.IniPadForm().isVisible();
            form.close();
        });
        EXPECT_EQ(rc, 0);
        EXPECT_FALSE(editorShown);
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_NE(Messages[0].find("Cannot open file \"" + name + "\""), std::string::npos) << Messages[0];
    }
    // The pipe is still a FIFO afterwards: nothing replaced it with a regular file.
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(CommandLineFile, AStartWithoutASettingsFolderOfTheUsersOwnSaysSoAndSavesNothing)
{
    // chown and lchown to uid 65534 only succeed for root, so other runs skip the whole test.
    if (::geteuid() != 0)
        GTEST_SKIP() << "making folders and links of another account (uid 65534) needs root; this process is not root";
    // A file of the user's that a planted link points at.
    const fs::path victim = vt::test::MakeTempDir("mine") / "notes.txt";
    vt::test::WriteFileBytes(victim, "the user's own text\n");
    // The program's settings file: its key is named after the program.
    const std::string settingsFile = fs::path(platform::ExecutablePath()).stem().string() + ".ini";
    const struct {
        const char* name;
        // Makes the settings root in a folder everyone may write in and only owners remove from.
        std::function<fs::path(const fs::path& shared)> make;
    } cases[] = {
        {"a settings root that another account made first",
         [](const fs::path& shared) {
             // The settings root is created inside the shared folder and handed to uid 65534, so
             // it belongs to another account before the program first runs.
             fs::create_directories(shared / ".config");
             EXPECT_EQ(::chown((shared / ".config").c_str(), 65534, 65534), 0);
             return shared / ".config";
         }},
        {"a settings folder of the user's own root that links into another account's, with a planted link",
         [&](const fs::path& shared) {
             // Here the user's own config folder holds a "Morvane" directory link into a shared
             // folder owned by 65534 with mode 01777. Inside that folder the settings file name is
             // a link to the user's file, and lchown changes the owner of the link itself, not of
             // the file it points at.
             const fs::path config = vt::test::MakeTempDir("config");
             fs::create_directories(shared / "Morvane");
             EXPECT_EQ(::chown((shared / "Morvane").c_str(), 65534, 65534), 0);
             EXPECT_EQ(::chmod((shared / "Morvane").c_str(), 01777), 0);
             fs::create_symlink(victim, shared / "Morvane" / settingsFile);
             EXPECT_EQ(::lchown((shared / "Morvane" / settingsFile).c_str(), 65534, 65534), 0);
             fs::create_directory_symlink(shared / "Morvane", config / "Morvane");
             return config;
         }},
    };
    // The current value is kept so that each run's own XDG_CONFIG_HOME can be undone right after
    // it.
    const std::string saved = std::getenv("XDG_CONFIG_HOME");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Messages.clear();
        const fs::path shared = vt::test::MakeTempDir("shared");
        // 01777 sets the sticky bit on a world-writable folder: anyone may add entries, and only
        // their owners may remove them.
        ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
        const fs::path config = c.make(shared);
        // Taken before the run, this snapshot lets the check after it prove that nothing in the
        // shared folder was written, removed or followed.
        const auto before = Snapshot(shared);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        const int rc = RunWindows("", [](TMainForm& form) { form.close(); });
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
        EXPECT_EQ(rc, 0);
        // One message, saying the settings are not saved, is expected for each case.
        EXPECT_EQ(Messages.size(), 1u);
        if (!Messages.empty()) {
            EXPECT_NE(Messages[0].find("not saved"), std::string::npos) << Messages[0];
        }
        EXPECT_EQ(Snapshot(shared), before);
        // The file the planted link points at must keep its exact bytes.
        EXPECT_EQ(vt::test::ReadFileBytes(victim), "the user's own text\n");
    }
}

// The editor opens over the main window in both cases. An existing file's CRLF text is loaded and
// its path becomes the caption. A missing file leaves the generic caption and an empty text, but
// FileName still holds the path so Save can create it.
TEST_F(CommandLineFile, OpensInTheEditorBesideTheMainWindow)
{
    const fs::path file = ProgramDir / "edit.ini";
    const struct {
        const char* name;
        bool exists;
        std::string caption;
        std::string text;
    } cases[] = {
        {"a file that exists is loaded", true, file.string(), "[Copper]\r\nImperialOD=1/4\r\n"},
        {"a new file is left for Save to create", false, "INI File Editor", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // The error code swallows the failure when the file is already absent, as it is for the
        // first case.
        fs::remove(file, ec);
        if (c.exists) vt::test::WriteFileBytes(file, c.text);
        std::string caption, text, fileName;
        bool editorShown = false;
        const int rc = RunWindows(file.string(), [&](TMainForm& form) {
            TIniPadForm& pad = form.IniPadForm();
            editorShown = pad.isVisible();
            caption = pad.windowTitle().toStdString();
            text = pad.CodeEdit1->Lines().GetTextStr();
            fileName = pad.FileName;
            pad.close();
            form.close();
        });
        EXPECT_EQ(rc, 0);
        EXPECT_TRUE(editorShown);
        EXPECT_EQ(caption, c.caption);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(fileName, file.string());
        EXPECT_TRUE(Messages.empty());
    }
}

TEST_F(CommandLineFile, ExitWithUnsavedEditsCanBeCancelled)
{
    const fs::path file = ProgramDir / "edit.ini";
    vt::test::WriteFileBytes(file, "[Copper]\r\n");
    // The handler's answer is read through a reference, so the callback can switch it from Cancel
    // to No before leaving.
    platform::MsgResult answer = platform::mrCancel;
    platform::SetMessageHandler([&](const platform::MessageRequest& r) {
        Messages.push_back(r.text);
        return answer;
    });
    bool mainShown = false;
    bool editorShown = false;
    bool settingsKept = false;
    RunWindows(file.string(), [&](TMainForm& form) {
        TIniPadForm& pad = form.IniPadForm();
        // Typing an 'x' through the editor's command processor marks the loaded file as edited.
        pad.CodeEdit1->CommandProcessor(ecChar, 'x', nullptr);
        // The settings folder is snapshotted before the exit attempt, so a cancelled exit can be
        // shown to have written no settings.
        const auto before = Snapshot(vt::test::TempRoot() / "config");
        // The exit asks about the unsaved edit. The Cancel answer must leave both windows open and
        // the settings untouched.
        form.ActionExitExecute();
        mainShown = form.isVisible();
        editorShown = pad.isVisible();
        settingsKept = Snapshot(vt::test::TempRoot() / "config") == before;
        // Now leave for good, dropping the edit.
        answer = platform::mrNo;
        pad.close();
        form.close();
    });
    ASSERT_GE(Messages.size(), 1u);
    // The prompt names the file by its bare name, not its full path.
    EXPECT_EQ(Messages[0], "edit.ini not saved.\nSave now?");
    EXPECT_TRUE(mainShown);
    EXPECT_TRUE(editorShown);
    EXPECT_TRUE(settingsKept);
    EXPECT_EQ(vt::test::ReadFileBytes(file), "[Copper]\r\n");
}
