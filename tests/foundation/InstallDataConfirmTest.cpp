// The "Install notice" dialog and the decision the program gives the start-up merge.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <vector>

#include "foundation/MvInstallDataConfirm.h"
#include "foundation/MvIniFiles.h"
#include "tests/common/TestSupport.h"

namespace {

TMergeQuestion Question(const std::string& file = "/home/u/data/Tubes.ini")
{
    return {file, "Copper", {"[Copper]", "k=1"}, {"[Copper]", "k=2", "new=3"}};
}

// Runs Act on the dialog once it is shown modally.
void WhenShown(const std::function<void(TConfirmChangeDlg&)>& act)
{
    // The zero-delay single shot fires only once an event loop runs, and the first one to run is
    // the modal loop inside Execute, so the active modal widget is then the dialog under test.
    // WhenShown must therefore be armed before Execute is called; arming it afterwards would leave
    // Execute waiting with nobody to answer.
    QTimer::singleShot(0, [act] {
        auto* dlg = qobject_cast<TConfirmChangeDlg*>(QApplication::activeModalWidget());
        // ASSERT_NE returns only from this lambda, so with no modal dialog the act is skipped and
        // the failure is still recorded, but Execute would then keep waiting.
        ASSERT_NE(dlg, nullptr);
        act(*dlg);
    });
}

} // namespace

// Checks the designed look of a dialog that has no question yet, so its title carries no file
// name.
TEST(InstallNotice, ComponentsAsDesigned)
{
    TConfirmChangeDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Install notice");
    EXPECT_EQ(dlg.size(), QSize(397, 465));
    EXPECT_EQ(dlg.TopPanel->height(), 39);
    EXPECT_EQ(dlg.Splitter1->handleWidth(), 3);
    EXPECT_EQ(dlg.Splitter1->orientation(), Qt::Vertical);
    struct Case {
        QPushButton* button;
        const char* caption;
        const char* hint;
    } cases[] = {
        {dlg.LaterBtn, "&Decide later", "Decide all later"},
        {dlg.AllBtn, "&Accept All", "Accept all installed data"},
        {dlg.UserBtn, "Keep your data", "Keep your data and ignore installed data"},
        {dlg.InstallBtn, "Use install data", "Replace your data with install data"},
    };
    // Captions keep their ampersand mnemonics; each tooltip says what the button does to the
    // user's data.
    for (const Case& c : cases) {
        EXPECT_EQ(c.button->text(), c.caption);
        EXPECT_EQ(c.button->toolTip(), c.hint);
    }
    // Being the default button is what makes Enter answer "Use install data" in the test of every
    // way out.
    EXPECT_TRUE(dlg.InstallBtn->isDefault());
    EXPECT_TRUE(dlg.UserMemo->isReadOnly());
    EXPECT_TRUE(dlg.InstallMemo->isReadOnly());
    // The user's section above, the installed one below; no minimise or maximise box.
    EXPECT_EQ(dlg.Splitter1->widget(0), dlg.UserPanel);
    EXPECT_EQ(dlg.Splitter1->widget(1), dlg.InstallPanel);
    // Window flags are a bitmask, so each box is tested by masking its hint.
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowMaximizeButtonHint);
}

// SetQuestion alone fills the dialog without showing it, so no WhenShown is needed: the title gets
// the base name of the file, and each memo gets its lines joined by single line feeds.
TEST(InstallNotice, TheQuestionSideBySide)
{
    TConfirmChangeDlg dlg;
    // Data files are 8-bit text: a degree sign of the file shows as one.
    TMergeQuestion q{"/home/u/data/Tubes.ini", "Temps", {"[Temps]", "unit=\xB0" "C"}, {"[Temps]", "unit=K"}};
    dlg.SetQuestion(q);
    EXPECT_EQ(dlg.windowTitle(), "Install notice: Tubes.ini");
    // The expected text is built from UTF-8, while the question held a single 8-bit byte: that
    // byte must reach the memo as one character, not as a broken multi-byte sequence.
    EXPECT_EQ(dlg.UserMemo->toPlainText(), QString::fromUtf8("[Temps]\nunit=\u00b0C"));
    EXPECT_EQ(dlg.InstallMemo->toPlainText(), "[Temps]\nunit=K");
}

