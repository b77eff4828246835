// The editor control's geometry: buffer, display and pixel positions (tabs, past the line end,
// word wrap), caret rules and shapes, the selection in its three modes with its text and
// character offsets, and scrolling with its limits, scroll bars, wheel and scroll hint.
#include <gtest/gtest.h>

#include "editor/CodeEdit.h"
#include "tests/editor/CodeEditTestHost.h"
#include "tests/editor/EditTestUtil.h"

// ---- Conversions

TEST(CodeEditPositions, BufferAndDisplayPositionsWithTabs)
{
    TTestCodeEdit e;
    e.Lines().Assign(std::vector<std::string>{"a\tb", "\t\tx", "abcdefgh\ty", "", "no tabs"});
    // Tabs stop at columns 9, 17 and so on: in "a\tb" the tab fills columns 2 to 8, so 'b' is at
    // 9. Past a line's end each character is one column, so char 9 of "a\tb" (end at char 4,
    // column 10) is column 15.
    const struct {
        TBufferCoord Buffer;
        TDisplayCoord Display;
    } there[] = {
        {{1, 1}, {1, 1}},  {{2, 1}, {2, 1}},   {{3, 1}, {9, 1}},  {{4, 1}, {10, 1}}, {{9, 1}, {15, 1}},
        {{1, 2}, {1, 2}},  {{2, 2}, {9, 2}},   {{3, 2}, {17, 2}}, {{4, 2}, {18, 2}}, {{9, 3}, {9, 3}},
        {{10, 3}, {17, 3}}, {{11, 3}, {18, 3}}, {{1, 4}, {1, 4}},  {{5, 4}, {5, 4}},  {{3, 5}, {3, 5}},
        {{0, 1}, {1, 1}},  {{4, 9}, {4, 9}}, // no such line: unchanged
    };
    for (const auto& c : there)
        EXPECT_EQ(e.BufferToDisplayPos(c.Buffer), c.Display) << c.Buffer.Char << "," << c.Buffer.Line;
    const struct {
        TDisplayCoord Display;
        TBufferCoord Buffer;
    } back[] = {
        {{1, 1}, {1, 1}}, {{2, 1}, {2, 1}}, {{5, 1}, {2, 1}}, {{8, 1}, {2, 1}}, {{9, 1}, {3, 1}},
        {{10, 1}, {4, 1}}, {{12, 1}, {6, 1}}, {{8, 2}, {1, 2}}, {{9, 2}, {2, 2}}, {{16, 2}, {2, 2}},
        {{17, 2}, {3, 2}}, {{20, 2}, {6, 2}}, {{9, 3}, {9, 3}}, {{16, 3}, {9, 3}}, {{17, 3}, {10, 3}},
        {{6, 4}, {6, 4}}, {{7, 9}, {7, 9}},
    };
    for (const auto& c : back)
        EXPECT_EQ(e.DisplayToBufferPos(c.Display), c.Buffer) << c.Display.Column << "," << c.Display.Row;
    // Every character position comes back from its display column, at other tab widths too.
    for (int tab : {1, 2, 3, 4, 8, 13}) {
        e.SetTabWidth(tab);
        for (int line = 1; line <= 5; ++line)
            for (int ch = 1; ch <= 14; ++ch) {
                const TBufferCoord p{ch, line};
                EXPECT_EQ(e.DisplayToBufferPos(e.BufferToDisplayPos(p)), p) << tab << ":" << ch << "," << line;
            }
    }
}

TEST(CodeEditPositions, PixelsAndBack)
{
    // 640 x 480 with 8-pixel columns and 16-pixel rows, as the expected pixels show.
    TTestCodeEdit e(640, 480, 8, 16);
    e.Lines().Assign(NumberedLines(100));
    // Column 1 starts 2 pixels after the gutter.
    const int g = e.GutterWidth() + 2;
    EXPECT_EQ(e.RowColumnToPixels(DisplayCoord(1, 1)), QPoint(g, 0));
    // Column 5 is 4 x 8 = 32 pixels right of g, and row 3 is 2 x 16 = 32 pixels down.
    EXPECT_EQ(e.RowColumnToPixels(DisplayCoord(5, 3)), QPoint(g + 32, 32));
    // g + 31 is still the last pixel of column 4 (g + 24 to g + 31), and y 47 is the last pixel of
    // row 3. One more pixel each way gives (5, 4).
    EXPECT_EQ(e.PixelsToRowColumn(g + 31, 47), DisplayCoord(4, 3));
    EXPECT_EQ(e.PixelsToRowColumn(g + 32, 48), DisplayCoord(5, 4));
    EXPECT_EQ(e.PixelsToRowColumn(0, 0), DisplayCoord(1, 1)) << "in the gutter: column 1";
    // Points left of the text or above the window clamp to column and row 1.
    EXPECT_EQ(e.PixelsToRowColumn(g - 20, -40), DisplayCoord(1, 1));
    // Nearest: halves go to the even neighbour.
    EXPECT_EQ(e.PixelsToNearestRowColumn(g + 3, 0).Column, 1);
    EXPECT_EQ(e.PixelsToNearestRowColumn(g + 4, 0).Column, 1) << "0.5 rounds to 0";
    EXPECT_EQ(e.PixelsToNearestRowColumn(g + 5, 0).Column, 2);
    EXPECT_EQ(e.PixelsToNearestRowColumn(g + 12, 0).Column, 3) << "1.5 rounds to 2";
    // Below the window: the last whole row.
    EXPECT_EQ(e.PixelsToNearestRowColumn(g, 5000).Row, e.LinesInWindow());
    e.SetTopLine(11);
    e.SetLeftChar(3);
    // With TopLine 11 and LeftChar 3, the text origin (g, 0) is display cell (3, 11).
    EXPECT_EQ(e.PixelsToRowColumn(g, 0), DisplayCoord(3, 11));
    EXPECT_EQ(e.RowColumnToPixels(DisplayCoord(3, 11)), QPoint(g, 0));
    for (int col = 3; col < 40; ++col)
        for (int row = 11; row < 30; row += 3) {
            const TDisplayCoord d{col, row};
            const QPoint p = e.RowColumnToPixels(d);
            EXPECT_EQ(e.PixelsToRowColumn(p.x(), p.y()), d);
            // Offsets of 3 (under half of 8) and 15 (inside 16) stay in the same cell.
            EXPECT_EQ(e.PixelsToNearestRowColumn(p.x() + 3, p.y() + 15), d);
        }
}

