// The editor control and the mouse, without a window: placing the caret at the nearest character
// boundary, Shift+click, selecting by dragging, auto-scroll steps, double-click words, right
// clicks, gutter clicks, the pointer's shape, and drag and drop of text within one editor and
// between two (move, copy, corrections of the drop point, undo).
#include <gtest/gtest.h>

#include "editor/CodeEdit.h"
#include "tests/editor/CodeEditInputTestHost.h"
#include "tests/editor/EditTestUtil.h"

namespace {

// Adds the left-button bit to a shift state, since a press reports the button as held while the
// matching releases here do not.
TShiftState Left(TShiftState extra = TShiftState())
{
    extra.Include(ssLeft);
    return extra;
}

// Sets the host's pointer before the press so code that reads it sees the click point, then sends
// a left press with the button bit and a release without it.
void Click(TInputTestEdit& e, QPoint p, TShiftState keys = TShiftState())
{
    e.Pointer = p;
    e.MouseDown(mbLeft, Left(keys), p.x(), p.y());
    e.MouseUp(mbLeft, keys, p.x(), p.y());
}

} // namespace

// ---- Placing and selecting

TEST(CodeEditMouse, AClickPlacesTheCaretAtTheNearestCharacterBoundary)
{
    TInputTestEdit e;
    e.Lines().Assign(std::vector<std::string>{"abcdef", "a\tb", "xy"});
    SetOption(e, eoScrollPastEol, false);
    // w is the character width in pixels; each case's Dx is measured from the left edge of the
    // cell at Column, Row.
    const int w = e.CharWidth();
    // The left half of a character keeps the caret before it and the right half puts it after. The
    // tab in "a\tb" covers display columns 2 to 8 here, so column 5 maps to the tab's left
    // boundary, character 2, and the right half of column 8 maps to character 3.
    const struct {
        int Column, Row, Dx;
        TBufferCoord Caret;
    } cases[] = {
        {3, 1, 0, {3, 1}},         // on the boundary before c
        {3, 1, w / 2 - 1, {3, 1}}, // left half of c
        {3, 1, w / 2 + 1, {4, 1}}, // right half of c
        {1, 1, -1, {1, 1}},        // just left of the text
        {6, 1, w - 1, {7, 1}},     // end of the line
        {20, 1, 0, {7, 1}},        // beyond the end: kept at the end without eoScrollPastEol
        {5, 2, 0, {2, 2}},         // inside the tab's cells: the tab's left boundary
        {8, 2, w / 2 + 1, {3, 2}}, // the right end of the tab: after it
        {2, 9, 0, {2, 3}},         // below the text: the last line
    };
    for (const auto& c : cases) {
        Click(e, e.CellPoint(c.Column, c.Row, c.Dx));
        EXPECT_EQ(e.CaretXY(), c.Caret) << c.Column << "," << c.Row << " +" << c.Dx;
        EXPECT_FALSE(e.SelAvail());
    }
    // With eoScrollPastEol the caret may sit past the line end, so column 20 is kept as clicked.
    SetOption(e, eoScrollPastEol, true);
    Click(e, e.CellPoint(20, 1));
    EXPECT_EQ(e.CaretXY(), BufferCoord(20, 1)) << "beyond the end with eoScrollPastEol";
    EXPECT_GE(e.FocusRequests, 1) << "a click takes the focus";
}

TEST(CodeEditMouse, ShiftClickExtendsFromTheAnchorAndAPlainClickCollapses)
{
    TInputTestEdit e;
    e.Lines().Assign(NumberedLines(10));
    Click(e, e.CellPoint(3, 2));
    Click(e, e.CellPoint(5, 4), Keys({ssShift}));
    EXPECT_EQ(e.BlockBegin(), BufferCoord(3, 2));
    EXPECT_EQ(e.BlockEnd(), BufferCoord(5, 4));
    EXPECT_EQ(e.CaretXY(), BufferCoord(5, 4));
    // Extending again keeps the anchor, also backwards.
    Click(e, e.CellPoint(2, 1), Keys({ssShift}));
    // BlockBegin and BlockEnd come back in text order, while RawBlockBegin keeps the anchor. A
    // Shift+click above the anchor therefore swaps the ordered ends but not the anchor.
    EXPECT_EQ(e.BlockBegin(), BufferCoord(2, 1));
    EXPECT_EQ(e.BlockEnd(), BufferCoord(3, 2));
    EXPECT_EQ(e.RawBlockBegin(), BufferCoord(3, 2)) << "the anchor stays";
    // A click without Shift drops the selection and only moves the caret.
    Click(e, e.CellPoint(4, 6));
    EXPECT_FALSE(e.SelAvail());
    EXPECT_EQ(e.CaretXY(), BufferCoord(4, 6));
}

TEST(CodeEditMouse, DraggingWithTheButtonDownSelects)
{
    TInputTestEdit e;
    e.Lines().Assign(NumberedLines(10));
    const QPoint a = e.CellPoint(2, 2), b = e.CellPoint(4, 5);
    // The press sets the anchor, and each move with the left button held extends the selection to
    // the pointer.
    e.MouseDown(mbLeft, Left(), a.x(), a.y());
    e.MouseMove(Left(), b.x(), b.y());
    EXPECT_EQ(e.BlockBegin(), BufferCoord(2, 2));
    EXPECT_EQ(e.BlockEnd(), BufferCoord(4, 5));
    EXPECT_EQ(e.CaretXY(), BufferCoord(4, 5));
    // Without the button (or after the release) moving selects nothing more.
    e.MouseUp(mbLeft, TShiftState(), b.x(), b.y());
    const QPoint c = e.CellPoint(6, 7);
    e.MouseMove(TShiftState(), c.x(), c.y());
    EXPECT_EQ(e.BlockEnd(), BufferCoord(4, 5));
    // DragsBegun staying 0 shows that dragging from outside any selection selects text and never
    // begins drag and drop.
    EXPECT_EQ(e.DragsBegun, 0);
}

