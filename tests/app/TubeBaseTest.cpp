// The tube-set picker: listing the sets, Accept and Cancel, editing the file, rebuilding the
// default set; the main window's command loading the picked set.
#include "tests/app/AppFixture.h"

#include <QAction>
#include <QListWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <sys/stat.h>

#include "app/TubeBase.h"
#include "inipad/MvIniPad.h"
#include "app/UpDown.h"
#include "engine/VtTubes.h"
#include "app/AppSettings.h"
#include "foundation/MvIniFiles.h"
#include "platform/Profile.h"

namespace {

// Five small sizes in a set of their own.
const char* const kSmallSet = "[Small Copper]\n"
                              "ImperialOD=1/4,3/8,1/2,5/8,3/4\n"
                              "MetricNom=6,10,12,15,18\n"
                              "MetricOD=6.350,9.525,12.700,15.875,19.050\n"
                              "WallThickness=0.71,0.71,0.76,0.81,0.89\n"
                              "MetricID=4.930,8.105,11.180,14.255,17.270\n";

// Runs the picker modally with Action done inside its loop; should the action not close it, the
// test fails instead of hanging.
int RunModal(TTubeForm& form, const std::function<void()>& Action)
{
    QTimer::singleShot(0, Action);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &form, [&form] {
        ADD_FAILURE() << "the picker stayed open";
        form.done(-1);
    });
    guard.start(10000);
    return form.exec();
}

std::vector<std::string> Listed(const TTubeForm& form)
{
    std::vector<std::string> r;
    for (int i = 0; i < form.ListBox1->count(); ++i) r.push_back(form.ListBox1->item(i)->text().toStdString());
    return r;
}

class TubeFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dir = vt::test::MakeTempDir("tubes");
        File = (Dir / "Tubes.ini").string();
    }
    void Write(const std::string& text) { vt::test::WriteFileBytes(File, text); }

    std::filesystem::path Dir;
    std::string File;
};

} // namespace

TEST_F(TubeFormTest, ListsTheSetsInFileOrderAndSelectsTheFirst)
{
    Write("; tube sets\n[Metric K]\nMetricNom=6\n\n[ACR Hard]\nMetricNom=6\n[Standard Copper Tube]\nMetricNom=6\n");
    TTubeForm form;
    form.FileName = File;
    form.ListTubeSets();
    EXPECT_EQ(Listed(form), (std::vector<std::string>{"Metric K", "ACR Hard", "Standard Copper Tube"}));
    EXPECT_EQ(form.ListBox1->currentRow(), 0);
    EXPECT_TRUE(form.ToolButton1->isEnabled());
    EXPECT_EQ(form.windowTitle(), "Tube Database");
    const std::pair<QAction*, const char*> hints[] = {{form.ToolButton1, "Accept"},
                                                      {form.ToolButton2, "Cancel"},
                                                      {form.ToolButton3, "Edit Database"},
                                                      {form.ToolButton4, "Rebuild default tube"}};
    for (const auto& [button, hint] : hints) EXPECT_EQ(button->toolTip(), hint);

    // Showing the window lists the file as it is then.
    Write("[Only]\n");
    form.show();
    EXPECT_EQ(Listed(form), (std::vector<std::string>{"Only"}));
    // A hint goes to the window's status bar.
    QStatusTipEvent tip("Accept");
    QApplication::sendEvent(form.ToolBar1, &tip);
    EXPECT_EQ(form.StatusBar1->currentMessage(), "Accept");
}

TEST_F(TubeFormTest, SectionNamesKeepTheirBytes)
{
    Write("[K\xE4ltetechnik]\n[Rohr \xB5m]\n");
    TTubeForm form;
    form.FileName = File;
    form.ListTubeSets();
    EXPECT_EQ(form.ListBox1->item(0)->text(), QString::fromUtf8("K\u00e4ltetechnik"));
    form.ListBox1->setCurrentRow(1);
    form.ToolButton1Click();
    EXPECT_EQ(form.TubeSet, "Rohr \xB5m");
}