TEST(CodeEditPositions, WordWrapMapsRowsBothWays)
{
    // A width of 8 x 40 + 32 pixels leaves 40 columns, as the assertion confirms.
    TTestCodeEdit e(8 * 40 + 32, 320, 8, 16); // 40 columns
    ASSERT_EQ(e.CharsInWindow(), 40);
    std::vector<std::string> lines = {std::string(100, 'x'), "short", std::string(85, 'y'), "\tz"};
    e.Lines().Assign(lines);
    e.SetWordWrap(true);
    ASSERT_TRUE(e.WordWrap());
    // The 100 x's wrap as 40 + 40 + 20, "short" takes one row, the 85 y's take 40 + 40 + 5, and
    // "\tz" one row, for 8 rows.
    EXPECT_EQ(e.DisplayLineCount(), 3 + 1 + 3 + 1);
    const struct {
        int Line, Row;
    } rows[] = {{1, 1}, {2, 4}, {3, 5}, {4, 8}};
    for (const auto& r : rows) {
        EXPECT_EQ(e.LineToRow(r.Line), r.Row);
        EXPECT_EQ(e.RowToLine(r.Row), r.Line);
    }
    // Rows inside a wrapped line map back to that line.
    EXPECT_EQ(e.RowToLine(2), 1);
    EXPECT_EQ(e.RowToLine(7), 3);
    EXPECT_EQ(e.BufferToDisplayPos(BufferCoord(41, 1)), DisplayCoord(1, 2));
    EXPECT_EQ(e.BufferToDisplayPos(BufferCoord(95, 1)), DisplayCoord(15, 3));
    EXPECT_EQ(e.BufferToDisplayPos(BufferCoord(2, 4)), DisplayCoord(9, 8)) << "the tab counts its cells";
    EXPECT_EQ(e.DisplayToBufferPos(DisplayCoord(15, 3)), BufferCoord(95, 1));
    EXPECT_EQ(e.DisplayToBufferPos(DisplayCoord(9, 8)), BufferCoord(2, 4));
    for (int line = 1; line <= 4; ++line)
        for (int ch = 1; ch <= static_cast<int>(lines[line - 1].size()); ++ch) {
            const TBufferCoord p{ch, line};
            EXPECT_EQ(e.DisplayToBufferPos(e.BufferToDisplayPos(p)), p) << ch << "," << line;
        }
    // LeftChar stays 1 and there is no horizontal bar while wrapping.
    e.SetLeftChar(10);
    EXPECT_EQ(e.LeftChar(), 1);
    EXPECT_FALSE(e.HBar.Visible);
    // Switching off keeps the top line's buffer line on top.
    SetOption(e, eoScrollPastEof, true);
    e.SetTopLine(5);
    e.SetWordWrap(false);
    EXPECT_EQ(e.TopLine(), 3);
    EXPECT_EQ(e.DisplayLineCount(), 4);
}

// ---- Caret

TEST(CodeEditPositions, CaretBeyondTheLineEnd)
{
    TTestCodeEdit e;
    e.Lines().Assign(std::vector<std::string>{"abc", "", "longer line"});
    const struct {
        bool PastEol;
        TBufferCoord Set, Got;
    } cases[] = {
        {true, {10, 1}, {10, 1}},   {true, {2000, 1}, {1025, 1}}, {true, {0, 1}, {1, 1}},
        {true, {5, 7}, {5, 3}},     {true, {5, -2}, {5, 1}},      {false, {10, 1}, {4, 1}},
        {false, {2000, 1}, {4, 1}}, {false, {3, 2}, {1, 2}},      {false, {30, 9}, {12, 3}},
        {false, {-5, 0}, {1, 1}},
    };
    // With eoScrollPastEol the char may pass the end, up to 1025. Without it the char is cut to
    // the line length + 1: 4 for "abc", 1 for the empty line and 12 for "longer line". Lines clamp
    // to 1 and to the last line in both cases.
    for (const auto& c : cases) {
        SetOption(e, eoScrollPastEol, c.PastEol);
        e.SetCaretXY(c.Set);
        EXPECT_EQ(e.CaretXY(), c.Got) << c.PastEol << " " << c.Set.Char << "," << c.Set.Line;
        // Setting the caret collapses the selection onto it, so both raw ends follow.
        EXPECT_EQ(e.RawBlockBegin(), c.Got);
        EXPECT_EQ(e.RawBlockEnd(), c.Got);
    }
    // Past the end with the auto-sized width: not limited by MaxScrollWidth.
    SetOption(e, eoScrollPastEol, true);
    SetOption(e, eoAutoSizeMaxScrollWidth, true);
    e.SetCaretXY(BufferCoord(5000, 1));
    // With eoAutoSizeMaxScrollWidth the 1025 limit above does not apply.
    EXPECT_EQ(e.CaretX(), 5000);
    // Without lines the caret stays at (1, 1) unless it may pass the line end.
    TTestCodeEdit empty;
    SetOption(empty, eoScrollPastEol, false);
    empty.SetCaretXY(BufferCoord(7, 3));
    EXPECT_EQ(empty.CaretXY(), BufferCoord(1, 1));
}

