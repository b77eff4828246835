// The "INI File Editor" window: its menus, actions, hints and panels; loading, saving and the
// save prompt; New, Open, dropped files and failed file operations; find and replace through
// the dialogs; the edit actions through the editor's command pipeline; keys of the window and
// of the editor; printing, line count, line numbers, background colour; modal showing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <filesystem>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "inipad/MvCommandLine.h"
#include "inipad/MvIniPad.h"
#include "platform/Dialogs.h"
#include "platform/Printing.h"
#include "platform/Profile.h"
#include "platform/Seams.h"
#include "tests/common/ScratchFolder.h"
#include "tests/common/TestSupport.h"
#include "tests/editor/EditTestUtil.h"

namespace fs = std::filesystem;

namespace {

// Message boxes answered from a queue (Cancel when it runs dry) and recorded; file dialogs
// answered the same way.
class IniPadFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dir = vt::test::MakeTempDir("inipad");
        Tubes = (Dir / "Tubes.ini").string();
        vt::test::WriteFileBytes(Tubes, "[Copper]\r\nImperialOD=1/4\r\n[Steel]\r\nImperialOD=3/8\r\n");
        platform::SetMessageHandler([this](const platform::MessageRequest& r) {
            Messages.push_back(r.text);
            if (Answers.empty()) return r.buttons == platform::mbOK ? platform::mrOK : platform::mrCancel;
            const platform::MsgResult a = Answers.front();
            Answers.erase(Answers.begin());
            return a;
        });
        platform::SetFileDialogHandler([this](const platform::FileDialogRequest& r) {
            Dialogs.push_back(r);
            if (Files.empty()) return std::string();
            const std::string f = Files.front();
            Files.erase(Files.begin());
            return f;
        });
    }
    void TearDown() override
    {
        platform::SetMessageHandler(nullptr);
        platform::SetFileDialogHandler(nullptr);
        platform::SetColorDialogHandler(nullptr);
    }

    // The editor typing a character (as the keyboard would through the command pipeline).
    static void Type(TIniPadForm& f, const std::string& s)
    {
        for (char c : s) f.CodeEdit1->CommandProcessor(ecChar, c, nullptr);
    }
    // A line typed above the caret's line (the caret at the start of a line).
    static void AddLine(TIniPadForm& f, const std::string& s)
    {
        Type(f, s);
        f.CodeEdit1->CommandProcessor(ecLineBreak, '\0', nullptr);
    }

    fs::path Dir;
    std::string Tubes;
    std::vector<std::string> Messages;
    std::vector<platform::MsgResult> Answers;
    std::vector<platform::FileDialogRequest> Dialogs;
    std::vector<std::string> Files;
};

} // namespace

TEST_F(IniPadFixture, MenusActionsHintsAndPanels)
{
    TIniPadForm f;
    EXPECT_EQ(f.windowTitle(), "INI File Editor");
    EXPECT_EQ(f.StatusPanel0->text(), "Ready...");
    EXPECT_EQ(f.StatusPanel0->width(), 120);
    EXPECT_EQ(f.StatusPanel1->width(), 50);
    EXPECT_EQ(f.size(), QSize(511, 388));

    QStringList menus;
    for (QAction* a : f.menuBar()->actions()) menus << a->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&Search", "&View", "&Edit", "&Help"}));

    struct TRow {
        QAction* Action;
        const char* Caption;
        QKeySequence Key;
        const char* Tip;
        const char* Status;
    };
    const TRow rows[] = {
        {f.FileOpen1, "&Open...", QKeySequence("Ctrl+O"), "Open", "Opens an existing file"},
        {f.FileSave1, "&Save", QKeySequence("Ctrl+S"), "Save current file", "Save current file"},
        {f.FileSaveAs1, "Save &As..", {}, "Save As", "Saves the active file with a new name"},
        {f.FilePrintSetup1, "Print Set&up...", {}, "Print Setup", "Print Setup"},
        {f.FilePrint1, "&Print", QKeySequence("Ctrl+P"), "Print current file", "Print current file"},
        {f.FileExit1, "E&xit", {}, "Exit", "Quits the application"},
        {f.SearchFind, "&Find", QKeySequence("Ctrl+F"), nullptr, nullptr},
        {f.SearchReplace, "&Replace", {}, nullptr, nullptr},
        {f.Statistics1, "&Line Count", {}, nullptr, nullptr},
        {f.LineNumbers1, "Line &Numbers", {}, nullptr, nullptr},
        {f.EditCut1, "Cu&t", QKeySequence("Ctrl+X"), "Cut", "Cuts the selection and puts it on the Clipboard"},
        {f.EditCopy1, "&Copy", QKeySequence("Ctrl+C"), "Copy", "Copies the selection and puts it on the Clipboard"},
        {f.EditPaste1, "&Paste", QKeySequence("Ctrl+V"), "Paste", "Inserts Clipboard contents"},
        {f.EditSelectAll1, "Select &All", QKeySequence("Ctrl+A"), "Select All", "Selects the entire document"},
        {f.EditUndo1, "&Undo", QKeySequence("Ctrl+Z"), "Undo", "Reverts the last action"},
        {f.ColorSelect1, "Select &Background Color...", {}, "Color Select", "Color Select"},
        {f.FileNew1, "&New", QKeySequence("Ctrl+N"), "Start new file", "Start new file"},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Caption);
        EXPECT_EQ(r.Action->text(), r.Caption);
        EXPECT_EQ(r.Action->shortcut(), r.Key);
        if (r.Tip) { EXPECT_EQ(r.Action->toolTip(), r.Tip); }
        if (r.Status) { EXPECT_EQ(r.Action->statusTip(), r.Status); }
    }
    EXPECT_TRUE(f.LineNumbers1->isCheckable());
    // The tool bar: New, Open, Save, a separator, Cut, Copy, Paste; New is on no menu.
    const QList<QAction*> tools = f.ToolBar1->actions();
    ASSERT_EQ(tools.size(), 7);
    EXPECT_EQ(tools[0], f.FileNew1);
    EXPECT_EQ(tools[2], f.FileSave1);
    EXPECT_TRUE(tools[3]->isSeparator());
    EXPECT_EQ(tools[6], f.EditPaste1);
    for (QMenu* m : {f.File1, f.Search1, f.View1, f.Edit1, f.Help1}) EXPECT_FALSE(m->actions().contains(f.FileNew1));
}