TEST(CodeEditMouse, AltClickChoosesColumnModeWhenAsked)
{
    TInputTestEdit e;
    e.Lines().Assign(NumberedLines(5));
    SetOption(e, eoAltSetsColumnMode, true);
    // Alt picks column mode only while eoAltSetsColumnMode is on, and a later plain click returns
    // to normal mode.
    Click(e, e.CellPoint(2, 1), Keys({ssAlt}));
    EXPECT_EQ(e.SelectionMode(), smColumn);
    Click(e, e.CellPoint(2, 1));
    EXPECT_EQ(e.SelectionMode(), smNormal);
    SetOption(e, eoAltSetsColumnMode, false);
    Click(e, e.CellPoint(2, 1), Keys({ssAlt}));
    EXPECT_EQ(e.SelectionMode(), smNormal);
}

TEST(CodeEditMouse, APressOnTheSelectionDragsOnlyAfterTheDragDistance)
{
    TInputTestEdit e;
    e.Lines().Assign(NumberedLines(5));
    e.SetBlockBegin(BufferCoord(2, 2));
    e.SetBlockEnd(BufferCoord(6, 2));
    const QPoint p = e.CellPoint(3, 2, 2);
    e.MouseDown(mbLeft, Left(), p.x(), p.y());
    EXPECT_TRUE(e.StateFlags().Contains(TCodeStateFlag::DragPending));
    EXPECT_EQ(e.BlockBegin(), BufferCoord(2, 2)) << "the selection stays while a drag may start";
    // In this host 3 pixels of movement stay below the drag distance and 4 reach it, which starts
    // exactly one drag and clears DragPending.
    e.MouseMove(Left(), p.x() + 3, p.y());
    EXPECT_EQ(e.DragsBegun, 0) << "less than the drag distance";
    EXPECT_EQ(e.BlockEnd(), BufferCoord(6, 2)) << "moves before the drag do not select";
    e.MouseMove(Left(), p.x() + 4, p.y());
    EXPECT_EQ(e.DragsBegun, 1);
    EXPECT_TRUE(e.Dragging());
    EXPECT_FALSE(e.StateFlags().Contains(TCodeStateFlag::DragPending));
    // Cancelling the drag ends it and releases the mouse capture the press took.
    e.EndDrag(false);
    EXPECT_FALSE(e.Dragging());
    EXPECT_FALSE(e.MouseCapture());

    // Without eoDragDropEditing, or in column mode, a press on the selection collapses it.
    SetOption(e, eoDragDropEditing, false);
    e.SetBlockBegin(BufferCoord(2, 2));
    e.SetBlockEnd(BufferCoord(6, 2));
    e.MouseDown(mbLeft, Left(), p.x(), p.y());
    EXPECT_FALSE(e.SelAvail());
    e.MouseUp(mbLeft, TShiftState(), p.x(), p.y());
}

TEST(CodeEditMouse, ReleasingAPressOnTheSelectionWithoutMovingPlacesTheCaret)
{
    // With and without Shift, a press on the selection that is released at the same point counts
    // as a click, not a drag.
    for (bool shift : {false, true}) {
        TInputTestEdit e;
        e.Lines().Assign(NumberedLines(5));
        e.SetBlockBegin(BufferCoord(2, 2));
        e.SetBlockEnd(BufferCoord(6, 2));
        const QPoint p = e.CellPoint(4, 2);
        const TShiftState keys = shift ? Keys({ssShift}) : TShiftState();
        e.MouseDown(mbLeft, Left(keys), p.x(), p.y());
        e.MouseUp(mbLeft, keys, p.x(), p.y());
        EXPECT_EQ(e.CaretXY(), BufferCoord(4, 2));
        if (shift) {
            EXPECT_EQ(e.BlockBegin(), BufferCoord(2, 2)) << "Shift extends (here: shrinks) to the release point";
            EXPECT_EQ(e.BlockEnd(), BufferCoord(4, 2));
        } else {
            EXPECT_FALSE(e.SelAvail());
        }
        EXPECT_FALSE(e.StateFlags().Contains(TCodeStateFlag::DragPending));
    }
}

