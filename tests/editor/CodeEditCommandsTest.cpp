// The editor control's command pipeline and its non-editing commands: events and hooked handlers,
// key translation with chords, caret moves (characters, words, lines, pages, Home and End with
// enhanced keys), selection, scrolling, modes, matching brackets, bookmarks, word selection and
// context help.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/CodeEdit.h"
#include "editor/CodeHighlighterIni.h"
#include "tests/editor/CodeEditCommandTestHost.h"
#include "tests/editor/EditTestUtil.h"

namespace {

// The text every move of the table starts from.
const std::vector<std::string> kMoveText = {
    "    abc def_1 (x+y)", // 19 characters
    "short",
    "\tlonger line here", // a tab: "longer" starts in display column 9
    "",
    "last line  ", // two trailing blanks
};

// One row of the move table: a fresh editor gets kMoveText, then Options, then the caret at Start;
// the Commands run in order, and Caret and the block are checked afterwards.
struct TMoveCase {
    const char* Name;
    // Runs before the caret is placed; the loop skips an empty function.
    std::function<void(TCommandTestEdit&)> Options; // may be empty
    // Coordinates are (Char, Line), both counted from 1: (12, 5) is just past the 11 characters of
    // "last line  ".
    TBufferCoord Start;
    std::vector<TCodeEditorCommand> Commands;
    TBufferCoord Caret;
    // Only its Char is tested: 0 means the editor must report no selection, and BlockEnd is then
    // not looked at.
    TBufferCoord BlockBegin; // (0, 0): no selection expected
    TBufferCoord BlockEnd;
};

// With eoScrollPastEol off the caret cannot stand past a line's end, so Left in column 1 and Right
// at the end cross to the neighbouring line instead of staying or going on.
void NoPastEol(TCommandTestEdit& e)
{
    e.Option(eoScrollPastEol, false);
}

} // namespace

// ---- Moves from a fixed text and caret

TEST(CodeEditCommands, MovesFromAFixedTextAndCaret)
{
    // Shared by every case that expects no selection, for both block ends.
    const TBufferCoord none{0, 0};
    // First-line positions the word cases step between: blanks 1-4, "abc" 5-7, "def_1" 9-13, "("
    // 15, "x" 16, "+" 17, "y" 18, ")" 19, line end 20. Word right from 5 stops at 9, then skips
    // "(" to 16; word left from 16 goes back to 9; selecting the word at 10 gives 9 to 14.
    const std::vector<TMoveCase> cases = {
        {"left at the start stays", {}, {1, 1}, {ecLeft}, {1, 1}, none, none},
        {"right past the end with past-EOL", {}, {12, 5}, {ecRight}, {13, 5}, none, none},
        {"right at the end of the last line stays", NoPastEol, {12, 5}, {ecRight}, {12, 5}, none, none},
        {"left in column 1 goes to the previous line's end", NoPastEol, {1, 3}, {ecLeft}, {6, 2}, none, none},
        {"left in column 1 with past-EOL stays", {}, {1, 3}, {ecLeft}, {1, 3}, none, none},
        {"right at a line's end goes to the next line", NoPastEol, {6, 2}, {ecRight}, {1, 3}, none, none},
        {"down and up over a short line come back", {}, {15, 1}, {ecDown, ecDown, ecUp, ecUp}, {15, 1}, none, none},
        {"down through a tab keeps the display column", {}, {15, 1}, {ecDown, ecDown}, {8, 3}, none, none},
        {"down without past-EOL is cut to the short line", NoPastEol, {15, 1}, {ecDown, ecDown}, {1, 3}, none, none},
        {"down with eoKeepCaretX aims at the remembered column",
         [](TCommandTestEdit& e) {
             e.Option(eoScrollPastEol, false);
             e.Option(eoKeepCaretX, true);
         },
         {15, 1}, {ecDown, ecDown}, {8, 3}, none, none},
        {"down from the last line stays", {}, {3, 5}, {ecDown}, {3, 5}, none, none},
        {"up from the first line stays", {}, {3, 1}, {ecUp}, {3, 1}, none, none},
        {"shift+right twice selects two characters", {}, {3, 1}, {ecSelRight, ecSelRight}, {5, 1}, {3, 1}, {5, 1}},
        {"a plain left after it clears the selection", {}, {3, 1}, {ecSelRight, ecSelRight, ecLeft}, {4, 1}, none, none},
        {"selecting up makes the block backwards", {}, {4, 2}, {ecSelUp}, {4, 1}, {4, 1}, {4, 2}},
        {"word right to the first word", {}, {1, 1}, {ecWordRight}, {5, 1}, none, none},
        {"word right over an identifier with an underscore", {}, {5, 1}, {ecWordRight, ecWordRight}, {16, 1}, none, none},
        {"word right over symbols", {}, {16, 1}, {ecWordRight}, {18, 1}, none, none},
        {"word right after the last word goes to the line's end", {}, {18, 1}, {ecWordRight}, {20, 1}, none, none},
        {"word right from the last character goes to the next line", {}, {19, 1}, {ecWordRight}, {1, 2}, none, none},
        {"word right on the last line's end stays", {}, {12, 5}, {ecWordRight}, {12, 5}, none, none},
        {"word left from the line's end", {}, {20, 1}, {ecWordLeft}, {18, 1}, none, none},
        {"word left over symbols and blanks", {}, {16, 1}, {ecWordLeft}, {9, 1}, none, none},
        {"word left before the first word goes to column 1", {}, {5, 1}, {ecWordLeft}, {1, 1}, none, none},
        {"word left from column 1 goes to the previous line's end", {}, {1, 2}, {ecWordLeft}, {20, 1}, none, none},
        {"shift+word right selects the word", {}, {5, 1}, {ecSelWordRight}, {9, 1}, {5, 1}, {9, 1}},
        {"home goes to column 1", {}, {7, 1}, {ecLineStart}, {1, 1}, none, none},
        {"enhanced home goes to the indentation, then column 1, then back",
         [](TCommandTestEdit& e) { e.Option(eoEnhanceHomeKey, true); }, {7, 1},
         {ecLineStart}, {5, 1}, none, none},
        {"enhanced home twice", [](TCommandTestEdit& e) { e.Option(eoEnhanceHomeKey, true); }, {7, 1},
         {ecLineStart, ecLineStart}, {1, 1}, none, none},
        {"enhanced home three times", [](TCommandTestEdit& e) { e.Option(eoEnhanceHomeKey, true); }, {7, 1},
         {ecLineStart, ecLineStart, ecLineStart}, {5, 1}, none, none},
        {"enhanced end goes to the end of the text", {}, {1, 5}, {ecLineEnd}, {10, 5}, none, none},
        {"enhanced end twice goes to the end of the line", {}, {1, 5}, {ecLineEnd, ecLineEnd}, {12, 5}, none, none},
        {"enhanced end three times", {}, {1, 5}, {ecLineEnd, ecLineEnd, ecLineEnd}, {10, 5}, none, none},
        {"plain end", [](TCommandTestEdit& e) { e.Option(eoEnhanceEndKey, false); }, {1, 5}, {ecLineEnd}, {12, 5},
         none, none},
        {"shift+end selects to the line's end", {}, {3, 2}, {ecSelLineEnd}, {6, 2}, {3, 2}, {6, 2}},
        {"editor top", {}, {3, 3}, {ecEditorTop}, {1, 1}, none, none},
        {"editor bottom", {}, {3, 3}, {ecEditorBottom}, {12, 5}, none, none},
        {"shift+editor bottom selects everything after the caret", {}, {1, 1}, {ecSelEditorBottom}, {12, 5}, {1, 1},
         {12, 5}},
        {"select all", {}, {3, 3}, {ecSelectAll}, {12, 5}, {1, 1}, {12, 5}},
        {"select the word at the caret", {}, {10, 1}, {ecSelWord}, {14, 1}, {9, 1}, {14, 1}},
        {"select the word in a tabbed line", {}, {3, 3}, {ecSelWord}, {8, 3}, {2, 3}, {8, 3}},
    };
    for (const TMoveCase& c : cases) {
        // Names the failing case in the message of each expectation below.
        SCOPED_TRACE(c.Name);
        // A new editor for each case, so the options one case sets are not in force for the next.
        TCommandTestEdit e;
        e.SetText(kMoveText);
        // Options before the caret: the start position and every command then run under them.
        if (c.Options) c.Options(e);
        e.SetCaretXY(c.Start);
        for (const TCodeEditorCommand command : c.Commands) e.Command(command);
        // Enhanced End is on by default, enhanced Home only where Options sets it: Home from 7
        // then goes to the indentation at 5, then 1, then 5 again; End on "last line  " goes to 10
        // after the last non-blank, then 12 after the trailing blanks, then 10.
        EXPECT_EQ(e.CaretXY(), c.Caret);
        if (c.BlockBegin.Char == 0) {
            EXPECT_FALSE(e.SelAvail());
        } else {
            EXPECT_TRUE(e.SelAvail());
            // The ends come back in text order: selecting up from (4, 2) expects begin (4, 1) and
            // end (4, 2), with the caret on the begin.
            EXPECT_EQ(e.BlockBegin(), c.BlockBegin);
            EXPECT_EQ(e.BlockEnd(), c.BlockEnd);
        }
        // A move changes no text.
        EXPECT_EQ(e.LinesOf(), kMoveText);
    }
}

