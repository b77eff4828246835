// The dialogs of the main window: design limits, project properties, about box and splash.
#include "tests/app/AppFixture.h"
#include "tests/app/StoredSettings.h"

#include <QCheckBox>
#include <QClipboard>
#include <QMimeData>
#include <QTextCursor>
#include <functional>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include "app/MvAbout.h"
#include "app/MvAboutDlg.h"
#include "app/MvPropertiesDlg.h"
#include "app/SelectionTable.h"
#include "app/Settings.h"
#include "app/TubeBase.h"
#include "app/URLLabel.h"
#include "app/UpDown.h"
#include "engine/VtCalc.h"
#include "entry/MvFieldNote.h"
#include "foundation/MvRegistryTools.h"
#include "platform/Registry.h"
#include "tests/grid/GridTestUtil.h"

using SettingsFormTest = AppFixture;

// A value that is not what was typed (set to its limit, or read from a text that had to be
// cleaned) stays on show with its note at Accept; Accept again takes it.
TEST_F(SettingsFormTest, AcceptWaitsForAValueNotTakenAsTypedToBeSeen)
{
    // Each case gives the text typed into the suction limit, the cell text shown after the first
    // Accept, the field note, and the value finally taken by the second Accept.
    struct Case {
        const char* typed;
        const char* shown;
        const char* note;
        double taken;
    };
    const Case cases[] = {
        {"5", "3.00", "5 is above the highest value: set to 3.00", 3.0},
        {"1.2.5", "1.25", R"("1.2.5" was read as 1.25)", 1.25},
    };
    Start();
    TSettingsForm& form = *Windows->SettingsForm;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The notes are cleared first, so the count and last note checked below belong to this
        // case only.
        ResetFieldNotes();
        const double before = engine::DtSuction;
        // exec blocks in its own event loop. A zero-delay timer runs the typing and button presses
        // inside that loop, once the dialog is up.
        QTimer::singleShot(0, [&form, &c, before] {
            QApplication::setActiveWindow(&form);
            form.EntryGrid1->setFocus();
            form.EntryGrid1->FocusCell(1, 1, true);
            QTest::keyClicks(form.EntryGrid1, c.typed);
            ASSERT_TRUE(form.EntryGrid1->EditorMode());
            // The first Accept only shows the corrected value and its note. The dialog stays open
            // and DtSuction is not yet changed.
            form.ToolButton1->trigger();
            EXPECT_TRUE(form.isVisible());
            EXPECT_EQ(form.EntryGrid1->GetCells(1, 1), c.shown);
            EXPECT_EQ(LastFieldNote(), c.note);
            EXPECT_DOUBLE_EQ(engine::DtSuction, before);
            form.ToolButton1->trigger();
        });
        const int beeps = platform::BeepCount();
        EXPECT_EQ(form.exec(), QDialog::Accepted);
        EXPECT_DOUBLE_EQ(engine::DtSuction, c.taken);
        // The correction beeps exactly once per case, and only one note is given across both
        // Accepts.
        EXPECT_EQ(platform::BeepCount(), beeps + 1);
        EXPECT_EQ(FieldNoteCount(), 1);
        EXPECT_DOUBLE_EQ(std::stod(Stored("Settings", "dts")), c.taken);
        EXPECT_EQ(Form()->LineStates(), (std::array<int, 3>{0, 0, 0}));
    }
}