TEST(CodeEditMouse, RightClicks)
{
    TInputTestEdit e;
    e.Lines().Assign(NumberedLines(5));
    // select puts the caret at the selection's end, as after selecting forward from (2,2) to
    // (6,2).
    auto select = [&] {
        e.SetCaretXY(BufferCoord(6, 2));
        e.SetBlockBegin(BufferCoord(2, 2));
        e.SetBlockEnd(BufferCoord(6, 2));
    };
    // Without eoRightMouseMovesCursor a right click changes nothing.
    select();
    QPoint p = e.CellPoint(3, 4);
    e.MouseDown(mbRight, Keys({ssRight}), p.x(), p.y());
    e.MouseUp(mbRight, TShiftState(), p.x(), p.y());
    EXPECT_EQ(e.CaretXY(), BufferCoord(6, 2));
    EXPECT_TRUE(e.SelAvail());

    // With the option on, a right press inside the selection leaves everything as it was, and one
    // outside moves the caret.
    SetOption(e, eoRightMouseMovesCursor, true);
    // Inside the selection: selection and caret kept.
    p = e.CellPoint(3, 2);
    e.MouseDown(mbRight, Keys({ssRight}), p.x(), p.y());
    e.MouseUp(mbRight, TShiftState(), p.x(), p.y());
    EXPECT_EQ(e.CaretXY(), BufferCoord(6, 2));
    EXPECT_EQ(e.BlockBegin(), BufferCoord(2, 2));
    EXPECT_EQ(e.BlockEnd(), BufferCoord(6, 2));
    // Outside: the caret moves there and the selection goes.
    p = e.CellPoint(3, 4);
    e.MouseDown(mbRight, Keys({ssRight}), p.x(), p.y());
    e.MouseUp(mbRight, TShiftState(), p.x(), p.y());
    EXPECT_EQ(e.CaretXY(), BufferCoord(3, 4));
    EXPECT_FALSE(e.SelAvail());
}

TEST(CodeEditMouse, MiddleClickCollapsesAtTheUnmovedCaret)
{
    TInputTestEdit e;
    e.Lines().Assign(NumberedLines(5));
    e.SetCaretXY(BufferCoord(6, 2));
    e.SetBlockBegin(BufferCoord(2, 2));
    e.SetBlockEnd(BufferCoord(6, 2));
    const QPoint p = e.CellPoint(3, 4);
    // A middle press drops the selection but leaves the caret at (6,2) instead of moving it to the
    // pointer.
    e.MouseDown(mbMiddle, Keys({ssMiddle}), p.x(), p.y());
    e.MouseUp(mbMiddle, TShiftState(), p.x(), p.y());
    EXPECT_EQ(e.CaretXY(), BufferCoord(6, 2));
    EXPECT_FALSE(e.SelAvail());
}

TEST(CodeEditMouse, EveryPressAndReleaseReachesTheHandlerChainsAndEvents)
{
    TInputTestEdit e;
    e.Lines().Assign(NumberedLines(5));
    std::vector<std::string> seen;
    // The plugin records each press and release that reaches the keyboard handler's mouse chains,
    // beside the OnMouseDown and OnMouseUp events.
    struct TPlugin : TObject {
        std::vector<std::string>* Seen;
        void Down(TObject*, TMouseButton b, TShiftState, int, int) { Seen->push_back("chain down " + std::to_string(b)); }
        void Up(TObject*, TMouseButton b, TShiftState, int, int) { Seen->push_back("chain up " + std::to_string(b)); }
    } plugin;
    plugin.Seen = &seen;
    e.KbdHandler().AddMouseDownHandler(TCodeEditKbdHandler::TMouseEvent(&plugin, &TPlugin::Down));
    e.KbdHandler().AddMouseUpHandler(TCodeEditKbdHandler::TMouseEvent(&plugin, &TPlugin::Up));
    e.OnMouseDown = [&](TObject*, TMouseButton b, TShiftState, int, int) { seen.push_back("event down " + std::to_string(b)); };
    e.OnMouseUp = [&](TObject*, TMouseButton b, TShiftState, int, int) { seen.push_back("event up " + std::to_string(b)); };
    const QPoint p = e.CellPoint(2, 2);
    e.MouseDown(mbRight, Keys({ssRight}), p.x(), p.y());
    e.MouseUp(mbRight, TShiftState(), p.x(), p.y());
    e.MouseDown(mbLeft, Left(), p.x(), p.y());
    e.MouseUp(mbLeft, TShiftState(), p.x(), p.y());
    // For every press and every release the editor's event comes first and the chain handler
    // second; the numbers are the buttons as printed, 1 for right and 0 for left.
    const std::vector<std::string> expected = {"event down 1", "chain down 1", "event up 1", "chain up 1",
                                               "event down 0", "chain down 0", "event up 0", "chain up 0"};
    EXPECT_EQ(seen, expected);
}

// ---- Auto-scroll