TEST(CodeEditCommands, HomeAndEndWithWordWrapStayOnTheCaretsRow)
{
    // A 40-column window. Line 1: 100 characters without a break (rows 40, 40, 20); line 2:
    // "abcdef " repeated (rows end after a blank: 35, 35, 28).
    std::string words;
    // 14 copies of the 7-character "abcdef " make 98 characters; with rows broken after a blank, 5
    // copies (35 characters) fit in 40 columns, giving rows of 35, 35 and 28.
    for (int i = 0; i < 14; ++i) words += "abcdef ";
    const TBufferCoord none{0, 0};
    struct Case {
        const char* name;
        TBufferCoord start;
        TCodeEditorCommand command;
        TBufferCoord caret;
        TDisplayCoord shown;
        // none here means the command must leave no selection; otherwise the raw block is checked
        // from start to this end.
        TBufferCoord blockEnd; // with the selecting command; none: no selection
    } cases[] = {
        {"end on a full first row stops at the window's last column", {1, 1}, ecLineEnd, {40, 1}, {40, 1}, none},
        {"end on the middle row", {45, 1}, ecLineEnd, {80, 1}, {40, 2}, none},
        {"end on the last row is the line's end", {85, 1}, ecLineEnd, {101, 1}, {21, 3}, none},
        {"end of a row that ends in a blank stays on that row", {3, 2}, ecLineEnd, {36, 2}, {36, 4}, none},
        {"end of the second row of the words", {40, 2}, ecLineEnd, {71, 2}, {36, 5}, none},
        {"home on the last row goes to the row's start", {95, 1}, ecLineStart, {81, 1}, {1, 3}, none},
        {"home on the middle row", {45, 1}, ecLineStart, {41, 1}, {1, 2}, none},
        {"home on the first row", {30, 1}, ecLineStart, {1, 1}, {1, 1}, none},
        {"selecting end selects to the row's end", {1, 1}, ecSelLineEnd, {40, 1}, {40, 1}, {40, 1}},
        {"selecting home selects to the row's start", {50, 1}, ecSelLineStart, {41, 1}, {1, 2}, {41, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This width is expected to give 40 columns; the assert right after checks it before any
        // case relies on it.
        TCommandTestEdit e(8 * 40 + 32, 320);
        ASSERT_EQ(e.CharsInWindow(), 40);
        // Plain Home: every Home case expects the row's first column.
        e.Option(eoEnhanceHomeKey, false);
        e.SetText({std::string(100, 'x'), words});
        e.SetWordWrap(true);
        e.SetCaretXY(c.start);
        e.Command(c.command);
        EXPECT_EQ(e.CaretXY(), c.caret);
        EXPECT_EQ(e.DisplayXY(), c.shown);
        if (c.blockEnd == none) {
            EXPECT_FALSE(e.SelAvail());
        } else {
            // The raw ends keep their direction: selecting Home from (50, 1) gives begin (50, 1)
            // and end (41, 1), the caret's side.
            EXPECT_EQ(e.RawBlockBegin(), c.start);
            EXPECT_EQ(e.RawBlockEnd(), c.blockEnd);
        }
    }
}

// Data carries a TBufferCoord for the goto commands; a null pointer leaves the caret where it was.
TEST(CodeEditCommands, GotoXYTakesThePointAndIgnoresNoData)
{
    TCommandTestEdit e;
    e.SetText(kMoveText);
    TBufferCoord p{4, 2};
    e.Command(ecGotoXY, 0, &p);
    EXPECT_EQ(e.CaretXY(), BufferCoord(4, 2));
    e.Command(ecGotoXY, 0, nullptr);
    EXPECT_EQ(e.CaretXY(), BufferCoord(4, 2));
    TBufferCoord q{2, 5};
    // The selecting form extends the block from the caret at (4, 2) to the point.
    e.Command(ecSelGotoXY, 0, &q);
    EXPECT_EQ(e.BlockBegin(), BufferCoord(4, 2));
    EXPECT_EQ(e.BlockEnd(), BufferCoord(2, 5));
    // A point beyond the text is clamped by the caret setter.
    TBufferCoord far{1, 99};
    e.Command(ecGotoXY, 0, &far);
    EXPECT_EQ(e.CaretXY(), BufferCoord(1, 5));
}

TEST(CodeEditCommands, PageMovesScrollAndMoveTogether)
{
    // 20 visible lines of 16 pixels.
    TCommandTestEdit e(640, 320);
    e.SetText(NumberedLines(100));
    ASSERT_EQ(e.LinesInWindow(), 20);
    e.SetCaretXY(BufferCoord(3, 1));
    // A full page is the 20 visible lines: the top goes from 1 to 21 and the caret keeps its row
    // in the window, 1 to 21.
    e.Command(ecPageDown);
    EXPECT_EQ(e.TopLine(), 21);
    EXPECT_EQ(e.CaretXY(), BufferCoord(3, 21));
    e.Command(ecPageUp);
    EXPECT_EQ(e.TopLine(), 1);
    EXPECT_EQ(e.CaretXY(), BufferCoord(3, 1));

    e.Option(eoHalfPageScroll, true);
    e.Option(eoScrollByOneLess, true);
    // Half of 20 is 10, one less is 9: top 1 to 10, caret 1 to 10; the selecting page down after
    // it moves 9 more, to 19, anchored at 10.
    e.Command(ecPageDown);
    EXPECT_EQ(e.TopLine(), 10);
    EXPECT_EQ(e.CaretXY(), BufferCoord(3, 10));
    e.Command(ecSelPageDown);
    EXPECT_EQ(e.CaretXY(), BufferCoord(3, 19));
    EXPECT_EQ(e.BlockBegin(), BufferCoord(3, 10));
    EXPECT_EQ(e.BlockEnd(), BufferCoord(3, 19));

    // Page top and bottom keep the display column.
    e.Option(eoHalfPageScroll, false);
    e.Option(eoScrollByOneLess, false);
    e.SetTopLine(40);
    e.SetCaretXY(BufferCoord(4, 45));
    e.Command(ecPageTop);
    EXPECT_EQ(e.CaretXY(), BufferCoord(4, 40));
    e.Command(ecPageBottom);
    EXPECT_EQ(e.CaretXY(), BufferCoord(4, 59));
    // Page down at the end stops at the last line.
    e.SetCaretXY(BufferCoord(1, 95));
    e.Command(ecPageDown);
    EXPECT_EQ(e.CaretY(), 100);
}

TEST(CodeEditCommands, PageLeftAndRightMoveByTheWindowWidth)
{
    TCommandTestEdit e;
    e.SetText({std::string(300, 'x')});
    const int width = e.CharsInWindow();
    ASSERT_GT(width, 10);
    // From column 1 one window width right; the selecting form then anchors at 1 + width and moves
    // to 1 + 2 * width.
    e.Command(ecPageRight);
    EXPECT_EQ(e.CaretX(), 1 + width);
    e.Command(ecSelPageRight);
    EXPECT_EQ(e.BlockBegin(), BufferCoord(1 + width, 1));
    EXPECT_EQ(e.CaretX(), 1 + 2 * width);
    // Three pages left from 1 + 2 * width: the third is cut off at column 1.
    e.Command(ecPageLeft);
    e.Command(ecPageLeft);
    e.Command(ecPageLeft);
    EXPECT_EQ(e.CaretX(), 1);
}

TEST(CodeEditCommands, ScrollingByALineMovesTheCaretOnlyWhenItWouldLeaveTheWindow)
{
    TCommandTestEdit e(640, 320);
    e.SetText(NumberedLines(100));
    // The caret in the top row moves down with the text.
    e.SetCaretXY(BufferCoord(2, 1));
    e.Command(ecScrollDown);
    EXPECT_EQ(e.TopLine(), 2);
    EXPECT_EQ(e.CaretXY(), BufferCoord(2, 2));
    // In the middle it stays.
    e.SetCaretXY(BufferCoord(2, 10));
    e.Command(ecScrollDown);
    EXPECT_EQ(e.TopLine(), 3);
    EXPECT_EQ(e.CaretXY(), BufferCoord(2, 10));
    // In the bottom row, scrolling up moves it up with the text.
    e.SetTopLine(5);
    e.SetCaretXY(BufferCoord(2, 24));
    e.Command(ecScrollUp);
    EXPECT_EQ(e.TopLine(), 4);
    EXPECT_EQ(e.CaretXY(), BufferCoord(2, 23));
    // Out of view, the window only comes back to the caret.
    e.SetTopLine(50);
    e.Command(ecScrollDown);
    EXPECT_EQ(e.CaretXY(), BufferCoord(2, 23));
    EXPECT_LE(e.TopLine(), 23);
    EXPECT_GE(e.TopLine() + e.LinesInWindow() - 1, 23);
    // Left and right scroll without moving the caret.
    e.SetLines(std::vector<std::string>{std::string(500, 'y')});
    e.SetCaretXY(BufferCoord(5, 1));
    // Two scrolls right from LeftChar 1 give 3, one left gives 2; the caret at column 5 stays put.
    e.Command(ecScrollRight);
    e.Command(ecScrollRight);
    EXPECT_EQ(e.LeftChar(), 3);
    e.Command(ecScrollLeft);
    EXPECT_EQ(e.LeftChar(), 2);
    EXPECT_EQ(e.CaretXY(), BufferCoord(5, 1));
}

TEST(CodeEditCommands, ModesAndSelectionModes)
{
    TCommandTestEdit e;
    TCodeStatusChanges seen;
    // Collects every status change reported; switching to overwrite must report scInsertMode.
    e.OnStatusChange = [&](TObject*, TCodeStatusChanges c) { seen += c; };
    e.Command(ecOverwriteMode);
    EXPECT_FALSE(e.InsertMode());
    EXPECT_TRUE(seen.Contains(scInsertMode));
    e.Command(ecToggleMode);
    EXPECT_TRUE(e.InsertMode());
    e.Command(ecToggleMode);
    EXPECT_FALSE(e.InsertMode());
    e.Command(ecInsertMode);
    EXPECT_TRUE(e.InsertMode());
    e.Command(ecColumnSelect);
    EXPECT_EQ(e.SelectionMode(), smColumn);
    EXPECT_EQ(e.ActiveSelectionMode(), smColumn);
    e.Command(ecLineSelect);
    EXPECT_EQ(e.SelectionMode(), smLine);
    e.Command(ecNormalSelect);
    EXPECT_EQ(e.SelectionMode(), smNormal);
}

TEST(CodeEditCommands, AColumnSelectionGrowsDownwardsFromItsAnchor)
{
    TCommandTestEdit e;
    e.SetText({"abcdef", "ghijkl", "mnopqr"});
    e.Command(ecColumnSelect);
    e.SetCaretXY(BufferCoord(2, 1));
    e.Command(ecSelDown);
    e.Command(ecSelDown);
    e.Command(ecSelRight);
    e.Command(ecSelRight);
    EXPECT_EQ(e.BlockBegin(), BufferCoord(2, 1));
    EXPECT_EQ(e.BlockEnd(), BufferCoord(4, 3));
    // Column text is the rows' pieces joined with CR LF: "bc", "hi" and "no" are columns 2-3 of
    // each line.
    EXPECT_EQ(e.SelText(), "bc\r\nhi\r\nno");
}

TEST(CodeEditCommands, EveryCommandRunsInsideOnePaintLock)
{
    TCommandTestEdit e(640, 320);
    e.SetText(NumberedLines(100));
    int reports = 0;
    e.OnStatusChange = [&](TObject*, TCodeStatusChanges) { ++reports; };
    // Page down changes the top line and the caret, yet one status report comes; the selecting
    // move to the bottom likewise reports once.
    e.Command(ecPageDown);
    EXPECT_EQ(reports, 1);
    reports = 0;
    e.Command(ecSelEditorBottom);
    EXPECT_EQ(reports, 1);
}

// ---- Pipeline

TEST(CodeEditCommands, ThePipelineCallsEventsHooksAndExecutionInOrder)
{
    TCommandTestEdit e;
    e.SetText({"abc"});
    std::vector<std::string> calls;
    // Command codes show in the strings: ecRight is 2 here.
    e.OnProcessCommand = [&](TObject*, TCodeEditorCommand& c, char&, void*) { calls.push_back("process " + std::to_string(c)); };
    e.OnProcessUserCommand = [&](TObject*, TCodeEditorCommand& c, char&, void*) { calls.push_back("user " + std::to_string(c)); };
    e.OnCommandProcessed = [&](TObject*, TCodeEditorCommand& c, char&, void*) { calls.push_back("processed " + std::to_string(c)); };
    int key1 = 0, key2 = 0;
    int data = 7;
    // This hook gets &key1 as its handler data and reports it as "own"; it also shows the
    // character and whether the command's data pointer arrived.
    e.Hook([&](TObject*, bool after, bool&, TCodeEditorCommand& c, char& ch, void* d, void* hd) {
        calls.push_back(std::string(after ? "after1 " : "before1 ") + std::to_string(c) + " " +
                        (ch ? std::string(1, ch) : std::string()) + (d == &data ? " data" : "") +
                        (hd == &key1 ? " own" : ""));
    }, &key1, &key1);
    e.Hook([&](TObject*, bool after, bool&, TCodeEditorCommand& c, char&, void*, void*) {
        calls.push_back(std::string(after ? "after2 " : "before2 ") + std::to_string(c));
    }, &key2);
    // Expected order: the process event, the hooks before execution in the order hooked, the move
    // itself, the hooks after in the same order, then the processed event.
    e.Command(ecRight, 'r', &data);
    EXPECT_EQ(e.CaretX(), 2);
    const std::vector<std::string> expected = {"process 2", "before1 2 r data own", "before2 2", "after1 2 r data own",
                                               "after2 2", "processed 2"};
    EXPECT_EQ(calls, expected);

    // A user command reaches its event and the hooks but is never executed.
    calls.clear();
    // ecUserFirst + 5 shows as 1006; the user event takes the process event's place, and with no
    // character the first hook's string has two blanks before "own".
    e.Command(ecUserFirst + 5);
    const std::vector<std::string> user = {"user 1006", "before1 1006  own", "before2 1006", "after1 1006  own",
                                           "after2 1006", "processed 1006"};
    EXPECT_EQ(calls, user);
    EXPECT_EQ(e.CaretX(), 2);
    EXPECT_EQ(e.LinesOf(), std::vector<std::string>{"abc"});
}

TEST(CodeEditCommands, ASwallowedCommandIsNotExecutedButStillReported)
{
    TCommandTestEdit e;
    e.SetText({"abc"});
    int hooks = 0;
    TCodeEditorCommand processed = 999;
    int key = 0;
    e.Hook([&](TObject*, bool, bool&, TCodeEditorCommand&, char&, void*, void*) { ++hooks; }, &key);
    e.OnProcessCommand = [](TObject*, TCodeEditorCommand& c, char&, void*) {
        // Turning the command into ecNone before execution skips the hooks and the move;
        // OnCommandProcessed still hears of it, as ecNone.
        if (c == ecRight) c = ecNone;
    };
    e.OnCommandProcessed = [&](TObject*, TCodeEditorCommand& c, char&, void*) { processed = c; };
    e.Command(ecRight);
    EXPECT_EQ(e.CaretX(), 1);
    EXPECT_EQ(hooks, 0);
    EXPECT_EQ(processed, ecNone);

    // The event may turn a command into another one, with another character.
    e.OnProcessCommand = [](TObject*, TCodeEditorCommand& c, char& ch, void*) {
        // Only the character changes: ecChar then inserts 'z' at the caret, still in column 1
        // since the earlier Right was swallowed, giving "zabc".
        if (c == ecChar && ch == 'a') ch = 'z';
    };
    e.Command(ecChar, 'a');
    EXPECT_EQ(e.LinesOf(), std::vector<std::string>{"zabc"});
}

TEST(CodeEditCommands, AHookThatHandlesACommandStopsItsExecution)
{
    TCommandTestEdit e;
    e.SetText({"abc"});
    std::vector<std::string> calls;
    int key1 = 0, key2 = 0;
    e.Hook([&](TObject*, bool after, bool& handled, TCodeEditorCommand& c, char&, void*, void*) {
        calls.push_back(after ? "after1" : "before1");
        // Handled is set in the before call only; the second hook still runs and sees it set, and
        // neither after calls nor the move follow.
        if (!after && c == ecRight) handled = true;
    }, &key1);
    // Every handler is still called with the command; the editor then drops it.
    e.Hook([&](TObject*, bool after, bool& handled, TCodeEditorCommand&, char&, void*, void*) {
        calls.push_back(std::string(after ? "after2" : "before2") + (handled ? " handled" : ""));
    }, &key2);
    TCodeEditorCommand processed = 999;
    e.OnCommandProcessed = [&](TObject*, TCodeEditorCommand& c, char&, void*) { processed = c; };
    e.Command(ecRight);
    EXPECT_EQ(e.CaretX(), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"before1", "before2 handled"}));
    // A handled command reaches OnCommandProcessed as ecNone, just as a swallowed one does.
    EXPECT_EQ(processed, ecNone);
}