// Where the user's locale writes a decimal comma, a limit typed or pasted with it is the limit
// meant, not ten times it (which the range check would then cut to 3.00).
TEST_F(SettingsFormTest, ADecimalCommaOfTheUserLocaleIsTheDecimalPoint)
{
    // UserLocale switches the user's locale to one with a decimal comma for this test and restores
    // the old one on leaving scope.
    gridtest::UserLocale locale(gridtest::CommaLocale());
    Start();
    TSettingsForm& form = *Windows->SettingsForm;
    const struct {
        bool paste;
        const char* input;
        double taken;
        int beeps; // a second decimal separator is refused
    } cases[] = {{false, "1,5", 1.5, 0}, {true, "2,5", 2.5, 0}, {false, "1.2,5", 1.25, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        QTimer::singleShot(0, [&form, &c] {
            QApplication::setActiveWindow(&form);
            form.EntryGrid1->setFocus();
            form.EntryGrid1->FocusCell(1, 1, true);
            if (c.paste) {
                // F2 opens the in-place editor. Its text is then selected so the pasted clipboard
                // text replaces it rather than joining it.
                QTest::keyClick(form.EntryGrid1, Qt::Key_F2);
                QGuiApplication::clipboard()->setText(c.input);
                form.EntryGrid1->InplaceEditor()->selectAll();
                QTest::keyClick(form.EntryGrid1->InplaceEditor(), Qt::Key_V, Qt::ControlModifier);
            } else {
                // Each key goes to whichever widget has focus, so after the first key opens the
                // in-place editor the rest land in it.
                for (const char* ch = c.input; *ch; ++ch) QTest::keyClick(QApplication::focusWidget(), *ch);
            }
            form.ToolButton1->trigger();
            if (form.isVisible()) form.reject(); // a value set to its limit keeps the dialog open
        });
        const int beeps = platform::BeepCount();
        EXPECT_EQ(form.exec(), QDialog::Accepted);
        EXPECT_DOUBLE_EQ(engine::DtSuction, c.taken);
        EXPECT_DOUBLE_EQ(std::stod(Stored("Settings", "dts")), c.taken);
        EXPECT_EQ(platform::BeepCount(), beeps + c.beeps);
    }
}

TEST_F(SettingsFormTest, LimitsReadAtStartHoldUntilTheDialogChangesThem)
{
    // The solve uses the stored limits from the start, whenever the dialog is first opened; a
    // store changed behind the program's back meanwhile does not move them.
    const std::pair<const char*, const char*> atStart[] = {{"dts", "2.5"}, {"dtl", "0.3"}, {"dtd", "1.7"}};
    // These values are written to the store before Start, which is when the limits are read.
    for (const auto& [key, value] : atStart) {
        TRegistryIniFile ini(GetAppRegistryKey());
        ini.WriteString("Settings", key, value);
    }
    // The limits are zeroed first, so the values checked afterwards can only come from the store
    // read at Start.
    engine::DtSuction = engine::DtLiquid = engine::DtDischarge = 0.0;
    Start();
    const double expected[] = {2.5, 0.3, 1.7};
    const double* limits[] = {&engine::DtSuction, &engine::DtLiquid, &engine::DtDischarge};
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(*limits[k], expected[k]) << atStart[k].first;
    // Rewriting the store after Start must not reach the limits, nor the dialog's cells when it is
    // first shown.
    for (const auto& [key, value] : atStart) {
        TRegistryIniFile ini(GetAppRegistryKey());
        ini.WriteString("Settings", key, "0.95");
    }
    TSettingsForm& form = *Windows->SettingsForm;
    form.show();
    for (int k = 0; k < 3; ++k) {
        EXPECT_DOUBLE_EQ(*limits[k], expected[k]) << atStart[k].first;
        EXPECT_DOUBLE_EQ(form.EntryGrid1->GetCells(1, k + 1).toDouble(), expected[k]) << atStart[k].first;
    }
    form.hide();
}

// A limit the grid took typed within its tolerance of the range (3.01 for 3.00) is stored as
// typed and comes back so at the next start; one beyond the tolerance is pulled to the limit.
TEST_F(SettingsFormTest, StoredLimitsAreReadWithTheToleranceTheGridTookThemWith)
{
    const struct {
        const char* key;
        const char* stored;
        double read;
        const char* shown;
    } cases[] = {
        {"dts", "3.01", 3.01, "3.01"},
        {"dtl", "0.0996", 0.0996, "0.10"},
        {"dtd", "3.02", 3.0, "3.00"},
    };
    for (const auto& c : cases) {
        TRegistryIniFile ini(GetAppRegistryKey());
        ini.WriteString("Settings", c.key, c.stored);
    }
    Start();
    const double* limits[] = {&engine::DtSuction, &engine::DtLiquid, &engine::DtDischarge};
    TSettingsForm& form = *Windows->SettingsForm;
    form.show();
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(cases[k].stored);
        EXPECT_DOUBLE_EQ(*limits[k], cases[k].read);
        EXPECT_EQ(form.EntryGrid1->GetCells(1, k + 1), cases[k].shown);
    }
    form.hide();
    {
        TRegistryIniFile ini(GetAppRegistryKey());
        ini.WriteString("Settings", "dts", "0.05");
    }
    // Reading the store again outside Start uses the same rule: 0.05 is well below the 0.1 minimum
    // and is pulled up to it.
    TSettingsForm::LoadStoredLimits();
    EXPECT_DOUBLE_EQ(engine::DtSuction, 0.1);
}

TEST_F(SettingsFormTest, CancelKeepsAndResetStoresTheDefaults)
{
    Start();
    TSettingsForm& form = *Windows->SettingsForm;
    engine::DtSuction = 2.0;
    // The 2.5 set in the grid is dropped by Cancel (ToolButton2). DtSuction stays 2.0, and the
    // store holds 2.0 afterwards.
    QTimer::singleShot(0, [&form] {
        form.EntryGrid1->SetRowValue(1, 1, 2.5);
        form.ToolButton2->trigger();
    });
    EXPECT_EQ(form.exec(), QDialog::Rejected);
    EXPECT_DOUBLE_EQ(engine::DtSuction, 2.0);
    EXPECT_DOUBLE_EQ(std::stod(Stored("Settings", "dts")), 2.0);

    engine::DtLiquid = 0.9;
    // Reset (ToolButton3) fills the grid with the defaults at once, 1.10 for suction. The Cancel
    // that follows still leaves all three defaults stored and DtLiquid moved from 0.9 to 0.6.
    QTimer::singleShot(0, [&form] {
        form.ToolButton3->trigger();
        EXPECT_EQ(form.EntryGrid1->GetCells(1, 1), "1.10");
        form.ToolButton2->trigger();
    });
    form.exec();
    const std::pair<const char*, double> stored[] = {{"dts", 1.1}, {"dtl", 0.6}, {"dtd", 1.1}};
    for (const auto& [key, value] : stored) EXPECT_DOUBLE_EQ(std::stod(Stored("Settings", key)), value) << key;
    EXPECT_DOUBLE_EQ(engine::DtLiquid, 0.6);
    EXPECT_EQ(form.StatusBar1->currentMessage(), "Ready...");
}