TEST_F(IniPadFixture, TheEditorIsSetUpForDataFiles)
{
    TIniPadForm f;
    TCodeEdit& e = *f.CodeEdit1;
    EXPECT_EQ(e.Highlighter(), &f.CodeIniHighlighter1);
    EXPECT_EQ(e.SearchEngine(), &f.CodeEditSearch1);
    EXPECT_EQ(e.BorderStyle(), bsNone);
    EXPECT_EQ(e.Options(), TCodeEditorOptions({eoAltSetsColumnMode, eoAutoIndent, eoAutoSizeMaxScrollWidth,
                                               eoDragDropEditing, eoDropFiles, eoGroupUndo, eoScrollPastEol,
                                               eoShowScrollHint, eoSmartTabDelete, eoSmartTabs, eoTabsToSpaces,
                                               eoTrimTrailingSpaces}));
    EXPECT_TRUE(e.WantTabs());
    // Key bindings as stored differences: context help on Ctrl+F1, Ctrl+N left to the window;
    // the macro recorder's two keys are bound at run time.
    EXPECT_EQ(e.AddedKeystrokes(), "ecContextHelp 16496 0\n" + std::to_string(f.CodeMacroRecorder1.RecordCommand()) +
                                       " 24658 0\n" + std::to_string(f.CodeMacroRecorder1.PlaybackCommand()) +
                                       " 24656 0\n");
    EXPECT_EQ(e.RemovedKeystrokes(), "ecContextHelp 112 0\necInsertLine 16462 0\n");
    EXPECT_EQ(f.CodeMacroRecorder1.Editor(), &e);
    EXPECT_EQ(f.CodeMacroRecorder1.RecordShortCut(), 24658);
    EXPECT_EQ(f.CodeMacroRecorder1.PlaybackShortCut(), 24656);
    EXPECT_EQ(f.ReplaceDialog1->Options(), TFindOptions({frDown, frFindNext}));
    EXPECT_EQ(f.CodeEditPrint1.Margins().Left(), 25);
    EXPECT_EQ(f.CodeEditPrint1.Margins().Right(), 15);
    EXPECT_EQ(f.CodeEditPrint1.Highlighter(), &f.CodeIniHighlighter1);
}

TEST_F(IniPadFixture, TheCommandLineHalvesOfAPathOpenTheWholeFile)
{
    const fs::path spaced = Dir / "my tubes" / "Tubes file.ini";
    fs::create_directories(spaced.parent_path());
    vt::test::WriteFileBytes(spaced, "[Set]\nA=1\n");
    const QString whole = QString::fromStdString(spaced.string());
    const qsizetype blank = whole.indexOf(' ');
    const std::string name =
        GetCommandLineFileName(QStringList{"vantrel", whole.left(blank), whole.mid(blank + 1)});
    TIniPadForm f(nullptr, name);
    EXPECT_EQ(f.FileName, spaced.string());
    EXPECT_EQ(f.windowTitle(), whole);
    EXPECT_EQ(LinesOf(*f.CodeEdit1), (std::vector<std::string>{"[Set]", "A=1", ""}));

    // A name that does not exist stays the file name (Save creates it) and loads nothing.
    const std::string missing = (Dir / "new.ini").string();
    TIniPadForm g(nullptr, missing);
    EXPECT_EQ(g.FileName, missing);
    EXPECT_EQ(g.windowTitle(), "INI File Editor");
    EXPECT_EQ(g.CodeEdit1->Lines().Count(), 0);
    Type(g, "x");
    g.FileSave1Execute();
    EXPECT_EQ(vt::test::ReadFileBytes(missing), "x");
}

TEST_F(IniPadFixture, TypingMarksModifiedAndSavingMarksReady)
{
    TIniPadForm f(nullptr, Tubes);
    EXPECT_EQ(f.StatusPanel0->text(), "Ready...");
    f.CodeEdit1->SetCaretXY(BufferCoord(1, 2));
    Type(f, ";");
    EXPECT_EQ(f.StatusPanel0->text(), "Modified...");
    EXPECT_TRUE(f.Modified());
    f.FileSave1Execute();
    EXPECT_EQ(f.StatusPanel0->text(), "Ready...");
    EXPECT_FALSE(f.CodeEdit1->Modified());
    // Saved with the store's line breaks.
    EXPECT_EQ(vt::test::ReadFileBytes(Tubes), "[Copper]\r\n;ImperialOD=1/4\r\n[Steel]\r\nImperialOD=3/8\r\n");
    EXPECT_TRUE(Dialogs.empty());
}