TEST(CodeEditMouse, AutoScrollStepsFromWhereThePointerIsOutsideTheTextArea)
{
    // The host is 400 by 160 pixels; the expected steps show 8-pixel characters and 16-pixel
    // lines.
    TInputTestEdit e(400, 160, 8, 16);
    e.Lines().Assign(NumberedLines(100));
    // left and right bound the text area from the gutter's edge to the end of the last whole
    // character column, and bottom is the end of the last whole line.
    const int left = e.GutterWidth();
    const int right = left + e.CharsInWindow() * e.CharWidth();
    const int bottom = e.LinesInWindow() * e.LineHeight();
    const QPoint in = e.CellPoint(3, 3);
    // The press captures the mouse; without capture or a drag ComputeScroll starts no timer, as
    // the last check shows.
    e.MouseDown(mbLeft, Left(), in.x(), in.y());
    // Just leaving the area gives one step, plus one per full character or line beyond it. left -
    // 8 is 8 pixels out and gives -2, y = -17 gives -2, right + 20 gives 1 + 20/8 = 3, and bottom
    // + 20 gives 1 + 20/16 = 2. Inside the area both deltas are 0 and the timer stops.
    const struct {
        int X, Y, DX, DY;
    } cases[] = {
        {in.x(), in.y(), 0, 0},
        {left - 1, in.y(), -1, 0},
        {left - 7, in.y(), -1, 0},
        {left - 8, in.y(), -2, 0},
        {right, in.y(), 1, 0},
        {right + 7, in.y(), 1, 0},
        {right + 8, in.y(), 2, 0},
        {in.x(), -1, 0, -1},
        {in.x(), -17, 0, -2},
        {in.x(), bottom, 0, 1},
        {in.x(), bottom + 3 * 16 - 1, 0, 3}, // 3 lines below: 3 lines per tick
        {right + 20, bottom + 20, 3, 2},
    };
    for (const auto& c : cases) {
        e.ComputeScroll(c.X, c.Y);
        EXPECT_EQ(e.ScrollDeltaX(), c.DX) << c.X << "," << c.Y;
        EXPECT_EQ(e.ScrollDeltaY(), c.DY) << c.X << "," << c.Y;
        EXPECT_EQ(e.TimerRunning, c.DX != 0 || c.DY != 0) << c.X << "," << c.Y;
        EXPECT_EQ(e.ScrollTimerEnabled(), e.TimerRunning);
    }
    // Whenever the timer runs, its interval is 100.
    EXPECT_EQ(e.TimerInterval, 100);
    // Releasing the button stops the auto-scroll.
    e.MouseUp(mbLeft, TShiftState(), in.x(), in.y());
    EXPECT_FALSE(e.TimerRunning);
    // Neither captured nor dragging: no timer.
    e.ComputeScroll(in.x(), bottom + 40);
    EXPECT_FALSE(e.TimerRunning);
}

TEST(CodeEditMouse, EachTickScrollsTheStepAndMovesTheSelectionEnd)
{
    TInputTestEdit e(400, 160, 8, 16);
    e.Lines().Assign(NumberedLines(100));
    const int rows = e.LinesInWindow();
    const QPoint start = e.CellPoint(2, 2);
    e.MouseDown(mbLeft, Left(), start.x(), start.y());
    // The pointer three lines below the text area.
    const QPoint below(start.x(), rows * e.LineHeight() + 2 * e.LineHeight() + 1);
    e.Pointer = below;
    e.MouseMove(Left(), below.x(), below.y());
    ASSERT_EQ(e.ScrollDeltaY(), 3);
    ASSERT_TRUE(e.TimerRunning);
    for (int tick = 1; tick <= 2; ++tick) {
        e.ScrollTimerHandler();
        EXPECT_EQ(e.TopLine(), 1 + 3 * tick);
        EXPECT_EQ(e.CaretY(), e.TopLine() + rows - 1) << "the caret on the last visible line";
        EXPECT_EQ(e.BlockEnd().Line, e.CaretY());
        EXPECT_EQ(e.BlockBegin(), BufferCoord(2, 2));
    }
    // With Shift held a page per tick.
    e.Keys = Keys({ssShift});
    const int top = e.TopLine();
    e.ScrollTimerHandler();
    EXPECT_EQ(e.TopLine(), top + 3 * rows);
    e.Keys = TShiftState();
    // Back inside: the timer stops.
    e.Pointer = e.CellPoint(2, e.TopLine() + 1);
    e.MouseMove(Left(), e.Pointer.x(), e.Pointer.y());
    EXPECT_FALSE(e.TimerRunning);
    // Losing the mouse ends the auto-scroll.
    e.MouseMove(Left(), below.x(), below.y());
    EXPECT_TRUE(e.TimerRunning);
    // Losing the capture ends the auto-scroll even with the pointer still outside.
    e.WMCaptureChanged();
    EXPECT_FALSE(e.TimerRunning);
    EXPECT_FALSE(e.MouseCapture());
}

// ---- Double click

TEST(CodeEditMouse, DoubleClickSelectsTheWord)
{
    // Each case clicks one pixel into the cell at Column and gives the selected word's begin and
    // its end, one past the word's last character.
    const struct {
        const char* Line;
        int Column; // clicked cell, left part
        int Start, End;
    } cases[] = {
        {"key=value", 5, 5, 10}, // at v: value, "=" is not a word character
        {"key=value", 2, 1, 4},
        {"a_b1 c", 2, 1, 5},
        {"x  yy", 5, 4, 6},
    };
    // No highlighter: the default identifier characters decide.
    for (const auto& c : cases) {
        TInputTestEdit e;
        e.Lines().Assign(std::vector<std::string>{c.Line, "next"});
        const QPoint p = e.CellPoint(c.Column, 1, 1);
        // press, release, double click (the second press), release
        e.MouseDown(mbLeft, Left(), p.x(), p.y());
        e.MouseUp(mbLeft, TShiftState(), p.x(), p.y());
        e.DblClick(p.x(), p.y());
        TShiftState second = Left();
        second.Include(ssDouble);
        e.MouseDown(mbLeft, second, p.x(), p.y());
        e.MouseUp(mbLeft, TShiftState(), p.x(), p.y());
        EXPECT_EQ(e.BlockBegin(), BufferCoord(c.Start, 1)) << c.Line << " @" << c.Column;
        EXPECT_EQ(e.BlockEnd(), BufferCoord(c.End, 1)) << c.Line << " @" << c.Column;
        EXPECT_EQ(e.CaretXY(), BufferCoord(c.End, 1));
        EXPECT_FALSE(e.StateFlags().Contains(TCodeStateFlag::DoubleClicked)) << "cleared by the release";
        // The next plain click places the caret again.
        Click(e, e.CellPoint(1, 2));
        EXPECT_FALSE(e.SelAvail());
    }
}