TEST(CodeEditPositions, CaretChangesReportAndRememberTheDisplayColumn)
{
    TTestCodeEdit e;
    e.Lines().Assign(std::vector<std::string>{"a\tb", "xyz"});
    std::vector<TCodeStatusChanges> reports;
    e.OnStatusChange = [&](TObject*, TCodeStatusChanges c) { reports.push_back(c); };
    // 'b' of "a\tb" is char 3 at display column 9, which is the value remembered as LastCaretX.
    e.SetCaretX(3);
    ASSERT_EQ(reports.size(), 1u);
    // One report carrying only scCaretX.
    EXPECT_EQ(reports[0], TCodeStatusChanges{scCaretX});
    EXPECT_EQ(e.LastCaretX(), 9);
    EXPECT_EQ(e.DisplayX(), 9);
    e.SetCaretY(2);
    EXPECT_EQ(reports.back(), TCodeStatusChanges{scCaretY});
    e.SetCaretXY(BufferCoord(2, 1));
    // A change of both coordinates arrives as one report with X, Y and the selection.
    EXPECT_EQ(reports.back(), (TCodeStatusChanges{scCaretX, scCaretY, scSelection}));
    const std::size_t n = reports.size();
    e.SetCaretX(2);
    EXPECT_EQ(reports.size(), n) << "no change, no report";
}

TEST(CodeEditPositions, CaretShapes)
{
    TTestCodeEdit e(640, 480, 8, 16);
    e.SetFocused(true);
    const struct {
        TCodeEditCaretType Shape;
        QSize Size;
        QPoint Offset;
    } cases[] = {
        {ctVerticalLine, {2, 14}, {-1, 0}},
        {ctHorizontalLine, {8, 2}, {0, 14}},
        {ctHalfBlock, {8, 7}, {0, 7}},
        {ctBlock, {8, 14}, {0, 0}},
    };
    // Sizes follow the 8 x 16 cell. The bars are 2 pixels thick, the half block is 7 high and
    // drawn 7 down, and the vertical line sits 1 pixel left of its column.
    for (const auto& c : cases) {
        e.SetInsertMode(true);
        e.SetInsertCaret(c.Shape);
        // Switching to another shape and back makes the last call a real change, whatever shape
        // the previous case left.
        e.SetInsertCaret(c.Shape == ctBlock ? ctVerticalLine : ctBlock);
        e.SetInsertCaret(c.Shape);
        EXPECT_EQ(e.CaretSizeSet, c.Size) << int(c.Shape);
        EXPECT_EQ(e.FCaretOffset, c.Offset) << int(c.Shape);
        e.SetOverwriteCaret(c.Shape);
        e.SetInsertMode(false);
        // Out of insert mode, the overwrite caret set to the same shape gives the same size.
        EXPECT_EQ(e.CaretSizeSet, c.Size) << int(c.Shape);
    }
}

TEST(CodeEditPositions, TheCaretShowsOnlyInsideTheTextArea)
{
    TTestCodeEdit e(640, 160, 8, 16); // 10 lines
    e.Lines().Assign(NumberedLines(100));
    EXPECT_FALSE(e.CaretCreated) << "no caret without the focus";
    e.SetFocused(true);
    EXPECT_TRUE(e.CaretCreated);
    EXPECT_TRUE(e.CaretVisible);
    const int g = e.GutterWidth() + 2;
    // With the caret at (1,1), x is g - 1, one pixel left of column 1, and y is 1.
    EXPECT_EQ(e.CaretPos, QPoint(g - 1, 1));
    e.SetCaretXY(BufferCoord(4, 3));
    // Column 4 is 3 x 8 right of g and row 3 is 2 x 16 down, with the same -1 and +1 offsets.
    EXPECT_EQ(e.CaretPos, QPoint(g + 3 * 8 - 1, 2 * 16 + 1));
    // Scrolled away, the caret hides; coming back shows it again.
    e.SetTopLine(20);
    EXPECT_FALSE(e.CaretVisible);
    e.SetTopLine(1);
    EXPECT_TRUE(e.CaretVisible);
    // Inside the lock the caret waits.
    e.IncPaintLock();
    e.SetCaretXY(BufferCoord(1, 5));
    // The caret keeps row 3's y, because the move waits for the lock.
    EXPECT_EQ(e.CaretPos.y(), 2 * 16 + 1);
    e.DecPaintLock();
    // Unlocking places the caret on row 5, at y 4 x 16 + 1.
    EXPECT_EQ(e.CaretPos, QPoint(g - 1, 4 * 16 + 1));
    // No caret with eoNoCaret.
    e.SetFocused(false);
    // The option is changed while unfocused, and focusing again creates no visible caret.
    SetOption(e, eoNoCaret, true);
    e.SetFocused(true);
    EXPECT_FALSE(e.CaretVisible);
}