TEST_F(IniPadFixture, TheSavePromptNamesTheFileAndItsAnswersDecide)
{
    {
        TIniPadForm f;
        EXPECT_TRUE(f.AskSave()); // nothing to save: no question
        EXPECT_TRUE(Messages.empty());
        Type(f, "a");
        Answers = {platform::mrCancel};
        EXPECT_FALSE(f.AskSave());
        EXPECT_EQ(Messages.back(), "File not saved.\nSave now?");
        Answers = {platform::mrNo};
        EXPECT_TRUE(f.AskSave());
        // Yes without a file name: Save As; cancelling it saves nothing, so the text may not go.
        Answers = {platform::mrYes};
        EXPECT_FALSE(f.AskSave());
        ASSERT_EQ(Dialogs.size(), 1u);
        EXPECT_EQ(Dialogs[0].kind, platform::FileDialogKind::Save);
        const std::string chosen = (Dir / "chosen.ini").string();
        Answers = {platform::mrYes};
        Files = {chosen};
        EXPECT_TRUE(f.AskSave());
        EXPECT_EQ(vt::test::ReadFileBytes(chosen), "a");
        EXPECT_EQ(f.FileName, chosen);
    }
    TIniPadForm g(nullptr, Tubes);
    Type(g, "b");
    Answers = {platform::mrYes};
    EXPECT_TRUE(g.AskSave());
    EXPECT_EQ(Messages.back(), "Tubes.ini not saved.\nSave now?");
    EXPECT_EQ(vt::test::ReadFileBytes(Tubes).substr(0, 9), "b[Copper]");
}

TEST_F(IniPadFixture, NewAsksFirstAndForgetsTheFileName)
{
    TIniPadForm f(nullptr, Tubes);
    const std::string before = vt::test::ReadFileBytes(Tubes);
    f.CodeEdit1->SetBookMark(1, 1, 2);
    Type(f, "x");
    Answers = {platform::mrCancel};
    f.FileNew1Execute();
    EXPECT_EQ(f.CodeEdit1->Lines().Get(0), "x[Copper]");
    EXPECT_EQ(f.FileName, Tubes);

    Answers = {platform::mrNo};
    f.FileNew1Execute();
    EXPECT_EQ(f.CodeEdit1->Lines().Count(), 0);
    EXPECT_EQ(f.CodeEdit1->Marks().Count(), 0);
    EXPECT_FALSE(f.CodeEdit1->CanUndo());
    EXPECT_EQ(f.FileName, "");
    EXPECT_EQ(f.windowTitle(), "INI File Editor");
    EXPECT_EQ(f.StatusPanel0->text(), "Ready...");

    // Saving the new text asks for a name; the old file is left alone.
    Type(f, "new");
    const std::string other = (Dir / "other.ini").string();
    Files = {other};
    f.FileSave1Execute();
    ASSERT_EQ(Dialogs.size(), 1u);
    EXPECT_EQ(Dialogs[0].kind, platform::FileDialogKind::Save);
    EXPECT_EQ(vt::test::ReadFileBytes(other), "new");
    EXPECT_EQ(vt::test::ReadFileBytes(Tubes), before);
    EXPECT_EQ(f.FileName, other);
}

TEST_F(IniPadFixture, OpenAndDroppedFilesAskBeforeReplacingEdits)
{
    const std::string other = (Dir / "Other.ini").string();
    vt::test::WriteFileBytes(other, "[Other]\n");
    TIniPadForm f(nullptr, Tubes);
    Type(f, "x");

    // Open: the dialog starts at the file; Cancel at the question keeps text and name.
    Files = {other};
    Answers = {platform::mrCancel};
    f.FileOpen1Execute();
    ASSERT_EQ(Dialogs.size(), 1u);
    EXPECT_EQ(Dialogs[0].fileName, Tubes);
    EXPECT_EQ(Dialogs[0].directory, Dir.string() + "/");
    EXPECT_EQ(Dialogs[0].filter, "Text Files (*.ini *.txt)");
    EXPECT_EQ(f.FileName, Tubes);
    EXPECT_EQ(f.CodeEdit1->Lines().Get(0), "x[Copper]");

    // Dropped files: the first one opens once the question allows it.
    Answers = {platform::mrCancel};
    f.CodeEdit1->WMDropFiles({other, Tubes}, 10, 10);
    EXPECT_EQ(f.FileName, Tubes);
    Answers = {platform::mrNo};
    f.CodeEdit1->WMDropFiles({other, Tubes}, 10, 10);
    EXPECT_EQ(f.FileName, other);
    EXPECT_EQ(LinesOf(*f.CodeEdit1), (std::vector<std::string>{"[Other]", ""}));
    EXPECT_EQ(f.StatusPanel0->text(), "Ready...");

    // Open without edits: no question.
    const std::size_t asked = Messages.size();
    Files = {Tubes};
    f.FileOpen1Execute();
    EXPECT_EQ(Messages.size(), asked);
    EXPECT_EQ(f.FileName, Tubes);
    EXPECT_EQ(f.windowTitle(), QString::fromStdString(Tubes));
}

TEST_F(IniPadFixture, FailedFileOperationsKeepTextNameAndFlag)
{
    // A folder that other users may enter: when the tests run as root, the failures are made
    // as another user, whom permissions stop.
    const std::string ro = vt::scratch::MakeFolder("vt-inipad").string();
    ::chmod(ro.c_str(), 0755);
    const std::string file = ro + "/Tubes.ini";
    vt::test::WriteFileBytes(file, "[Copper]\r\nImperialOD=1/4\r\n");
    ::chmod(file.c_str(), 0666);
    const bool root = ::geteuid() == 0;
    auto asOtherUser = [root](auto&& Run) {
        if (root) { ASSERT_EQ(::seteuid(65534), 0); }
        Run();
        if (root) { ASSERT_EQ(::seteuid(0), 0); }
    };

    TIniPadForm f(nullptr, file);
    Type(f, "x");
    // The folder refuses new files: the save cannot put its whole new file in place.
    ::chmod(ro.c_str(), 0555);
    asOtherUser([&] { EXPECT_THROW(f.FileSave1Execute(), std::exception); });
    ::chmod(ro.c_str(), 0755);
    EXPECT_EQ(vt::test::ReadFileBytes(file), "[Copper]\r\nImperialOD=1/4\r\n");
    EXPECT_EQ(f.StatusPanel0->text(), "Modified...");
    EXPECT_TRUE(f.Modified());

    // Save As to a folder that does not exist: the name stays the old one.
    Files = {(Dir / "no-such-folder" / "x.ini").string()};
    EXPECT_THROW(f.FileSaveAs1Execute(), std::exception);
    EXPECT_EQ(f.FileName, file);
    EXPECT_TRUE(f.Modified());

    // A file that cannot be read: text, name and flag as they were.
    const std::string locked = ro + "/locked.ini";
    vt::test::WriteFileBytes(locked, "[Locked]\n");
    ::chmod(locked.c_str(), 0);
    asOtherUser([&] { EXPECT_THROW(f.OpenFile(locked), std::exception); });
    EXPECT_EQ(f.FileName, file);
    EXPECT_EQ(f.CodeEdit1->Lines().Get(0), "x[Copper]");
    EXPECT_EQ(f.StatusPanel0->text(), "Modified...");

    // A name that is no file loads nothing and says nothing.
    f.OpenFile((Dir / "missing.ini").string());
    f.OpenFile(Dir.string());
    EXPECT_EQ(f.FileName, file);
    EXPECT_TRUE(Messages.empty());
    vt::scratch::RemoveFolder(ro);
}