TEST_F(TubeFormTest, RebuildListsTheStandardSetLast)
{
    Write("[Metric K]\nMetricNom=6\n[ACR Hard]\nMetricNom=6\n");
    TTubeForm form;
    form.FileName = File;
    form.ListTubeSets();
    form.ListBox1->setCurrentRow(1);
    form.ToolButton4->trigger();
    EXPECT_EQ(Listed(form), (std::vector<std::string>{"Metric K", "ACR Hard", "Standard Copper Tube"}));
    EXPECT_EQ(form.ListBox1->currentRow(), 0);
    // The rebuilt set is the whole default table.
    std::string name = engine::StandardTubeSection;
    engine::LoadTubeType(File, name);
    EXPECT_EQ(name, engine::StandardTubeSection);
    EXPECT_EQ(engine::TubeCount(), 14);

    // Rebuilding again rewrites the set where it stands.
    form.ToolButton4Click();
    EXPECT_EQ(Listed(form), (std::vector<std::string>{"Metric K", "ACR Hard", "Standard Copper Tube"}));

    // A missing file is created with the default set.
    std::filesystem::remove(File);
    form.ToolButton4Click();
    EXPECT_EQ(Listed(form), (std::vector<std::string>{"Standard Copper Tube"}));
}

TEST_F(TubeFormTest, RebuildThatCannotWriteRaisesAndKeepsTheList)
{
    Write("[Metric K]\n");
    TTubeForm form;
    form.FileName = File;
    form.ListTubeSets();
    // A folder where the file should be cannot be written, whoever runs the test.
    form.FileName = (Dir / "folder").string();
    std::filesystem::create_directories(form.FileName);
    EXPECT_ANY_THROW(form.ToolButton4Click());
    EXPECT_EQ(Listed(form), (std::vector<std::string>{"Metric K"}));
}

// A tube file that is there but cannot be read (a folder or a FIFO in its place, which root cannot
// read as a file either) lists nothing, as an empty one does, but says why, in the start's words;
// a rebuild, which would lose the file's other sets, says why it cannot write.
TEST_F(TubeFormTest, AFileThatCannotBeReadIsSaidWhenListedAndWhenRebuilt)
{
    std::vector<std::string> messages;
    platform::SetMessageHandler([&messages](const platform::MessageRequest& r) {
        messages.push_back(r.text);
        return platform::mrOK;
    });
    const struct {
        const char* name;
        std::function<void()> make;
        std::string why;
    } cases[] = {
        {"folder", [this] { std::filesystem::create_directory(File); }, std::strerror(EISDIR)},
        {"FIFO", [this] { ASSERT_EQ(::mkfifo(File.c_str(), 0600), 0); }, "Not a plain file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(File);
        c.make();
        const std::string cannot = "Cannot read the tube database " + File + ": " + c.why + ".";
        messages.clear();
        TTubeForm form;
        form.FileName = File;
        std::vector<std::string> edited;
        form.SetEditDatabase([&edited](const std::string& name) { edited.push_back(name); });
        form.show();
        EXPECT_TRUE(Listed(form).empty());
        EXPECT_FALSE(form.ToolButton1->isEnabled());
        // Said once the window is up.
        EXPECT_TRUE(QTest::qWaitFor([&messages] { return !messages.empty(); }));
        EXPECT_EQ(messages, std::vector<std::string>{cannot});
        // Listed again after the editor: said again.
        messages.clear();
        form.ToolButton3->trigger();
        EXPECT_EQ(edited, std::vector<std::string>{File});
        EXPECT_EQ(messages, std::vector<std::string>{cannot});

        messages.clear();
        try {
            form.ToolButton4Click();
            ADD_FAILURE() << "the rebuild raised nothing";
        } catch (const EIniFileException& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to write to " + File + ": " + c.why + ".");
        }
        EXPECT_EQ(platform::WhyUnreadable(File), c.why) << "the file was replaced";

        // Closed before it is said: nothing to say to a window that is gone.
        form.hide();
        messages.clear();
        form.show();
        form.hide();
        bool later = false; // run after what the showing queued
        QTimer::singleShot(0, [&later] { later = true; });
        EXPECT_TRUE(QTest::qWaitFor([&later] { return later; }));
        EXPECT_TRUE(messages.empty());
    }
    platform::SetMessageHandler(nullptr);
}

TEST_F(TubeFormTest, AnEmptyFileLeavesNothingToAccept)
{
    for (const char* text : {"", "; no sections\nkey=value\n"}) {
        SCOPED_TRACE(text);
        Write(text);
        TTubeForm form;
        form.FileName = File;
        form.show();
        EXPECT_TRUE(Listed(form).empty());
        EXPECT_FALSE(form.ToolButton1->isEnabled());
        // Neither the button nor a double click closes the window or raises.
        form.ToolButton1Click();
        form.ListBox1DblClick();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.result(), QDialog::Rejected);
        EXPECT_TRUE(form.TubeSet.empty());
    }
    // A file that does not exist lists nothing too.
    TTubeForm form;
    form.FileName = (Dir / "missing.ini").string();
    form.ListTubeSets();
    EXPECT_TRUE(Listed(form).empty());
    EXPECT_FALSE(form.ToolButton1->isEnabled());
    EXPECT_FALSE(std::filesystem::exists(form.FileName));
}

