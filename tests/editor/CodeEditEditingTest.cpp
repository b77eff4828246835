// The editor control's editing commands: a table of commands from a fixed text, caret and
// selection with the text, caret and selection they leave; each one undone gives back the text,
// the caret and the selection exactly, and redone gives the same text again. Then the clipboard
// commands with the private block of the selection mode, and the selection-text setters.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/CodeEdit.h"
#include "tests/editor/CodeEditCommandTestHost.h"

namespace {

using TSetup = std::function<void(TCommandTestEdit&)>;

// Builds a setup step that switches one editor option on or off; O and On are captured by value,
// so the returned step can be stored in a case row and run later.
TSetup Opt(TCodeEditorOption O, bool On)
{
    return [O, On](TCommandTestEdit& e) { e.Option(O, On); };
}

// Chains two setup steps: A runs first, then B, so when both touch the same setting, B's value is
// the one that stays.
TSetup Both(TSetup A, TSetup B)
{
    return [A, B](TCommandTestEdit& e) {
        A(e);
        B(e);
    };
}

// Turns insert mode off, so typed text replaces the characters at the caret instead of pushing
// them right.
const TSetup kOverwrite = [](TCommandTestEdit& e) { e.SetInsertMode(false); };
// Real tab characters with stops every 4 columns. In "type on an empty line at column 5 indents
// with a tab", one tab reaches display column 5, so the line becomes "\tx" and the caret ends at
// character 3, not 6: coordinates count characters, not display columns.
const TSetup kTabs4 = [](TCommandTestEdit& e) {
    e.Option(eoTabsToSpaces, false);
    e.SetTabWidth(4);
};
// Column selection mode: a selection covers the same columns on every line between anchor and
// caret, not a run of text.
const TSetup kColumn = [](TCommandTestEdit& e) { e.SetSelectionMode(smColumn); };
// With eoTrimTrailingSpaces on, the rows in the Trimming section expect blanks at a line's end to
// be dropped after the command.
const TSetup kTrim = Opt(eoTrimTrailingSpaces, true);

// One row of the command table: a starting text, caret and optional selection, one command, and
// the exact text, caret and selection it must leave. Coordinates are {Char, Line} and start at 1.
struct TEditCase {
    // Shown by SCOPED_TRACE, so a failure names the row it came from.
    const char* Name;
    // May be empty. It runs after the text is loaded and before the caret is placed, so it can set
    // modes and options that affect how the caret and selection are placed.
    TSetup Setup;
    std::vector<std::string> Text;
    // Where the caret is put before the command. It may lie beyond a line's end, in the void. The
    // test asserts that the editor keeps it there.
    TBufferCoord Caret;
    // The selection's anchor and moving end (the caret); (0, 0): none.
    TBufferCoord Anchor;
    // Run through Command together with Char and Data.
    TCodeEditorCommand Command;
    // The character that ecChar types. The other commands in the table get 0.
    char Char;
    // The whole text after the command, line by line. It is compared with LinesOf.
    std::vector<std::string> Result;
    // Caret after the command, in characters. For example, a tab typed after "ab" at character 3
    // leaves the caret at 9.
    TBufferCoord CaretAfter;
    // Expected selection after the command (ordered); (0, 0): none.
    TBufferCoord BlockBegin;
    // Checked only when BlockBegin.Char is not 0. Both ends are the ordered ones from BlockBegin
    // and BlockEnd, not the raw anchor and moving end.
    TBufferCoord BlockEnd;
    // The command writes undo records (and so can be undone).
    bool Records = true;
    // The input-method text for the ecImeStr rows, passed as Command's third argument. It is
    // nullptr for every other row.
    const char* Data = nullptr;
};

// Only the Char field is tested against 0, both to decide whether to build a selection and to
// decide whether one is expected afterwards.
constexpr TBufferCoord kNone{0, 0};

// The table is a function-local static, built on the first call and shared by later calls. Rows
// that leave out Records and Data get true and nullptr.
const std::vector<TEditCase>& EditCases()
{
    // Fields in row order are name, setup, text, caret, anchor, command, char, result, caret
    // after, block begin and block end, then optionally Records and Data. The rows imply tab stops
    // every 8 columns by default: "ab" with the caret at 3 gets six blanks and a caret at 9. For
    // "type over a column selection", the anchor is (2,1) and the caret is (4,3). Columns 2 and 3
    // go from all three lines, and the x lands only on the caret's line, giving "ixl" with the
    // caret at (3,3).
    static const std::vector<TEditCase> cases = {
        // Typing
        {"type in insert mode", {}, {"abcd"}, {3, 1}, kNone, ecChar, 'x', {"abxcd"}, {4, 1}, kNone, kNone},
        {"type in overwrite mode", kOverwrite, {"abcd"}, {3, 1}, kNone, ecChar, 'x', {"abxd"}, {4, 1}, kNone, kNone},
        {"overwrite at the end appends", kOverwrite, {"abcd"}, {5, 1}, kNone, ecChar, 'x', {"abcdx"}, {6, 1}, kNone, kNone},
        {"type beyond the end pads with blanks", {}, {"abc"}, {6, 1}, kNone, ecChar, 'x', {"abc  x"}, {7, 1}, kNone, kNone},
        {"type on an empty line at column 5 indents with blanks", {}, {""}, {5, 1}, kNone, ecChar, 'x', {"    x"}, {6, 1},
         kNone, kNone},
        {"type on an empty line at column 5 indents with a tab", kTabs4, {""}, {5, 1}, kNone, ecChar, 'x', {"\tx"}, {3, 1},
         kNone, kNone},
        {"type over a selection", {}, {"abcdef"}, {5, 1}, {2, 1}, ecChar, 'x', {"axef"}, {3, 1}, kNone, kNone},
        {"type over a backwards selection", {}, {"abcdef"}, {2, 1}, {5, 1}, ecChar, 'x', {"axef"}, {3, 1}, kNone, kNone},
        {"type over a selection across lines", {}, {"abc", "def", "ghi"}, {2, 3}, {2, 1}, ecChar, 'x', {"axhi"}, {3, 1},
         kNone, kNone},
        {"type over a column selection", kColumn, {"abcd", "efgh", "ijkl"}, {4, 3}, {2, 1}, ecChar, 'x',
         {"ad", "eh", "ixl"}, {3, 3}, kNone, kNone},
        {"type over a line selection", [](TCommandTestEdit& e) { e.SetSelectionMode(smLine); }, {"ab", "cd", "ef"},
         {2, 2}, {1, 1}, ecChar, 'x', {"xef"}, {2, 1}, kNone, kNone},
        {"a control character types nothing", {}, {"ab"}, {2, 1}, kNone, ecChar, '\x01', {"ab"}, {2, 1}, kNone, kNone,
         false},
        {"typing beyond the widest column is refused", [](TCommandTestEdit& e) { e.SetMaxScrollWidth(10); }, {"ab"},
         {11, 1}, kNone, ecChar, 'x', {"ab"}, {11, 1}, kNone, kNone, false},
        {"input-method text", {}, {"ab"}, {2, 1}, kNone, ecImeStr, 0, {"a\xE4\xF6" "b"}, {4, 1}, kNone, kNone, true,
         "\xE4\xF6"},
        {"input-method text over a selection", {}, {"abcd"}, {4, 1}, {2, 1}, ecImeStr, 0, {"axyd"}, {4, 1}, kNone, kNone,
         true, "xy"},
        {"input-method text in overwrite mode", kOverwrite, {"abcd"}, {2, 1}, kNone, ecImeStr, 0, {"axyd"}, {4, 1}, kNone,
         kNone, true, "xy"},
        // Tab and Shift+Tab
        {"tab inserts blanks to the next tab stop", {}, {"ab"}, {3, 1}, kNone, ecTab, 0, {"ab      "}, {9, 1}, kNone, kNone},
        {"tab inserts a tab character", Opt(eoTabsToSpaces, false), {"ab"}, {3, 1}, kNone, ecTab, 0, {"ab\t"}, {4, 1},
         kNone, kNone},
        {"smart tab goes to the next word above", {}, {"    abc def", "x"}, {2, 2}, kNone, ecTab, 0,
         {"    abc def", "x   "}, {5, 2}, kNone, kNone},
        {"smart tab fills white space with tabs, then blanks", Opt(eoTabsToSpaces, false), {"            abc", ""},
         {1, 2}, kNone, ecTab, 0, {"            abc", "\t    "}, {6, 2}, kNone, kNone},
        {"tab beyond the end pads first", {}, {"ab"}, {5, 1}, kNone, ecTab, 0, {"ab      "}, {9, 1}, kNone, kNone},
        {"tab over a selection replaces it", {}, {"abcdef"}, {4, 1}, {2, 1}, ecTab, 0, {"a       def"}, {9, 1}, kNone,
         kNone},
        {"tab with eoTabIndent indents the selected lines", Opt(eoTabIndent, true), {"a", "b", "c"}, {1, 3}, {1, 1}, ecTab,
         0, {"        a", "        b", "c"}, {1, 3}, {1, 1}, {1, 3}},
        {"tab with eoTabIndent on a whole line", Opt(eoTabIndent, true), {"abc", "def"}, {4, 1}, {1, 1}, ecTab, 0,
         {"        abc", "def"}, {12, 1}, {1, 1}, {12, 1}},
        {"shift+tab removes blanks back to the previous tab stop", {}, {"        x"}, {9, 1}, kNone, ecShiftTab, 0, {"x"},
         {1, 1}, kNone, kNone},
        {"shift+tab removes a tab", {}, {"\tx"}, {2, 1}, kNone, ecShiftTab, 0, {"x"}, {1, 1}, kNone, kNone},
        {"shift+tab stops at text", {}, {"ab  x"}, {5, 1}, kNone, ecShiftTab, 0, {"abx"}, {3, 1}, kNone, kNone},
        {"smart shift+tab goes back to a word start above", {}, {"abc     def", "          x"}, {11, 2}, kNone, ecShiftTab,
         0, {"abc     def", "        x"}, {9, 2}, kNone, kNone},
        {"shift+tab beyond the end only moves the caret", {}, {"ab"}, {12, 1}, kNone, ecShiftTab, 0, {"ab"}, {9, 1},
         kNone, kNone, false},
        {"shift+tab with eoTabIndent unindents", Opt(eoTabIndent, true), {"\ta", "\tb"}, {3, 2}, {1, 1}, ecShiftTab, 0,
         {"a", "b"}, {2, 2}, {1, 1}, {2, 2}},
        // Backspace
        {"backspace deletes before the caret", {}, {"abc"}, {3, 1}, kNone, ecDeleteLastChar, 0, {"ac"}, {2, 1}, kNone, kNone},
        {"backspace in column 1 joins the lines", {}, {"ab", "cd"}, {1, 2}, kNone, ecDeleteLastChar, 0, {"abcd"}, {3, 1},
         kNone, kNone},
        {"backspace after the indentation goes back to the indentation above", {}, {"    x", "        y"}, {9, 2}, kNone,
         ecDeleteLastChar, 0, {"    x", "    y"}, {5, 2}, kNone, kNone},
        {"backspace after the indentation goes back to the previous tab stop",
         Both(Opt(eoSmartTabDelete, false), [](TCommandTestEdit& e) { e.SetTabWidth(4); }), {"        y"}, {9, 1},
         kNone, ecDeleteLastChar, 0, {"    y"}, {5, 1}, kNone, kNone},
        {"backspace after an indenting tab removes it", Opt(eoSmartTabDelete, false), {"\t\ty"}, {3, 1}, kNone,
         ecDeleteLastChar, 0, {"\ty"}, {2, 1}, kNone, kNone},
        {"backspace in the void only moves the caret", {}, {"abc"}, {7, 1}, kNone, ecDeleteLastChar, 0, {"abc"}, {4, 1},
         kNone, kNone, false},
        {"backspace in the void without smart tab delete", Opt(eoSmartTabDelete, false), {"abc"}, {7, 1}, kNone,
         ecDeleteLastChar, 0, {"abc"}, {6, 1}, kNone, kNone, false},
        {"backspace in the void of an empty line goes to the indentation above", {}, {"    x", ""}, {9, 2}, kNone,
         ecDeleteLastChar, 0, {"    x", ""}, {5, 2}, kNone, kNone, false},
        {"backspace at the start of the text", {}, {"ab"}, {1, 1}, kNone, ecDeleteLastChar, 0, {"ab"}, {1, 1}, kNone,
         kNone, false},
        {"backspace deletes a selection", {}, {"abcdef"}, {4, 1}, {2, 1}, ecDeleteLastChar, 0, {"adef"}, {2, 1}, kNone,
         kNone},
        // Delete
        {"delete deletes at the caret", {}, {"abc"}, {2, 1}, kNone, ecDeleteChar, 0, {"ac"}, {2, 1}, kNone, kNone},
        {"delete at the end joins the next line", {}, {"ab", "cd"}, {3, 1}, kNone, ecDeleteChar, 0, {"abcd"}, {3, 1},
         kNone, kNone},
        {"delete in the void joins after blanks", {}, {"ab", "cd"}, {5, 1}, kNone, ecDeleteChar, 0, {"ab  cd"}, {5, 1},
         kNone, kNone},
        {"delete at the end of the last line does nothing", {}, {"ab"}, {3, 1}, kNone, ecDeleteChar, 0, {"ab"}, {3, 1},
         kNone, kNone, false},
        {"delete removes a backwards selection", {}, {"ab", "cd"}, {2, 1}, {2, 2}, ecDeleteChar, 0, {"ad"}, {2, 1}, kNone,
         kNone},
        {"delete word", {}, {"abc def ghi"}, {5, 1}, kNone, ecDeleteWord, 0, {"abc ghi"}, {5, 1}, kNone, kNone},
        {"delete word from inside a word", {}, {"abc def ghi"}, {2, 1}, kNone, ecDeleteWord, 0, {"adef ghi"}, {2, 1},
         kNone, kNone},
        {"delete word at the line's end joins the next line", {}, {"abc", "  def"}, {4, 1}, kNone, ecDeleteWord, 0,
         {"abcdef"}, {4, 1}, kNone, kNone},
        {"delete word from the void joins at the caret", {}, {"abc", "def"}, {6, 1}, kNone, ecDeleteWord, 0, {"abc  def"},
         {6, 1}, kNone, kNone},
        {"delete word on a separator takes it", {}, {"a.b", "c"}, {2, 1}, kNone, ecDeleteWord, 0, {"ab", "c"}, {2, 1},
         kNone, kNone},
        {"delete to the end of the line", {}, {"abc def"}, {3, 1}, kNone, ecDeleteEOL, 0, {"ab"}, {3, 1}, kNone, kNone},
        {"delete to the end at the end does nothing", {}, {"abc"}, {4, 1}, kNone, ecDeleteEOL, 0, {"abc"}, {4, 1}, kNone,
         kNone, false},
        {"delete the last word", {}, {"abc def"}, {8, 1}, kNone, ecDeleteLastWord, 0, {"abc "}, {5, 1}, kNone, kNone},
        {"delete the last word from column 1 joins", {}, {"abc", "def"}, {1, 2}, kNone, ecDeleteLastWord, 0, {"abcdef"},
         {4, 1}, kNone, kNone},
        {"delete the last word from the void", {}, {"abc def"}, {11, 1}, kNone, ecDeleteLastWord, 0, {"abc "}, {5, 1},
         kNone, kNone},
        {"delete to the line's start", {}, {"abc def"}, {5, 1}, kNone, ecDeleteBOL, 0, {"def"}, {1, 1}, kNone, kNone},
        {"delete line", {}, {"a", "bc", "d"}, {2, 2}, kNone, ecDeleteLine, 0, {"a", "d"}, {1, 2}, kNone, kNone},
        {"delete line with a selection drops it", {}, {"a", "bc", "d"}, {2, 2}, {1, 1}, ecDeleteLine, 0, {"a", "d"},
         {1, 2}, kNone, kNone},
        {"delete the last line empties it", {}, {"a", "bc"}, {3, 2}, kNone, ecDeleteLine, 0, {"a", ""}, {1, 2}, kNone,
         kNone},
        {"delete line on an empty last line does nothing", {}, {"a", ""}, {1, 2}, kNone, ecDeleteLine, 0, {"a", ""},
         {1, 2}, kNone, kNone, false},
        // Line breaks
        {"enter splits with the indentation", {}, {"    abcdef"}, {8, 1}, kNone, ecLineBreak, 0, {"    abc", "    def"},
         {5, 2}, kNone, kNone},
        {"enter in column 1", {}, {"abc"}, {1, 1}, kNone, ecLineBreak, 0, {"", "abc"}, {1, 2}, kNone, kNone},
        {"enter at the end copies the indentation", {}, {"  abc"}, {6, 1}, kNone, ecLineBreak, 0, {"  abc", "  "}, {3, 2},
         kNone, kNone},
        {"enter in the void", {}, {"  abc"}, {9, 1}, kNone, ecLineBreak, 0, {"  abc", "  "}, {3, 2}, kNone, kNone},
        {"enter on an empty line", {}, {"  x", ""}, {1, 2}, kNone, ecLineBreak, 0, {"  x", "", ""}, {3, 3}, kNone, kNone},
        {"enter with tabs indents with tabs", kTabs4, {"\t\tab"}, {4, 1}, kNone, ecLineBreak, 0, {"\t\ta", "\t\tb"},
         {3, 2}, kNone, kNone},
        {"enter without auto-indent", Opt(eoAutoIndent, false), {"  abcdef"}, {5, 1}, kNone, ecLineBreak, 0,
         {"  ab", "cdef"}, {1, 2}, kNone, kNone},
        {"enter replaces a selection", {}, {"abcdef"}, {4, 1}, {2, 1}, ecLineBreak, 0, {"a", "def"}, {1, 2}, kNone, kNone},
        {"insert line keeps the caret", {}, {"abcdef"}, {4, 1}, kNone, ecInsertLine, 0, {"abc", "def"}, {4, 1}, kNone,
         kNone},
        {"insert line at the end", {}, {"abc"}, {4, 1}, kNone, ecInsertLine, 0, {"abc", ""}, {4, 1}, kNone, kNone},
        {"insert line in column 1", {}, {"abc"}, {1, 1}, kNone, ecInsertLine, 0, {"", "abc"}, {1, 1}, kNone, kNone},
        // Block indent and unindent
        {"block indent of lines selected to column 1 of the next", {}, {"a", "b", "c", "d", "e"}, {1, 5}, {1, 2},
         ecBlockIndent, 0, {"a", "        b", "        c", "        d", "e"}, {1, 5}, {1, 2}, {1, 5}},
        {"block indent with tabs", Opt(eoTabsToSpaces, false), {"ab", "cd"}, {2, 2}, {2, 1}, ecBlockIndent, 0,
         {"\tab", "\tcd"}, {3, 2}, {3, 1}, {3, 2}},
        {"block indent of a column block", kColumn, {"abcd", "ef", "ghij"}, {4, 3}, {3, 1}, ecBlockIndent, 0,
         {"ab        cd", "ef        ", "gh        ij"}, {12, 3}, {11, 1}, {12, 3}},
        {"block indent without a selection does nothing", {}, {"ab"}, {2, 1}, kNone, ecBlockIndent, 0, {"ab"}, {2, 1},
         kNone, kNone, false},
        {"block unindent", {}, {"\ta", "    b", "  \tc", "d"}, {4, 3}, {1, 1}, ecBlockUnindent, 0, {"a", "b", "c", "d"},
         {1, 3}, {1, 1}, {1, 3}},
        {"block unindent of a backwards block", {}, {"        ab", "        cd"}, {3, 1}, {5, 2}, ecBlockUnindent, 0,
         {"ab", "cd"}, {1, 1}, {1, 1}, {1, 2}},
        {"block unindent with nothing to remove", {}, {"a", "b"}, {2, 2}, {1, 1}, ecBlockUnindent, 0, {"a", "b"}, {2, 2},
         {1, 1}, {2, 2}, false},
        // Case
        {"upper case of the word before the caret", {}, {"abc def "}, {9, 1}, kNone, ecUpperCase, 0, {"abc DEF "}, {9, 1},
         kNone, kNone},
        {"lower case of the selection keeps it", {}, {"ABC DEF"}, {4, 1}, {1, 1}, ecLowerCaseBlock, 0, {"abc DEF"}, {4, 1},
         {1, 1}, {4, 1}},
        {"toggle case of the character at the caret", {}, {"aBc"}, {1, 1}, kNone, ecToggleCaseBlock, 0, {"ABc"}, {2, 1},
         kNone, kNone},
        {"toggle case of accented letters", {}, {"a\xE9" "B\xC9"}, {5, 1}, {1, 1}, ecToggleCaseBlock, 0,
         {"A\xC9" "b\xE9"}, {5, 1}, {1, 1}, {5, 1}},
        {"title case of the word at the caret", {}, {"hELLO world"}, {3, 1}, kNone, ecTitleCase, 0, {"Hello world"},
         {3, 1}, kNone, kNone},
        {"lower case of a backwards selection", {}, {"AB", "CD"}, {1, 1}, {3, 2}, ecLowerCaseBlock, 0, {"ab", "cd"},
         {1, 1}, {1, 1}, {3, 2}},
        {"case of a block beyond the line's end goes on to the next line", {}, {"ab", "cd"}, {5, 1}, kNone,
         ecUpperCaseBlock, 0, {"ab", "cd"}, {1, 2}, kNone, kNone, false},
        // Trimming trailing white space
        {"a blank typed at the end is trimmed", kTrim, {"abc"}, {4, 1}, kNone, ecChar, ' ', {"abc"}, {5, 1}, kNone, kNone},
        {"typing trims a line's trailing blanks", kTrim, {"ab c  "}, {2, 1}, kNone, ecChar, 'x', {"axb c"}, {3, 1}, kNone,
         kNone},
        {"enter trims the part left of the caret", kTrim, {"abc   def"}, {5, 1}, kNone, ecLineBreak, 0, {"abc", "  def"},
         {1, 2}, kNone, kNone},
        {"backspace trims only the appended text", kTrim, {"ab  ", "cd  "}, {1, 2}, kNone, ecDeleteLastChar, 0,
         {"ab  cd"}, {5, 1}, kNone, kNone},
        {"a tab typed on an empty line is trimmed", Both(kTrim, Opt(eoTabsToSpaces, false)), {""}, {1, 1}, kNone, ecTab, 0,
         {""}, {9, 1}, kNone, kNone},
        // The caret keeps its display column when the trimming takes a tab before it.
        {"backspace leaving a tab tail keeps the caret's column", kTrim, {"ab\t "}, {5, 1}, kNone, ecDeleteLastChar, 0,
         {"ab"}, {9, 1}, kNone, kNone},
        {"backspace of the last character after a tab keeps the caret's column", kTrim, {"a\tb"}, {4, 1}, kNone,
         ecDeleteLastChar, 0, {"a"}, {9, 1}, kNone, kNone},
        {"backspace with a tab left inside the line", kTrim, {"a\tbc"}, {5, 1}, kNone, ecDeleteLastChar, 0, {"a\tb"},
         {4, 1}, kNone, kNone},
    };
    // Returns a reference to the static table, which lives until the program ends.
    return cases;
}

// The raw selection of an editor: anchor and moving end.
std::pair<TBufferCoord, TBufferCoord> RawBlock(const TCustomCodeEdit& e)
{
    // RawBlockBegin and RawBlockEnd keep the direction in which the selection was made, unlike the
    // ordered BlockBegin and BlockEnd. The undo check compares them so that a backwards selection
    // must come back backwards.
    return {e.RawBlockBegin(), e.RawBlockEnd()};
}

} // namespace