// Two windows on one file, as two instances of the program have them: what the other one did to
// the file since this window loaded it is never written over without a question.
TEST_F(IniPadFixture, ASaveDoesNotSilentlyUndoWhatAnotherWindowSaved)
{
    const std::string original = vt::test::ReadFileBytes(Tubes);
    const std::string theirs = "[Alu]\r\n" + original;
    enum class TOther { Nothing, WindowSaves, ProcessSaves, RewritesInPlaceSameSizeAndTime, Deletes };
    struct TCase {
        const char* Name;
        TOther Other;
        platform::MsgResult Answer; // mrNone: no question is expected
        const char* Question;
        bool Overwritten;           // the file holds this window's text afterwards
        bool LoadedLater = false;   // loaded a while after the file was written
    };
    const char* changed = "Tubes.ini has changed on disk.\nOverwrite it?";
    const char* gone = "Tubes.ini no longer exists.\nSave it again?";
    const TCase cases[] = {
        {"no outside change", TOther::Nothing, platform::mrNone, nullptr, true},
        {"window saved, keep theirs", TOther::WindowSaves, platform::mrNo, changed, false},
        {"window saved, overwrite", TOther::WindowSaves, platform::mrYes, changed, true},
        {"process saved, keep theirs", TOther::ProcessSaves, platform::mrNo, changed, false},
        {"process saved, overwrite", TOther::ProcessSaves, platform::mrYes, changed, true},
        {"same size, same time", TOther::RewritesInPlaceSameSizeAndTime, platform::mrNo, changed, false},
        // Loaded once the file's times had passed the file system's step: its status then tells.
        {"same size, same time, loaded later", TOther::RewritesInPlaceSameSizeAndTime, platform::mrNo, changed, false,
         true},
        {"no outside change, loaded later", TOther::Nothing, platform::mrNone, nullptr, true, true},
        {"deleted, keep it gone", TOther::Deletes, platform::mrNo, gone, false},
        {"deleted, save again", TOther::Deletes, platform::mrYes, gone, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        vt::test::WriteFileBytes(Tubes, original);
        if (c.LoadedLater) {
            // Loaded once the file's times have passed the file system's step (two seconds where
            // it keeps whole ones): a read then records them as settled, and so does the window's
            // later one, whose status alone then tells a change.
            platform::KnownFile probe;
            std::string bytes;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return platform::ReadKnownFile(Tubes, bytes, probe) && probe.settled; }, 10000))
                << "the file's times never settled";
        }
        Messages.clear();
        TIniPadForm mine(nullptr, Tubes);
        AddLine(mine, ";mine");

        std::string onDisk = original;
        switch (c.Other) {
        case TOther::Nothing: break;
        case TOther::WindowSaves: {
            TIniPadForm other(nullptr, Tubes);
            AddLine(other, "[Alu]");
            other.FileSave1Execute();
            onDisk = theirs;
            break;
        }
        case TOther::ProcessSaves: {
            const int status = vt::test::RunInChild(
                [&] {
                    TIniPadForm other(nullptr, Tubes);
                    AddLine(other, "[Alu]");
                    other.FileSave1Execute();
                    ::_exit(other.Modified() ? 1 : 0);
                },
                60);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            onDisk = theirs;
            break;
        }
        case TOther::RewritesInPlaceSameSizeAndTime: {
            // A file system with whole seconds shows nothing else: same size, same time.
            struct stat before{};
            ASSERT_EQ(::stat(Tubes.c_str(), &before), 0);
            onDisk = original;
            onDisk.replace(onDisk.find("1/4"), 3, "5/8");
            vt::test::WriteFileBytes(Tubes, onDisk);
            const struct timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, Tubes.c_str(), times, 0), 0);
            struct stat after{};
            ASSERT_EQ(::stat(Tubes.c_str(), &after), 0);
            ASSERT_EQ(after.st_size, before.st_size);
            ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
            ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
            break;
        }
        case TOther::Deletes:
            fs::remove(Tubes);
            onDisk.clear();
            break;
        }

        if (c.Answer != platform::mrNone) Answers = {c.Answer};
        mine.FileSave1Execute();
        if (c.Question) {
            EXPECT_EQ(Messages, std::vector<std::string>{c.Question});
        } else {
            EXPECT_TRUE(Messages.empty());
        }
        const std::string mineText = ";mine\r\n" + original;
        if (c.Overwritten) {
            EXPECT_EQ(vt::test::ReadFileBytes(Tubes), mineText);
            EXPECT_FALSE(mine.Modified());
            EXPECT_EQ(mine.StatusPanel0->text(), "Ready...");
            // What it wrote is what it knows now: the next save asks nothing.
            mine.CodeEdit1->SetCaretXY(BufferCoord(1, 1));
            Type(mine, "x");
            Messages.clear();
            mine.FileSave1Execute();
            EXPECT_TRUE(Messages.empty());
            EXPECT_EQ(vt::test::ReadFileBytes(Tubes), "x" + mineText);
        } else {
            if (c.Other == TOther::Deletes) {
                EXPECT_FALSE(fs::exists(Tubes));
            } else {
                EXPECT_EQ(vt::test::ReadFileBytes(Tubes), onDisk);
            }
            // The window keeps its text, its name and its mark.
            EXPECT_EQ(LinesOf(*mine.CodeEdit1)[0], ";mine");
            EXPECT_EQ(mine.FileName, Tubes);
            EXPECT_TRUE(mine.Modified());
            EXPECT_TRUE(mine.CodeEdit1->Modified());
            EXPECT_EQ(mine.StatusPanel0->text(), "Modified...");
        }
    }
}

