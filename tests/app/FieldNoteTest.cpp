// The note a field gives after a beep, in the program's windows: it shows the user what happened
// without standing in the way of the next click or the next input.
#include "tests/app/AppFixture.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

#include "app/Settings.h"
#include "engine/VtCalc.h"
#include "entry/MvFieldNote.h"
#include "entry/MvUnitsForm.h"
#include "tests/grid/GridTestUtil.h"

namespace {

// The note's handler of the program for the life of the object.
class ProgramNotes {
public:
    ProgramNotes() { SetFieldNoteHandler(ShowFieldNoteAsToolTip); }
    ~ProgramNotes()
    {
        HideFieldNote();
        SetFieldNoteHandler(nullptr);
    }
    ProgramNotes(const ProgramNotes&) = delete;
    ProgramNotes& operator=(const ProgramNotes&) = delete;
};

// The text of the note on show; a test that finds none (or not a label) fails on its text
// rather than ending the run.
QString ShownNoteText()
{
    const auto* note = qobject_cast<QLabel*>(ShownFieldNote());
    return note ? note->text() : QStringLiteral("<no note on show>");
}

QRect GlobalRect(const QWidget& w) { return QRect(w.mapToGlobal(QPoint(0, 0)), w.size()); }

// A value cell of a grid on the screen.
QPoint CellCentre(const MvCustomGrid& grid, int row)
{
    return grid.viewport()->mapToGlobal(grid.CellRect(1, row).center());
}

// A real click at a place on the screen: on whatever the application finds there, as the
// window system would deliver it.
void ClickAt(const QPoint& global)
{
    QWidget* target = QApplication::widgetAt(global);
    ASSERT_NE(target, nullptr);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFromGlobal(global));
    QApplication::processEvents();
}

// What a note must keep clear of: the window's inputs, the field's whole grid among them.
std::vector<QRect> InputsOf(const QWidget& window)
{
    std::vector<QRect> inputs;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisible() || w->isWindow() || !w->isEnabled())
            continue;
        if ((w->focusPolicy() & Qt::ClickFocus) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QMenuBar*>(w)
            || qobject_cast<QAbstractSlider*>(w))
            inputs.push_back(GlobalRect(*w));
    }
    return inputs;
}

void ExpectClearOfInputsAndOnScreen(const QWidget& window, const QWidget& note)
{
    const QRect shown = note.frameGeometry();
    for (const QRect& input : InputsOf(window))
        EXPECT_FALSE(shown.intersects(input)) << "the note covers an input";
    ASSERT_NE(window.screen(), nullptr);
    EXPECT_TRUE(window.screen()->availableGeometry().contains(shown));
}

} // namespace

class FieldNoteTest : public AppFixture {
protected:
    // With the main window active, 50 typed into Evaporating and Enter: a note shows.
    void NoteOnEvaporating()
    {
        QApplication::setActiveWindow(Form());
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form()));
        ClickAt(CellCentre(*Form()->Grid, 3));
        QTest::keyClicks(QApplication::focusWidget(), "50");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([] { return ShownFieldNote() != nullptr; }));
    }
};

// With the mouse: a value set to its limit gives a note; the click on the next
// row's value, while the note shows, lands in that row and the value typed next goes there.
TEST_F(FieldNoteTest, AClickWhileANoteShowsLandsInTheClickedRow)
{
    gridtest::UserLocale locale(gridtest::PointLocale());
    for (const bool commitByClick : {false, true}) {
        SCOPED_TRACE(commitByClick ? "committed by the click" : "committed with Enter");
        ProgramNotes notes;
        Start();
        TEntryGrid& grid = *Form()->Grid;
        QApplication::setActiveWindow(Form());
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form()));
        ClickAt(CellCentre(grid, 3)); // Evaporating
        QTest::keyClicks(QApplication::focusWidget(), "50");
        if (!commitByClick) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            ASSERT_TRUE(QTest::qWaitFor([] { return ShownFieldNote() != nullptr; }));
            EXPECT_EQ(ShownNoteText(),
                      "50 is above the highest value: set to 20.0");
            ExpectClearOfInputsAndOnScreen(*Form(), *ShownFieldNote());
        }
        ClickAt(CellCentre(grid, 4)); // Condensing
        if (commitByClick) {
            ASSERT_TRUE(QTest::qWaitFor([] { return ShownFieldNote() != nullptr; }));
            ExpectClearOfInputsAndOnScreen(*Form(), *ShownFieldNote());
        }
        // Another value each round: the values of the round before were stored at its close.
        const double condensing = commitByClick ? 36.0 : 35.0;
        QTest::keyClicks(QApplication::focusWidget(), QString::number(condensing));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(Cell(3), "20.0");
        EXPECT_EQ(Cell(4), QString::number(condensing, 'f', 1));
        EXPECT_DOUBLE_EQ(engine::EvapTemp, 20.0);
        EXPECT_DOUBLE_EQ(engine::CondTemp, condensing);
        Stop();
    }
}