TEST(CodeEditCommands, AHandlerUnhookedDuringTheWalkIsNotCalled)
{
    TCommandTestEdit e;
    int key1 = 0, key2 = 0;
    int second = 0;
    // The first hook removes the second by its key while the editor is walking the list; the walk
    // must then skip the removed entry.
    e.Hook([&](TObject*, bool, bool&, TCodeEditorCommand&, char&, void*, void*) { e.Unhook(&key2); }, &key1);
    e.Hook([&](TObject*, bool, bool&, TCodeEditorCommand&, char&, void*, void*) { ++second; }, &key2);
    e.Command(ecRight);
    EXPECT_EQ(second, 0);
}

TEST(CodeEditCommands, KeysTranslateAloneAndAsChords)
{
    TCommandTestEdit e;
    void* data = nullptr;
    // Default bindings: the caret keys alone, with Shift as selecting moves, and Ctrl+Home as
    // editor top; none of them sets data.
    EXPECT_EQ(e.TranslateKeyCode(VK_LEFT, {}, data), ecLeft);
    EXPECT_EQ(e.TranslateKeyCode(VK_RIGHT, {ssShift}, data), ecSelRight);
    EXPECT_EQ(e.TranslateKeyCode(VK_HOME, {ssCtrl}, data), ecEditorTop);
    EXPECT_EQ(data, nullptr);

    // Ctrl+K, Ctrl+B as a chord; Ctrl+K alone is not bound.
    TCodeEditKeyStroke& chord = e.Keystrokes().Add();
    chord.SetCommand(ecUserFirst + 1);
    chord.SetShortCut2(ShortCut('B', {ssCtrl}));
    chord.SetShortCut(ShortCut('K', {ssCtrl}));
    // The first key of a chord returns ecNone and waits; the next Ctrl+B completes it.
    EXPECT_EQ(e.TranslateKeyCode('K', {ssCtrl}, data), ecNone);
    EXPECT_EQ(e.TranslateKeyCode('B', {ssCtrl}, data), ecUserFirst + 1);
    // The chord's second key alone is its own binding again (Ctrl+B is not bound by default).
    EXPECT_EQ(e.TranslateKeyCode('B', {ssCtrl}, data), ecNone);
    // A bound key in between ends the chord.
    EXPECT_EQ(e.TranslateKeyCode('K', {ssCtrl}, data), ecNone);
    // Ctrl+K starts a new chord, the bound Left then ends it and is translated itself, so the
    // Ctrl+B after it stands alone.
    EXPECT_EQ(e.TranslateKeyCode(VK_LEFT, {}, data), ecLeft);
    EXPECT_EQ(e.TranslateKeyCode('B', {ssCtrl}, data), ecNone);
    // A key outside 30..145 is never the first key of a chord; F24 (135) and Scroll Lock are.
    TCodeEditKeyStroke& chord2 = e.Keystrokes().Add();
    chord2.SetCommand(ecUserFirst + 2);
    chord2.SetShortCut2(ShortCut('B', {ssCtrl}));
    chord2.SetShortCut(ShortCut(VK_ESCAPE, {}));
    // Escape is outside the range, so the chord bound to it never starts and the Ctrl+B after it
    // is plain.
    EXPECT_EQ(e.TranslateKeyCode(VK_ESCAPE, {}, data), ecNone);
    EXPECT_EQ(e.TranslateKeyCode('B', {ssCtrl}, data), ecNone);
    TCodeEditKeyStroke& chord3 = e.Keystrokes().Add();
    chord3.SetCommand(ecUserFirst + 3);
    chord3.SetShortCut2(ShortCut('B', {ssCtrl}));
    chord3.SetShortCut(ShortCut(VK_SCROLL, {}));
    // Scroll Lock is inside the range: it waits as a chord's first key, and Ctrl+B completes the
    // third chord.
    EXPECT_EQ(e.TranslateKeyCode(VK_SCROLL, {}, data), ecNone);
    EXPECT_EQ(e.TranslateKeyCode('B', {ssCtrl}, data), ecUserFirst + 3);
}