// The same question comes on the way out: declining it keeps the window open with its text.
TEST_F(IniPadFixture, ClosingAfterAnotherWindowSavedKeepsTheTextWhenTheOverwriteIsDeclined)
{
    TIniPadForm mine(nullptr, Tubes);
    AddLine(mine, ";mine");
    {
        TIniPadForm other(nullptr, Tubes);
        AddLine(other, "[Alu]");
        other.FileSave1Execute();
    }
    const std::string theirs = vt::test::ReadFileBytes(Tubes);
    Answers = {platform::mrYes, platform::mrNo}; // save now: yes; overwrite: no
    EXPECT_FALSE(mine.AskSave());
    EXPECT_EQ(Messages, (std::vector<std::string>{"Tubes.ini not saved.\nSave now?",
                                                  "Tubes.ini has changed on disk.\nOverwrite it?"}));
    EXPECT_EQ(vt::test::ReadFileBytes(Tubes), theirs);
    EXPECT_TRUE(mine.Modified());
}

// A reflexive Enter must not write over another's save: the question's default is No, and where
// nobody can answer it (no message box at all) that default is the answer.
TEST_F(IniPadFixture, TheOverwriteQuestionDefaultsToNo)
{
    const struct {
        const char* name;
        bool deleted; // else another window saved meanwhile
    } cases[] = {{"changed on disk", false}, {"no longer there", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vt::test::WriteFileBytes(Tubes, "[Copper]\r\nImperialOD=1/4\r\n");
        TIniPadForm mine(nullptr, Tubes);
        AddLine(mine, ";mine");
        if (c.deleted) {
            fs::remove(Tubes);
        } else {
            TIniPadForm other(nullptr, Tubes);
            AddLine(other, "[Alu]");
            other.FileSave1Execute();
        }
        const std::string before = fs::exists(Tubes) ? vt::test::ReadFileBytes(Tubes) : std::string("<none>");
        std::vector<platform::MessageRequest> asked;
        platform::SetMessageHandler([&](const platform::MessageRequest& r) {
            asked.push_back(r);
            return platform::DefaultAnswer(r);
        });
        mine.FileSave1Execute();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].buttons, platform::mbYesNo);
        EXPECT_EQ(asked[0].defaultButton, platform::mrNo);
        // No handler: the question goes to the error output and its default answers it.
        platform::SetMessageHandler(nullptr);
        mine.FileSave1Execute();
        EXPECT_EQ(fs::exists(Tubes) ? vt::test::ReadFileBytes(Tubes) : std::string("<none>"), before);
        EXPECT_TRUE(mine.Modified());
        EXPECT_EQ(LinesOf(*mine.CodeEdit1)[0], ";mine");
    }
}

// Which file a save is checked against: the one the window read or wrote, or the absence of the
// one it was given to create; Save As to another name is the save dialog's question alone.
TEST_F(IniPadFixture, TheCheckFollowsTheFileTheWindowKnows)
{
    const std::string other = (Dir / "Other.ini").string();
    vt::test::WriteFileBytes(other, "[Other]\n");

    {
        // Save As to another name: no question of ours, though the old file changed.
        TIniPadForm f(nullptr, Tubes);
        Type(f, "a");
        vt::test::WriteFileBytes(Tubes, "[Changed]\n");
        Files = {other};
        f.FileSaveAs1Execute();
        EXPECT_TRUE(Messages.empty());
        EXPECT_EQ(vt::test::ReadFileBytes(other).substr(0, 9), "a[Copper]");
        // From now on the window knows the new file, which nobody changed.
        Type(f, "b");
        f.FileSave1Execute();
        EXPECT_TRUE(Messages.empty());
        // Save As onto the file it knows, changed meanwhile: asked as by Save.
        vt::test::WriteFileBytes(other, "[Theirs]\n");
        Type(f, "c");
        Files = {other};
        Answers = {platform::mrNo};
        f.FileSaveAs1Execute();
        EXPECT_EQ(Messages, std::vector<std::string>{"Other.ini has changed on disk.\nOverwrite it?"});
        EXPECT_EQ(vt::test::ReadFileBytes(other), "[Theirs]\n");
        EXPECT_TRUE(f.Modified());
        Messages.clear();
    }
    {
        // A file the window was to create, in turn in one window: the first given when it was
        // made, the others through EditFile, as the tube-set picker opens a file not there yet.
        const struct {
            const char* name;
            const char* file;
            const char* theirs;          // made by someone else before the save; nullptr: nobody
            platform::MsgResult answer;  // to the overwrite question
            const char* after;
        } cases[] = {
            {"made by someone else first, kept", "fresh.ini", "theirs", platform::mrNo, "theirs"},
            {"opened through EditFile, made by someone else first, overwritten", "later.ini", "theirs",
             platform::mrYes, "mine"},
            {"still not there when saved: made without a question", "absent.ini", nullptr, platform::mrNone,
             "mine"},
        };
        TIniPadForm f(nullptr, (Dir / cases[0].file).string());
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const std::string file = (Dir / c.file).string();
            if (&c != &cases[0]) {
                ASSERT_TRUE(f.EditFile(file));
            }
            Type(f, "mine");
            if (c.theirs) vt::test::WriteFileBytes(file, c.theirs);
            if (c.answer != platform::mrNone) Answers = {c.answer};
            Messages.clear();
            f.FileSave1Execute();
            if (c.theirs) {
                EXPECT_EQ(Messages, std::vector<std::string>{std::string(c.file) + " has changed on disk.\nOverwrite it?"});
            } else {
                EXPECT_TRUE(Messages.empty());
            }
            EXPECT_EQ(vt::test::ReadFileBytes(file), c.after);
        }
    }
}