TEST(CodeEditMouse, DoubleClickPastTheLineEndSelectsNothing)
{
    TInputTestEdit e;
    e.Lines().Assign(std::vector<std::string>{"key=value"});
    // Column 20 lies past "key=value". The double click finds no word there and leaves the caret
    // at column 10, just after the last character.
    const QPoint p = e.CellPoint(20, 1);
    e.MouseDown(mbLeft, Left(), p.x(), p.y());
    e.MouseUp(mbLeft, TShiftState(), p.x(), p.y());
    e.DblClick(p.x(), p.y());
    EXPECT_FALSE(e.SelAvail());
    EXPECT_EQ(e.CaretXY(), BufferCoord(10, 1)) << "at the end of the line";
}

TEST(CodeEditMouse, MovingAfterADoubleClickDoesNotSelect)
{
    TInputTestEdit e;
    e.Lines().Assign(std::vector<std::string>{"alpha beta gamma"});
    const QPoint p = e.CellPoint(8, 1);
    e.MouseDown(mbLeft, Left(), p.x(), p.y());
    e.MouseUp(mbLeft, TShiftState(), p.x(), p.y());
    e.DblClick(p.x(), p.y());
    TShiftState second = Left();
    second.Include(ssDouble);
    e.MouseDown(mbLeft, second, p.x(), p.y());
    // Moving to column 15, inside gamma, keeps the selection on beta (columns 7 to 11) instead of
    // extending it.
    const QPoint q = e.CellPoint(15, 1);
    e.MouseMove(Left(), q.x(), q.y());
    EXPECT_EQ(e.BlockBegin(), BufferCoord(7, 1));
    EXPECT_EQ(e.BlockEnd(), BufferCoord(11, 1));
}

// ---- Gutter

TEST(CodeEditMouse, GutterClicksNameTheLineAndTheMark)
{
    TInputTestEdit e;
    e.Lines().Assign(NumberedLines(5));
    // The gutter is widened so two marks fit side by side.
    e.Gutter().SetWidth(60);
    ASSERT_GT(e.GutterWidth(), 30);
    for (int i = 0; i < 2; ++i) {
        auto mark = std::make_unique<TCodeEditMark>(&e);
        mark->SetLine(3);
        mark->SetVisible(true);
        e.Marks().Add(std::move(mark));
    }
    struct TClick {
        TMouseButton Button;
        int X, Line;
        TCodeEditMark* Mark;
    };
    std::vector<TClick> clicks;
    e.OnGutterClick = [&](TObject*, TMouseButton b, int x, int, int line, TCodeEditMark* mark) {
        clicks.push_back({b, x, line, mark});
    };
    // xoff spaces the marks across the gutter. An x of 2 hits the first mark, xoff + 1 hits the
    // second, and 2 * xoff + 1 lies past both, giving no mark.
    const int xoff = e.BookMarkOptions().Xoffset();
    auto press = [&](TMouseButton b, int x, int row) {
        const int y = e.CellPoint(1, row).y();
        TShiftState s;
        s.Include(b == mbLeft ? ssLeft : ssRight);
        e.MouseDown(b, s, x, y);
        e.MouseUp(b, TShiftState(), x, y);
    };
    press(mbLeft, 2, 3);
    press(mbLeft, xoff + 1, 3);
    press(mbLeft, 2 * xoff + 1, 3);
    press(mbLeft, 2, 2);
    press(mbRight, 2, 4); // without eoRightMouseMovesCursor a right press does nothing
    SetOption(e, eoRightMouseMovesCursor, true);
    press(mbRight, 2, 4);
    press(mbLeft, 2, 9); // below the last line
    // Seven presses give five reports. The right press made before eoRightMouseMovesCursor was set
    // is not reported, nor is the press below the last line.
    ASSERT_EQ(clicks.size(), 5u);
    EXPECT_EQ(clicks[0].Line, 3);
    EXPECT_EQ(clicks[0].Mark, e.Marks()[0]);
    EXPECT_EQ(clicks[1].Mark, e.Marks()[1]);
    EXPECT_EQ(clicks[2].Mark, nullptr);
    EXPECT_EQ(clicks[3].Line, 2);
    EXPECT_EQ(clicks[3].Mark, nullptr);
    EXPECT_EQ(clicks[4].Button, mbRight) << "a right press in the gutter reports at once";
    EXPECT_EQ(clicks[4].Line, 4);
}

TEST(CodeEditMouse, AGutterClickOnAWrappedRowNamesItsLine)
{
    // At 200 pixels wide with a 40-pixel gutter, the 60-character first line wraps over several
    // display rows.
    TInputTestEdit e(200, 200, 8, 16);
    e.Gutter().SetWidth(40);
    e.Lines().Assign(std::vector<std::string>{std::string(60, 'x'), "second"});
    e.SetWordWrap(true);
    ASSERT_GT(e.DisplayLineCount(), 2);
    int line = 0;
    e.OnGutterClick = [&](TObject*, TMouseButton, int, int, int l, TCodeEditMark*) { line = l; };
    const int secondRow = e.CellPoint(1, 2).y();
    e.MouseDown(mbLeft, Left(), 2, secondRow);
    e.MouseUp(mbLeft, TShiftState(), 2, secondRow);
    EXPECT_EQ(line, 1);
    const int lastRow = e.CellPoint(1, e.DisplayLineCount()).y();
    e.MouseDown(mbLeft, Left(), 2, lastRow);
    e.MouseUp(mbLeft, TShiftState(), 2, lastRow);
    EXPECT_EQ(line, 2);
}