// ---- Brackets

TEST(CodeEditCommands, MatchingBrackets)
{
    TCommandTestEdit e;
    e.SetText({"if (a[1] == {b}) <c>", "  (x", "  y)", ")("});
    const struct {
        TBufferCoord From;
        TBufferCoord To;
    } pairs[] = {
        {{4, 1}, {16, 1}}, {{16, 1}, {4, 1}}, {{6, 1}, {8, 1}}, {{8, 1}, {6, 1}},  {{13, 1}, {15, 1}},
        {{18, 1}, {20, 1}}, {{3, 2}, {4, 3}}, {{4, 3}, {3, 2}}, {{1, 1}, {0, 0}}, {{1, 4}, {0, 0}},
        {{2, 4}, {0, 0}},   {{30, 1}, {0, 0}}, {{1, 9}, {0, 0}},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(std::to_string(p.From.Char) + "," + std::to_string(p.From.Line));
        EXPECT_EQ(e.GetMatchingBracketEx(p.From), p.To);
    }
    e.SetCaretXY(BufferCoord(4, 1));
    e.Command(ecMatchBracket);
    EXPECT_EQ(e.CaretXY(), BufferCoord(16, 1));
    // Without a partner the caret stays where it is (it does not jump to the start).
    e.SetCaretXY(BufferCoord(2, 4));
    e.Command(ecMatchBracket);
    EXPECT_EQ(e.CaretXY(), BufferCoord(2, 4));
    e.SetCaretXY(BufferCoord(3, 1));
    e.Command(ecMatchBracket);
    EXPECT_EQ(e.CaretXY(), BufferCoord(3, 1));
}