// Runs every table row on a fresh editor. Each command must give the expected text, caret and
// selection. Undo must give back the starting state exactly, and redo must repeat the result.
TEST(CodeEditEditing, CommandsFromAFixedTextUndoneAndRedone)
{
    // A row that fails an EXPECT is reported and the loop goes on. A failed ASSERT returns from
    // the test body and skips the remaining rows.
    for (const TEditCase& c : EditCases()) {
        SCOPED_TRACE(c.Name);
        // A new editor per row keeps options, modes and undo history from leaking between rows.
        TCommandTestEdit e;
        // The text goes in before Setup, so a setup step that depends on the text, such as a mode
        // change, sees the row's lines.
        e.SetText(c.Text);
        if (c.Setup) c.Setup(e);
        // A row with an anchor gets a selection from the anchor to the caret, with the caret as
        // the moving end. Otherwise only the caret is placed.
        if (c.Anchor.Char != 0)
            e.SetCaretAndSelection(c.Caret, c.Anchor, c.Caret);
        else
            e.SetCaretXY(c.Caret);
        // Confirms the caret landed where the row says, including in the void past a line's end,
        // before the result is judged against it.
        ASSERT_EQ(e.CaretXY(), c.Caret);
        // The selection state and raw ends are taken before the command, so the undo step can be
        // compared against them.
        const bool hadSelection = e.SelAvail();
        const auto block = RawBlock(e);
        // Data is const in the row but passed through a non-const char pointer.
        e.Command(c.Command, c.Char, const_cast<char*>(c.Data));
        EXPECT_EQ(e.LinesOf(), c.Result);
        EXPECT_EQ(e.CaretXY(), c.CaretAfter);
        // An expected BlockBegin with Char 0 means the command must leave no selection.
        if (c.BlockBegin.Char == 0) {
            EXPECT_FALSE(e.SelAvail());
        } else {
            EXPECT_TRUE(e.SelAvail());
            EXPECT_EQ(e.BlockBegin(), c.BlockBegin);
            EXPECT_EQ(e.BlockEnd(), c.BlockEnd);
        }
        // A command that changes no text, or only moves the caret, must leave the undo list empty.
        // The undo and redo checks do not apply to it.
        if (!c.Records) {
            EXPECT_FALSE(e.UndoList().HasItems());
            continue;
        }
        // Further undo checks would be meaningless without a record, so a missing one stops the
        // test here.
        ASSERT_TRUE(e.CanUndo());
        EXPECT_TRUE(e.Modified());
        // One undo takes the command back: text, caret and selection as before.
        e.Undo();
        EXPECT_EQ(e.LinesOf(), c.Text);
        EXPECT_EQ(e.CaretXY(), c.Caret);
        EXPECT_EQ(e.SelAvail(), hadSelection);
        if (hadSelection) {
            EXPECT_EQ(RawBlock(e), block);
        }
        // After one undo, nothing is left to undo. This requires each recording command, including
        // deletions followed by insertions, to form a single undo step. Returning to the loaded
        // text also clears Modified.
        EXPECT_FALSE(e.CanUndo());
        EXPECT_FALSE(e.Modified());
        // Redo gives the same text again, and undo again the first.
        ASSERT_TRUE(e.CanRedo());
        e.Redo();
        EXPECT_EQ(e.LinesOf(), c.Result);
        EXPECT_FALSE(e.CanRedo());
        // Undoing the redone records must restore the text and caret as well as the first undo
        // did.
        e.Undo();
        EXPECT_EQ(e.LinesOf(), c.Text);
        EXPECT_EQ(e.CaretXY(), c.Caret);
    }
}