using PropertiesFormTest = AppFixture;

TEST_F(PropertiesFormTest, DefaultsAndAccessors)
{
    Start();
    TPropertiesForm& form = *Windows->PropertiesForm;
    // A fresh properties dialog carries its default name and number, today's date and a non-empty
    // author.
    EXPECT_EQ(form.windowTitle(), "Properties");
    EXPECT_EQ(form.ProjectName(), "Project");
    EXPECT_EQ(form.ProjectNumber(), "001");
    EXPECT_EQ(form.edDate->date(), QDate::currentDate());
    EXPECT_FALSE(form.edAuthor->text().isEmpty()); // the account's name
    form.edProjectName->setText("Plant 7");
    form.edProjectNumber->setText("42-A");
    form.edDescription->setPlainText("two evaporators");
    // ProjectPropertiesText joins name, number and description with CRLF and no trailing line
    // break.
    EXPECT_EQ(form.ProjectPropertiesText(), "Plant 7\r\n42-A\r\ntwo evaporators");
}

TEST_F(PropertiesFormTest, EveryWayOutButAcceptRestoresTheCopies)
{
    Start();
    TPropertiesForm& form = *Windows->PropertiesForm;
    // Set before Execute, "Before" is the value Execute keeps a copy of. The edits made inside
    // each run must give way to it.
    form.edProjectName->setText("Before");
    // The Cancel button, Escape in a field and closing the window each end Execute with Rejected.
    const std::function<void()> leaves[] = {
        [&form] { form.CancelBtn->click(); },
        [&form] { QTest::keyClick(form.edProjectNumber, Qt::Key_Escape); },
        [&form] { form.close(); },
    };
    for (const auto& leave : leaves) {
        QTimer::singleShot(0, [&form, &leave] {
            form.edProjectName->setText("Changed");
            form.edDescription->setPlainText("notes");
            EXPECT_TRUE(form.Modified());
            leave();
        });
        EXPECT_EQ(form.Execute(), QDialog::Rejected);
        EXPECT_EQ(form.edProjectName->text(), "Before");
        EXPECT_EQ(form.edDescription->toPlainText(), "");
    }
}

TEST_F(PropertiesFormTest, KeepAsDefaultDecidesWhatIsStored)
{
    Start();
    TPropertiesForm& form = *Windows->PropertiesForm;
    QTimer::singleShot(0, [&form] {
        form.edProjectName->setText("Report only");
        form.AcceptBtn->click();
    });
    EXPECT_EQ(form.Execute(), QDialog::Accepted);
    EXPECT_EQ(form.ProjectName(), "Report only");
    // Accepting without "keep as default" changes the name for this session only, and no Name is
    // stored.
    EXPECT_EQ(Stored("File Properties", "Name"), "<missing>");

    QTimer::singleShot(0, [&form] {
        // The checkbox is unchecked again at the next opening; it is not carried over.
        EXPECT_FALSE(form.KeepCheckBox->isChecked());
        form.edProjectNumber->setText("7");
        form.KeepCheckBox->setChecked(true);
        form.AcceptBtn->click();
    });
    form.Execute();
    // Keeping stores every field, including the name accepted in the earlier run.
    EXPECT_EQ(Stored("File Properties", "Name"), "Report only");
    EXPECT_EQ(Stored("File Properties", "Number"), "7");
}

TEST_F(PropertiesFormTest, EnterAndArrowsMoveBetweenFields)
{
    Start();
    TPropertiesForm& form = *Windows->PropertiesForm;
    QTimer::singleShot(0, [&form] {
        QApplication::setActiveWindow(&form);
        EXPECT_EQ(QApplication::focusWidget(), form.edProjectName);
        // Return moves to the next field, and Down leaves the number field for the description
        // memo.
        QTest::keyClick(form.edProjectName, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), form.edProjectNumber);
        QTest::keyClick(form.edProjectNumber, Qt::Key_Down);
        EXPECT_EQ(QApplication::focusWidget(), form.edDescription);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        EXPECT_EQ(QApplication::focusWidget(), form.edDescription); // the memo keeps its arrows
        form.edProjectNumber->setFocus();
        // Up from the number field moves back to the name.
        QTest::keyClick(form.edProjectNumber, Qt::Key_Up);
        EXPECT_EQ(QApplication::focusWidget(), form.edProjectName);
        form.reject();
    });
    form.Execute();
}

using AboutBoxTest = AppFixture;