// The same in the design-limits dialog: Suction set to its limit, then a click on Liquid.
TEST_F(FieldNoteTest, AClickWhileANoteShowsLandsInTheClickedRowOfSettings)
{
    gridtest::UserLocale locale(gridtest::PointLocale());
    ProgramNotes notes;
    Start();
    TSettingsForm& form = *Windows->SettingsForm;
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    TEntryGrid& grid = *form.EntryGrid1;
    ClickAt(CellCentre(grid, 1)); // Suction
    QTest::keyClicks(QApplication::focusWidget(), "5");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([] { return ShownFieldNote() != nullptr; }));
    EXPECT_EQ(ShownNoteText(), "5 is above the highest value: set to 3.00");
    ExpectClearOfInputsAndOnScreen(form, *ShownFieldNote());
    ClickAt(CellCentre(grid, 2)); // Liquid
    QTest::keyClicks(QApplication::focusWidget(), "0.5");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(grid.GetCells(1, 1), "3.00");
    EXPECT_EQ(grid.GetCells(1, 2), "0.50");
    form.ToolButton1->trigger();
    EXPECT_FALSE(form.isVisible());
    EXPECT_DOUBLE_EQ(engine::DtSuction, 3.0);
    EXPECT_DOUBLE_EQ(engine::DtLiquid, 0.5);
}

// The pointer resting where the note shows does not take it away: the window beneath sees the
// pointer move and leave, and the note stays.
TEST_F(FieldNoteTest, ANoteStaysWhereThePointerRests)
{
    gridtest::UserLocale locale(gridtest::PointLocale());
    ProgramNotes notes;
    Start();
    ASSERT_NO_FATAL_FAILURE(NoteOnEvaporating());
    QWidget* note = ShownFieldNote();
    const QPoint rest = note->frameGeometry().center();
    QCursor::setPos(rest);
    QWidget* beneath = Form()->childAt(Form()->mapFromGlobal(rest));
    QWidget* moved = beneath ? beneath : Form();
    QTest::mouseMove(moved, moved->mapFromGlobal(rest));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(moved, &leave);
    // Longer than a tool tip lasts once the pointer has left its widget.
    QTest::qWait(500);
    EXPECT_EQ(ShownFieldNote(), note);
}

// A note belongs to its window: when another window (a dialog) takes over, it goes, rather than
// stand over the dialog.
TEST_F(FieldNoteTest, ANoteGoesWhenAnotherWindowTakesOver)
{
    gridtest::UserLocale locale(gridtest::PointLocale());
    ProgramNotes notes;
    Start();
    ASSERT_NO_FATAL_FAILURE(NoteOnEvaporating());
    TSettingsForm& form = *Windows->SettingsForm;
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    gridtest::Settle();
    EXPECT_EQ(ShownFieldNote(), nullptr);
    form.reject();
}

// A note names its figures in the unit the row had: once the row shows another unit (the unit
// picker, opened from the keyboard while the note shows, or the menu's unit system) the note
// goes, rather than say "set to 20.0" beside 68.0 in Fahrenheit.
TEST_F(FieldNoteTest, ANoteGoesWhenItsRowShowsAnotherUnit)
{
    gridtest::UserLocale locale(gridtest::PointLocale());
    ProgramNotes notes;
    Start();
    TEntryGrid& grid = *Form()->Grid;
    QApplication::setActiveWindow(Form());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form()));
    const auto noteOnEvaporating = [this, &grid] {
        TypeWithoutCommit(3, "150");
        QTest::keyClick(grid.InplaceEditor(), Qt::Key_Return);
        return QTest::qWaitFor([] { return ShownFieldNote() != nullptr; });
    };
    ASSERT_TRUE(noteOnEvaporating());
    EXPECT_EQ(ShownNoteText(), "150 is above the highest value: set to 20.0");
    // The unit picker from the keyboard: no click closes the note on the way.
    bool picked = false;
    QTimer::singleShot(0, [&picked] {
        if (!UnitsForm) return;
        QTest::keyClick(UnitsForm->ListBox1, Qt::Key_Down);
        QTest::keyClick(UnitsForm->ListBox1, Qt::Key_Return);
        picked = true;
    });
    QTest::keyClick(&grid, Qt::Key_Right);
    ASSERT_EQ(grid.Col(), 2);
    QTest::keyClick(&grid, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(picked);
    EXPECT_EQ(Cell(3, 2), "\u00b0F");
    EXPECT_EQ(Cell(3), "68.0");
    EXPECT_EQ(ShownFieldNote(), nullptr);

    // The unit system, as its menu entry does from the keyboard.
    ASSERT_TRUE(noteOnEvaporating());
    EXPECT_EQ(ShownNoteText(), "150 is above the highest value: set to 68.0");
    Form()->Metric1Click();
    EXPECT_EQ(Cell(3), "20.0");
    EXPECT_EQ(ShownFieldNote(), nullptr);
}