// ecClearAll resets everything: the text becomes zero lines rather than one empty line, marks and
// bookmarks go, both undo and redo lists are emptied, Modified is cleared, and the caret returns
// to (1,1).
TEST(CodeEditEditing, ClearAllEmptiesTextMarksAndUndo)
{
    TCommandTestEdit e;
    e.SetText({"a", "b"});
    e.SetCaretXY(BufferCoord(2, 2));
    // Typing makes the editor modified and fills the undo list, so the clear has something to
    // remove.
    e.Type("xy");
    // Sets a bookmark so that Marks() holds an entry for the clear to remove.
    e.SetBookMark(1, 1, 2);
    ASSERT_TRUE(e.Modified());
    e.Command(ecClearAll);
    EXPECT_EQ(e.Lines().Count(), 0);
    EXPECT_EQ(e.Marks().Count(), 0);
    EXPECT_FALSE(e.IsBookmark(1));
    EXPECT_FALSE(e.CanUndo());
    EXPECT_FALSE(e.CanRedo());
    EXPECT_FALSE(e.Modified());
    EXPECT_EQ(e.CaretXY(), BufferCoord(1, 1));
    // Typing into the empty text.
    e.Type("q");
    EXPECT_EQ(e.LinesOf(), std::vector<std::string>{"q"});
}