TEST(AboutBoxDlg, SplashTimeRoundsToWholeSecondsHalvesToEven)
{
    // Interval is rounded to whole seconds, with exact halves going to the even second. 2500 gives
    // 2000, 3500 gives 4000 and 1500 gives 2000, while 1499 gives 1000 and 2501 gives 3000.
    const std::pair<std::uint32_t, std::int64_t> cases[] = {
        {2500, 2000}, {3500, 4000}, {1499, 1000}, {1500, 2000}, {0, 0}, {2501, 3000}};
    for (const auto& [interval, ms] : cases) {
        TAboutBoxDlg dlg;
        dlg.Interval = interval;
        EXPECT_EQ(dlg.SplashMilliseconds(), ms) << interval;
    }
}

TEST_F(AboutBoxTest, NoSplashUnlessWanted)
{
    // With the splash not wanted, a splash-mode Execute succeeds but creates no box and drops
    // splash mode. WaitForSplash then returns at once.
    SplashWanted = false;
    TAboutBoxDlg dlg;
    dlg.SetSplashMode(true);
    EXPECT_TRUE(dlg.Execute());
    EXPECT_EQ(dlg.AboutBox(), nullptr);
    EXPECT_FALSE(dlg.SplashMode());
    QElapsedTimer t;
    t.start();
    dlg.WaitForSplash();
    EXPECT_LT(t.elapsed(), 500);
}

namespace {
// It counts paint events reaching the watched box and returns false, so the box still handles
// them.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};
} // namespace

// With a 1000 ms interval, WaitForSplash returns no sooner than a second after the start and under
// 1.8 s. The box must paint in that time and is gone afterwards.
TEST_F(AboutBoxTest, SplashPaintsAndStaysItsTime)
{
    SplashWanted = true;
    TAboutBoxDlg dlg;
    dlg.Interval = 1000;
    dlg.SetSplashMode(true);
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(dlg.Execute());
    TAboutBox* box = dlg.AboutBox();
    ASSERT_NE(box, nullptr);
    PaintCounter counter;
    box->installEventFilter(&counter);
    EXPECT_TRUE(box->isVisible());
    // In splash mode only the comment line shows, reading "Loading...". The OK button, the splash
    // checkbox and the web link are hidden.
    EXPECT_FALSE(box->OKBtn->isVisible());
    EXPECT_FALSE(box->CBSplash->isVisible());
    EXPECT_FALSE(box->WebLabel->isVisible());
    EXPECT_TRUE(box->Comment->isVisible());
    EXPECT_EQ(box->Comment->currentMessage(), "Loading...");
    dlg.WaitForSplash();
    EXPECT_GE(t.elapsed(), 1000);
    EXPECT_LT(t.elapsed(), 1800);
    EXPECT_GT(counter.paints, 0);
    EXPECT_EQ(dlg.AboutBox(), nullptr);
}

TEST_F(AboutBoxTest, AMessageAtStartUpTakesTheSplashDown)
{
    // The splash stays on top: a message box under it would hold the start-up unseen.
    SplashWanted = true;
    TAboutBoxDlg dlg;
    dlg.Interval = 3000;
    dlg.SetSplashMode(true);
    ASSERT_TRUE(dlg.Execute());
    ASSERT_NE(dlg.AboutBox(), nullptr);
    // After this call ShowMessage shows a real message box instead of the fixture's recording
    // handler.
    InstallGuiSeams();
    bool boxShown = false;
    bool splashShown = true;
    // The timer fires inside the message box's own loop. It records whether the box is modal and
    // whether the splash is still up, then closes the box.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        boxShown = modal != nullptr && modal->inherits("QMessageBox");
        splashShown = dlg.AboutBox() != nullptr && dlg.AboutBox()->isVisible();
        if (modal) modal->close();
    });
    platform::ShowMessage("Incorrect tube count", "Vantrel");
    EXPECT_TRUE(boxShown);
    EXPECT_FALSE(splashShown);
    // The message destroyed the splash, so WaitForSplash returns well within the 3000 ms interval.
    EXPECT_EQ(dlg.AboutBox(), nullptr);
    QElapsedTimer t;
    t.start();
    dlg.WaitForSplash(); // nothing left to wait for
    EXPECT_LT(t.elapsed(), 1000);

    // The about box opened later is not taken down by a message it shows itself.
    SplashWanted = false;
    // With SplashWanted false, Execute opens the about box itself. This first timer shows a
    // message from inside the about box's loop.
    QTimer::singleShot(0, [&] {
        platform::ShowMessage("Cannot open www.morvane.example", "Vantrel");
        ASSERT_NE(dlg.AboutBox(), nullptr);
        EXPECT_TRUE(dlg.AboutBox()->isVisible());
        dlg.AboutBox()->reject();
    });
    // Queued before Execute, this second timer fires inside the nested message box loop and closes
    // the box. The first timer can then check that the about box is still shown.
    QTimer::singleShot(0, [] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->inherits("QMessageBox"))
            modal->close();
    });
    dlg.Execute();
}