TEST_F(TubeFormTest, EditDatabaseListsTheSetsTheEditorAdded)
{
    Write("[Standard Copper Tube]\nMetricNom=6\n");
    TTubeForm form;
    form.FileName = File;
    EXPECT_FALSE(form.ToolButton3->isEnabled()); // no editor to run
    form.ToolButton3Click();

    std::vector<std::string> edited;
    form.SetEditDatabase([&](const std::string& name) {
        edited.push_back(name);
        std::ofstream(name, std::ios::app) << "[Added Set]\nMetricNom=8\n";
    });
    EXPECT_TRUE(form.ToolButton3->isEnabled());
    form.ListTubeSets();
    form.ToolButton3->trigger();
    EXPECT_EQ(edited, std::vector<std::string>{File});
    EXPECT_EQ(Listed(form), (std::vector<std::string>{"Standard Copper Tube", "Added Set"}));
}

TEST_F(TubeFormTest, AcceptPicksTheSelectedSetAndCancelNone)
{
    Write("[First]\n[Second]\n[Third]\n");
    TTubeForm form;
    form.FileName = File;
    EXPECT_EQ(RunModal(form,
                       [&form] {
                           form.ListBox1->setCurrentRow(1);
                           form.ToolButton1->trigger();
                       }),
              QDialog::Accepted);
    EXPECT_EQ(form.TubeSet, "Second");

    EXPECT_EQ(RunModal(form,
                       [&form] {
                           // Shown again: the list starts from the first set.
                           EXPECT_EQ(form.ListBox1->currentRow(), 0);
                           const QPoint at = form.ListBox1->visualItemRect(form.ListBox1->item(2)).center();
                           QTest::mouseClick(form.ListBox1->viewport(), Qt::LeftButton, {}, at);
                           QTest::mouseDClick(form.ListBox1->viewport(), Qt::LeftButton, {}, at);
                       }),
              QDialog::Accepted);
    EXPECT_EQ(form.TubeSet, "Third");

    EXPECT_EQ(RunModal(form, [&form] { form.ToolButton2->trigger(); }), QDialog::Rejected);
    EXPECT_TRUE(form.TubeSet.empty());

    form.TubeSet = "First";
    EXPECT_EQ(RunModal(form, [&form] { QTest::keyClick(form.ListBox1, Qt::Key_Escape); }), QDialog::Rejected);
    EXPECT_TRUE(form.TubeSet.empty());
}

TEST_F(TubeFormTest, KeyboardAlonePicksASet)
{
    Write("[First]\n[Second]\n[Third]\n");
    TTubeForm form;
    form.FileName = File;
    // Return, and Enter as the keypad sends it.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_Return, Qt::NoModifier},
                                                              {Qt::Key_Enter, Qt::KeypadModifier}};
    for (const auto& [enter, modifiers] : keys) {
        EXPECT_EQ(RunModal(form,
                           [&form, enter, modifiers] {
                               form.ListBox1->setFocus();
                               QTest::keyClick(form.ListBox1, Qt::Key_Down);
                               QTest::keyClick(form.ListBox1, Qt::Key_Down);
                               QTest::keyClick(form.ListBox1, enter, modifiers);
                           }),
                  QDialog::Accepted)
            << enter;
        EXPECT_EQ(form.TubeSet, "Third") << enter;
    }
}