// Typing past the last visible column scrolls ahead by 25 columns at once, not one column at a
// time.
TEST(CodeEditEditing, TypingAtTheRightEdgeScrollsAhead)
{
    // The constructor arguments size the window. Its visible column count is read back from
    // CharsInWindow, not assumed.
    TCommandTestEdit e(8 * 40 + 32, 200);
    const int width = e.CharsInWindow();
    // The window must be wider than the scroll step, or the jump checked below would not leave the
    // caret visible.
    ASSERT_GT(width, 26);
    e.SetText({std::string(static_cast<std::size_t>(width - 1), 'a')});
    // The line holds width - 1 characters, so the caret at character width sits in the last
    // visible column with no scrolling yet.
    e.SetCaretXY(BufferCoord(width, 1));
    EXPECT_EQ(e.LeftChar(), 1);
    e.Type("b");
    // One typed character moves the caret to width + 1. The view then starts 25 columns further
    // right, at column 26.
    EXPECT_EQ(e.LeftChar(), 1 + 25);
}

// OnChange fires once per command or undo/redo step, however many undo records that step writes.
TEST(CodeEditEditing, EveryEditingCommandIsOneChangeNotice)
{
    TCommandTestEdit e;
    e.SetText({"abc def", "ghi"});
    int changes = 0;
    e.OnChange = [&](TObject*) { ++changes; };
    // The arguments are the caret, then the two selection ends, here from (2,1) to (5,2).
    e.SetCaretAndSelection(BufferCoord(5, 2), BufferCoord(2, 1), BufferCoord(5, 2));
    // Typing over a selection both deletes and inserts, yet yields only one notice.
    e.Command(ecChar, 'x'); // a deletion and an insertion
    EXPECT_EQ(changes, 1);
    e.Command(ecUpperCase); // four records
    EXPECT_EQ(changes, 2);
    // Undo and redo each count as one change, even for a step made of several records.
    e.Undo();
    EXPECT_EQ(changes, 3);
    e.Redo();
    EXPECT_EQ(changes, 4);
    // A move changes nothing.
    e.Command(ecLeft);
    EXPECT_EQ(changes, 4);
}