TEST(CodeEditPositions, EnsureCursorPosVisibleScrollsJustEnoughOrToTheMiddle)
{
    TTestCodeEdit e(8 * 40 + 32, 10 * 16, 8, 16); // 40 x 10
    e.Lines().Assign(NumberedLines(200));
    SetOption(e, eoScrollPastEol, true);
    e.SetCaretXY(BufferCoord(1, 50));
    EXPECT_EQ(e.TopLine(), 41) << "the caret line becomes the last visible";
    e.SetCaretXY(BufferCoord(1, 30));
    EXPECT_EQ(e.TopLine(), 30) << "the caret line becomes the first";
    // Column 60 with 40 columns gives LeftChar 60 - 40 + 1 = 21. Then column 5, left of 21,
    // becomes the first column.
    e.SetCaretXY(BufferCoord(60, 30));
    EXPECT_EQ(e.LeftChar(), 21);
    e.SetCaretXY(BufferCoord(5, 30));
    EXPECT_EQ(e.LeftChar(), 5);
    e.SetCaretXYEx(false, BufferCoord(1, 120));
    EXPECT_EQ(e.TopLine(), 30) << "no scrolling asked";
    e.EnsureCursorPosVisibleEx(true);
    // Centring puts the line on the fifth of ten rows: 120 - 9 + 5 = 116, which is 120 - 4.
    EXPECT_EQ(e.TopLine(), 120 - 9 + 5);
    e.SetCaretXYEx(false, BufferCoord(1, 20));
    e.EnsureCursorPosVisibleEx(true);
    // The same rule gives 20 - 5 + 1 = 16, again line - 4.
    EXPECT_EQ(e.TopLine(), 20 - 5 + 1);
    EXPECT_TRUE(e.CaretInView());
}

// ---- Selection

TEST(CodeEditPositions, BlockEndsReadInOrder)
{
    TTestCodeEdit e;
    e.Lines().Assign(std::vector<std::string>{"first line", "second line", "third"});
    e.SetBlockBegin(BufferCoord(5, 2));
    e.SetBlockEnd(BufferCoord(3, 2));
    // BlockBegin and BlockEnd read the two ends in order, while the raw ends keep the order they
    // were set in.
    EXPECT_EQ(e.BlockBegin(), BufferCoord(3, 2));
    EXPECT_EQ(e.BlockEnd(), BufferCoord(5, 2));
    EXPECT_EQ(e.RawBlockBegin(), BufferCoord(5, 2));
    e.SetBlockEnd(BufferCoord(9, 1));
    EXPECT_EQ(e.BlockBegin(), BufferCoord(9, 1));
    EXPECT_EQ(e.BlockEnd(), BufferCoord(5, 2));
    // Normal mode cuts the ends to the line; no line beyond the store.
    e.SetBlockEnd(BufferCoord(40, 9));
    EXPECT_EQ(e.RawBlockEnd(), BufferCoord(6, 3));
    e.SetSelectionMode(smColumn);
    e.SetBlockEnd(BufferCoord(40, 3));
    EXPECT_EQ(e.RawBlockEnd(), BufferCoord(40, 3)) << "column mode keeps columns past the end";
    // eoNoSelection: the end stays where it is.
    SetOption(e, eoNoSelection, true);
    const TBufferCoord end = e.RawBlockEnd();
    e.SetBlockEnd(BufferCoord(2, 1));
    EXPECT_EQ(e.RawBlockEnd(), end);
}

TEST(CodeEditPositions, MovingAColumnBlockEndRepaintsEveryLineWhoseColumnsChange)
{
    // Block (3,1)-(5,5) in column mode; the end moves. Every line that showed or will show
    // selected columns must repaint.
    struct Case {
        TBufferCoord to;
        int firstLine, lastLine; // lines that must repaint
    } cases[] = {
        {{3, 5}, 1, 5}, // back to the anchor's column: nothing stays selected
        {{3, 3}, 1, 5},
        {{7, 5}, 1, 5}, // wider
        {{5, 7}, 5, 7}, // same column, longer: the lines between the ends
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.to.Char) + "," + std::to_string(c.to.Line));
        // A fresh editor per case, so every move starts from the same block.
        TTestCodeEdit e(400, 200);
        e.Lines().Assign(std::vector<std::string>(8, "abcdefghij"));
        e.SetSelectionMode(smColumn);
        e.SetBlockBegin(BufferCoord(3, 1));
        e.SetBlockEnd(BufferCoord(5, 5));
        // ClearRecord drops earlier repaints, so only those caused by the move are checked.
        e.ClearRecord();
        e.SetBlockEnd(c.to);
        for (int line = 1; line <= 8; ++line) {
            const QPoint p = e.RowColumnToPixels(DisplayCoord(4, line)) + QPoint(1, 1);
            EXPECT_EQ(e.Invalid.contains(p), line >= c.firstLine && line <= c.lastLine) << "line " << line;
        }
    }
}