TEST(CodeEditCommands, BracketsInCommentsAndStringsDoNotCount)
{
    TCodeIniHighlighter ini;
    TCommandTestEdit e;
    e.SetHighlighter(&ini);
    e.SetText({"k=(", "; ) comment", "v=\")\"", ")"});
    EXPECT_EQ(e.GetMatchingBracketEx(BufferCoord(3, 1)), BufferCoord(1, 4));
    EXPECT_EQ(e.GetMatchingBracketEx(BufferCoord(1, 4)), BufferCoord(3, 1));
    e.SetHighlighter(nullptr);
    // Without a highlighter every bracket counts: the first ")" after it is the one in the comment
    // line, at (3, 2).
    EXPECT_EQ(e.GetMatchingBracketEx(BufferCoord(3, 1)), BufferCoord(3, 2));
}

// ---- Bookmarks

TEST(CodeEditCommands, BookmarkKeysSetMoveRemoveAndGo)
{
    TCommandTestEdit e;
    e.SetText(NumberedLines(20));
    e.SetCaretXY(BufferCoord(3, 5));
    e.Command(ecSetMarker3);
    int x = 0, y = 0;
    ASSERT_TRUE(e.GetBookMark(3, x, y));
    EXPECT_EQ(BufferCoord(x, y), BufferCoord(3, 5));
    EXPECT_EQ(e.Marks().Count(), 1);
    // On another line the bookmark moves: still one mark.
    e.SetCaretXY(BufferCoord(2, 9));
    e.Command(ecSetMarker3);
    ASSERT_TRUE(e.GetBookMark(3, x, y));
    EXPECT_EQ(y, 9);
    EXPECT_EQ(e.Marks().Count(), 1);
    // Again on its line: removed.
    e.SetCaretXY(BufferCoord(5, 9));
    // Column 5 differs from the mark's 2; only the line counts for the toggle.
    e.Command(ecSetMarker3);
    EXPECT_FALSE(e.IsBookmark(3));
    EXPECT_EQ(e.Marks().Count(), 0);

    // With a point as data.
    TBufferCoord p{4, 12};
    // A TBufferCoord passed as data places the mark there instead of at the caret.
    e.Command(ecSetMarker0, 0, &p);
    e.SetCaretXY(BufferCoord(1, 1));
    e.Command(ecGotoMarker0);
    EXPECT_EQ(e.CaretXY(), BufferCoord(4, 12));
    EXPECT_FALSE(e.SelAvail());

    // Without the keys enabled nothing happens.
    e.BookMarkOptions().SetEnableKeys(false);
    e.SetCaretXY(BufferCoord(1, 1));
    e.Command(ecGotoMarker0);
    EXPECT_EQ(e.CaretXY(), BufferCoord(1, 1));
    // With the keys off, setting is ignored as well as going.
    e.Command(ecSetMarker1);
    EXPECT_FALSE(e.IsBookmark(1));
}