// ---- Selection-text setters

TEST(CodeEditEditing, SelectionTextSetters)
{
    // SetSelText replaces the selection and writes no undo records. SetSelTextExternal does the
    // same as one undoable step that restores the selection.
    TCommandTestEdit e;
    e.SetText({"abc", "def"});
    e.SetCaretAndSelection(BufferCoord(3, 1), BufferCoord(2, 1), BufferCoord(3, 1));
    // The plain setter records nothing.
    e.SetSelText("XY\r\nZ");
    EXPECT_EQ(e.LinesOf(), (std::vector<std::string>{"aXY", "Zc", "def"}));
    EXPECT_EQ(e.CaretXY(), BufferCoord(2, 2));
    EXPECT_FALSE(e.UndoList().HasItems());
    // The external setter is one undo step.
    e.SetCaretAndSelection(BufferCoord(3, 3), BufferCoord(1, 2), BufferCoord(3, 3));
    e.SetSelTextExternal("new");
    EXPECT_EQ(e.LinesOf(), (std::vector<std::string>{"aXY", "newf"}));
    e.Undo();
    EXPECT_EQ(e.LinesOf(), (std::vector<std::string>{"aXY", "Zc", "def"}));
    // Undo also restores the selection, in its original order.
    EXPECT_EQ(e.BlockBegin(), BufferCoord(1, 2));
    EXPECT_EQ(e.BlockEnd(), BufferCoord(3, 3));
    // Replacing by nothing deletes.
    e.SetSelTextExternal("");
    EXPECT_EQ(e.LinesOf(), (std::vector<std::string>{"aXY", "f"}));
    e.Undo();
    EXPECT_EQ(e.LinesOf(), (std::vector<std::string>{"aXY", "Zc", "def"}));
}