// ---- Pointer shape

TEST(CodeEditMouse, PointerShapes)
{
    TInputTestEdit e;
    e.Gutter().SetWidth(40);
    e.Gutter().SetCursor(Qt::PointingHandCursor);
    e.Lines().Assign(NumberedLines(5));
    e.SetBlockBegin(BufferCoord(2, 2));
    e.SetBlockEnd(BufferCoord(6, 2));
    // shapeAt moves the host's pointer and returns the shape that UpdateMouseCursor set.
    auto shapeAt = [&](QPoint p) {
        e.Pointer = p;
        e.UpdateMouseCursor();
        return e.CursorSet;
    };
    EXPECT_EQ(shapeAt(QPoint(3, 10)), Qt::PointingHandCursor) << "the gutter's";
    EXPECT_EQ(shapeAt(e.CellPoint(3, 2, 1)), Qt::ArrowCursor) << "over the selection: a press drags";
    EXPECT_EQ(shapeAt(e.CellPoint(3, 3, 1)), Qt::IBeamCursor);
    SetOption(e, eoDragDropEditing, false);
    EXPECT_EQ(shapeAt(e.CellPoint(3, 2, 1)), Qt::IBeamCursor);
    TBufferCoord asked;
    // OnMouseCursor receives the buffer position under the pointer and may replace the shape.
    e.OnMouseCursor = [&](TObject*, const TBufferCoord& p, Qt::CursorShape& c) {
        asked = p;
        c = Qt::CrossCursor;
    };
    EXPECT_EQ(shapeAt(e.CellPoint(4, 5, 1)), Qt::CrossCursor);
    EXPECT_EQ(asked, BufferCoord(4, 5));
}

// ---- Drag and drop

namespace {

// Ctrl asks for a copy instead of a move, Result is the text after the drop, and the Dropped
// fields are the selection it must leave.
struct TDropCase {
    const char* Name;
    std::vector<std::string> Text;
    TBufferCoord SelBegin, SelEnd, Drop;
    bool Ctrl;
    std::vector<std::string> Result;
    TBufferCoord DroppedBegin, DroppedEnd; // the dropped text, selected afterwards
};

// Sets the selection with the caret at its end, then sends DragOver and DragDrop from the editor
// to itself. CellPoint takes a display column, so the drop point's buffer column is converted
// first.
void DropWithin(TInputTestEdit& e, const TDropCase& c)
{
    e.Lines().Assign(c.Text);
    e.SetCaretXY(c.SelEnd);
    e.SetBlockBegin(c.SelBegin);
    e.SetBlockEnd(c.SelEnd);
    const QPoint p = e.CellPoint(e.BufferToDisplayPos(c.Drop).Column, c.Drop.Line);
    bool accept = false;
    TShiftState keys = c.Ctrl ? Keys({ssCtrl}) : TShiftState();
    e.DragOver(&e, p.x(), p.y(), TCustomCodeEdit::dsDragMove, keys, accept);
    EXPECT_TRUE(accept) << c.Name;
    e.DragDrop(&e, p.x(), p.y(), keys);
}

} // namespace

TEST(CodeEditMouse, DroppingTextWithinOneEditor)
{
    const TDropCase cases[] = {
        {"move right within a line", {"abcdefgh"}, {2, 1}, {4, 1}, {6, 1}, false, {"adebcfgh"}, {4, 1}, {6, 1}},
        {"move left within a line", {"abcdefgh"}, {5, 1}, {7, 1}, {2, 1}, false, {"aefbcdgh"}, {2, 1}, {4, 1}},
        {"move over lines, dropped on the last selected line",
         {"abcdef", "ghijkl"}, {3, 1}, {3, 2}, {5, 2}, false, {"abijcdef", "ghkl"}, {5, 1}, {3, 2}},
        {"move over lines, dropped on a later line",
         {"abcdef", "ghijkl", "mnop"}, {3, 1}, {3, 2}, {2, 3}, false, {"abijkl", "mcdef", "ghnop"}, {2, 2}, {3, 3}},
        {"move down to a later line", {"abc", "def", "ghi"}, {1, 1}, {3, 1}, {2, 3}, false, {"c", "def", "gabhi"}, {2, 3}, {4, 3}},
        {"move up before the selection", {"abc", "def", "ghi"}, {2, 3}, {4, 3}, {1, 1}, false, {"hiabc", "def", "g"}, {1, 1}, {3, 1}},
        {"copy at the selection's end", {"abcdef"}, {2, 1}, {4, 1}, {4, 1}, true, {"abcbcdef"}, {4, 1}, {6, 1}},
        {"copy at the selection's start", {"abcdef"}, {2, 1}, {4, 1}, {2, 1}, true, {"abcbcdef"}, {2, 1}, {4, 1}},
        {"copy to another line", {"abc", "xyz"}, {1, 1}, {3, 1}, {2, 2}, true, {"abc", "xabyz"}, {2, 2}, {4, 2}},
    };
    for (const auto& c : cases) {
        TInputTestEdit e;
        DropWithin(e, c);
        EXPECT_EQ(LinesOf(e), c.Result) << c.Name;
        EXPECT_EQ(e.BlockBegin(), c.DroppedBegin) << c.Name;
        EXPECT_EQ(e.BlockEnd(), c.DroppedEnd) << c.Name;
        // One undo takes the whole drop back.
        e.Undo();
        EXPECT_EQ(LinesOf(e), c.Text) << c.Name << ": undo";
        // Redo must apply the whole drop again in one step.
        e.Redo();
        EXPECT_EQ(LinesOf(e), c.Result) << c.Name << ": redo";
    }
}