TEST(CodeEditCommands, BookmarkEventsAndLimits)
{
    TCommandTestEdit e;
    e.SetText(NumberedLines(3));
    int placed = 0, cleared = 0;
    e.OnPlaceBookmark = [&](TObject*, TCodeEditMark*& m) {
        ++placed;
        if (m->Line() == 2) m = nullptr; // refused
    };
    e.OnClearBookmark = [&](TObject*, TCodeEditMark*&) { ++cleared; };
    e.SetBookMark(1, 1, 2);
    EXPECT_FALSE(e.IsBookmark(1));
    e.SetBookMark(1, 1, 3);
    EXPECT_TRUE(e.IsBookmark(1));
    e.SetBookMark(1, 1, 4); // beyond the text
    e.SetBookMark(10, 1, 1); // no such bookmark
    e.SetBookMark(-1, 1, 1);
    EXPECT_EQ(e.Marks().Count(), 1);
    EXPECT_EQ(placed, 2);
    e.ClearBookMark(1);
    e.ClearBookMark(1);
    // The second clear finds no mark and fires no event.
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(e.Marks().Count(), 0);
}

TEST(CodeEditCommands, MarksFollowInsertedAndDeletedLines)
{
    TCommandTestEdit e;
    e.SetText(NumberedLines(10));
    e.SetBookMark(0, 1, 3);
    e.SetBookMark(1, 1, 6);
    e.SetBookMark(2, 1, 8);
    int x, y;
    // Two lines inserted at 4: the mark on 3 stays, the one on 6 moves to 8 and the one on 8 to
    // 10.
    e.DoLinesInserted(4, 2);
    e.GetBookMark(0, x, y);
    EXPECT_EQ(y, 3);
    e.GetBookMark(1, x, y);
    EXPECT_EQ(y, 8);
    // Lines 5 and 6 join line 4: a mark among them goes to 4, those after move up by two.
    e.DoLinesDeleted(4, 4);
    e.GetBookMark(1, x, y);
    // With these arguments the mark on 8 lands on 4 and the one on 10 on 6.
    EXPECT_EQ(y, 4);
    e.GetBookMark(2, x, y);
    EXPECT_EQ(y, 6);

    // Through editing: a line break above a bookmark moves it down, joining back moves it up.
    e.SetCaretXY(BufferCoord(1, 1));
    // A break at (1, 1) pushes every line down, the mark on 3 to 4; the backspace at (1, 2) then
    // joins the lines back.
    e.Command(ecLineBreak);
    e.GetBookMark(0, x, y);
    EXPECT_EQ(y, 4);
    e.Command(ecDeleteLastChar);
    e.GetBookMark(0, x, y);
    EXPECT_EQ(y, 3);
}