// Column insertion puts one piece per line at the same column. Short lines are padded with blanks,
// and new lines are added past the end.
TEST(CodeEditEditing, ColumnInsertionPadsShortLinesAndAddsLinesAtTheEnd)
{
    TCommandTestEdit e;
    e.SetText({"abcdef", "ab", "abcdef"});
    e.SetCaretXY(BufferCoord(4, 2));
    e.SetSelTextPrimitive(smColumn, "12\r\n34\r\n56\r\n78");
    EXPECT_EQ(e.LinesOf(), (std::vector<std::string>{"abcdef", "ab 12", "abc34def", "   56", "   78"}));
    EXPECT_EQ(e.CaretXY(), BufferCoord(6, 5));
    // Its pieces and added lines are one undo step.
    e.Undo();
    EXPECT_EQ(e.LinesOf(), (std::vector<std::string>{"abcdef", "ab", "abcdef"}));
    e.Redo();
    EXPECT_EQ(e.LinesOf(), (std::vector<std::string>{"abcdef", "ab 12", "abc34def", "   56", "   78"}));
}

// Column insertion keeps the pieces in one display column even when lines reach it through
// different characters.
TEST(CodeEditEditing, ColumnInsertionGoesByDisplayColumnsPastTabs)
{
    TCommandTestEdit e;
    e.SetText({"\tab", "12345678ab"});
    // With tab stops every 8 columns, character 2 of "\tab" is display column 9. On "12345678ab",
    // display column 9 is character 9, so Y goes after the 8.
    e.SetCaretXY(BufferCoord(2, 1)); // display column 9
    e.SetSelTextPrimitive(smColumn, "X\r\nY");
    EXPECT_EQ(e.LinesOf(), (std::vector<std::string>{"\tXab", "12345678Yab"}));
}

// ---- Clipboard

namespace {

// The clipboard is shared by all editors of the test class, so each clipboard test starts from a
// value-initialized one. Otherwise flags like RefuseCopy or HasText would leak into later tests.
void ResetClipboard()
{
    TCommandTestEdit::Clipboard() = {};
}

} // namespace

// Copy puts the selected text on the clipboard, plus a private block: a mode byte, the same text,
// and a closing zero byte.
TEST(CodeEditEditing, CopyPutsTextAndTheModeBlock)
{
    ResetClipboard();
    TCommandTestEdit e;
    e.SetText({"abcdef", "gh", "ijklmn"});
    // Selects from character 2 of "abcdef" to character 3 of "gh", that is "bcdef\r\ngh".
    e.SetCaretAndSelection(BufferCoord(3, 2), BufferCoord(2, 1), BufferCoord(3, 2));
    e.Command(ecCopy);
    EXPECT_EQ(TCommandTestEdit::Clipboard().Text, "bcdef\r\ngh");
    // Mode byte 0 for normal selection, then the 9 text characters, then the zero byte: 11 bytes.
    // An explicit length is needed because of the embedded zeros.
    EXPECT_EQ(TCommandTestEdit::Clipboard().Block, std::string("\0bcdef\r\ngh\0", 11));
    // A column block over a short line is copied padded, also with eoTrimTrailingSpaces.
    e.Option(eoTrimTrailingSpaces, true);
    e.SetSelectionMode(smColumn);
    // Columns 2 to 4 over three lines. "gh" has only "h" there, so it is copied as "h  " with two
    // padding blanks, even though trimming is on.
    e.SetCaretAndSelection(BufferCoord(5, 3), BufferCoord(2, 1), BufferCoord(5, 3));
    e.Command(ecCopy);
    EXPECT_EQ(TCommandTestEdit::Clipboard().Text, "bcd\r\nh  \r\njkl");
    // Mode byte 2 marks a column block, matching the decoder test below.
    EXPECT_EQ(TCommandTestEdit::Clipboard().Block[0], '\2');
    // The copy leaves the trimming option on.
    EXPECT_TRUE(e.Options().Contains(eoTrimTrailingSpaces));
    // Nothing selected: the clipboard keeps what it had.
    e.SetCaretXY(BufferCoord(1, 1));
    e.Command(ecCopy);
    EXPECT_EQ(TCommandTestEdit::Clipboard().Text, "bcd\r\nh  \r\njkl");
}