TEST_F(AboutBoxTest, AboutBoxShowsItsFactsAndStoresTheSplashChoice)
{
    SplashWanted = false;
    TAboutBoxDlg dlg;
    // An empty product name falls back to the application's name for the title and label.
    dlg.ProductName.clear();
    dlg.Version = "2.3.4.5";
    dlg.ShowWebb = false;
    QTimer::singleShot(0, [&dlg] {
        TAboutBox* box = dlg.AboutBox();
        EXPECT_EQ(box->windowTitle(), "About " + QApplication::applicationName());
        EXPECT_EQ(box->ProductName->text(), QApplication::applicationName());
        EXPECT_EQ(box->Version->text(), "Version 2.3.4.5");
        EXPECT_TRUE(box->OKBtn->isVisible());
        EXPECT_FALSE(box->WebLabel->isVisible());
        EXPECT_FALSE(box->LWeb->isVisible());
        EXPECT_FALSE(box->Comment->isVisible());
        EXPECT_EQ(box->EMailLabel->URL(), "mailto:" + dlg.EMail);
        EXPECT_EQ(box->EMailLabel->text(), dlg.EMail);
        EXPECT_FALSE(box->CBSplash->isChecked());
        // Checking the box and pressing OK sets SplashWanted and stores "1". LoadSplashWanted
        // reads it back after it is cleared.
        box->CBSplash->setChecked(true);
        box->OKBtn->click();
    });
    EXPECT_TRUE(dlg.Execute());
    EXPECT_TRUE(SplashWanted);
    EXPECT_EQ(Stored("Settings", "SplashScreen"), "1");
    SplashWanted = false;
    LoadSplashWanted();
    EXPECT_TRUE(SplashWanted);
}

TEST_F(AboutBoxTest, LinksOpenThroughTheDesktop)
{
    TAboutBoxDlg dlg;
    dlg.ShowWebb = true;
    QTimer::singleShot(0, [&dlg] {
        TAboutBox* box = dlg.AboutBox();
        QTest::mouseClick(box->WebLabel, Qt::LeftButton);
        QTest::mouseClick(box->EMailLabel, Qt::LeftButton);
        box->reject();
    });
    EXPECT_FALSE(dlg.Execute());
    ASSERT_EQ(Urls.size(), 2u);
    EXPECT_EQ(Urls[0], "http://" + dlg.WebURL.toStdString());
    EXPECT_EQ(Urls[1], "mailto:" + dlg.EMail.toStdString());
}

TEST(URLLabel, CaptionFollowsTheUrlUntilSetApart)
{
    TURLLabel label;
    // The caption shows the URL until SetCaption gives it a text of its own. An empty caption
    // returns it to showing the URL.
    label.SetURL("http://a.example");
    EXPECT_EQ(label.text(), "http://a.example");
    label.SetURL("http://b.example");
    EXPECT_EQ(label.text(), "http://b.example");
    label.SetCaption("Our site");
    label.SetURL("http://c.example");
    EXPECT_EQ(label.text(), "Our site");
    label.SetCaption("");
    EXPECT_EQ(label.text(), "http://c.example");
}

TEST(UpDown, StepsWithinItsRangeAndReportsOnlyChanges)
{
    TUpDown ud;
    // From position 0 with a range of 0 to 2, StepDown changes nothing and reports nothing. Two
    // StepUps report 1 and 2, the third is refused at the top, the disabled up button does
    // nothing, and the down button reports 1.
    ud.SetMax(2);
    std::vector<int> clicks;
    QObject::connect(&ud, &TUpDown::Clicked, [&clicks](int p) { clicks.push_back(p); });
    ud.StepDown();
    ud.StepUp();
    ud.StepUp();
    ud.StepUp();
    ud.UpButton()->click(); // disabled at the top
    ud.DownButton()->click();
    EXPECT_EQ(clicks, (std::vector<int>{1, 2, 1}));
    // Positions beyond the range are clamped: 10 becomes 2. A maximum of 0 pulls the position to 0
    // and disables both buttons.
    ud.SetPosition(10);
    EXPECT_EQ(ud.Position(), 2);
    ud.SetMax(0);
    EXPECT_EQ(ud.Position(), 0);
    EXPECT_FALSE(ud.UpButton()->isEnabled());
    EXPECT_FALSE(ud.DownButton()->isEnabled());
}

TEST_F(SettingsFormTest, ATypedValueLeftByCancelDoesNotComeBack)
{
    Start();
    TSettingsForm& form = *Windows->SettingsForm;
    const std::function<void()> leaves[] = {
        [&form] { form.ToolButton2->trigger(); },
        [&form] { form.close(); },
    };
    for (const auto& leave : leaves) {
        QTimer::singleShot(0, [&form, &leave] {
            QApplication::setActiveWindow(&form);
            form.EntryGrid1->setFocus();
            form.EntryGrid1->FocusCell(1, 1, true);
            // "2.5" stays in the open in-place editor, uncommitted, when the dialog is left by
            // Cancel or by closing it.
            QTest::keyClicks(form.EntryGrid1, "2.5");
            ASSERT_TRUE(form.EntryGrid1->EditorMode());
            leave();
        });
        EXPECT_EQ(form.exec(), QDialog::Rejected);
        EXPECT_DOUBLE_EQ(engine::DtSuction, 1.1);
        // Opened again and accepted at once: the stored target stands, not the abandoned text.
        QTimer::singleShot(0, [&form] {
            EXPECT_EQ(form.EntryGrid1->GetCells(1, 1), "1.10");
            form.ToolButton1->trigger();
        });
        EXPECT_EQ(form.exec(), QDialog::Accepted);
        EXPECT_DOUBLE_EQ(engine::DtSuction, 1.1);
    }
}