TEST(CodeEditPositions, SelectedTextOfTheThreeModes)
{
    TTestCodeEdit e;
    e.Lines().Assign(std::vector<std::string>{"0123456789", "ab", "\tTabbed", "last line"});
    const struct {
        TCodeSelectionMode Mode;
        TBufferCoord B, E;
        bool Trim;
        const char* Text;
    } cases[] = {
        {smNormal, {3, 1}, {7, 1}, false, "2345"},
        {smNormal, {7, 1}, {3, 1}, false, "2345"},
        {smNormal, {9, 1}, {2, 3}, false, "89\r\nab\r\n\t"},
        {smNormal, {1, 1}, {1, 2}, false, "0123456789\r\n"},
        {smNormal, {4, 2}, {4, 2}, false, ""},
        {smLine, {5, 1}, {2, 2}, false, "0123456789\r\nab\r\n"},
        {smLine, {5, 3}, {2, 4}, false, "\tTabbed\r\nlast line"},
        {smLine, {3, 4}, {3, 4}, false, ""},
        {smColumn, {2, 1}, {5, 2}, false, "123\r\nb  "},
        {smColumn, {5, 2}, {2, 1}, false, "123\r\nb  "},
        {smColumn, {2, 1}, {5, 2}, true, "123\r\nb"},
        // Columns 9..11 of line 3 are the tab's first character and "Ta".
        {smColumn, {9, 1}, {4, 3}, false, "89\r\n  \r\nTa"},
        {smColumn, {3, 1}, {3, 4}, false, ""},
    };
    // Line breaks come out as \r\n, and in line mode the text's last line ends without one. Column
    // mode takes display columns from the smaller end to the larger, end excluded. So columns 2 to
    // 4 give "123", and from "ab" they give "b" padded with two spaces, which eoTrimTrailingSpaces
    // removes.
    for (const auto& c : cases) {
        SetOption(e, eoTrimTrailingSpaces, c.Trim);
        e.SetSelectionMode(c.Mode);
        e.SetBlockBegin(c.B);
        e.SetBlockEnd(c.E);
        EXPECT_EQ(e.SelText(), c.Text) << int(c.Mode) << " " << c.B.Char << "," << c.B.Line << "-" << c.E.Char << "," << c.E.Line;
        EXPECT_EQ(e.SelAvail(), std::string(c.Text).size() > 0 || (c.Mode == smLine && c.B != c.E));
    }
}

TEST(CodeEditPositions, SelStartAndLengthCountLineBreaksAsTwo)
{
    TTestCodeEdit e;
    e.Lines().Assign(std::vector<std::string>{"abc", "", "defg"});
    const struct {
        TBufferCoord B, E;
        int Start, Length;
    } cases[] = {
        {{1, 1}, {1, 1}, 0, 0}, {{2, 1}, {4, 1}, 1, 2}, {{4, 1}, {1, 2}, 3, 2},
        {{2, 1}, {3, 3}, 1, 8}, {{1, 3}, {5, 3}, 7, 4}, {{1, 2}, {1, 3}, 5, 2},
    };
    // Offsets in "abc", "", "defg": 'a' is 0, the first break is 3 and 4, the second 5 and 6, and
    // 'd' is 7. So (2,1) to (3,3) runs from 1 to 9, a length of 8.
    for (const auto& c : cases) {
        e.SetBlockBegin(c.B);
        e.SetBlockEnd(c.E);
        EXPECT_EQ(e.SelStart(), c.Start);
        EXPECT_EQ(e.SelLength(), c.Length);
        EXPECT_EQ(static_cast<int>(e.SelText().size()), c.Length);
        EXPECT_EQ(e.Text().substr(static_cast<std::size_t>(c.Start), static_cast<std::size_t>(c.Length)), e.SelText());
    }
    // Offsets 4 and 6 are the second bytes of a break. They map to the next line's start and come
    // back one higher.
    for (int i = 0; i <= 11; ++i) EXPECT_EQ(e.RowColToCharIndex(e.CharIndexToRowCol(i)), i == 4 || i == 6 ? i + 1 : i) << i;
    e.SetSelStart(6);
    // Offset 6 likewise lands on (1, 3).
    EXPECT_EQ(e.CaretXY(), BufferCoord(1, 3));
    EXPECT_EQ(e.SelLength(), 0);
    e.SetSelStart(1);
    e.SetSelLength(7);
    EXPECT_EQ(e.SelText(), "bc\r\n\r\nd");
    // Offsets 1 to 7 cover "bc", two breaks and 'd', and the caret ends at the selection's far
    // end, (2, 3).
    EXPECT_EQ(e.CaretXY(), BufferCoord(2, 3));
    e.SetSelLength(1000);
    // The length is cut at the text's end.
    EXPECT_EQ(e.SelText(), "bc\r\n\r\ndefg");
}

TEST(CodeEditPositions, PointsInTheSelection)
{
    TTestCodeEdit e;
    e.Lines().Assign(std::vector<std::string>{"0123456789", "0123456789", "0123456789"});
    e.SetBlockBegin(BufferCoord(3, 1));
    e.SetBlockEnd(BufferCoord(6, 3));
    const struct {
        TCodeSelectionMode Mode;
        TBufferCoord P;
        bool In;
    } cases[] = {
        {smNormal, {2, 1}, false}, {smNormal, {3, 1}, true},  {smNormal, {1, 2}, true},
        {smNormal, {5, 3}, true},  {smNormal, {6, 3}, false}, {smNormal, {3, 4}, false},
        {smLine, {1, 1}, true},    {smLine, {9, 3}, true},
        {smColumn, {2, 2}, false}, {smColumn, {3, 2}, true},  {smColumn, {5, 2}, true},
        {smColumn, {6, 2}, false},
    };
    for (const auto& c : cases) {
        e.SetSelectionMode(c.Mode);
        e.SetBlockBegin(BufferCoord(3, 1));
        e.SetBlockEnd(BufferCoord(6, 3));
        EXPECT_EQ(e.IsPointInSelection(c.P), c.In) << int(c.Mode) << " " << c.P.Char << "," << c.P.Line;
    }
}