// When the clipboard refuses a copy, a cut throws ECodeEditError and deletes nothing. The text,
// the selection and the empty undo list stay as they were.
TEST(CodeEditEditing, ACopyTheClipboardRefusesRaisesAndCutKeepsTheText)
{
    ResetClipboard();
    TCommandTestEdit::Clipboard().RefuseCopy = true;
    TCommandTestEdit e;
    e.SetText({"abc"});
    e.SetCaretAndSelection(BufferCoord(3, 1), BufferCoord(1, 1), BufferCoord(3, 1));
    // The cut must throw. If it returns normally, FAIL reports that.
    try {
        e.Command(ecCut);
        FAIL() << "no exception";
    } catch (const ECodeEditError& error) {
        EXPECT_STREQ(error.what(), "Clipboard copy operation failed");
    }
    EXPECT_EQ(e.LinesOf(), std::vector<std::string>{"abc"});
    EXPECT_TRUE(e.SelAvail());
    EXPECT_FALSE(e.UndoList().HasItems());
    // Clears RefuseCopy so later tests can copy.
    ResetClipboard();
}

// Cut and paste are each one undo step. Undoing the paste restores the caret from before it, and
// undoing the cut restores the cut selection with its ends.
TEST(CodeEditEditing, CutAndPasteAreUndoneInOneStep)
{
    ResetClipboard();
    TCommandTestEdit e;
    e.SetText({"one two", "three"});
    // Selects from character 5 of "one two" to character 3 of "three", that is "two\r\nth".
    // Removing it joins "one " and "ree".
    e.SetCaretAndSelection(BufferCoord(3, 2), BufferCoord(5, 1), BufferCoord(3, 2));
    e.Command(ecCut);
    EXPECT_EQ(e.LinesOf(), std::vector<std::string>{"one ree"});
    EXPECT_EQ(TCommandTestEdit::Clipboard().Text, "two\r\nth");
    e.SetCaretXY(BufferCoord(8, 1));
    e.Command(ecPaste);
    EXPECT_EQ(e.LinesOf(), (std::vector<std::string>{"one reetwo", "th"}));
    EXPECT_EQ(e.CaretXY(), BufferCoord(3, 2));
    e.Undo();
    EXPECT_EQ(e.LinesOf(), std::vector<std::string>{"one ree"});
    EXPECT_EQ(e.CaretXY(), BufferCoord(8, 1));
    e.Undo();
    EXPECT_EQ(e.LinesOf(), (std::vector<std::string>{"one two", "three"}));
    EXPECT_EQ(e.BlockBegin(), BufferCoord(5, 1));
    EXPECT_EQ(e.BlockEnd(), BufferCoord(3, 2));
}

// Pasting over a selection first deletes it and then inserts. Both are recorded between a
// crPasteBegin and a crPasteEnd record, so one undo takes back both and brings the selected text
// back.
TEST(CodeEditEditing, PastingOverASelectionIsOneStepThatBringsTheSelectionBack)
{
    ResetClipboard();
    TCommandTestEdit e;
    e.SetText({"abcdef"});
    // Text with no private block is pasted as plain text.
    TCommandTestEdit::Clipboard().HasText = true;
    TCommandTestEdit::Clipboard().Text = "1\r\n2";
    e.SetCaretAndSelection(BufferCoord(5, 1), BufferCoord(2, 1), BufferCoord(5, 1));
    e.Command(ecPaste);
    EXPECT_EQ(e.LinesOf(), (std::vector<std::string>{"a1", "2ef"}));
    // The first and last records of the list must be the paste brackets, with the deletion and
    // insertion between them.
    const int records = e.UndoList().ItemCount();
    EXPECT_EQ(e.UndoList().Item(0).Reason, TCustomCodeEdit::crPasteBegin);
    EXPECT_EQ(e.UndoList().Item(records - 1).Reason, TCustomCodeEdit::crPasteEnd);
    e.Undo();
    EXPECT_EQ(e.LinesOf(), std::vector<std::string>{"abcdef"});
    // Undo restores the deleted "bcd" as the selection, with the caret at its moving end.
    EXPECT_EQ(e.SelText(), "bcd");
    EXPECT_EQ(e.CaretXY(), BufferCoord(5, 1));
    EXPECT_FALSE(e.CanUndo());
    e.Redo();
    EXPECT_EQ(e.LinesOf(), (std::vector<std::string>{"a1", "2ef"}));
    EXPECT_FALSE(e.CanRedo());
}

// A block copied in column mode carries mode byte 2. Another editor in normal mode still pastes it
// as columns at the caret, padding short lines and adding lines as needed.
TEST(CodeEditEditing, AColumnBlockCopiedIntoAnotherEditorPastesAsColumnsAndUndoTakesItBack)
{
    ResetClipboard();
    TCommandTestEdit source;
    source.SetText({"abcd", "efgh"});
    source.SetSelectionMode(smColumn);
    // Columns 1 and 2 of both lines: "ab" and "ef".
    source.SetCaretAndSelection(BufferCoord(3, 2), BufferCoord(1, 1), BufferCoord(3, 2));
    source.Command(ecCopy);

    TCommandTestEdit target;
    target.SetText({"12345", "67890", "x"});
    target.SetCaretXY(BufferCoord(3, 2));
    target.Command(ecPaste);
    EXPECT_EQ(target.LinesOf(), (std::vector<std::string>{"12345", "67ab890", "x ef"}));
    EXPECT_EQ(target.CaretXY(), BufferCoord(5, 3));
    // The column paste leaves undo records: one undo takes all of it back.
    target.Undo();
    EXPECT_EQ(target.LinesOf(), (std::vector<std::string>{"12345", "67890", "x"}));
    EXPECT_EQ(target.CaretXY(), BufferCoord(3, 2));
    target.Redo();
    EXPECT_EQ(target.LinesOf(), (std::vector<std::string>{"12345", "67ab890", "x ef"}));
    // Beyond the last line lines are added, and go again on undo.
    target.SetCaretXY(BufferCoord(2, 3));
    target.Command(ecPaste);
    EXPECT_EQ(target.LinesOf(), (std::vector<std::string>{"12345", "67ab890", "xab ef", " ef"}));
    target.Undo();
    EXPECT_EQ(target.LinesOf(), (std::vector<std::string>{"12345", "67ab890", "x ef"}));
}