using UnwritableSettingsTest = AppFixture;

TEST_F(UnwritableSettingsTest, EveryDialogStillClosesAndSaysWhy)
{
    Start();
    // The settings file cannot be written (a folder stands in its place).
    const std::filesystem::path file = platform::RegistryKeyFile(GetAppRegistryKey());
    std::filesystem::remove(file);
    std::filesystem::create_directories(file);
    const struct {
        const char* name;
        std::function<QWidget*()> open; // the dialog once it is up
        std::function<void()> run;      // opens it modally and returns when it is closed
        std::function<void(QWidget*)> close;
    } cases[] = {
        {"properties, cancel", [&] { return static_cast<QWidget*>(Windows->PropertiesForm.get()); },
         [&] { Windows->PropertiesForm->Execute(); }, [](QWidget* w) { static_cast<QDialog*>(w)->reject(); }},
        {"properties, keep as default and accept",
         [&] { return static_cast<QWidget*>(Windows->PropertiesForm.get()); },
         [&] { Windows->PropertiesForm->Execute(); },
         [&](QWidget*) {
             Windows->PropertiesForm->edProjectName->setText("Cold store 4");
             Windows->PropertiesForm->KeepCheckBox->setChecked(true);
             Windows->PropertiesForm->AcceptBtn->click();
         }},
        {"design limits, accept", [&] { return static_cast<QWidget*>(Windows->SettingsForm.get()); },
         [&] { Windows->SettingsForm->exec(); }, [&](QWidget*) { Windows->SettingsForm->ToolButton1->trigger(); }},
        {"design limits, reset and cancel", [&] { return static_cast<QWidget*>(Windows->SettingsForm.get()); },
         [&] { Windows->SettingsForm->exec(); },
         [&](QWidget*) {
             Windows->SettingsForm->ToolButton3->trigger();
             Windows->SettingsForm->ToolButton2->trigger();
         }},
        {"about box, OK", [&] { return static_cast<QWidget*>(Form()->AboutBoxDlg1->AboutBox()); },
         [&] { Form()->AboutBoxDlg1->Execute(); }, [](QWidget* w) { static_cast<TAboutBox*>(w)->OKBtn->click(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Messages.clear();
        QWidget* shown = nullptr;
        QTimer::singleShot(0, [&] {
            shown = c.open();
            // The close step runs only when the dialog is up, so a missing about box leaves shown
            // null and fails the assert below.
            if (shown) c.close(shown);
        });
        // This single-shot watchdog hides any modal still open after 3000 ms. If it has fired,
        // isActive is false afterwards, and that marks the case as timed out.
        QTimer watchdog; // a dialog that will not close fails here instead of hanging
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            if (QWidget* w = QApplication::activeModalWidget()) w->hide();
        });
        watchdog.start(3000);
        EXPECT_NO_THROW(c.run());
        const bool timedOut = !watchdog.isActive();
        watchdog.stop();
        EXPECT_FALSE(timedOut) << "the dialog stayed open";
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        ASSERT_FALSE(Messages.empty());
        // Each case must close the dialog and end with the message that the settings file could
        // not be written.
        EXPECT_NE(Messages.back().find("Unable to write to"), std::string::npos) << Messages.back();
    }
    EXPECT_EQ(Form()->AboutBoxDlg1->AboutBox(), nullptr);
    // What was accepted stands for this session, kept as default or not.
    EXPECT_EQ(Windows->PropertiesForm->ProjectName(), "Cold store 4");
    // The main window closes too, after saying why nothing was saved.
    Messages.clear();
    // Closing the main window still succeeds, even though saving its settings fails.
    EXPECT_NO_THROW(EXPECT_TRUE(Form()->close()));
    EXPECT_FALSE(Form()->isVisible());
    ASSERT_FALSE(Messages.empty());
    EXPECT_NE(Messages.back().find("Unable to write to"), std::string::npos) << Messages.back();
}

TEST_F(PropertiesFormTest, PastingAnEmptyClipboardIntoTheCommentsDoesNothing)
{
    // Nothing on the clipboard: nothing copied yet, or copied from a program that has quit.
    Start();
    TPropertiesForm& form = *Windows->PropertiesForm;
    const struct {
        const char* name;
        std::function<void()> fill;
        const char* comments; // after pasting twice (Ctrl+V, Shift+Insert) into "Cold store"
    } cases[] = {
        {"no formats at all", [] { QGuiApplication::clipboard()->setMimeData(new QMimeData); }, "Cold store"},
        {"cleared", [] { QGuiApplication::clipboard()->clear(); }, "Cold store"},
        {"text", [] { QGuiApplication::clipboard()->setText(", hall 2"); }, "Cold store, hall 2, hall 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.fill();
        QString comments;
        QTimer::singleShot(0, [&] {
            form.edDescription->setPlainText("Cold store");
            form.edDescription->setFocus();
            form.edDescription->moveCursor(QTextCursor::End);
            QTest::keyClick(form.edDescription, Qt::Key_V, Qt::ControlModifier);
            QTest::keyClick(form.edDescription, Qt::Key_Insert, Qt::ShiftModifier);
            comments = form.edDescription->toPlainText();
            form.AcceptBtn->click();
        });
        form.Execute();
        EXPECT_EQ(comments, c.comments);
    }
}

TEST_F(SettingsFormTest, AltLetterPressesTheToolButtons)
{
    Start();
    TSettingsForm& form = *Windows->SettingsForm;
    struct Case {
        const char* name;
        Qt::Key key;
        int result;      // of the dialog, once the key is handled
        double dtSuction; // afterwards
    };
    // Alt+R resets the grid to 1.10 and leaves the dialog open, so Alt+C is then needed to cancel.
    // Alt+A takes the uncommitted "2.5", and Alt+C leaves DtSuction at 1.1.
    const Case cases[] = {
        {"Alt+R resets and stays open, Alt+C cancels", Qt::Key_R, QDialog::Rejected, 1.1},
        {"Alt+A accepts the value typed", Qt::Key_A, QDialog::Accepted, 2.5},
        {"Alt+C cancels", Qt::Key_C, QDialog::Rejected, 1.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::DtSuction = 1.1;
        bool stayedOpen = false;
        QTimer::singleShot(0, [&] {
            QApplication::setActiveWindow(&form);
            form.EntryGrid1->setFocus();
            form.EntryGrid1->FocusCell(1, 1, true);
            QTest::keyClicks(form.EntryGrid1, "2.5");
            QTest::keyClick(QApplication::focusWidget(), c.key, Qt::AltModifier);
            if (c.key == Qt::Key_R) {
                QTest::qWait(300); // the button's press shows before it acts
                stayedOpen = form.isVisible();
                EXPECT_EQ(form.EntryGrid1->GetCells(1, 1), "1.10");
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier);
            }
        });
        // A dialog the keys could not close would hang here: close it after a while.
        QTimer::singleShot(3000, &form, [&form] {
            if (form.isVisible()) form.done(-1);
        });
        EXPECT_EQ(form.exec(), c.result);
        EXPECT_DOUBLE_EQ(engine::DtSuction, c.dtSuction);
        if (c.key == Qt::Key_R) {
            EXPECT_TRUE(stayedOpen);
        }
    }
}

TEST_F(AboutBoxTest, DetailTextIsReadableAndTheLinksKeepClearOfIt)
{
    TAboutBoxDlg dlg;
    dlg.ShowWebb = true;
    dlg.DetailLines = {"Sizes the suction, liquid and discharge lines", "of a refrigeration system."};
    QTimer::singleShot(0, [&dlg] {
        TAboutBox* box = dlg.AboutBox();
        QApplication::processEvents();
        const QPlainTextEdit* memo = box->DetailMemo;
        // The memo is disabled so it takes no focus. Its palette gives disabled text the active
        // text colour.
        EXPECT_FALSE(memo->isEnabled()); // no focus, no caret: a memo to read only
        // Its text in the colour of enabled text, not the pale grey of a disabled control.
        const QColor text = memo->palette().color(QPalette::Disabled, QPalette::Text);
        EXPECT_EQ(text, memo->palette().color(QPalette::Active, QPalette::Text));
        const QColor base = memo->palette().color(QPalette::Disabled, QPalette::Base);
        // qGray gives a 0 to 255 grey level. The text and background must differ by more than half
        // that range.
        EXPECT_GT(std::abs(qGray(base.rgb()) - qGray(text.rgb())), 128);
        // Pixels of the first line: some as dark as the text colour.
        const QImage shot = memo->viewport()->grab().toImage();
        int darkest = 255;
        // Only the top 20 pixel rows are scanned, which covers the first line. A pixel under grey
        // 100 shows the text is actually drawn dark.
        for (int y = 0; y < std::min(shot.height(), 20); ++y)
            for (int x = 0; x < shot.width(); ++x) darkest = std::min(darkest, qGray(shot.pixel(x, y)));
        EXPECT_LT(darkest, 100);
        // The web line ends above the memo's frame, with room between.
        const int webBottom = box->WebLabel->mapTo(box, QPoint(0, box->WebLabel->height())).y();
        const int memoTop = memo->mapTo(box, QPoint(0, 0)).y();
        EXPECT_GE(memoTop - webBottom, 6);
        box->reject();
    });
    dlg.Execute();
}

using PlacementTest = AppFixture;

TEST_F(PlacementTest, EveryDialogComesBackExactlyWhereItWasLeft)
{
    // The window system's frame (the offscreen platform draws one too) must not creep into
    // the place: opened, moved by the user, closed, then opened three times and, where the
    // place is stored, again after a restart.
    Start();
    struct Case {
        const char* name;
        std::function<QDialog*()> dialog;
        std::function<void()> open;
        // Only Settings and Properties keep their place in the stored settings, so only they are
        // checked again after a restart.
        bool stored; // kept with the settings as well
    };
    const Case cases[] = {
        {"Settings", [this] { return static_cast<QDialog*>(Windows->SettingsForm.get()); },
         [this] { Form()->ActionSettingsExecute(); }, true},
        {"Properties", [this] { return static_cast<QDialog*>(Windows->PropertiesForm.get()); },
         [this] { Form()->ActionPropertiesExecute(); }, true},
        {"Selection Table", [this] { return static_cast<QDialog*>(&Form()->SelectionForm()); },
         [this] {
             // The selection table is opened after a solve of the current inputs.
             Form()->ActionSolveExecute();
             Form()->ActionTableExecute();
         },
         false},
        {"Tube Database", [this] { return static_cast<QDialog*>(&Form()->TubeForm()); },
         [this] { Form()->ActionEditTubesExecute(); }, false},
    };
    // setFramePosition places the frame's top-left, and frameGeometry reads it back. Any creep
    // would appear as a shift of the frame's size.
    const QPoint chosen(137, 111); // where the user drags each window, frame included
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QPoint> seen;
        // Each call queues the check and then opens the dialog modally. The check runs inside that
        // modal loop, records the frame's top-left and rejects the dialog so the open returns.
        auto openOnce = [&](bool drag) {
            QTimer::singleShot(0, [&, drag] {
                QDialog* d = c.dialog();
                if (drag) {
                    d->windowHandle()->setFramePosition(chosen);
                    QApplication::processEvents();
                }
                seen.push_back(d->frameGeometry().topLeft());
                d->reject();
            });
            c.open();
        };
        openOnce(true);
        ASSERT_EQ(seen.size(), 1u);
        ASSERT_EQ(seen[0], chosen) << "the drag itself";
        for (int i = 0; i < 3; ++i) openOnce(false);
        // Four entries are expected: the dragged opening plus three reopenings, all at 137,111.
        EXPECT_EQ(seen, std::vector<QPoint>(4, chosen));
        if (c.stored) {
            // Restart closes the main window, which saves, and builds the windows again, so the
            // next openings take their place from the store.
            Restart();
            seen.clear();
            openOnce(false);
            openOnce(false);
            EXPECT_EQ(seen, std::vector<QPoint>(2, chosen)) << "after a restart";
        }
    }
}

TEST_F(SettingsFormTest, AMessageBoxIsWideEnoughForItsTitle)
{
    Start();
    InstallGuiSeams(); // the real message box
    struct Case {
        const char* text;
        const char* title;
    };
    const Case cases[] = {{"Line Count: 3", "Vantrel"},
                          {"OK", "Tube Database"},
                          {"A text far longer than its title, which sizes the box by itself.", "Vantrel"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int width = 0, room = 0;
        QTimer::singleShot(0, [&] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                width = box->width();
                // TitleRoom gives the width the box needs for its title. It must exceed the bare
                // title text, and the box must be at least that wide.
                room = TitleRoom(*box);
                box->close();
            }
        });
        platform::ShowMessage(c.text, c.title);
        ASSERT_GT(room, QFontMetrics(QApplication::font()).horizontalAdvance(c.title));
        EXPECT_GE(width, room);
    }
}