TEST(CodeEditPositions, SelectAllAndModeChanges)
{
    TTestCodeEdit e(400, 200);
    e.Lines().Assign(std::vector<std::string>{"one", "two", "three"});
    TCodeStatusChanges seen;
    e.OnStatusChange = [&](TObject*, TCodeStatusChanges c) { seen += c; };
    e.SelectAll();
    EXPECT_EQ(e.BlockBegin(), BufferCoord(1, 1));
    // The end is one past "three", at (6, 3), and the caret goes there.
    EXPECT_EQ(e.BlockEnd(), BufferCoord(6, 3));
    EXPECT_EQ(e.CaretXY(), BufferCoord(6, 3));
    EXPECT_TRUE(seen.Contains(scSelection));
    EXPECT_EQ(e.SelText(), "one\r\ntwo\r\nthree");
    // ClearRecord first, so only repaints that come after it are checked.
    e.ClearRecord();
    seen = {};
    e.SetSelectionMode(smLine);
    EXPECT_TRUE(seen.Contains(scSelection));
    EXPECT_EQ(e.ActiveSelectionMode(), smLine);
    EXPECT_TRUE(e.Invalid.contains(QPoint(200, 8))) << "a visible selection repaints";
    // The caret setter drops the selection.
    e.SetCaretXY(BufferCoord(2, 2));
    EXPECT_FALSE(e.SelAvail());
    TTestCodeEdit none;
    none.SelectAll();
    EXPECT_EQ(none.CaretXY(), BufferCoord(1, 1));
    EXPECT_FALSE(none.SelAvail());
}

// ---- Scrolling

TEST(CodeEditPositions, TopLineLimits)
{
    TTestCodeEdit e(640, 10 * 16);
    e.Lines().Assign(NumberedLines(100));
    const struct {
        bool PastEof;
        int Set, Got;
    } cases[] = {{false, 0, 1}, {false, 50, 50}, {false, 95, 91}, {false, 1000, 91},
                 {true, 95, 95}, {true, 100, 100}, {true, 101, 100}, {true, -3, 1}};
    // 160 / 16 gives 10 rows over 100 lines. Without eoScrollPastEof the top stops at 100 - 10 + 1
    // = 91, and with it at the last line, 100.
    for (const auto& c : cases) {
        SetOption(e, eoScrollPastEof, c.PastEof);
        e.SetTopLine(c.Set);
        EXPECT_EQ(e.TopLine(), c.Got) << c.PastEof << " " << c.Set;
    }
    // Fewer lines than the window: 1.
    TTestCodeEdit few(640, 160);
    few.Lines().Assign(NumberedLines(3));
    few.SetTopLine(3);
    EXPECT_EQ(few.TopLine(), 1);
}

TEST(CodeEditPositions, LeftCharLimits)
{
    TTestCodeEdit e(8 * 40 + 32, 160, 8, 16); // 40 columns
    e.Lines().Assign(std::vector<std::string>{std::string(100, 'x'), "\t\tshort"});
    const struct {
        TCodeEditorOptions On;
        int Set, Got;
    } cases[] = {
        {{}, 1000, 61},                                    // longest 100 - 40 + 1
        {{}, -5, 1},
        {{eoScrollPastEol}, 5000, 1024 - 40 + 1},           // MaxScrollWidth - CharsInWindow + 1
        {{eoScrollPastEol, eoAutoSizeMaxScrollWidth}, 5000, 5000},
    };
    for (const auto& c : cases) {
        TCodeEditorOptions o = e.Options();
        o -= TCodeEditorOptions{eoScrollPastEol, eoAutoSizeMaxScrollWidth};
        e.SetOptions(o + c.On);
        e.SetLeftChar(c.Set);
        EXPECT_EQ(e.LeftChar(), c.Got) << c.On.ToBits() << " " << c.Set;
        // TextOffset is the x of column 1 and moves 8 pixels left per scrolled column, so LeftChar
        // 61 gives g - 480.
        EXPECT_EQ(e.TextOffset(), e.GutterWidth() + 2 - (c.Got - 1) * 8);
    }
    // With auto-sizing, MaxScrollWidth grows to what is shown.
    EXPECT_EQ(e.MaxScrollWidth(), 5000 + 40);
    // Short lines only: nothing to scroll without eoScrollPastEol.
    TTestCodeEdit narrow(8 * 40 + 32, 160, 8, 16);
    SetOption(narrow, eoScrollPastEol, false);
    narrow.Lines().Assign(std::vector<std::string>{"abc"});
    narrow.SetLeftChar(3);
    EXPECT_EQ(narrow.LeftChar(), 1);
}

TEST(CodeEditPositions, ScrollingByLessThanAWindowMovesPixels)
{
    TTestCodeEdit e(8 * 40 + 32, 10 * 16, 8, 16);
    e.Lines().Assign(NumberedLines(100));
    e.ClearRecord();
    e.SetTopLine(4);
    ASSERT_EQ(e.Scrolls.size(), 1u);
    // Moving the top from 1 to 4 shifts the text up 3 rows, 48 pixels, over the whole client area.
    EXPECT_EQ(e.Scrolls[0].DY, -3 * 16);
    EXPECT_EQ(e.Scrolls[0].DX, 0);
    EXPECT_EQ(e.Scrolls[0].Area, e.ClientRect());
    EXPECT_FALSE(e.Invalid.contains(QPoint(100, 10))) << "only the uncovered strip repaints";
    EXPECT_TRUE(e.Invalid.contains(QPoint(100, 10 * 16 - 5)));
    e.ClearRecord();
    e.SetTopLine(50);
    // A jump of 46 rows exceeds the 10-row window, so no pixels move and the whole area repaints.
    EXPECT_TRUE(e.Scrolls.empty());
    EXPECT_TRUE(e.Invalid.contains(QPoint(100, 10)));
    e.ClearRecord();
    e.SetLeftChar(3);
    ASSERT_EQ(e.Scrolls.size(), 1u);
    // Two columns left is 2 x 8 = 16 pixels.
    EXPECT_EQ(e.Scrolls[0].DX, -2 * 8);
    EXPECT_EQ(e.Scrolls[0].Area.left(), e.GutterWidth() + 2) << "the gutter stays";
}