TEST_F(TubeFormTest, TabReachesEveryButtonAndSpacePressesIt)
{
    Write("[First]\n[Second]\n");
    TTubeForm form;
    form.FileName = File;
    std::vector<std::string> edited;
    form.SetEditDatabase([&edited](const std::string& name) { edited.push_back(name); });
    struct Step {
        const char* name;
        QAction* button; // the button Tab ends on
    };
    const Step steps[] = {{"Accept", form.ToolButton1},
                          {"Cancel", form.ToolButton2},
                          {"Edit Database", form.ToolButton3},
                          {"Rebuild default tube", form.ToolButton4}};
    std::vector<std::string> reached;
    EXPECT_EQ(RunModal(form,
                       [&] {
                           QApplication::setActiveWindow(&form);
                           EXPECT_EQ(QApplication::focusWidget(), form.ListBox1) << "the list has the focus first";
                           for (const Step& s : steps) {
                               QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                               if (QApplication::focusWidget() == form.ToolBar1->widgetForAction(s.button))
                                   reached.push_back(s.name);
                               if (s.button == form.ToolButton3 || s.button == form.ToolButton4)
                                   QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
                           }
                           // Round to the list again, where Escape closes the window.
                           QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                           EXPECT_EQ(QApplication::focusWidget(), form.ListBox1);
                           QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                       }),
              QDialog::Rejected);
    EXPECT_EQ(reached, (std::vector<std::string>{"Accept", "Cancel", "Edit Database", "Rebuild default tube"}));
    EXPECT_EQ(edited, std::vector<std::string>{File});
    EXPECT_EQ(Listed(form), (std::vector<std::string>{"First", "Second", "Standard Copper Tube"}));
}

using MainTubesTest = AppFixture;

TEST_F(MainTubesTest, OkLoadsThePickedSetAndRangesTheUpDowns)
{
    std::ofstream(ProgramDir / "Tubes.ini", std::ios::app) << kSmallSet;
    Start();
    EXPECT_FALSE(Form()->HasTubeForm()); // made on first use only
    QAction* command = Form()->findChild<QAction*>("ActionEditTubes");
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->isEnabled());
    QTest::keyClick(Form(), Qt::Key_F9);
    ASSERT_EQ(Form()->LineStates(), (std::array<int, 3>{1, 1, 1}));

    QTimer::singleShot(0, [this] {
        TTubeForm& form = Form()->TubeForm();
        EXPECT_EQ(form.FileName, (ProgramDir / "Tubes.ini").string());
        ASSERT_EQ(Listed(form), (std::vector<std::string>{"Standard Copper Tube", "Small Copper"}));
        form.ListBox1->setCurrentRow(1);
        form.ToolButton1->trigger();
    });
    command->trigger();
    EXPECT_EQ(Panel(1), "Small Copper");
    EXPECT_EQ(Form()->TubeSet, "Small Copper");
    EXPECT_EQ(engine::TubeCount(), 5);
    for (const auto& c : Form()->Lines) {
        EXPECT_EQ(c.UpDown->Min(), 0);
        EXPECT_EQ(c.UpDown->Max(), 4);
        EXPECT_LE(c.UpDown->Position(), 4);
    }
    EXPECT_EQ(Form()->LineStates(), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(Panel(0), "Not Solved...");
    EXPECT_TRUE(Messages.empty());

    // The choice is kept with the settings.
    Restart();
    EXPECT_EQ(Panel(1), "Small Copper");
    EXPECT_EQ(engine::TubeCount(), 5);
}