TEST_F(IniPadFixture, FindWithBothDialogsEmptyOpensEmptyAndTakesTheReplaceText)
{
    TIniPadForm f;
    f.SearchFindExecute();
    EXPECT_TRUE(f.FindDialog1->isVisible());
    EXPECT_EQ(f.FindDialog1->FindText(), "");
    f.FindDialog1->CloseDialog();
    f.SearchReplaceExecute();
    f.ReplaceDialog1->SetFindText("Metric");
    f.ReplaceDialog1->CloseDialog();
    f.SearchFindExecute();
    EXPECT_EQ(f.FindDialog1->FindText(), "Metric");
    // And the other way round, only while the replace dialog's text is empty.
    f.FindDialog1->SetFindText("Nom");
    f.SearchReplaceExecute();
    EXPECT_EQ(f.ReplaceDialog1->FindText(), "Metric");
    f.ReplaceDialog1->SetFindText("");
    f.SearchReplaceExecute();
    EXPECT_EQ(f.ReplaceDialog1->FindText(), "Nom");
}

TEST_F(IniPadFixture, TheDialogsSearchAndReplaceInTheEditor)
{
    TIniPadForm f(nullptr, Tubes);
    f.FindDialog1->SetFindText("imperialod");
    f.FindDialog1->Execute();
    QTest::mouseClick(f.FindDialog1->FindNextButton, Qt::LeftButton);
    EXPECT_EQ(f.CodeEdit1->SelText(), "ImperialOD");
    EXPECT_EQ(f.CodeEdit1->BlockBegin(), BufferCoord(1, 2));

    // Replace takes the hit shown, then Replace All the rest as one undo step.
    f.ReplaceDialog1->SetFindText("ImperialOD");
    f.ReplaceDialog1->SetReplaceText("MetricOD");
    f.ReplaceDialog1->Execute();
    QTest::mouseClick(f.ReplaceDialog1->ReplaceButton, Qt::LeftButton);
    EXPECT_EQ(LinesOf(*f.CodeEdit1)[1], "MetricOD=1/4");
    f.CodeEdit1->SetCaretXY(BufferCoord(1, 1));
    QTest::mouseClick(f.ReplaceDialog1->ReplaceAllButton, Qt::LeftButton);
    EXPECT_EQ(LinesOf(*f.CodeEdit1)[3], "MetricOD=3/8");
    f.CodeEdit1->Undo();
    EXPECT_EQ(LinesOf(*f.CodeEdit1)[3], "ImperialOD=3/8");
    EXPECT_EQ(LinesOf(*f.CodeEdit1)[1], "MetricOD=1/4");
    EXPECT_TRUE(Messages.empty()); // no hit counts, no "not found"
}

TEST_F(IniPadFixture, EditActionsGoThroughTheCommandPipelineAndFollowTheState)
{
    QApplication::clipboard()->clear();
    TIniPadForm f(nullptr, Tubes);
    f.UpdateEditActions();
    EXPECT_FALSE(f.EditCut1->isEnabled());
    EXPECT_FALSE(f.EditCopy1->isEnabled());
    EXPECT_FALSE(f.EditPaste1->isEnabled());
    EXPECT_FALSE(f.EditUndo1->isEnabled());
    EXPECT_TRUE(f.EditSelectAll1->isEnabled());

    std::vector<TCodeEditorCommand> seen;
    f.CodeEdit1->OnCommandProcessed = [&](TObject*, TCodeEditorCommand& c, char&, void*) { seen.push_back(c); };
    f.CodeMacroRecorder1.RecordMacro(f.CodeEdit1);
    f.EditSelectAll1->trigger();
    EXPECT_TRUE(f.EditCut1->isEnabled());
    EXPECT_TRUE(f.EditCopy1->isEnabled());
    f.EditCopy1->trigger();
    EXPECT_TRUE(f.EditPaste1->isEnabled());
    f.EditCut1->trigger();
    EXPECT_EQ(f.CodeEdit1->Text(), "");
    EXPECT_TRUE(f.EditUndo1->isEnabled());
    f.EditPaste1->trigger();
    f.EditUndo1->trigger();
    f.CodeMacroRecorder1.Stop();
    EXPECT_EQ(seen, (std::vector<TCodeEditorCommand>{ecSelectAll, ecCopy, ecCut, ecPaste, ecUndo}));
    ASSERT_EQ(f.CodeMacroRecorder1.EventCount(), 5);
    EXPECT_EQ(f.CodeMacroRecorder1.Events(2).AsString(), "ecCut");
    EXPECT_EQ(f.CodeEdit1->Text(), "");
}