TEST(CodeEditPositions, ScrollBarRanges)
{
    TTestCodeEdit e(8 * 40 + 32, 10 * 16, 8, 16);
    e.Lines().Assign(NumberedLines(100));
    EXPECT_EQ(e.VBar.Min, 1);
    EXPECT_EQ(e.VBar.Max, 100);
    // 100 lines in 10 rows give positions 1 to 100 with a 10-line page.
    EXPECT_EQ(e.VBar.Page, 10);
    EXPECT_EQ(e.VBar.Pos, 1);
    EXPECT_TRUE(e.VBar.Visible);
    EXPECT_EQ(e.HBar.Max, 1024) << "eoScrollPastEol: MaxScrollWidth";
    EXPECT_EQ(e.HBar.Page, 40);
    SetOption(e, eoScrollPastEol, false);
    EXPECT_EQ(e.HBar.Max, 8) << "the longest line";
    // Every line fits in the 40 columns, so both arrows are disabled.
    EXPECT_FALSE(e.HBar.EnableLow);
    EXPECT_FALSE(e.HBar.EnableHigh);
    EXPECT_TRUE(e.HBar.Visible) << "disabled, not hidden";
    SetOption(e, eoHideShowScrollbars, true);
    EXPECT_FALSE(e.HBar.Visible);
    SetOption(e, eoScrollPastEof, true);
    // eoScrollPastEof extends the range by a page less one: 100 + 10 - 1 = 109.
    EXPECT_EQ(e.VBar.Max, 109);
    // The arrows follow the position when eoDisableScrollArrows is on.
    SetOption(e, eoScrollPastEof, false);
    SetOption(e, eoDisableScrollArrows, true);
    EXPECT_FALSE(e.VBar.EnableLow);
    EXPECT_TRUE(e.VBar.EnableHigh);
    // 91 is the last page, so the low arrow opens and the high one closes.
    e.SetTopLine(91);
    EXPECT_TRUE(e.VBar.EnableLow);
    EXPECT_FALSE(e.VBar.EnableHigh);
}

TEST(CodeEditPositions, LongTextsScaleTheVerticalBarAndTheThumbReachesTheLastPage)
{
    TTestCodeEdit e(640, 30 * 16);
    e.Lines().Assign(NumberedLines(40000));
    EXPECT_EQ(e.VBar.Min, 0);
    // 40000 lines exceed the bar's 0 to 32767 range, so positions are scaled by 32767 / 40000.
    EXPECT_EQ(e.VBar.Max, 32767);
    EXPECT_EQ(e.VBar.Page, MulDiv(32767, 30, 40000));
    e.WMVScroll(SB_THUMBTRACK, 32767);
    // The thumb's top end reaches the last page, 40000 - 30 + 1.
    EXPECT_EQ(e.TopLine(), 40000 - 30 + 1);
    // Tracking marks the editor as scrolling until SB_ENDSCROLL arrives.
    EXPECT_TRUE(e.IsScrolling());
    e.WMVScroll(SB_ENDSCROLL, 0);
    EXPECT_FALSE(e.IsScrolling());
    // The furthest thumb position a bar of this page allows shows the last page too.
    e.WMVScroll(SB_THUMBTRACK, 32767 - e.VBar.Page + 1);
    EXPECT_EQ(e.TopLine(), 40000 - 30 + 1);
    e.WMVScroll(SB_THUMBPOSITION, 16384);
    EXPECT_NEAR(e.TopLine(), 20015, 2);
    // The bar position is the top line scaled back the same way.
    EXPECT_EQ(e.VBar.Pos, MulDiv(32767, e.TopLine(), 40000));
}

