#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "entry/MvEntryKeys.h"
#include "entry/MvFmtEdit.h"
#include "entry/MvGrids.h"
#include "tests/grid/GridTestUtil.h"

namespace {

// A dialog of single-line edits, a memo that does not take Enter, a grid, a list and a
// default button.
struct Dialog {
    QDialog dlg;
    QLineEdit* e1;
    MvCustomEdit* e2;
    QLineEdit* e3;
    QPlainTextEdit* memo;
    MvStringGrid* grid;
    QListWidget* list;
    QPushButton* ok;
    int accepted = 0;
    Dialog()
    {
        auto* l = new QVBoxLayout(&dlg);
        e1 = new QLineEdit;
        e2 = new MvCustomEdit;
        e3 = new QLineEdit;
        memo = new QPlainTextEdit;
        memo->setProperty("wantReturns", false);
        grid = new MvStringGrid;
        list = new QListWidget;
        list->addItems({"a", "b", "c"});
        ok = new QPushButton("OK");
        ok->setDefault(true);
        for (QWidget* w : {static_cast<QWidget*>(e1), static_cast<QWidget*>(e2), static_cast<QWidget*>(e3),
                           static_cast<QWidget*>(memo), static_cast<QWidget*>(grid), static_cast<QWidget*>(list),
                           static_cast<QWidget*>(ok)})
            l->addWidget(w);
        // The OK button's press counts, however it comes (a click of its own or the dialog's
        // default-button handling).
        QObject::connect(ok, &QPushButton::clicked, [this] { ++accepted; });
        InstallDialogKeyNavigation(&dlg);
    }
    void Show()
    {
        gridtest::ShowActive(dlg);
        e1->setFocus();
        QApplication::processEvents();
    }
    void Key(int key) { QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key)); }
};

} // namespace

TEST(EntryKeys, EnterAndArrowsMoveThroughControls)
{
    Dialog d;
    d.Show();
    struct Step {
        int key;
        QWidget* from;
        QWidget* to;
    };
    const Step steps[] = {
        {Qt::Key_Return, d.e1, d.e2},
        {Qt::Key_Enter, d.e2, d.e3},
        {Qt::Key_Down, d.e1, d.e2},
        {Qt::Key_Up, d.e2, d.e1},
        {Qt::Key_Up, d.e1, d.ok}, // the first control wraps to the last
        {Qt::Key_Return, d.memo, d.grid}, // a memo that does not want Enter moves on
        {Qt::Key_Down, d.memo, d.memo}, // but keeps its arrows
        {Qt::Key_Return, d.grid, d.grid}, // grids keep their keys
        {Qt::Key_Down, d.grid, d.grid},
        {Qt::Key_Down, d.list, d.list}, // so do lists
    };
    for (const auto& s : steps) {
        s.from->setFocus();
        QApplication::processEvents();
        d.Key(s.key);
        QWidget* now = QApplication::focusWidget();
        const bool inTarget = now == s.to || (now && s.to->isAncestorOf(now));
        EXPECT_TRUE(inTarget) << s.key << " from " << s.from->metaObject()->className() << " went to "
                              << (now ? now->metaObject()->className() : "nothing");
    }
    // Enter was taken before the dialog's default button saw it.
    QTest::qWait(250); // a default-button press would come from a short timer
    EXPECT_EQ(d.accepted, 0);
}

TEST(EntryKeys, RoutineLeavesOtherKeysAndSkipsGridEditors)
{
    Dialog d;
    d.Show();
    int key = Qt::Key_A;
    EXPECT_FALSE(NavigateDialogKey(&d.dlg, key, d.e1));
    EXPECT_EQ(key, Qt::Key_A);
    key = Qt::Key_Return;
    EXPECT_TRUE(NavigateDialogKey(&d.dlg, key, d.e1));
    EXPECT_EQ(key, 0);
    // The grid's in-place editor counts as the grid.
    d.grid->setFocus();
    QTest::keyClick(d.grid, Qt::Key_Return);
    ASSERT_NE(d.grid->InplaceEditor(), nullptr);
    key = Qt::Key_Return;
    EXPECT_FALSE(NavigateDialogKey(&d.dlg, key, d.grid->InplaceEditor()));
    EXPECT_EQ(key, Qt::Key_Return);
    // A memo that wants Enter keeps it.
    d.memo->setProperty("wantReturns", true);
    key = Qt::Key_Return;
    EXPECT_FALSE(NavigateDialogKey(&d.dlg, key, d.memo));
}

// Enter on a focused button presses it; on an input control it moves on without pressing the
// default button.
TEST(EntryKeys, EnterOnAFocusedButtonPressesIt)
{
    struct Case {
        const char* where;
        bool onButton;
        int accepted;
    };
    const Case cases[] = {{"edit", false, 0}, {"OK button", true, 1}};
    for (const auto& c : cases) {
        Dialog d;
        d.Show();
        QWidget* from = c.onButton ? static_cast<QWidget*>(d.ok) : static_cast<QWidget*>(d.e3);
        from->setFocus();
        QApplication::processEvents();
        d.Key(Qt::Key_Return);
        QTest::qWait(250); // a default-button press would come from a short timer
        EXPECT_EQ(d.accepted, c.accepted) << c.where;
    }
}