TEST(CodeEditCommands, PluginsHearOfInsertedAndDeletedLines)
{
    struct TPlugin : TCodeEditPlugin {
        std::vector<std::string> Calls;
        void AfterPaint(QPainter&, const QRect&, int, int) override {}
        void LinesInserted(int First, int Count) override { Calls.push_back("+" + std::to_string(First) + "," + std::to_string(Count)); }
        void LinesDeleted(int First, int Count) override { Calls.push_back("-" + std::to_string(First) + "," + std::to_string(Count)); }
    } plugin;
    TCommandTestEdit e;
    e.AddPlugin(&plugin);
    e.SetText({"abc", "def"});
    e.SetCaretXY(BufferCoord(2, 1));
    // The break at (2, 1) reports "+2,1"; the backspace that joins the lines back reports "-1,1",
    // and deleting the two-line selection reports "-1,1" once more.
    e.Command(ecLineBreak);
    e.Command(ecDeleteLastChar);
    e.Command(ecSelectAll);
    e.Command(ecDeleteChar);
    EXPECT_EQ(plugin.Calls, (std::vector<std::string>{"+2,1", "-1,1", "-1,1"}));
}

// ---- Words

TEST(CodeEditCommands, WordSelectionWithoutAHighlighterUsesTheDefaultIdentifierCharacters)
{
    TCommandTestEdit e;
    e.SetText({"key=value more_words", "", "caf\xE9 au lait"});
    // Column 6 is inside "value" (5-9); the selection covers the word and leaves the caret at its
    // end, 10.
    e.SetWordBlock(BufferCoord(6, 1));
    EXPECT_EQ(e.SelText(), "value");
    EXPECT_EQ(e.CaretXY(), BufferCoord(10, 1));
    e.SetWordBlock(BufferCoord(13, 1));
    EXPECT_EQ(e.SelText(), "more_words");
    // The byte \xE9 counts as a word character here, so the whole word with it is taken.
    e.SetWordBlock(BufferCoord(2, 3));
    EXPECT_EQ(e.SelText(), "caf\xE9");
    // On the equals sign right after a word: that word.
    e.SetWordBlock(BufferCoord(4, 1));
    EXPECT_EQ(e.SelText(), "key");
    // On the blank after the line: nothing but the caret.
    e.SetWordBlock(BufferCoord(40, 1));
    EXPECT_FALSE(e.SelAvail());
    // Column 40 is past the 20-character line; the caret is brought back to 21, the line's end.
    EXPECT_EQ(e.CaretXY(), BufferCoord(21, 1));
    // An empty line.
    e.SetWordBlock(BufferCoord(1, 2));
    EXPECT_FALSE(e.SelAvail());

    TCodeIniHighlighter ini;
    e.SetHighlighter(&ini);
    // With the INI highlighter the same column gives the same word.
    e.SetWordBlock(BufferCoord(6, 1));
    EXPECT_EQ(e.SelText(), "value");
}