TEST(CodeEditPositions, ScrollMessages)
{
    TTestCodeEdit e(8 * 40 + 32, 10 * 16, 8, 16);
    e.Lines().Assign(NumberedLines(100));
    int scrolls = 0;
    e.OnScroll = [&](TObject*, TScrollBarKind) { ++scrolls; };
    const struct {
        TScrollCode Code;
        int Thumb, Top;
    } vertical[] = {{SB_LINEDOWN, 0, 2}, {SB_PAGEDOWN, 0, 12}, {SB_LINEUP, 0, 11}, {SB_PAGEUP, 0, 1},
                    {SB_BOTTOM, 0, 91},  {SB_TOP, 0, 1},       {SB_THUMBTRACK, 37, 37}};
    // Starting from top 1: line down gives 2, page down adds 10 to reach 12, line up gives 11, and
    // page up returns to 1. Bottom gives 100 - 10 + 1 = 91, top gives 1, and the thumb gives 37 as
    // passed.
    for (const auto& c : vertical) {
        e.WMVScroll(c.Code, c.Thumb);
        EXPECT_EQ(e.TopLine(), c.Top) << int(c.Code);
    }
    SetOption(e, eoScrollByOneLess, true);
    e.WMVScroll(SB_PAGEDOWN, 0);
    // eoScrollByOneLess pages by 9, so 37 + 9 = 46.
    EXPECT_EQ(e.TopLine(), 46);
    e.WMHScroll(SB_PAGERIGHT, 0);
    // Page right likewise moves 39 columns, from 1 to 40.
    EXPECT_EQ(e.LeftChar(), 40);
    e.WMHScroll(SB_LINELEFT, 0);
    EXPECT_EQ(e.LeftChar(), 39);
    e.WMHScroll(SB_RIGHT, 0);
    // The right end is MaxScrollWidth 1024 less the 40 columns, plus 1.
    EXPECT_EQ(e.LeftChar(), 1024 - 40 + 1);
    e.WMHScroll(SB_LEFT, 0);
    EXPECT_EQ(e.LeftChar(), 1);
    e.WMHScroll(SB_THUMBTRACK, 300);
    EXPECT_EQ(e.LeftChar(), 300);
    // Each of the 13 messages fires OnScroll once: 7 vertical, 1 more vertical and 5 horizontal.
    EXPECT_EQ(scrolls, 7 + 1 + 5);
}

TEST(CodeEditPositions, WheelNotchesAndTheirRemainder)
{
    TTestCodeEdit e(640, 10 * 16);
    e.Lines().Assign(NumberedLines(100));
    e.SetTopLine(50);
    const struct {
        int Delta;
        TShiftState Shift;
        int WheelLines;
        bool HalfPage;
        int Top;
    } steps[] = {
        {60, {}, 3, false, 50},       // half a notch: nothing yet
        {60, {}, 3, false, 47},       // completes the notch
        {-240, {}, 3, false, 53},     // two notches down
        {-120, {ssCtrl}, 3, false, 63}, // a page with Ctrl
        {-120, {ssCtrl}, 3, true, 68},  // half a page
        {120, {}, -1, false, 58},     // page scrolling from the system setting
        {120, {}, 40, false, 48},     // more than a window: a window
        {-100, {}, 3, false, 48},
        {-20, {}, 3, false, 51},
    };
    // A notch is 120, and deltas add up until a notch is reached, with the rest carried over. 60
    // and then 60 scroll 3 lines up, and -240 is two notches, 6 lines down. Ctrl scrolls a 10-line
    // page, halved with eoHalfPageScroll. WheelLines -1 means a page, and 40 is cut to the window.
    // Finally -100 waits and -20 completes the notch.
    for (const auto& s : steps) {
        e.WheelLines = s.WheelLines;
        SetOption(e, eoHalfPageScroll, s.HalfPage);
        e.WMMouseWheel(s.Delta, s.Shift);
        EXPECT_EQ(e.TopLine(), s.Top) << s.Delta;
    }
}

TEST(CodeEditPositions, ScrollHintTextAndPlace)
{
    TTestCodeEdit e(640, 30 * 16);
    e.Lines().Assign(NumberedLines(100));
    EXPECT_EQ(e.ScrollHintText(), "Top Line: 1");
    e.SetScrollHintFormat(shfTopToBottom);
    EXPECT_EQ(e.ScrollHintText(), "1 - 31");
    e.SetTopLine(71);
    EXPECT_EQ(e.ScrollHintText(), "71 - 100");
    e.SetScrollHintFormat(shfTopLineOnly);
    e.WMVScroll(SB_THUMBTRACK, 40);
    EXPECT_TRUE(e.HintVisible);
    EXPECT_EQ(e.HintText, "Top Line: 40");
    // Away from the thumb, the hint sits at the top right of the 640-pixel client area.
    EXPECT_EQ(e.HintRect.right(), 640 - 4 - 1);
    EXPECT_EQ(e.HintRect.top(), 10);
    SetOption(e, eoScrollHintFollows, true);
    e.WMVScroll(SB_THUMBTRACK, 71);
    const int b = 16;
    // With eoScrollHintFollows the top follows the thumb: (480 - 32) x 71 / 100 = 318.08 rounds to
    // 318, plus b, plus half the hint's height.
    EXPECT_EQ(e.HintRect.top(), b + static_cast<int>(std::lround((480.0 - 2 * b) * 71 / 100)) + e.HintRect.height() / 2);
    e.WMVScroll(SB_ENDSCROLL, 0);
    EXPECT_FALSE(e.HintVisible);
    // Without eoShowScrollHint no hint appears.
    SetOption(e, eoShowScrollHint, false);
    e.WMVScroll(SB_THUMBTRACK, 10);
    EXPECT_FALSE(e.HintVisible);
}

TEST(CodeEditPositions, ResizingRecomputesTheWindowAndClampsTheView)
{
    TTestCodeEdit e(640, 160, 8, 16);
    e.Lines().Assign(NumberedLines(100));
    SetOption(e, eoScrollPastEol, false);
    // 91 is the last top line for 100 lines in 10 rows.
    e.SetTopLine(91);
    e.Resize(8 * 20 + 32, 20 * 16);
    EXPECT_EQ(e.CharsInWindow(), 20);
    EXPECT_EQ(e.LinesInWindow(), 20);
    // With 20 rows the last allowed top is 100 - 20 + 1 = 81, so the view is pulled back.
    EXPECT_EQ(e.TopLine(), 81);
    EXPECT_EQ(e.VBar.Page, 20);
}