// Enter answers with the button the request names as its default; without one, the box's first.
TEST_F(SettingsFormTest, EnterInAMessageBoxPressesTheRequestsDefaultButton)
{
    Start();
    InstallGuiSeams(); // the real message box
    const struct {
        const char* name;
        platform::MsgButtons buttons;
        platform::MsgResult defaultButton;
        platform::MsgResult answer;
    } cases[] = {
        {"yes/no, no named", platform::mbYesNo, platform::mrNo, platform::mrNo},
        {"yes/no, none named", platform::mbYesNo, platform::mrNone, platform::mrYes},
        {"yes/no/cancel, cancel named", platform::mbYesNoCancel, platform::mrCancel, platform::mrCancel},
        {"OK/cancel, cancel named", platform::mbOKCancel, platform::mrCancel, platform::mrCancel},
        {"OK/cancel, a button it lacks named", platform::mbOKCancel, platform::mrNo, platform::mrOK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::MessageRequest r;
        r.title = "Confirm";
        r.text = "Tubes.ini has changed on disk.\nOverwrite it?";
        r.buttons = c.buttons;
        r.defaultButton = c.defaultButton;
        bool boxShown = false;
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            boxShown = box != nullptr && box->inherits("QMessageBox");
            if (!boxShown) return;
            QWidget* focus = QApplication::focusWidget();
            // Return goes to the focused widget if there is one, otherwise to the box itself. A
            // box that is still open afterwards is closed, so the call always returns.
            QTest::keyClick(focus ? focus : box, Qt::Key_Return);
            if (box->isVisible()) box->close();
        });
        EXPECT_EQ(platform::ShowMessage(r), c.answer);
        EXPECT_TRUE(boxShown);
        // DefaultAnswer must give the same answer that Enter gives in a shown box.
        EXPECT_EQ(platform::DefaultAnswer(r), c.answer) << "where no box can be shown";
    }
}