// A line-mode block pastes its lines whole, before the caret's line, whatever the caret's column.
TEST(CodeEditEditing, ALineBlockPastesAsWholeLinesBeforeTheCaretLine)
{
    ResetClipboard();
    TCommandTestEdit source;
    source.SetText({"one", "two", "three"});
    source.SetSelectionMode(smLine);
    source.SetCaretAndSelection(BufferCoord(2, 2), BufferCoord(1, 1), BufferCoord(2, 2));
    source.Command(ecCopy);
    EXPECT_EQ(TCommandTestEdit::Clipboard().Text, "one\r\ntwo\r\n");
    EXPECT_EQ(TCommandTestEdit::Clipboard().Block[0], '\1');

    TCommandTestEdit target;
    target.SetText({"alpha", "beta"});
    target.SetCaretXY(BufferCoord(3, 2));
    target.Command(ecPaste);
    // Nothing is overwritten.
    EXPECT_EQ(target.LinesOf(), (std::vector<std::string>{"alpha", "one", "two", "beta"}));
    EXPECT_EQ(target.CaretXY(), BufferCoord(1, 4));
    target.Undo();
    EXPECT_EQ(target.LinesOf(), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_EQ(target.CaretXY(), BufferCoord(3, 2));

    // A line block that reached the last line has no break after it: still whole lines.
    source.SetCaretAndSelection(BufferCoord(1, 3), BufferCoord(1, 2), BufferCoord(1, 3));
    source.Command(ecCopy);
    EXPECT_EQ(TCommandTestEdit::Clipboard().Text, "two\r\nthree");
    target.SetCaretXY(BufferCoord(1, 1));
    // The mode byte still says line mode, so the lines go in before "alpha" instead of being split
    // at the caret.
    target.Command(ecPaste);
    EXPECT_EQ(target.LinesOf(), (std::vector<std::string>{"two", "three", "alpha", "beta"}));
}

// Clipboard text without a private block is inserted as normal text at the caret, and a bare "\n"
// also starts a new line.
TEST(CodeEditEditing, PlainTextFromAnotherProgramPastesAsNormalText)
{
    ResetClipboard();
    TCommandTestEdit::Clipboard().HasText = true;
    TCommandTestEdit::Clipboard().Text = "x\ny";
    TCommandTestEdit e;
    e.SetText({"ab", "cd"});
    // With no block on the clipboard, the editor's own selection mode decides. It ends as smNormal
    // here.
    e.SetSelectionMode(smColumn); // no block on the clipboard: the selection mode decides
    e.SetSelectionMode(smNormal);
    e.SetCaretXY(BufferCoord(2, 1));
    EXPECT_TRUE(e.CanPaste());
    e.Command(ecPaste);
    // "x" joins "a", and "y" starts the new line in front of "b".
    EXPECT_EQ(e.LinesOf(), (std::vector<std::string>{"ax", "yb", "cd"}));
}

// A private block whose mode byte is out of range is ignored, and the plain clipboard text is
// pasted normally instead.
TEST(CodeEditEditing, ADamagedPrivateBlockPastesAsPlainText)
{
    const struct {
        const char* Name;
        std::string Block;
    } blocks[] = {
        {"mode beyond column", std::string("\x03" "zz\0", 4)},
        {"negative mode byte", std::string("\xFF" "zz\0", 4)},
    };
    // Each damaged block must fall back to inserting "plain" at the caret.
    for (const auto& b : blocks) {
        SCOPED_TRACE(b.Name);
        ResetClipboard();
        TCommandTestEdit::Clipboard().HasText = true;
        TCommandTestEdit::Clipboard().Text = "plain";
        TCommandTestEdit::Clipboard().Block = b.Block;
        TCommandTestEdit e;
        e.SetText({"ab"});
        e.SetCaretXY(BufferCoord(2, 1));
        e.Command(ecPaste);
        EXPECT_EQ(e.LinesOf(), std::vector<std::string>{"aplainb"});
    }
    // The decoder itself: at least the mode byte, a mode of 0..2, the text up to the zero byte.
    TCodeSelectionMode mode = smNormal;
    std::string text;
    // An empty block has no mode byte and is rejected. A lone byte 3 is outside 0..2 and is
    // rejected too.
    EXPECT_FALSE(TCustomCodeEdit::DecodeClipboardBlock("", mode, text));
    EXPECT_FALSE(TCustomCodeEdit::DecodeClipboardBlock("\x03", mode, text));
    // A mode byte alone is enough: mode 1 is smLine, with empty text and no zero byte required.
    EXPECT_TRUE(TCustomCodeEdit::DecodeClipboardBlock(std::string("\x01", 1), mode, text));
    EXPECT_EQ(mode, smLine);
    EXPECT_EQ(text, "");
    // The text stops at the first zero byte, so "cd" after it is dropped.
    EXPECT_TRUE(TCustomCodeEdit::DecodeClipboardBlock(std::string("\x02" "ab\0cd", 6), mode, text));
    EXPECT_EQ(mode, smColumn);
    EXPECT_EQ(text, "ab");
    // With no zero byte, the text runs to the end of the block.
    EXPECT_TRUE(TCustomCodeEdit::DecodeClipboardBlock(std::string("\x00" "abc", 4), mode, text));
    EXPECT_EQ(mode, smNormal);
    EXPECT_EQ(text, "abc");
    // Encoding writes the mode byte, the text and a closing zero byte, the inverse of the decoding
    // above.
    EXPECT_EQ(TCustomCodeEdit::EncodeClipboardBlock("ab", smColumn), std::string("\x02" "ab\0", 4));
}

// When the clipboard reports text it cannot represent, paste does nothing and writes no undo
// records. CanPaste is false both for an empty clipboard and for a read-only editor.
TEST(CodeEditEditing, TextTheClipboardCannotGiveIsNotPasted)
{
    ResetClipboard();
    TCommandTestEdit::Clipboard().HasText = true;
    TCommandTestEdit::Clipboard().Text = "abc";
    TCommandTestEdit::Clipboard().Unrepresentable = true;
    TCommandTestEdit e;
    e.SetText({"x"});
    e.Command(ecPaste);
    EXPECT_EQ(e.LinesOf(), std::vector<std::string>{"x"});
    EXPECT_FALSE(e.UndoList().HasItems());
    // An empty clipboard cannot paste.
    ResetClipboard();
    EXPECT_FALSE(e.CanPaste());
    // Read-only alone must block pasting, even with text on the clipboard.
    e.SetReadOnly(true);
    TCommandTestEdit::Clipboard().HasText = true;
    EXPECT_FALSE(e.CanPaste());
    // Leaves HasText cleared for later tests.
    ResetClipboard();
}
