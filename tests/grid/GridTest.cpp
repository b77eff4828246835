/*
 * Drives the string grid widget with GoogleTest and QTest and checks what it does. Each test
 * builds a grid, most often inside GridHost, then works it with synthetic keys, mouse presses,
 * wheel events, scroll bar actions or direct setter calls. It then checks the current cell, cell
 * text, extents, grid state, painted pixels or the data events the grid fires. GridHost records
 * every OnDoSetData call, so a test can count commits and see which cell was current when each one
 * happened. ErrorOf turns the grid's EInvalidGridOperation into its message, so setter failures
 * compare as strings. Tests that look at focus or pixels call Show first, so the window is active
 * and the grid holds the focus before input is sent.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QAction>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <functional>
#include <string>
#include <vector>

#include "entry/MvGrids.h"
#include "tests/grid/GridTestUtil.h"

using gridtest::BeepWatch;

namespace {

// A string grid in a window next to a plain edit (somewhere else to put the focus).
struct GridHost {
    // (column, row, cell text at the time) of every data event; outlives the window.
    struct SetData {
        // Column and row as passed to the data event.
        int col, row;
        // Read from the grid inside the handler, so it holds the text as committed, after any
        // column format was applied.
        QString text;
        // The grid's current cell when the event fired; it tells a commit made before the cursor
        // moved from one made after.
        MvGridCoord current;
    };
    // Filled only by the OnDoSetData handler set in the constructor; tests compare its size with
    // the number of commits they expect.
    std::vector<SetData> events;
    // Members are destroyed in reverse order, so events, declared before window, stays alive until
    // the window and its children are gone.
    QWidget window;
    // Owned by window through its parent, so it is deleted with the window.
    MvStringGrid* grid = nullptr;
    // A plain focusable control that tests move the focus to, or mark NoFocus to leave the grid
    // with nowhere to go.
    QLineEdit* other = nullptr;

    GridHost()
    {
        // Zero margins leave no gap around the grid and the edit inside the window.
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        grid = new MvStringGrid(&window);
        other = new QLineEdit(&window);
        layout->addWidget(grid);
        layout->addWidget(other);
        // Every viewport coordinate the tests use assumes this room. At the default extents,
        // column 4 ends at x = 324 and row 4 ends at y = 84, so the whole 5 by 5 grid fits.
        grid->setMinimumSize(400, 200);
        // Captures this and reads the cell text and the current cell at the moment the grid fires,
        // rather than anything passed in.
        grid->OnDoSetData = [this](MvDrawGrid&, int c, int r) {
            events.push_back({c, r, grid->GetCells(c, r), {grid->Col(), grid->Row()}});
        };
    }
    // Showing alone is not enough: the grid must also hold the focus and pending events must run
    // before keys are sent.
    void Show()
    {
        gridtest::ShowActive(window);
        grid->setFocus();
        QApplication::processEvents();
    }
    // While a cell is being edited, the focus sits in the in-place editor and not on the grid, so
    // key helpers send to whatever has the focus.
    QWidget* Focus() const { return QApplication::focusWidget(); }
    // Takes an int so that Qt::Key values and plain key codes both pass.
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(Focus(), static_cast<Qt::Key>(key), mods);
    }
    void Type(const QString& s) { QTest::keyClicks(Focus(), s); }
    // The center of the cell rectangle, in viewport coordinates, keeps the click clear of grid
    // lines and sizing zones.
    void Click(int col, int row)
    {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(col, row).center());
    }
    // Grabs the viewport's rendering anew on each call; x and y are viewport coordinates.
    QColor Pixel(int x, int y) const { return grid->viewport()->grab().toImage().pixelColor(x, y); }
};

// Returns the message of an EInvalidGridOperation thrown by fn, or "no error" when fn returns. Any
// other exception passes through.
std::string ErrorOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const EInvalidGridOperation& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

// Worked layout at the defaults: column 0 spans 0..63 and the line sits at 64, so column 1 starts
// at 65 and ends at 65 + 64 = 129. Rows start at 17 by the same rule with height 16.
TEST(Grid, NewGridDefaults)
{
    GridHost h;
    h.Show();
    MvStringGrid& g = *h.grid;
    EXPECT_EQ(g.ColCount(), 5);
    EXPECT_EQ(g.RowCount(), 5);
    EXPECT_EQ(g.FixedCols(), 1);
    EXPECT_EQ(g.FixedRows(), 1);
    EXPECT_EQ(g.DefaultColWidth(), 64);
    EXPECT_EQ(g.DefaultRowHeight(), 16);
    EXPECT_EQ(g.Col(), 1);
    EXPECT_EQ(g.Row(), 1);
    EXPECT_TRUE(g.Options() & xgoEditing);
    EXPECT_FALSE(g.Options() & xgoRowSelect);
    EXPECT_EQ(g.DefaultColFormatStr(), "%S");
    const QRect r = g.CellRect(1, 1);
    EXPECT_EQ(r.left(), 65);
    EXPECT_EQ(r.left() + r.width(), 129);
    EXPECT_EQ(r.top(), 17);
    EXPECT_EQ(r.top() + r.height(), 33);
    // Points map back to cells; the line after a cell still belongs to it, beyond the last is none.
    EXPECT_EQ(g.MouseCoord(65, 17), (MvGridCoord{1, 1}));
    EXPECT_EQ(g.MouseCoord(129, 33), (MvGridCoord{1, 1}));
    // x = 130 and y = 34 are the first pixels after column 1's and row 1's lines, so they fall in
    // cell (2, 2).
    EXPECT_EQ(g.MouseCoord(130, 34), (MvGridCoord{2, 2}));
    // x = 399 lies past column 4, which ends at 324, and y = 10 lies in the fixed row; the result
    // is -1 for both parts.
    EXPECT_EQ(g.MouseCoord(399, 10), (MvGridCoord{-1, -1}));
    // All four non-fixed columns and rows fit in the 400 by 200 area.
    EXPECT_EQ(g.VisibleColCount(), 4);
    EXPECT_EQ(g.VisibleRowCount(), 4);
}

// No window is needed here; the counts are checked without showing anything.
TEST(Grid, CountSetters)
{
    MvStringGrid g;
    // A count below 1 is raised to 1, and the fixed count drops to 0 so that it stays below the
    // count.
    g.SetColCount(0);
    EXPECT_EQ(g.ColCount(), 1);
    EXPECT_EQ(g.FixedCols(), 0);
    g.SetRowCount(-4);
    EXPECT_EQ(g.RowCount(), 1);
    EXPECT_EQ(g.FixedRows(), 0);

    MvStringGrid g2;
    g2.SetRow(4);
    g2.SetRowCount(3);
    EXPECT_EQ(g2.Row(), 2); // the current row follows to the new last row
    g2.SetColCount(8);
    g2.SetCol(7);
    // The current column, 7, lies past the new last index, 3, so it is pulled back to 3.
    g2.SetColCount(4);
    EXPECT_EQ(g2.Col(), 3);
}

// Each case runs on a fresh default 5 by 5 grid. After the expected error, both counts must still
// be 5, so a refused call changes nothing.
TEST(Grid, SetterErrors)
{
    struct Case {
        const char* what;
        std::function<void(MvStringGrid&)> op;
        const char* message;
    };
    const Case cases[] = {
        {"fixed cols = count", [](MvStringGrid& g) { g.SetFixedCols(5); },
         "Fixed column count must be less than column count"},
        {"fixed rows = count", [](MvStringGrid& g) { g.SetFixedRows(7); }, "Fixed row count must be less than row count"},
        {"negative fixed", [](MvStringGrid& g) { g.SetFixedCols(-1); }, "Grid index out of range"},
        {"width beyond", [](MvStringGrid& g) { g.SetColWidths(5, 10); }, "Grid index out of range"},
        {"height before", [](MvStringGrid& g) { g.SetRowHeights(-1, 10); }, "Grid index out of range"},
        {"format beyond", [](MvStringGrid& g) { g.SetColFormatStr(5, "%d"); }, "Grid index out of range"},
        {"current outside", [](MvStringGrid& g) { g.MoveCurrent(5, 1, true, true); }, "Grid index out of range"},
        {"column move outside", [](MvStringGrid& g) { g.MoveColumn(1, 9); }, "Grid index out of range"},
        {"row move outside", [](MvStringGrid& g) { g.MoveRow(-1, 2); }, "Grid index out of range"},
        {"too many deleted", [](MvStringGrid& g) { g.ChangeSize(false, 3, -4); }, "Too many rows or columns deleted"},
    };
    for (const auto& c : cases) {
        MvStringGrid g;
        // The lambda captures the case and the grid by reference; ErrorOf runs it at once, so both
        // are still alive.
        EXPECT_EQ(ErrorOf([&] { c.op(g); }), c.message) << c.what;
        EXPECT_EQ(g.ColCount(), 5) << c.what;
        EXPECT_EQ(g.RowCount(), 5) << c.what;
    }
}

// Widths come from a table once one is set, and from the default otherwise.
TEST(Grid, ExtentTables)
{
    MvStringGrid g;
    EXPECT_EQ(g.ColWidths(99), 64); // outside the table: the default
    g.SetColWidths(2, 30);
    EXPECT_EQ(g.ColWidths(2), 30);
    EXPECT_EQ(g.ColWidths(3), 64);
    // Growing the count keeps column 2's entry and gives the new columns the default.
    g.SetColCount(7);
    EXPECT_EQ(g.ColWidths(6), 64);
    EXPECT_EQ(g.ColWidths(2), 30);
    g.SetDefaultColWidth(50); // drops the table
    EXPECT_EQ(g.ColWidths(2), 50);
    // Cells are tab stops until one is turned off.
    EXPECT_TRUE(g.TabStops(3));
    g.SetTabStops(3, false);
    EXPECT_FALSE(g.TabStops(3));
}

TEST(Grid, ColumnFormats)
{
    MvStringGrid g;
    EXPECT_EQ(g.ColFormatStr(2), "%S");
    g.SetColFormatStr(1, "%0.1f degrees");
    EXPECT_EQ(g.ColFormatStr(1), "%0.1f degree");
    EXPECT_EQ(g.ColFormatStr(2), "%S");
    EXPECT_EQ(g.ColFormatStr(-1), "%S");
    // Per-column formats move with their columns. Deleting column 1 shifts %0.2f and %0.3f left to
    // 1 and 2, and moving column 2 to 1 swaps them back.
    g.SetColCount(4);
    g.SetColFormatStr(1, "%d");
    g.SetColFormatStr(2, "%0.2f");
    g.SetColFormatStr(3, "%0.3f");
    g.DeleteColumn(1);
    EXPECT_EQ(g.ColCount(), 3);
    EXPECT_EQ(g.ColFormatStr(1), "%0.2f");
    EXPECT_EQ(g.ColFormatStr(2), "%0.3f");
    g.MoveColumn(2, 1);
    EXPECT_EQ(g.ColFormatStr(1), "%0.3f");
    EXPECT_EQ(g.ColFormatStr(2), "%0.2f");
    // Setting a default format drops the per-column table, so every column then reports the new
    // default.
    g.SetDefaultColFormatStr("%0.4g");
    EXPECT_EQ(g.ColFormatStr(1), "%0.4g");
    EXPECT_FALSE(g.HasColFormats());
}

// Widths, one format and one row height set on a are written as bytes and read into b, which has
// the same counts.
TEST(Grid, CellExtentsStreamRoundTrip)
{
    MvStringGrid a;
    a.SetColCount(4);
    a.SetRowCount(3);
    a.SetColWidths(1, 90);
    a.SetColWidths(3, 12);
    a.SetColFormatStr(2, "%0.3f");
    a.SetRowHeights(2, 40);
    const QByteArray data = a.WriteCellExtents();

    MvStringGrid b;
    b.SetColCount(4);
    b.SetRowCount(3);
    b.ReadCellExtents(data);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(b.ColWidths(i), a.ColWidths(i)) << i;
        EXPECT_EQ(b.ColFormatStr(i), a.ColFormatStr(i)) << i;
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(b.RowHeights(i), a.RowHeights(i)) << i;

    // A grid without tables writes none; reading that creates none.
    MvStringGrid c, d;
    // c has no tables, so what it writes gives d no tables either.
    d.ReadCellExtents(c.WriteCellExtents());
    EXPECT_FALSE(d.HasColFormats());
    EXPECT_EQ(d.ColWidths(1), 64);
    // Damaged data is refused, not half applied past the damage.
    EXPECT_THROW(d.ReadCellExtents(data.left(data.size() - 3)), EInvalidGridOperation);
    EXPECT_THROW(d.ReadCellExtents(QByteArray("junk")), EInvalidGridOperation);
}

TEST(Grid, KeyboardNavigation)
{
    GridHost h;
    // xgoTabs makes Tab and Shift+Tab walk the cells, as the first steps expect.
    h.grid->SetOptions(h.grid->Options() | xgoTabs);
    h.Show();
    MvStringGrid& g = *h.grid;
    struct Step {
        int key;
        Qt::KeyboardModifiers mods;
        MvGridCoord start;
        MvGridCoord expected;
    };
    const Step steps[] = {
        {Qt::Key_Tab, Qt::NoModifier, {4, 4}, {1, 1}},   // last cell wraps to the first non-fixed
        {Qt::Key_Tab, Qt::ShiftModifier, {1, 1}, {4, 4}}, // and back
        {Qt::Key_Tab, Qt::NoModifier, {4, 2}, {1, 3}},
        {Qt::Key_Right, Qt::NoModifier, {4, 2}, {4, 2}},  // clamped at the edge
        {Qt::Key_Left, Qt::NoModifier, {1, 2}, {1, 2}},   // never into fixed cells
        {Qt::Key_Home, Qt::NoModifier, {3, 3}, {1, 3}},
        {Qt::Key_End, Qt::NoModifier, {2, 3}, {4, 3}},
        {Qt::Key_Home, Qt::ControlModifier, {3, 3}, {1, 1}},
        {Qt::Key_End, Qt::ControlModifier, {2, 2}, {4, 4}},
        {Qt::Key_Down, Qt::ShiftModifier, {2, 2}, {2, 3}},
    };
    for (const auto& s : steps) {
        // Each step starts from its own cell, so the steps do not depend on one another's results.
        g.MoveCurrent(s.start.X, s.start.Y, true, true);
        QTest::keyClick(&g, static_cast<Qt::Key>(s.key), s.mods);
        EXPECT_EQ(g.Col(), s.expected.X) << s.key << " from " << s.start.X << "," << s.start.Y;
        EXPECT_EQ(g.Row(), s.expected.Y) << s.key << " from " << s.start.X << "," << s.start.Y;
    }
    // With editing on there is no range: Shift+Down moved without extending.
    EXPECT_EQ(g.Selection(), (MvGridRect{2, 3, 2, 3}));
}

TEST(Grid, RangeSelectionWithoutEditing)
{
    GridHost h;
    // Wrapping the flag in MvGridOptions keeps the complement within the options type, so the mask
    // clears xgoEditing alone.
    h.grid->SetOptions(h.grid->Options() & ~MvGridOptions(xgoEditing));
    h.Show();
    QTest::keyClick(h.grid, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(h.grid, Qt::Key_Right, Qt::ShiftModifier);
    // The range stays anchored at the starting cell (1, 1) and extends one row down and one column
    // right.
    EXPECT_EQ(h.grid->Selection(), (MvGridRect{1, 1, 2, 2}));
}

// 10000 rows make sure the current cell has to scroll into view. The test counts a non-empty
// CellRect as a cell on screen.
TEST(Grid, LargeGridScrollsTheCurrentCellIntoView)
{
    GridHost h;
    h.grid->SetRowCount(10000);
    h.grid->SetColCount(10);
    h.Show();
    QTest::keyClick(h.grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(h.grid->Row(), 9999);
    EXPECT_EQ(h.grid->Col(), 9);
    EXPECT_GT(h.grid->TopRow(), 9000);
    EXPECT_FALSE(h.grid->CellRect(9, 9999).isEmpty());
    // PageUp moves the current cell up and keeps it on screen.
    QTest::keyClick(h.grid, Qt::Key_PageUp);
    EXPECT_LT(h.grid->Row(), 9999);
    EXPECT_FALSE(h.grid->CellRect(h.grid->Col(), h.grid->Row()).isEmpty());
    // Ctrl+Home returns TopRow to 1, the first row after the fixed one.
    QTest::keyClick(h.grid, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(h.grid->TopRow(), 1);
}

TEST(Grid, WheelStepsOneRowPer120)
{
    GridHost h;
    h.Show();
    auto wheel = [&](int delta) {
        // Only the angle delta is set, with an empty pixel delta; sendEvent delivers the event to
        // the viewport before it returns.
        QWheelEvent e(QPointF(100, 30), h.grid->viewport()->mapToGlobal(QPointF(100, 30)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(h.grid->viewport(), &e);
    };
    // Negative deltas move down one row for each full 120 units. Two halves of -60 add up to one
    // row, so leftovers carry over between events.
    wheel(-120);
    EXPECT_EQ(h.grid->Row(), 2);
    wheel(-60);
    EXPECT_EQ(h.grid->Row(), 2);
    wheel(-60);
    EXPECT_EQ(h.grid->Row(), 3);
    // From row 3, -240 would reach row 5, but the grid has only rows up to 4.
    wheel(-240);
    EXPECT_EQ(h.grid->Row(), 4); // not past the last row
    wheel(120 * 5);
    EXPECT_EQ(h.grid->Row(), 1); // not above the first non-fixed row
}

// The column 1 format turns the committed text "1" into "1.0", which shows that the format is
// applied at commit.
TEST(Grid, TypingStartsEditAndEnterCommitsOnce)
{
    GridHost h;
    h.grid->SetColFormatStr(1, "%0.1f");
    h.Show();
    // With editing on, a typed character opens the in-place editor on the current cell (1, 1) and
    // enters itself.
    h.Type("1");
    ASSERT_NE(h.grid->InplaceEditor(), nullptr);
    EXPECT_TRUE(h.grid->InplaceEditor()->isVisible());
    EXPECT_EQ(h.grid->InplaceEditor()->text(), "1");
    EXPECT_EQ(h.grid->GetCells(1, 1), "1"); // the cell follows the editor
    // Mirroring the editor into the cell fires no data event; only a commit does.
    EXPECT_TRUE(h.events.empty());
    // Return commits once, hides the editor and hands the focus back to the grid.
    h.Key(Qt::Key_Return);
    EXPECT_EQ(h.grid->GetCells(1, 1), "1.0");
    ASSERT_EQ(h.events.size(), 1u);
    EXPECT_EQ(h.events[0].col, 1);
    EXPECT_EQ(h.events[0].row, 1);
    EXPECT_EQ(h.events[0].text, "1.0");
    EXPECT_FALSE(h.grid->InplaceEditor()->isVisible());
    EXPECT_TRUE(h.grid->hasFocus());
    // Enter again opens the editor on the committed text, all of it selected.
    h.Key(Qt::Key_Return);
    EXPECT_TRUE(h.grid->InplaceEditor()->isVisible());
    EXPECT_EQ(h.grid->InplaceEditor()->selectedText(), "1.0");
    EXPECT_EQ(h.events.size(), 1u);
}

// The six ways to leave an open edit must each commit "7" as "7.00" exactly once. Where beforeMove
// is set, this must happen while (1, 1) is still the current cell.
TEST(Grid, CommitHappensOnceForEachWayOfLeavingTheCell)
{
    struct Case {
        const char* how;
        std::function<void(GridHost&)> leave;
        bool beforeMove; // committed while the edited cell is still the current one
    };
    const Case cases[] = {
        {"click another cell", [](GridHost& h) { h.Click(3, 3); }, true},
        {"arrow key", [](GridHost& h) { h.Key(Qt::Key_Down); }, false},
        {"program move", [](GridHost& h) { h.grid->SetCol(2); }, false},
        {"focus to another control", [](GridHost& h) { h.other->setFocus(); }, true},
        {"commitEdit", [](GridHost& h) { h.grid->commitEdit(); }, true},
        {"editor mode off", [](GridHost& h) { h.grid->SetEditorMode(false); }, true},
    };
    for (const auto& c : cases) {
        GridHost h;
        h.grid->SetColFormatStr(1, "%0.2f");
        h.Show();
        h.Type("7");
        c.leave(h);
        // Settle lets deferred events such as focus changes run before events is counted.
        gridtest::Settle();
        ASSERT_EQ(h.events.size(), 1u) << c.how;
        EXPECT_EQ(h.events[0].col, 1) << c.how;
        EXPECT_EQ(h.events[0].row, 1) << c.how;
        EXPECT_EQ(h.events[0].text, "7.00") << c.how;
        if (c.beforeMove) {
            EXPECT_EQ(h.events[0].current, (MvGridCoord{1, 1})) << c.how;
        }
        // Nothing pending any more: a second commit fires nothing.
        h.grid->commitEdit();
        EXPECT_EQ(h.events.size(), 1u) << c.how;
    }
}

// Escape puts back the text the cell had before editing, "2.5", and leaves nothing pending, so the
// later Down key commits nothing either.
TEST(Grid, EscapeCancelsTheEdit)
{
    GridHost h;
    h.grid->SetColFormatStr(1, "%0.1f");
    h.grid->SetCells(1, 1, "2.5");
    h.Show();
    h.Type("9");
    EXPECT_EQ(h.grid->GetCells(1, 1), "9");
    h.Key(Qt::Key_Escape);
    EXPECT_EQ(h.grid->GetCells(1, 1), "2.5");
    EXPECT_FALSE(h.grid->InplaceEditor()->isVisible());
    EXPECT_TRUE(h.events.empty());
    h.Key(Qt::Key_Down);
    EXPECT_TRUE(h.events.empty());
}

// The column 1 format %0.1f makes the cell numeric. BeepWatch counts the beeps since it was
// created, so each refusal below adds one.
TEST(Grid, NumericCellNeverCommitsText)
{
    GridHost h;
    h.grid->SetColFormatStr(1, "%0.1f");
    h.grid->SetCells(1, 1, "2.5");
    h.Show();
    BeepWatch beeps;
    // A refused key on the selected value leaves it.
    h.Type("a");
    ASSERT_TRUE(h.grid->InplaceEditor()->isVisible());
    EXPECT_EQ(h.grid->InplaceEditor()->text(), "2.5");
    EXPECT_EQ(beeps.Count(), 1);
    // Pasted letters are filtered too.
    QGuiApplication::clipboard()->setText("abc");
    h.Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(h.grid->InplaceEditor()->text(), "2.5");
    EXPECT_EQ(beeps.Count(), 2);
    // Text that slipped in some other way is refused at the commit.
    h.grid->InplaceEditor()->setText("abc");
    h.grid->InplaceEditor()->SetModified(true);
    h.Key(Qt::Key_Return);
    ASSERT_EQ(h.events.size(), 1u);
    // The refused "abc" is dropped, and the event still fires once, carrying the text from before
    // the edit.
    EXPECT_EQ(h.events[0].text, "2.5");
    EXPECT_EQ(beeps.Count(), 3);
}

TEST(Grid, OutOfRangeCommitBeepsAndStillFiresOnce)
{
    // The range lives on the editor; an owner sets it when the editor shows.
    GridHost h;
    h.grid->SetColFormatStr(1, "%0.1f");
    h.Show();
    h.Type("5");
    // The range is set after typing, once the editor exists. The committed 5 comes out as 2.0, the
    // upper bound, with one beep.
    h.grid->InplaceEditor()->SetRangeLo(0);
    h.grid->InplaceEditor()->SetRangeHi(2);
    BeepWatch beeps;
    h.Key(Qt::Key_Return);
    ASSERT_EQ(h.events.size(), 1u);
    EXPECT_EQ(h.events[0].text, "2.0");
    EXPECT_EQ(beeps.Count(), 1);
    gridtest::Settle();
    // After the out-of-range beep, the focus stays inside the grid, either on it or on its editor.
    EXPECT_TRUE(h.grid->hasFocus() || h.grid->InplaceEditor()->hasFocus());
}

TEST(Grid, ReadOnlyCellRefusesTyping)
{
    // GetEditLimit returning -1 makes every cell read-only while still letting the editor open.
    struct LockedGrid : MvStringGrid {
        int GetEditLimit() override { return -1; }
    };
    QWidget w;
    auto* g = new LockedGrid;
    g->setParent(&w);
    // No layout sizes this grid, so it is resized by hand to the area the other tests get.
    g->resize(400, 200);
    g->SetCells(1, 1, "x");
    gridtest::ShowActive(w);
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Return);
    ASSERT_NE(g->InplaceEditor(), nullptr);
    QTest::keyClicks(g->InplaceEditor(), "abc");
    QTest::keyClick(g->InplaceEditor(), Qt::Key_Backspace);
    QTest::keyClick(g->InplaceEditor(), Qt::Key_Delete);
    // Typing, Backspace and Delete in the opened editor all leave the cell's "x" as it was.
    EXPECT_EQ(g->GetCells(1, 1), "x");
}

TEST(Grid, ColumnSizingWithTheMouse)
{
    GridHost h;
    h.grid->SetOptions(h.grid->Options() | xgoColSizing);
    h.Show();
    QWidget* vp = h.grid->viewport();
    // The line after column 1 is at x = 129; its 7-pixel zone starts 3 pixels before.
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(127, 8));
    EXPECT_EQ(h.grid->GridState(), MvGridState::gsColSizing);
    QTest::mouseMove(vp, QPoint(158, 8));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(158, 8));
    EXPECT_EQ(h.grid->ColWidths(1), 95); // the line follows the pointer with the grip offset: 158 + 2 - 65
    EXPECT_EQ(h.grid->GridState(), MvGridState::gsNormal);

    // Dragging to 1 pixel or less leaves the width.
    const int line = h.grid->CellRect(1, 0).left() + h.grid->ColWidths(1);
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(line, 8));
    QTest::mouseMove(vp, QPoint(66, 8));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(66, 8));
    EXPECT_EQ(h.grid->ColWidths(1), 95);

    // Data rows are no sizing zone.
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(128, 40));
    EXPECT_EQ(h.grid->GridState(), MvGridState::gsNormal);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(128, 40));
}

TEST(Grid, ColumnMovingWithTheMouse)
{
    GridHost h;
    // xgoColMoving lets a press inside a fixed-row cell start a column drag instead of a
    // selection.
    h.grid->SetOptions(h.grid->Options() | xgoColMoving);
    for (int c = 0; c < 5; ++c)
        h.grid->SetCells(c, 1, QString("c%1").arg(c));
    int movedFrom = -1, movedTo = -1;
    h.grid->OnColumnMoved = [&](MvDrawGrid&, int from, int to) {
        movedFrom = from;
        movedTo = to;
    };
    h.Show();
    QWidget* vp = h.grid->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, h.grid->CellRect(1, 0).center());
    EXPECT_EQ(h.grid->GridState(), MvGridState::gsColMoving);
    QTest::mouseMove(vp, h.grid->CellRect(3, 0).center());
    QTest::mouseRelease(vp, Qt::LeftButton, {}, h.grid->CellRect(3, 0).center());
    // Column 1 moves to index 3 and columns 2 and 3 shift left. So "c1" now sits in column 3 and
    // "c2" in column 1.
    EXPECT_EQ(movedFrom, 1);
    EXPECT_EQ(movedTo, 3);
    EXPECT_EQ(h.grid->GetCells(3, 1), "c1");
    EXPECT_EQ(h.grid->GetCells(1, 1), "c2");
}

TEST(Grid, DragBelowTheGridScrollsWhileSelecting)
{
    GridHost h;
    // With editing off, a press on a data cell starts a range selection (gsSelecting), not an
    // edit.
    h.grid->SetOptions(h.grid->Options() & ~MvGridOptions(xgoEditing));
    h.grid->SetRowCount(60);
    h.Show();
    QWidget* vp = h.grid->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, h.grid->CellRect(1, 1).center());
    ASSERT_EQ(h.grid->GridState(), MvGridState::gsSelecting);
    // Drag to the bottom edge first: the selection reaches the last row on screen.
    QTest::mouseMove(vp, QPoint(100, vp->height() - 2));
    const int bottomAtEdge = h.grid->Selection().Bottom;
    const int topAtEdge = h.grid->TopRow();
    // Auto-scrolling follows the real pointer, so the cursor is placed 30 pixels below the
    // viewport. The test skips if the platform will not move it there.
    QCursor::setPos(vp->mapToGlobal(QPoint(100, vp->height() + 30)));
    if (vp->mapFromGlobal(QCursor::pos()).y() <= vp->height())
        GTEST_SKIP() << "the platform does not move the pointer";
    QTest::qWait(400); // several 60 ms ticks
    // More than two extra rows after 400 ms shows the grid kept scrolling while the button stayed
    // down, and the selection grew with it.
    EXPECT_GT(h.grid->TopRow(), topAtEdge + 2);
    EXPECT_GT(h.grid->Selection().Bottom, bottomAtEdge);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(100, vp->height() - 1));
    EXPECT_EQ(h.grid->GridState(), MvGridState::gsNormal);
}

TEST(Grid, DataLinesAreGreyOnASilverGrid)
{
    struct Case {
        QColor gridColor;
        QColor line;
    };
    // The grid color chooses the data-line color: white gives silver (192), and silver gives a
    // darker grey (128).
    const Case cases[] = {
        {QColor(Qt::white), QColor(192, 192, 192)},
        {QColor(192, 192, 192), QColor(128, 128, 128)},
    };
    for (const auto& c : cases) {
        GridHost h;
        h.grid->SetColor(c.gridColor);
        h.Show();
        // The vertical line after column 2 in data row 2, away from the focus frame.
        EXPECT_EQ(h.Pixel(129 + 65, 40), c.line) << c.gridColor.name().toStdString();
        // Fixed lines are black while their option is on.
        EXPECT_EQ(h.Pixel(64, 40), QColor(Qt::black));
    }
}

TEST(Grid, SelectionHighlightOnlyWhileFocused)
{
    GridHost h;
    // xgoDrawFocusSelected fills the current cell with the palette highlight, but only while the
    // grid has the focus.
    h.grid->SetOptions(h.grid->Options() | xgoDrawFocusSelected);
    h.Show();
    const QPoint inside = h.grid->CellRect(1, 1).center();
    const QColor highlight = h.grid->palette().color(QPalette::Active, QPalette::Highlight);
    EXPECT_EQ(h.Pixel(inside.x(), inside.y()), highlight);
    h.other->setFocus();
    QApplication::processEvents();
    // Once the focus is on the other edit, the same cell is painted in the grid's own color.
    EXPECT_EQ(h.Pixel(inside.x(), inside.y()), h.grid->Color());
}

TEST(Grid, FixedCellsUseFixedColor)
{
    GridHost h;
    h.grid->SetFixedColor(QColor(10, 200, 30));
    h.Show();
    // (30, 30) lies in column 0 (0..63) and row 1 (17..32). Fixed cells take the fixed color even
    // in data rows.
    EXPECT_EQ(h.Pixel(30, 30), QColor(10, 200, 30));  // fixed column, data row
    EXPECT_EQ(h.Pixel(100, 40), h.grid->Color());     // data cell
    // x = 395 lies past column 4, which ends at 323; that empty area takes the grid color.
    EXPECT_EQ(h.Pixel(395, 100), h.grid->Color());    // beyond the last column
}

TEST(Grid, ScrollBarsMapTopLeftOnto127Steps)
{
    GridHost h;
    // 100 rows cannot fit in 200 pixels, so the vertical bar is live. Its range is fixed at
    // 0..127, whatever the row count.
    h.grid->SetRowCount(100);
    h.Show();
    QScrollBar* vb = h.grid->verticalScrollBar();
    EXPECT_EQ(vb->maximum(), 127);
    EXPECT_EQ(vb->value(), 0);
    // One single step down moves TopRow from 1 to 2.
    vb->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(h.grid->TopRow(), 2);
    vb->triggerAction(QAbstractSlider::SliderToMaximum);
    const int maxTop = h.grid->TopRow();
    EXPECT_EQ(vb->value(), 127);
    EXPECT_EQ(maxTop + h.grid->VisibleRowCount() - 1, 99); // the last row shows fully
    // A page up moves TopRow back by one less than the number of visible rows, so one row stays in
    // view across the jump.
    vb->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(h.grid->TopRow(), maxTop - (h.grid->VisibleRowCount() - 1));
    vb->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(h.grid->TopRow(), 1);
    // Everything fits: no bar to scroll with.
    h.grid->SetRowCount(3);
    // With 3 rows everything fits, and the range collapses to 0.
    EXPECT_EQ(vb->maximum(), 0);
}

// Window shortcuts (the main window's F9) still fire while the grid, its editor or a formatted
// edit has the focus; the open edit stays open for the command to commit.
TEST(Grid, WindowShortcutsReachTheWindowFromGridAndEditors)
{
    struct Case {
        const char* where;
        // Puts the focus somewhere and returns the widget that must hold it when F9 is pressed.
        std::function<QWidget*(MvStringGrid&, MvCustomEdit&)> focus;
    };
    const Case cases[] = {
        {"grid", [](MvStringGrid& g, MvCustomEdit&) -> QWidget* { return &g; }},
        {"in-place editor",
         [](MvStringGrid& g, MvCustomEdit&) -> QWidget* {
             // Typing into the grid opens the in-place editor, and the focus moves into it.
             QTest::keyClicks(&g, "12");
             return g.InplaceEditor();
         }},
        {"modified formatted edit",
         [](MvStringGrid&, MvCustomEdit& e) -> QWidget* {
             e.setFocus();
             // Typing "4" leaves the formatted edit modified, with an edit open.
             QTest::keyClicks(&e, "4");
             return &e;
         }},
    };
    // Each case builds a fresh main window. The F9 action belongs to the window, not to the grid
    // or the edit.
    for (const auto& c : cases) {
        QMainWindow win;
        auto* central = new QWidget;
        auto* layout = new QVBoxLayout(central);
        auto* grid = new MvStringGrid;
        auto* edit = new MvCustomEdit;
        layout->addWidget(grid);
        layout->addWidget(edit);
        win.setCentralWidget(central);
        auto* solve = new QAction("Solve", &win);
        solve->setShortcut(Qt::Key_F9);
        win.addAction(solve);
        int solved = 0;
        QObject::connect(solve, &QAction::triggered, [&] { ++solved; });
        gridtest::ShowActive(win);
        grid->setFocus();
        QApplication::processEvents();
        QWidget* target = c.focus(*grid, *edit);
        ASSERT_NE(target, nullptr) << c.where;
        // Checks where the focus landed before pressing F9, so that a failure points at the setup
        // and not at the shortcut.
        ASSERT_EQ(QApplication::focusWidget(), target) << c.where;
        QTest::keyClick(target, Qt::Key_F9);
        EXPECT_EQ(solved, 1) << c.where;
        // The focus staying on the target shows the open edit was neither closed nor moved by the
        // shortcut.
        EXPECT_EQ(QApplication::focusWidget(), target) << c.where;
    }
}

// An owner that refuses every cell cannot keep the current cell outside a shrunken grid.
TEST(Grid, ShrinkingKeepsTheCurrentCellInsideEvenWhenTheOwnerRefusesCells)
{
    GridHost h;
    h.grid->SetColCount(6);
    h.grid->SetRowCount(8);
    // The current cell starts at the far corner, (5, 7), and both shrinks below then leave it
    // outside.
    h.grid->MoveCurrent(5, 7, true, true);
    // Refusing every cell means the grid cannot ask the owner's leave to move there, and still has
    // to move.
    h.grid->OnSelectCell = [](MvDrawGrid&, int, int, bool& can) { can = false; };
    h.grid->SetRowCount(3);
    h.grid->SetColCount(2);
    // Row 7 becomes 2, the new last row, and column 5 becomes 1; the selection collapses to that
    // one cell.
    EXPECT_EQ(h.grid->Row(), 2);
    EXPECT_EQ(h.grid->Col(), 1);
    EXPECT_EQ(h.grid->Selection(), (MvGridRect{1, 2, 1, 2}));
}

// Escape in the editor reaches the owner's key handler first; unless taken there it cancels.
TEST(Grid, EscapeInTheEditorReachesTheOwnerFirst)
{
    struct Case {
        bool ownerTakesEscape;
        const char* cell;
        bool editorOpen;
    };
    // When the owner leaves Escape, the edit is cancelled and "2.5" comes back. When the owner
    // takes it, "9" stays in the cell and the editor stays open.
    const Case cases[] = {{false, "2.5", false}, {true, "9", true}};
    for (const auto& c : cases) {
        GridHost h;
        h.grid->SetCells(1, 1, "2.5");
        int escapes = 0;
        // Setting key to 0 is how the owner takes a key; the grid then does nothing more with it.
        h.grid->OnKeyDown = [&](MvDrawGrid&, int& key, Qt::KeyboardModifiers) {
            if (key == Qt::Key_Escape) {
                ++escapes;
                if (c.ownerTakesEscape)
                    key = 0;
            }
        };
        h.Show();
        h.Type("9");
        h.Key(Qt::Key_Escape);
        EXPECT_EQ(escapes, 1) << c.ownerTakesEscape;
        EXPECT_EQ(h.grid->GetCells(1, 1).toStdString(), c.cell) << c.ownerTakesEscape;
        EXPECT_EQ(h.grid->InplaceEditor()->isVisible(), c.editorOpen) << c.ownerTakesEscape;
        // Neither case commits; a taken Escape leaves the edit open, still pending.
        EXPECT_TRUE(h.events.empty()) << c.ownerTakesEscape;
    }
}

// Rows size and move with the mouse in the fixed column as columns do in the fixed row.
TEST(Grid, RowSizingAndMovingWithTheMouse)
{
    GridHost h;
    h.grid->SetOptions(h.grid->Options() | xgoRowSizing | xgoRowMoving);
    for (int r = 0; r < 5; ++r)
        h.grid->SetCells(1, r, QString("r%1").arg(r));
    int movedFrom = -1, movedTo = -1;
    h.grid->OnRowMoved = [&](MvDrawGrid&, int from, int to) {
        movedFrom = from;
        movedTo = to;
    };
    h.Show();
    QWidget* vp = h.grid->viewport();
    // The line after row 1 is at y = 33; its zone starts 3 pixels before.
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(8, 31));
    EXPECT_EQ(h.grid->GridState(), MvGridState::gsRowSizing);
    QTest::mouseMove(vp, QPoint(8, 50));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(8, 50));
    EXPECT_EQ(h.grid->RowHeights(1), 35); // 50 + 2 (grip offset) - 17
    EXPECT_EQ(h.grid->GridState(), MvGridState::gsNormal);

    // A press inside the fixed cell of row 1 (away from its lines) drags the row.
    QTest::mousePress(vp, Qt::LeftButton, {}, h.grid->CellRect(0, 1).center());
    EXPECT_EQ(h.grid->GridState(), MvGridState::gsRowMoving);
    QTest::mouseMove(vp, h.grid->CellRect(0, 3).center());
    QTest::mouseRelease(vp, Qt::LeftButton, {}, h.grid->CellRect(0, 3).center());
    // Row 1 moves to index 3 and rows 2 and 3 shift up, so "r1" lands in row 3 and "r2" in row 1.
    EXPECT_EQ(movedFrom, 1);
    EXPECT_EQ(movedTo, 3);
    EXPECT_EQ(h.grid->GetCells(1, 3), "r1");
    EXPECT_EQ(h.grid->GetCells(1, 1), "r2");
    EXPECT_EQ(h.grid->RowHeights(3), 35); // the height moved with its row
    EXPECT_EQ(h.grid->GridState(), MvGridState::gsNormal);
}

// An edit pending on a cell that a shrinking grid drops is committed while the cell still exists.
TEST(Grid, ShrinkingCommitsAnEditOnAVanishingCellFirst)
{
    struct Case {
        const char* what;
        MvGridCoord edited;
        std::function<void(MvStringGrid&)> shrink;
    };
    const Case cases[] = {
        {"rows", {2, 4}, [](MvStringGrid& g) { g.SetRowCount(3); }},
        {"columns", {4, 2}, [](MvStringGrid& g) { g.SetColCount(2); }},
    };
    for (const auto& c : cases) {
        GridHost h;
        bool inside = false;
        // Replaces the host's handler to record, besides the event, whether the reported cell
        // still lay inside the counts when the grid fired.
        h.grid->OnDoSetData = [&](MvDrawGrid& g, int col, int row) {
            h.events.push_back({col, row, h.grid->GetCells(col, row), {g.Col(), g.Row()}});
            inside = col < g.ColCount() && row < g.RowCount();
        };
        h.Show();
        // Both edited cells lie past the new counts: row 4 with 3 rows, and column 4 with 2
        // columns.
        h.grid->FocusCell(c.edited.X, c.edited.Y, true);
        h.Type("7");
        c.shrink(*h.grid);
        ASSERT_EQ(h.events.size(), 1u) << c.what;
        EXPECT_EQ(h.events[0].col, c.edited.X) << c.what;
        EXPECT_EQ(h.events[0].row, c.edited.Y) << c.what;
        EXPECT_EQ(h.events[0].text, "7") << c.what;
        // inside proves the commit came before the count changed, while the cell still existed.
        EXPECT_TRUE(inside) << c.what;
    }
}

// Tab and Shift+Tab from an open editor (cells not tab stops) leave the grid in one step and
// commit the edit once.
TEST(Grid, TabFromTheEditorLeavesTheGridInOneStep)
{
    struct Case {
        Qt::KeyboardModifiers mods;
    };
    // Default options have no xgoTabs, so the cells are not tab stops.
    const Case cases[] = {{Qt::NoModifier}, {Qt::ShiftModifier}};
    for (const auto& c : cases) {
        GridHost h;
        h.Show();
        h.Type("7");
        // The edit is open and holds the focus before Tab is pressed.
        ASSERT_EQ(h.Focus(), h.grid->InplaceEditor());
        h.Key(Qt::Key_Tab, c.mods);
        gridtest::Settle();
        // Both Tab and Shift+Tab reach the other edit in one step. With two focusable widgets, the
        // focus chain leads there either way.
        EXPECT_EQ(h.Focus(), h.other) << int(c.mods);
        ASSERT_EQ(h.events.size(), 1u) << int(c.mods);
        // No column format is set, so the committed text stays "7".
        EXPECT_EQ(h.events[0].text, "7") << int(c.mods);
    }
}

// Without cells as tab stops, Tab is the window's: it never walks through the cells, whether
// another control takes the focus or none does.
TEST(Grid, WithoutCellTabStopsTabNeverWalksTheCells)
{
    struct Case {
        const char* name;
        bool otherControl;
        Qt::KeyboardModifiers mods;
    };
    const Case cases[] = {
        {"Tab to another control", true, Qt::NoModifier},
        {"Shift+Tab to another control", true, Qt::ShiftModifier},
        {"Tab with nothing else to go to", false, Qt::NoModifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridHost h;
        // With the other edit marked NoFocus, nothing else can take the focus, so it must stay on
        // the grid.
        if (!c.otherControl) h.other->setFocusPolicy(Qt::NoFocus);
        h.Show();
        h.grid->FocusCell(2, 2, true);
        h.grid->setFocus();
        h.Key(Qt::Key_Tab, c.mods);
        gridtest::Settle();
        // The current cell stays at (2, 2) in every case, so Tab did not move between cells.
        EXPECT_EQ(h.grid->Col(), 2);
        EXPECT_EQ(h.grid->Row(), 2);
        EXPECT_EQ(h.Focus(), c.otherControl ? h.other : static_cast<QWidget*>(h.grid));
    }
}

// A key that the grid refuses for its editor beeps and leaves a note that says so.
TEST(Grid, AKeyTheGridRefusesIsNotedAtTheCell)
{
    class NoLetterX : public MvStringGrid {
    public:
        using MvStringGrid::MvStringGrid;

    protected:
        // Refuses only the letter x; every other key is left to the grid as usual.
        bool CanEditAcceptKey(QChar key) override { return key != QLatin1Char('x'); }
    };
    QWidget window;
    auto* grid = new NoLetterX(&window);
    // Sets xgoEditing so that typing opens the editor, whatever the defaults are.
    grid->SetOptions(grid->Options() | xgoEditing);
    grid->resize(300, 120);
    gridtest::ShowActive(window);
    grid->setFocus();
    grid->FocusCell(1, 1, true);
    // Typing "1" opens the editor; the watches below start after this, so they count only the
    // refusal.
    QTest::keyClicks(grid, "1");
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    BeepWatch beeps;
    gridtest::NoteWatch notes;
    // "x" is refused with one beep and one note, and "2" is still accepted after it, leaving "12".
    QTest::keyClicks(QApplication::focusWidget(), "x2");
    EXPECT_EQ(grid->InplaceEditor()->text(), "12");
    EXPECT_EQ(beeps.Count(), 1);
    EXPECT_EQ(notes.Count(), 1);
    EXPECT_EQ(notes.Last(), R"("x" was refused in this cell)");
}