TEST_F(MainTubesTest, CancelKeepsTheSetInUseEvenAfterTheFileWasEdited)
{
    Start();
    QTest::keyClick(Form(), Qt::Key_F9);
    // The editor rewrites the set in use with five sizes; the picker is then cancelled.
    Form()->EditTubeDatabase = [](const std::string& file) {
        vt::test::WriteFileBytes(file, std::string(kSmallSet).replace(1, 12, "Standard Copper Tube"));
    };
    QTimer::singleShot(0, [this] {
        TTubeForm& form = Form()->TubeForm();
        form.ToolButton3->trigger();
        EXPECT_EQ(Listed(form), (std::vector<std::string>{"Standard Copper Tube"}));
        form.ToolButton2->trigger();
    });
    Form()->ActionEditTubesExecute();
    EXPECT_EQ(engine::TubeCount(), 14);
    EXPECT_EQ(Panel(1), "Standard Copper Tube");
    for (const auto& c : Form()->Lines) EXPECT_EQ(c.UpDown->Max(), 13);
    // Any return from the picker ends the standing results.
    EXPECT_EQ(Form()->LineStates(), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(MainTubesTest, APickedSetThatIsGoneLoadsTheDefaultSet)
{
    Start();
    QTimer::singleShot(0, [this] {
        TTubeForm& form = Form()->TubeForm();
        // The set is picked, but the file loses it before the main window reads it.
        vt::test::WriteFileBytes(ProgramDir / "Tubes.ini", "[Gone]\nMetricNom=6\n");
        form.ListTubeSets();
        form.ToolButton1->trigger();
        vt::test::WriteFileBytes(ProgramDir / "Tubes.ini", "");
    });
    Form()->ActionEditTubesExecute();
    EXPECT_EQ(Form()->TubeSet, engine::DefaultTubeSection);
    EXPECT_EQ(Panel(1), engine::DefaultTubeSection);
    EXPECT_EQ(engine::TubeCount(), 14);
    for (const auto& c : Form()->Lines) EXPECT_EQ(c.UpDown->Max(), 13);
}

// A stored set that the file lacks, or holds damaged, for now: the sizing falls back, but the
// choice is not written over with the fall-back; it is in use again once the file holds it.
TEST_F(MainTubesTest, AStoredSetTheFileLacksOrHoldsDamagedIsChosenAgainOnceItIsBack)
{
    const std::string tubes = (ProgramDir / "Tubes.ini").string();
    const std::string shipped = vt::test::ReadFileBytes(tubes);
    const struct {
        const char* name;
        std::string file; // empty: no tube file there
        const char* said;
        const char* panel;
    } cases[] = {
        {"lacks it", shipped, "The tube set \"Small Copper\" is not in ", "Default Tube"},
        {"holds it damaged", shipped + std::string(kSmallSet).replace(std::string(kSmallSet).find("6,10,"), 5, ""),
         "Error reading tube database...", "Standard Copper Tube (built-in)"},
        {"is not there", "", "The tube set \"Small Copper\" is not in ", "Default Tube"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The user picked the set; it is stored.
        vt::test::WriteFileBytes(tubes, shipped + kSmallSet);
        Start();
        QTimer::singleShot(0, [this] {
            TTubeForm& form = Form()->TubeForm();
            const std::vector<std::string> listed = Listed(form);
            const auto at = std::find(listed.begin(), listed.end(), "Small Copper");
            EXPECT_NE(at, listed.end());
            if (at == listed.end()) return form.ToolButton2->trigger();
            form.ListBox1->setCurrentRow(static_cast<int>(at - listed.begin()));
            form.ToolButton1->trigger();
        });
        Form()->ActionEditTubesExecute();
        ASSERT_EQ(Panel(1), "Small Copper");
        Stop();

        if (c.file.empty()) std::filesystem::remove(tubes);
        else vt::test::WriteFileBytes(tubes, c.file);
        Messages.clear();
        Start();
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_NE(Messages[0].find(c.said), std::string::npos) << Messages[0];
        if (c.file == shipped) {
            EXPECT_NE(Messages[0].find(tubes + "; \"Default Tube\" is used."), std::string::npos) << Messages[0];
        }
        if (c.file.empty()) {
            EXPECT_NE(Messages[0].find(tubes + ", which is missing; \"Default Tube\" is used."), std::string::npos)
                << Messages[0];
        }
        EXPECT_EQ(Panel(1), c.panel);
        EXPECT_EQ(engine::TubeCount(), 14);
        Stop();

        // The file holds the set again: it is the one in use, without a word.
        vt::test::WriteFileBytes(tubes, shipped + kSmallSet);
        Messages.clear();
        Start();
        EXPECT_TRUE(Messages.empty()) << Messages.front();
        EXPECT_EQ(Panel(1), "Small Copper");
        EXPECT_EQ(engine::TubeCount(), 5);
        Stop();
    }
}

TEST_F(MainTubesTest, EditDatabaseOpensTheEditorWindowOnTheTubeFileAndTheAddedSetIsPicked)
{
    Start();
    EXPECT_FALSE(Form()->HasIniPadForm()); // made on first use only
    const std::string tubes = (ProgramDir / "Tubes.ini").string();
    bool edited = false;
    QTimer::singleShot(0, [&] {
        TTubeForm& picker = Form()->TubeForm();
        ASSERT_TRUE(picker.ToolButton3->isEnabled());
        // Inside the editor window's own loop: add a set at the end, save, close.
        QTimer::singleShot(0, [&] {
            TIniPadForm& pad = Form()->IniPadForm();
            EXPECT_TRUE(pad.isVisible());
            EXPECT_TRUE(pad.isModal());
            EXPECT_EQ(pad.FileName, tubes);
            EXPECT_EQ(pad.windowTitle(), QString::fromStdString(tubes));
            TCodeEdit& e = *pad.CodeEdit1;
            e.CommandProcessor(ecEditorBottom, '\0', nullptr);
            e.SetSelTextExternal(std::string("\r\n") + kSmallSet);
            EXPECT_EQ(pad.StatusPanel0->text(), "Modified...");
            pad.FileSave1->trigger();
            EXPECT_EQ(pad.StatusPanel0->text(), "Ready...");
            pad.FileExit1->trigger();
            edited = true;
        });
        picker.ToolButton3->trigger();
        EXPECT_TRUE(edited);
        EXPECT_FALSE(Form()->IniPadForm().isVisible());
        // Listed again once the editor closed.
        ASSERT_EQ(Listed(picker), (std::vector<std::string>{"Standard Copper Tube", "Small Copper"}));
        picker.ListBox1->setCurrentRow(1);
        picker.ToolButton1->trigger();
    });
    QAction* command = Form()->findChild<QAction*>("ActionEditTubes");
    ASSERT_NE(command, nullptr);
    command->trigger();
    EXPECT_TRUE(edited);
    EXPECT_EQ(Panel(1), "Small Copper");
    EXPECT_EQ(engine::TubeCount(), 5);
    for (const auto& c : Form()->Lines) EXPECT_EQ(c.UpDown->Max(), 4);
    EXPECT_TRUE(Messages.empty());
}

TEST_F(MainTubesTest, AnEditorWindowShownWithEditsAsksBeforeTheTubeFileReplacesThem)
{
    const std::string other = (ProgramDir / "Other.ini").string();
    vt::test::WriteFileBytes(other, "[Other]\n");
    Start();
    // As started with a file on the command line.
    TIniPadForm& pad = Form()->IniPadForm(other);
    pad.show();
    EXPECT_EQ(pad.FileName, other);
    pad.CodeEdit1->CommandProcessor(ecChar, 'x', nullptr);
    // The question is not answered with Yes or No: the edits stay and the window is not shown modally.
    Form()->EditInIniPad((ProgramDir / "Tubes.ini").string());
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], "Other.ini not saved.\nSave now?");
    EXPECT_EQ(pad.FileName, other);
    EXPECT_EQ(pad.CodeEdit1->Lines().Get(0), "x[Other]");
    EXPECT_FALSE(pad.isModal());
    pad.SetModified(false);
    pad.close();
}

TEST_F(MainTubesTest, ClosingTheProgramAsksForTheEditorsEditsAndCancelKeepsBothWindows)
{
    const std::string other = (ProgramDir / "Other.ini").string();
    vt::test::WriteFileBytes(other, "[Other]\n");
    Start();
    // As started with a file on the command line.
    TIniPadForm& pad = Form()->IniPadForm(other);
    pad.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pad));
    pad.CodeEdit1->CommandProcessor(ecChar, 'x', nullptr);
    // Cancel (the fixture's answer to a question): nothing closes, and the question comes once.
    EXPECT_FALSE(Form()->close());
    QCoreApplication::processEvents();
    EXPECT_EQ(Messages, std::vector<std::string>{"Other.ini not saved.\nSave now?"});
    EXPECT_TRUE(Form()->isVisible());
    EXPECT_TRUE(pad.isVisible());
    EXPECT_EQ(pad.CodeEdit1->Lines().Get(0), "x[Other]");
    // No: the edits go and the program closes.
    platform::SetMessageHandler([this](const platform::MessageRequest& r) {
        Messages.push_back(r.text);
        return platform::mrNo;
    });
    EXPECT_TRUE(Form()->close());
    EXPECT_FALSE(pad.isVisible());
    EXPECT_EQ(vt::test::ReadFileBytes(other), "[Other]\n");
}