TEST(CodeEditMouse, AMoveOntoItsOwnSelectionDoesNothing)
{
    // Moving onto the selected range or either of its ends, or copying into it, must change
    // nothing and record no undo item.
    const TDropCase cases[] = {
        {"inside", {"abcdefgh"}, {2, 1}, {6, 1}, {4, 1}, false, {"abcdefgh"}, {2, 1}, {6, 1}},
        {"at the end", {"abcdefgh"}, {2, 1}, {6, 1}, {6, 1}, false, {"abcdefgh"}, {2, 1}, {6, 1}},
        {"at the start", {"abcdefgh"}, {2, 1}, {6, 1}, {2, 1}, false, {"abcdefgh"}, {2, 1}, {6, 1}},
        {"copy inside", {"abcdefgh"}, {2, 1}, {6, 1}, {4, 1}, true, {"abcdefgh"}, {2, 1}, {6, 1}},
    };
    for (const auto& c : cases) {
        TInputTestEdit e;
        DropWithin(e, c);
        EXPECT_EQ(LinesOf(e), c.Result) << c.Name;
        EXPECT_FALSE(e.UndoList().HasItems()) << c.Name;
    }
}

TEST(CodeEditMouse, DroppingIntoAnotherEditorCopiesOrWithShiftMoves)
{
    for (bool shift : {false, true}) {
        TInputTestEdit source, target;
        source.Lines().Assign(std::vector<std::string>{"one two", "three"});
        target.Lines().Assign(std::vector<std::string>{"AAAA", "BBBB"});
        source.SetBlockBegin(BufferCoord(5, 1));
        source.SetBlockEnd(BufferCoord(3, 2));
        const TShiftState keys = shift ? Keys({ssShift}) : TShiftState();
        // Between two editors a drop copies by default and Shift turns it into a move.
        EXPECT_EQ(target.DropMovesText(&source, keys), shift);
        const QPoint p = target.CellPoint(3, 2);
        bool accept = false;
        // Entering the target moves its caret to the point under the pointer.
        target.DragOver(&source, p.x(), p.y(), TCustomCodeEdit::dsDragEnter, keys, accept);
        EXPECT_TRUE(accept);
        EXPECT_EQ(target.CaretXY(), BufferCoord(3, 2)) << "the caret shows where the text would go";
        target.DragDrop(&source, p.x(), p.y(), keys);
        // The selection "two", a line break and "th" goes in at column 3 of "BBBB", splitting it
        // into "BBtwo" and "thBB". SelText joins the two lines with CR LF.
        EXPECT_EQ(LinesOf(target), (std::vector<std::string>{"AAAA", "BBtwo", "thBB"}));
        EXPECT_EQ(target.SelText(), "two\r\nth");
        if (shift)
            EXPECT_EQ(LinesOf(source), (std::vector<std::string>{"one ree"}));
        else
            EXPECT_EQ(LinesOf(source), (std::vector<std::string>{"one two", "three"}));
        // Each editor undoes its own part.
        target.Undo();
        EXPECT_EQ(LinesOf(target), (std::vector<std::string>{"AAAA", "BBBB"}));
        if (shift) {
            source.Undo();
            EXPECT_EQ(LinesOf(source), (std::vector<std::string>{"one two", "three"}));
        }
    }
}

TEST(CodeEditMouse, DropsThatAreRefused)
{
    TInputTestEdit source, target;
    source.Lines().Assign(std::vector<std::string>{"text"});
    target.Lines().Assign(std::vector<std::string>{"AAAA"});
    source.SetBlockBegin(BufferCoord(1, 1));
    source.SetBlockEnd(BufferCoord(3, 1));
    const QPoint p = target.CellPoint(2, 1);
    int events = 0;
    // The final count shows OnDragDrop fires for each of the three drops even though none of them
    // inserts text.
    target.OnDragDrop = [&](TObject*, TCustomCodeEdit*, int, int) { ++events; };

    // A read-only target takes nothing.
    target.SetReadOnly(true);
    bool accept = false;
    target.DragOver(&source, p.x(), p.y(), TCustomCodeEdit::dsDragMove, TShiftState(), accept);
    EXPECT_FALSE(accept);
    target.DragDrop(&source, p.x(), p.y(), TShiftState());
    EXPECT_EQ(LinesOf(target), std::vector<std::string>{"AAAA"});
    target.SetReadOnly(false);
    // Something that is not an editor: only the event.
    accept = false;
    target.DragOver(nullptr, p.x(), p.y(), TCustomCodeEdit::dsDragMove, TShiftState(), accept);
    EXPECT_FALSE(accept);
    target.DragDrop(nullptr, p.x(), p.y(), TShiftState());
    EXPECT_EQ(LinesOf(target), std::vector<std::string>{"AAAA"});
    // A source without a selection.
    source.SetBlockBegin(BufferCoord(2, 1));
    target.DragDrop(&source, p.x(), p.y(), TShiftState());
    EXPECT_EQ(LinesOf(target), std::vector<std::string>{"AAAA"});
    EXPECT_EQ(events, 3);
}