// Enter goes to the default install button; Escape and the close box both end up as decide later,
// never as an earlier or default answer.
TEST(InstallNotice, EveryWayOutGivesItsAnswer)
{
    struct Case {
        const char* how;
        std::function<void(TConfirmChangeDlg&)> act;
        int result;
    } cases[] = {
        {"Keep your data", [](TConfirmChangeDlg& d) { QTest::mouseClick(d.UserBtn, Qt::LeftButton); }, crKeepYourData},
        {"Use install data", [](TConfirmChangeDlg& d) { QTest::mouseClick(d.InstallBtn, Qt::LeftButton); },
         crUseInstallData},
        {"Decide later", [](TConfirmChangeDlg& d) { QTest::mouseClick(d.LaterBtn, Qt::LeftButton); }, crDecideLater},
        {"Accept All", [](TConfirmChangeDlg& d) { QTest::mouseClick(d.AllBtn, Qt::LeftButton); }, crAcceptAll},
        {"Enter", [](TConfirmChangeDlg& d) { QTest::keyClick(&d, Qt::Key_Return); }, crUseInstallData},
        {"Escape", [](TConfirmChangeDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); }, crDecideLater},
        {"close box", [](TConfirmChangeDlg& d) { d.close(); }, crDecideLater},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // A fresh dialog for each case, so an answer kept by one case cannot leak into the next.
        TConfirmChangeDlg dlg;
        WhenShown(c.act);
        // The question's contents do not matter here; only the code Execute returns for the way
        // the dialog was left is compared.
        EXPECT_EQ(dlg.Execute(Question()), c.result);
    }
}

TEST(InstallNotice, TheCloseBoxNeverRepeatsAnEarlierAnswer)
{
    // The dialog serves every question of one file: after "Use install data" on one section, the
    // close box on the next must not replace that one too.
    TConfirmChangeDlg dlg;
    // Each answer other than decide later is given first, and the close box must then still give
    // decide later on the reused dialog.
    for (int first : {crUseInstallData, crAcceptAll, crKeepYourData}) {
        SCOPED_TRACE(first);
        WhenShown([first](TConfirmChangeDlg& d) {
            // The nested choice maps the answer code to its button: install, accept all, or
            // otherwise keep.
            QTest::mouseClick(first == crUseInstallData ? d.InstallBtn : first == crAcceptAll ? d.AllBtn : d.UserBtn,
                              Qt::LeftButton);
        });
        EXPECT_EQ(dlg.Execute(Question()), first);
        WhenShown([](TConfirmChangeDlg& d) { d.close(); });
        EXPECT_EQ(dlg.Execute(Question()), crDecideLater);
    }
}

// ConfirmChangeDecision yields one callable for a whole merge. Two questions on the same path must
// show the same dialog object, while a question on another path shows a dialog titled with that
// file's name.
TEST(InstallNotice, OneDialogPerFileForAllItsQuestions)
{
    TMergeDecision decide = ConfirmChangeDecision();
    std::vector<QWidget*> shown;
    // A pointer to member picks which button the armed act clicks, so one helper serves all three
    // answers; shown collects the dialog each question appeared in.
    const auto answer = [&shown](QPushButton* TConfirmChangeDlg::*button) {
        WhenShown([&shown, button](TConfirmChangeDlg& d) {
            shown.push_back(&d);
            QTest::mouseClick(d.*button, Qt::LeftButton);
        });
    };
    answer(&TConfirmChangeDlg::UserBtn);
    EXPECT_EQ(decide(Question("/u/Tubes.ini")), crKeepYourData);
    answer(&TConfirmChangeDlg::InstallBtn);
    EXPECT_EQ(decide(Question("/u/Tubes.ini")), crUseInstallData);
    answer(&TConfirmChangeDlg::AllBtn);
    EXPECT_EQ(decide(Question("/u/Other.ini")), crAcceptAll);
    ASSERT_EQ(shown.size(), 3u);
    // Same file, same widget; for the third question only the title is checked, not whether the
    // object is new.
    EXPECT_EQ(shown[0], shown[1]);
    EXPECT_EQ(shown[2]->windowTitle(), "Install notice: Other.ini");
}

// The real decision inside a full merge: closing the dialog on the differing section A turns into
// a DecideLater outcome for the file.
TEST(InstallNotice, ClosingTheDialogDuringAMergeChangesNothing)
{
    namespace fs = std::filesystem;
    const fs::path dir = vt::test::MakeTempDir("notice");
    // Section A differs and B is new; because decide later stops the whole file, not even B may be
    // added, so the user's bytes must come back exactly, CR LF included.
    vt::test::WriteFileBytes(dir / "user.ini", "[A]\r\nk=1\r\n");
    vt::test::WriteFileBytes(dir / "installed.ini", "[A]\r\nk=2\r\n[B]\r\nx=1\r\n");
    WhenShown([](TConfirmChangeDlg& d) { d.close(); });
    EXPECT_EQ(MergeIniFiles((dir / "user.ini").string(), (dir / "installed.ini").string(), ConfirmChangeDecision()),
              TMergeOutcome::DecideLater);
    EXPECT_EQ(vt::test::ReadFileBytes(dir / "user.ini"), "[A]\r\nk=1\r\n");
}