TEST_F(MainTubesTest, AMissingTubeFileIsEditedFromAnEmptyText)
{
    Start();
    TIniPadForm& pad = Form()->IniPadForm();
    pad.OpenFile((ProgramDir / "Limits.ini").string());
    ASSERT_GT(pad.CodeEdit1->Lines().Count(), 0);
    const std::string missing = (ProgramDir / "New tubes.ini").string();
    ASSERT_TRUE(pad.EditFile(missing));
    // No other file's text can end up saved under the new name.
    EXPECT_EQ(pad.CodeEdit1->Lines().Count(), 0);
    EXPECT_EQ(pad.FileName, missing);
}

// A tube database or settings file that is there but cannot be read is used as missing: the start
// says so once, with each file's path and why, and runs on the standard sizes.
TEST_F(MainTubesTest, AnUnreadableTubeDatabaseOrSettingsFileIsSaidOnceAtStart)
{
    const std::string tubes = (ProgramDir / "Tubes.ini").string();
    const std::string limits = (ProgramDir / "Limits.ini").string();
    const std::string settings = app::SettingsFileName();
    ASSERT_FALSE(settings.empty());
    const std::string shipped = vt::test::ReadFileBytes(tubes);
    const std::string shippedLimits = vt::test::ReadFileBytes(limits);
    const struct {
        const char* name;
        std::vector<std::string> unreadable;
    } cases[] = {
        {"tube database", {tubes}},
        {"settings", {settings}},
        {"colour limits", {limits}},
        {"all", {tubes, settings, limits}},
    };
    const std::string why = std::strerror(EISDIR);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder in the file's place (which root, too, cannot read as a file).
        for (const std::string& f : c.unreadable) {
            std::filesystem::remove(f);
            std::filesystem::create_directories(f);
        }
        Messages.clear();
        InitialiseUnits();
        Start();
        ASSERT_EQ(Messages.size(), 1u);
        for (const std::string& f : {tubes, settings, limits}) {
            const bool said = Messages[0].find(f + ": " + why + ".") != std::string::npos;
            EXPECT_EQ(said, std::count(c.unreadable.begin(), c.unreadable.end(), f) == 1) << f << "\n" << Messages[0];
        }
        EXPECT_EQ(Messages[0].find("Cannot read the tube database") != std::string::npos,
                  c.unreadable.front() == tubes);
        EXPECT_EQ(engine::TubeCount(), 14);
        Stop();
        for (const std::string& f : c.unreadable) std::filesystem::remove_all(f);
        vt::test::WriteFileBytes(tubes, shipped);
        vt::test::WriteFileBytes(limits, shippedLimits);
    }
    // All readable again: nothing to say.
    Messages.clear();
    InitialiseUnits();
    Start();
    EXPECT_TRUE(Messages.empty());
}