TEST(CodeEditMouse, AMoveOutOfAReadOnlyEditorCopies)
{
    TInputTestEdit source, target;
    source.Lines().Assign(std::vector<std::string>{"keep me"});
    target.Lines().Assign(std::vector<std::string>{""});
    source.SetBlockBegin(BufferCoord(1, 1));
    source.SetBlockEnd(BufferCoord(5, 1));
    source.SetReadOnly(true);
    // A read-only source cannot give up its text, so Shift asks for a move but DropMovesText
    // reports a copy.
    EXPECT_FALSE(target.DropMovesText(&source, Keys({ssShift})));
    const QPoint p = target.CellPoint(1, 1);
    target.DragDrop(&source, p.x(), p.y(), Keys({ssShift}));
    // Columns 1 to 5 of the source hold "keep", which is copied into the empty line.
    EXPECT_EQ(LinesOf(target), std::vector<std::string>{"keep"});
    EXPECT_EQ(LinesOf(source), std::vector<std::string>{"keep me"});
    // Within a read-only editor nothing is dropped at all.
    source.SetCaretXY(BufferCoord(7, 1));
    const QPoint q = source.CellPoint(7, 1);
    source.DragDrop(&source, q.x(), q.y(), Keys({ssCtrl}));
    EXPECT_EQ(LinesOf(source), std::vector<std::string>{"keep me"});
}

TEST(CodeEditMouse, WhileItsOwnTextIsDraggedTheCaretFollowsWithinTheWindow)
{
    TInputTestEdit e(400, 160, 8, 16);
    e.Lines().Assign(NumberedLines(100));
    e.SetBlockBegin(BufferCoord(1, 2));
    e.SetBlockEnd(BufferCoord(5, 2));
    const QPoint start = e.CellPoint(2, 2, 1);
    e.MouseDown(mbLeft, Left(), start.x(), start.y());
    e.MouseMove(Left(), start.x() + 20, start.y());
    ASSERT_TRUE(e.Dragging());
    bool accept = false;
    const QPoint over = e.CellPoint(4, 5);
    e.DragOver(&e, over.x(), over.y(), TCustomCodeEdit::dsDragMove, TShiftState(), accept);
    // Over the text area the caret follows the drop point and no scrolling runs.
    EXPECT_EQ(e.CaretXY(), BufferCoord(4, 5));
    EXPECT_FALSE(e.TimerRunning);
    // Below the window: the caret stays on the last visible row and the text scrolls.
    const int below = e.LinesInWindow() * e.LineHeight() + 5;
    e.DragOver(&e, over.x(), below, TCustomCodeEdit::dsDragMove, TShiftState(), accept);
    EXPECT_EQ(e.CaretY(), e.LinesInWindow());
    EXPECT_TRUE(e.TimerRunning);
    // A tick scrolls and moves the caret; the dragged selection stays as it is.
    e.Pointer = QPoint(over.x(), below);
    e.ScrollTimerHandler();
    // The tick scrolls one line, from TopLine 1 to 2, and keeps the caret on the new last visible
    // line without changing the dragged selection.
    EXPECT_EQ(e.TopLine(), 2);
    EXPECT_EQ(e.CaretY(), e.LinesInWindow() + 1);
    EXPECT_EQ(e.BlockBegin(), BufferCoord(1, 2));
    EXPECT_EQ(e.BlockEnd(), BufferCoord(5, 2));
    e.SetTopLine(1);
    // Leaving the editor: back to where the drag began, no more scrolling.
    e.DragOver(&e, -50, below, TCustomCodeEdit::dsDragLeave, TShiftState(), accept);
    // Leaving the editor puts the caret back on the cell of the press at (2,2) and stops the
    // timer.
    EXPECT_EQ(e.CaretXY(), BufferCoord(2, 2));
    EXPECT_FALSE(e.TimerRunning);
    e.EndDrag(false);
    EXPECT_EQ(e.BlockBegin(), BufferCoord(1, 2)) << "a cancelled drag keeps the selection";
    EXPECT_EQ(e.BlockEnd(), BufferCoord(5, 2));
}

// ---- Files

TEST(CodeEditMouse, DroppedFilesReachTheEventWithWholeNames)
{
    TInputTestEdit e;
    std::vector<std::string> got;
    QPoint at;
    e.WMDropFiles({"/tmp/a.ini"}, 5, 6); // no handler: nothing happens
    e.OnDropFiles = [&](TObject*, int x, int y, const std::vector<std::string>& files) {
        got = files;
        at = QPoint(x, y);
    };
    const std::string longName = "/tmp/" + std::string(400, 'n') + ".ini";
    // The second name is 400 characters plus a folder and an extension.
    e.WMDropFiles({"/tmp/a.ini", longName}, 12, 34);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], longName) << "names longer than 260 characters are not cut";
    EXPECT_EQ(at, QPoint(12, 34));
}