TEST_F(IniPadFixture, KeysOfTheWindowAndOfTheEditor)
{
    TIniPadForm f(nullptr, Tubes);
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.CodeEdit1->setFocus();
    std::vector<std::string> help;
    f.CodeEdit1->OnContextHelp = [&](TObject*, const std::string& word) { help.push_back(word); };
    f.CodeEdit1->SetCaretXY(BufferCoord(2, 1));
    QTest::keyClick(f.CodeEdit1, Qt::Key_F1);
    EXPECT_TRUE(help.empty());
    QTest::keyClick(f.CodeEdit1, Qt::Key_F1, Qt::ControlModifier);
    EXPECT_EQ(help, (std::vector<std::string>{"Copper"}));

    // Ctrl+N is the window's New (after the question), not the editor's line insertion.
    QTest::keyClick(f.CodeEdit1, Qt::Key_Z, Qt::NoModifier, 'z');
    ASSERT_EQ(f.CodeEdit1->Lines().Count(), 5);
    EXPECT_EQ(f.CodeEdit1->Lines().Get(0), "[zCopper]");
    Answers = {platform::mrCancel};
    QTest::keyClick(f.CodeEdit1, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(Messages.size(), 1u);
    EXPECT_EQ(f.CodeEdit1->Lines().Count(), 5);
    Answers = {platform::mrNo};
    QTest::keyClick(f.CodeEdit1, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(f.CodeEdit1->Lines().Count(), 0);
    EXPECT_EQ(f.FileName, "");

    // The recorder's keys: record typing, play it back.
    QTest::keyClick(f.CodeEdit1, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(f.CodeMacroRecorder1.State(), msRecording);
    QTest::keyClicks(f.CodeEdit1, "ab");
    QTest::keyClick(f.CodeEdit1, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(f.CodeEdit1, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(LinesOf(*f.CodeEdit1), (std::vector<std::string>{"abab"}));
    Answers = {platform::mrNo};
    f.close();
}

TEST_F(IniPadFixture, TabAndShiftTabIndentAsTheTabOptionsSayAndCtrlTabMovesTheFocusOn)
{
    const std::string file = (Dir / "tabs.ini").string();
    vt::test::WriteFileBytes(file, "[Copper]\nImperialOD=1/4\n    Key=1\nValue\n");
    TIniPadForm f(nullptr, file);
    // Something else in the window to take the focus.
    auto* other = new QLineEdit(&f);
    f.ToolBar1->addWidget(other);
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    const std::vector<std::string> loaded = LinesOf(*f.CodeEdit1);

    // Tab width 8, blanks for tabs, smart tabs (the line above gives the distance where it
    // reaches the caret), smart unindent.
    const struct {
        const char* Name;
        TBufferCoord Caret;
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
        int Line;             // 1-based line that changes
        const char* Expected; // its text afterwards
        int CaretX;           // the caret's column afterwards
    } cases[] = {
        // Below "[Copper]": to the end of its word, 8 columns.
        {"start of a line", {1, 2}, Qt::Key_Tab, Qt::NoModifier, 2, "        ImperialOD=1/4", 9},
        // "[Copper]" is too short to give a distance: to the next tab stop.
        {"mid-line", {11, 2}, Qt::Key_Tab, Qt::NoModifier, 2, "ImperialOD      =1/4", 17},
        // Below "ImperialOD=1/4": past its word, to its end.
        {"indented line", {5, 3}, Qt::Key_Tab, Qt::NoModifier, 3, "              Key=1", 15},
        // On an empty line the caret moves, and no trailing blanks are left behind.
        {"an empty line", {1, 5}, Qt::Key_Tab, Qt::NoModifier, 5, "", 6},
        // Shift+Tab: back to where the word of the line above starts; as Qt gives it from a
        // keyboard (Backtab) and as Tab with Shift.
        {"Shift+Tab, indented", {5, 3}, Qt::Key_Backtab, Qt::ShiftModifier, 3, "Key=1", 1},
        {"Shift+Tab as Tab", {5, 3}, Qt::Key_Tab, Qt::ShiftModifier, 3, "Key=1", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        f.CodeEdit1->Lines().Assign(loaded);
        f.CodeEdit1->setFocus();
        f.CodeEdit1->SetCaretXY(c.Caret);
        QTest::keyClick(f.CodeEdit1, c.Key, c.Mods);
        EXPECT_TRUE(f.CodeEdit1->hasFocus());
        std::vector<std::string> expected = loaded;
        expected[static_cast<std::size_t>(c.Line - 1)] = c.Expected;
        EXPECT_EQ(LinesOf(*f.CodeEdit1), expected);
        EXPECT_EQ(f.CodeEdit1->CaretXY(), BufferCoord(c.CaretX, c.Line));
    }

    // Ctrl+Tab and Ctrl+Shift+Tab move the focus on and leave the text alone.
    for (const auto& [key, mods] : {std::pair{Qt::Key_Tab, Qt::KeyboardModifiers(Qt::ControlModifier)},
                                    std::pair{Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier}}) {
        f.CodeEdit1->Lines().Assign(loaded);
        f.CodeEdit1->setFocus();
        ASSERT_TRUE(f.CodeEdit1->hasFocus());
        QTest::keyClick(f.CodeEdit1, key, mods);
        EXPECT_TRUE(other->hasFocus()) << mods.toInt();
        EXPECT_EQ(LinesOf(*f.CodeEdit1), loaded);
    }
    f.CodeEdit1->SetModified(false);
    Answers = {platform::mrNo};
    f.close();
}

TEST_F(IniPadFixture, TheEndOfALongLineBelowTheFirstIsReachedShownAndTypedAt)
{
    const std::string file = (Dir / "long.ini").string();
    const std::string longLine = "Key=" + std::string(2996, 'v'); // 3000 columns
    vt::test::WriteFileBytes(file, "[Set]\n" + longLine + "\nx=1\n");
    TIniPadForm f(nullptr, file);
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    TCodeEdit& e = *f.CodeEdit1;
    e.setFocus();

    // The horizontal bar reaches the line's end as loaded: its last position shows column 3000.
    QScrollBar* bar = e.horizontalScrollBar();
    EXPECT_GE(bar->maximum() + bar->pageStep() - 1, 3000);
    bar->setSliderPosition(bar->maximum()); // the thumb dragged to the end
    EXPECT_GE(e.LeftChar() + e.CharsInWindow() - 1, 3000);
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(e.LeftChar(), 1);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_GE(e.LeftChar() + e.CharsInWindow() - 1, 3000);
    bar->triggerAction(QAbstractSlider::SliderToMinimum);

    // End goes past the last character and shows it; a key typed there is taken.
    e.SetCaretXY(BufferCoord(1, 2));
    QTest::keyClick(&e, Qt::Key_End);
    EXPECT_EQ(e.CaretXY(), BufferCoord(3001, 2));
    EXPECT_LE(e.LeftChar(), 3001);
    EXPECT_GE(e.LeftChar() + e.CharsInWindow() - 1, 3001);
    QTest::keyClick(&e, Qt::Key_Z, Qt::NoModifier, 'z');
    EXPECT_EQ(e.Lines().Get(1), longLine + "z");
    EXPECT_EQ(e.CaretXY(), BufferCoord(3002, 2));
    // Selected to its start and back, the whole line.
    QTest::keyClick(&e, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(e.SelText(), longLine + "z");
    QTest::keyClick(&e, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(e.CaretXY(), BufferCoord(3002, 2));

    // Saved as typed.
    f.FileSave1Execute();
    EXPECT_EQ(vt::test::ReadFileBytes(file), "[Set]\n" + longLine + "z\nx=1\n");

    // A narrower file opened next starts from the first width again; New likewise.
    f.OpenFile(Tubes);
    EXPECT_EQ(e.MaxScrollWidth(), 1024);
    f.OpenFile(file);
    EXPECT_EQ(e.MaxScrollWidth(), 3001);
    f.FileNew1Execute();
    EXPECT_EQ(e.MaxScrollWidth(), 1024);
    f.close();
}

TEST_F(IniPadFixture, LineCountLineNumbersColourAndGutterClicks)
{
    TIniPadForm f(nullptr, Tubes);
    f.Statistics1Click();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], "Line Count: 5");

    f.LineNumbers1->trigger();
    EXPECT_TRUE(f.LineNumbers1->isChecked());
    EXPECT_TRUE(f.CodeEdit1->Gutter().ShowLineNumbers());
    f.LineNumbers1->trigger();
    EXPECT_FALSE(f.CodeEdit1->Gutter().ShowLineNumbers());

    platform::SetColorDialogHandler([](QColor& c, const std::string&) {
        c = QColor(255, 255, 224);
        return true;
    });
    f.ColorSelect1->trigger();
    EXPECT_EQ(f.CodeEdit1->Color(), RGBToColor(255, 255, 224));
    platform::SetColorDialogHandler([](QColor& c, const std::string&) {
        c = QColor(0, 0, 0);
        return false;
    });
    f.ColorSelect1->trigger();
    EXPECT_EQ(f.CodeEdit1->Color(), RGBToColor(255, 255, 224));

    // A gutter click takes the line's plain marks away and leaves its bookmarks.
    auto mark = std::make_unique<TCodeEditMark>(f.CodeEdit1);
    mark->SetLine(3);
    f.CodeEdit1->Marks().Add(std::move(mark));
    f.CodeEdit1->SetBookMark(5, 1, 3);
    ASSERT_TRUE(f.CodeEdit1->OnGutterClick);
    f.CodeEdit1->OnGutterClick(f.CodeEdit1, mbLeft, 2, 40, 3, nullptr);
    ASSERT_EQ(f.CodeEdit1->Marks().Count(), 1);
    EXPECT_TRUE(f.CodeEdit1->IsBookmark(5));
}

TEST_F(IniPadFixture, PrintsTheTextWithoutAPrinterDialog)
{
    TIniPadForm f(nullptr, Tubes);
    const std::string pdf = (Dir / "out.pdf").string();
    f.Printer().setOutputFormat(QPrinter::PdfFormat);
    f.Printer().setOutputFileName(QString::fromStdString(pdf));
    f.FilePrint1Execute();
    EXPECT_EQ(platform::PrintDialogCount(), 0);
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_EQ(vt::test::ReadFileBytes(pdf).substr(0, 5), "%PDF-");
    EXPECT_EQ(f.CodeEditPrint1.Lines().size(), 5u);
    // Print Setup runs the printer dialog (cancelled without a handler).
    f.FilePrintSetup1Execute();
    EXPECT_EQ(platform::PrintDialogCount(), 1);
}

TEST_F(IniPadFixture, EachPrintWithoutPrinterAsksForItsOwnPdfFile)
{
    platform::SetPrinterInstalledOverride(false);
    TIniPadForm f(nullptr, Tubes);
    Files = {(Dir / "first.pdf").string(), (Dir / "second.pdf").string()};
    f.FilePrint1Execute();
    ASSERT_TRUE(fs::exists(Dir / "first.pdf"));
    vt::test::WriteFileBytes((Dir / "first.pdf").string(), "kept");
    // The second job must not go silently over the first job's file.
    f.FilePrint1Execute();
    platform::SetPrinterInstalledOverride(std::nullopt);
    EXPECT_EQ(Dialogs.size(), 2u);
    EXPECT_EQ(vt::test::ReadFileBytes((Dir / "first.pdf").string()), "kept");
    EXPECT_EQ(vt::test::ReadFileBytes((Dir / "second.pdf").string()).substr(0, 5), "%PDF-");
}

TEST_F(IniPadFixture, ShownModallyItEndsWithOkOnceClosingIsAllowed)
{
    TIniPadForm f(nullptr, Tubes);
    Type(f, "x");
    int result = -1;
    QTimer::singleShot(0, &f, [&] {
        // The first close is refused (Cancel at the question), the second allowed (No).
        Answers = {platform::mrCancel, platform::mrNo};
        f.close();
        EXPECT_TRUE(f.isVisible());
        f.close();
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        ADD_FAILURE() << "the modal loop did not end";
        Answers = {platform::mrNo};
        f.close();
    });
    guard.start(20000);
    result = f.ShowModal();
    EXPECT_EQ(result, platform::mrOK);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(Messages.size(), 2u);
}