TEST(CodeEditCommands, ContextHelpGetsTheWordAtTheCaret)
{
    TCommandTestEdit e;
    e.SetText({"Size12 = 6.35 tube"});
    std::vector<std::string> words;
    e.OnContextHelp = [&](TObject*, const std::string& w) { words.push_back(w); };
    e.SetCaretXY(BufferCoord(3, 1));
    e.Command(ecContextHelp);
    e.SetCaretXY(BufferCoord(17, 1));
    e.Command(ecContextHelp);
    e.SetCaretXY(BufferCoord(7, 1));
    e.Command(ecContextHelp);
    e.SetCaretXY(BufferCoord(8, 1));
    e.Command(ecContextHelp);
    // Columns 3 and 17 are inside "Size12" and "tube"; 7 is the blank right after "Size12" and
    // still gives it; 8 is "=", which follows a blank, and gives an empty word.
    EXPECT_EQ(words, (std::vector<std::string>{"Size12", "tube", "Size12", ""}));
    EXPECT_FALSE(e.SelAvail());
}

TEST(CodeEditCommands, ReadOnlyStillMovesSelectsAndSwitchesModes)
{
    TCommandTestEdit e;
    e.SetText(kMoveText);
    e.SetReadOnly(true);
    // From (1, 1): Down goes to (1, 2), and the selecting word right covers "short", leaving the
    // caret at (6, 2).
    e.Command(ecDown);
    e.Command(ecSelWordRight);
    e.Command(ecOverwriteMode);
    e.Command(ecSetMarker2);
    EXPECT_EQ(e.CaretXY(), BufferCoord(6, 2));
    EXPECT_TRUE(e.SelAvail());
    EXPECT_FALSE(e.InsertMode());
    EXPECT_TRUE(e.IsBookmark(2));
    // Copy works; editing commands do nothing.
    TCommandTestEdit::Clipboard() = {};
    // The clipboard is process-wide, hence the reset just before; copying then stores "short".
    e.Command(ecCopy);
    EXPECT_EQ(TCommandTestEdit::Clipboard().Text, "short");
    e.Command(ecChar, 'x');
    e.Command(ecDeleteChar);
    e.Command(ecCut);
    e.Command(ecPaste);
    e.Command(ecLineBreak);
    EXPECT_EQ(e.LinesOf(), kMoveText);
    // The refused edits also leave no undo item.
    EXPECT_FALSE(e.UndoList().HasItems());
}

TEST(CodeEditCommands, SelectingAfterTypingStartsAtTheCaret)
{
    TCommandTestEdit e;
    e.SetText({"xy"});
    e.SetCaretXY(BufferCoord(2, 1));
    // Typing at (2, 1) gives "xaby" with the caret at 4; the selection is anchored at this caret,
    // not where typing began, so Left selects just "b".
    e.Type("ab");
    e.Command(ecSelLeft);
    EXPECT_EQ(e.SelText(), "b");
    EXPECT_EQ(e.CaretXY(), BufferCoord(3, 1));
    // Backspace removes the selected "b", giving "xay" with the caret at 3, so the next selection
    // starts there and takes "y".
    e.Command(ecDeleteLastChar);
    e.Command(ecSelRight);
    EXPECT_EQ(e.SelText(), "y");
}

TEST(CodeEditCommands, SmallWindowsAndEmptyTextsAndUnknownCommands)
{
    // A window of one line still pages by one line.
    TCommandTestEdit e(640, 20);
    e.SetText(NumberedLines(10));
    ASSERT_EQ(e.LinesInWindow(), 1);
    e.Option(eoScrollByOneLess, true);
    // With one line in the window, one less than a page would be no line at all; the caret still
    // moves one line each way.
    e.Command(ecPageDown);
    EXPECT_EQ(e.CaretY(), 2);
    e.Command(ecPageUp);
    EXPECT_EQ(e.CaretY(), 1);

    // An empty text: every move stays at (1, 1).
    TCommandTestEdit empty;
    for (const TCodeEditorCommand c : {ecEditorBottom, ecSelEditorBottom, ecRight, ecDown, ecPageDown, ecWordRight,
                                        ecWordLeft, ecLineEnd, ecSelWord, ecMatchBracket, ecSelectAll, ecScrollDown})
        empty.Command(c);
    EXPECT_EQ(empty.CaretXY(), BufferCoord(1, 1));
    EXPECT_FALSE(empty.SelAvail());

    // Codes without a command do nothing.
    e.SetCaretXY(BufferCoord(3, 4));
    // Code 0, the comment, string and completion codes, and the bare numbers 480, 481 and 999 all
    // carry 'q' and change neither caret, text nor undo list.
    for (const TCodeEditorCommand c : {TCodeEditorCommand(0), ecCommentBlock, ecString, ecAutoCompletion,
                                        TCodeEditorCommand(480), TCodeEditorCommand(481), TCodeEditorCommand(999)})
        e.Command(c, 'q');
    EXPECT_EQ(e.CaretXY(), BufferCoord(3, 4));
    EXPECT_EQ(e.LinesOf(), NumberedLines(10));
    EXPECT_FALSE(e.UndoList().HasItems());
}