// Calculate > Edit Tube Database on a tube file that cannot be read: the picker says why it lists
// nothing, and Rebuild default tube why it cannot write.
TEST_F(MainTubesTest, AnUnreadableTubeDatabaseIsSaidByThePickerAndItsRebuild)
{
    const std::string tubes = (ProgramDir / "Tubes.ini").string();
    std::filesystem::remove(tubes);
    std::filesystem::create_directory(tubes);
    Messages.clear();
    InitialiseUnits();
    Start();
    ASSERT_EQ(Messages.size(), 1u); // the start's
    Messages.clear();
    const std::string why = std::strerror(EISDIR);
    QTimer::singleShot(0, [this, &tubes, &why] {
        TTubeForm& form = Form()->TubeForm();
        EXPECT_TRUE(Listed(form).empty());
        EXPECT_TRUE(QTest::qWaitFor([this] { return !Messages.empty(); }));
        EXPECT_EQ(Messages, std::vector<std::string>{"Cannot read the tube database " + tubes + ": " + why + "."});
        QTest::mouseClick(form.ToolBar1->widgetForAction(form.ToolButton4), Qt::LeftButton);
        EXPECT_EQ(Messages.back(), "Unable to write to " + tubes + ": " + why + ".");
        EXPECT_TRUE(Listed(form).empty());
        form.ToolButton2->trigger();
    });
    QAction* command = Form()->findChild<QAction*>("ActionEditTubes");
    ASSERT_NE(command, nullptr);
    command->trigger();
    EXPECT_EQ(Messages.size(), 2u);
    EXPECT_TRUE(std::filesystem::is_directory(tubes));
    EXPECT_EQ(engine::TubeCount(), 14);
}
