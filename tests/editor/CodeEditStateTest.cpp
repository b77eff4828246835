// The editor control's state: defaults of every property, the option bits, the update lock and
// status reports, fonts and metrics, the gutter, the line-store notices and the highlighter's
// range states.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include "editor/CodeEdit.h"
#include "editor/CodeHighlighterIni.h"
#include "tests/editor/CodeEditTestHost.h"
#include "tests/editor/EditTestUtil.h"

namespace {

// A highlighter whose end state is the running count of '(' minus ')' of all lines so far: a
// change of one line changes the state of every line after it.
class TNestingHighlighter : public TCodeCustomHighlighter {
public:
    // Registers the one attribute that TokenAttribute hands back for every token, before
    // HookAttributes is called.
    TNestingHighlighter()
    {
        FAttr = RegisterAttribute(std::make_unique<TCodeHighlighterAttributes>("Text"));
        HookAttributes();
    }
    TCodeHighlighterAttributes* RoleAttribute(int) const override { return nullptr; }
    // An empty line is at its end at once; NextToken reads FLine[FPos] without a bound check, so
    // it is only to be called while this is false.
    bool EndOfLine() const override { return FPos >= FLine.size(); }
    // Every token is a single character, starting at FPos.
    std::string_view TokenText() const override { return FLine.substr(FPos, 1); }
    TCodeHighlighterAttributes* TokenAttribute() const override { return FAttr; }
    int TokenKind() const override { return 0; }
    int TokenStart() const override { return static_cast<int>(FPos); }
    // Only '(' and ')' move the depth, by one each, and any other character just advances. For
    // "((" started at depth 0 the depth ends at 2.
    void NextToken() override
    {
        if (FLine[FPos] == '(') ++FDepth;
        if (FLine[FPos] == ')') --FDepth;
        ++FPos;
    }
    // FDepth is left as it is, so the state set before the line carries into it. FLine is a view,
    // so the text must stay alive while the line is tokenized. Lines counts started lines, which
    // the tests read as the number of lines scanned.
    void StartLine(std::string_view Text, int) override
    {
        FLine = Text;
        FPos = 0;
        ++Lines;
    }
    // The end state of a line is the depth after its last token.
    TCodeRangeState RangeState() const override { return static_cast<TCodeRangeState>(FDepth); }
    void SetRangeState(TCodeRangeState Value) override { FDepth = static_cast<int>(Value); }
    void ResetRangeState() override { FDepth = 0; }
    // Public so a test can zero it before a scan and then read how many lines that scan started.
    int Lines = 0;

private:
    // Handed to RegisterAttribute as a unique_ptr; only the returned pointer is kept here.
    TCodeHighlighterAttributes* FAttr;
    std::string_view FLine;
    std::size_t FPos = 0;
    // Running count of '(' minus ')' across lines, changed between lines only by SetRangeState and
    // ResetRangeState.
    int FDepth = 0;
};

} // namespace

// A bare TCustomCodeEdit, with no test host, no lines and no window, checked property by property.
TEST(CodeEditState, DefaultsOfThePublishedProperties)
{
    TCustomCodeEdit e;
    EXPECT_EQ(e.ActiveLineColor(), clNone);
    EXPECT_EQ(e.BorderStyle(), bsSingle);
    EXPECT_EQ(e.ExtraLineSpacing(), 0);
    EXPECT_FALSE(e.HideSelection());
    EXPECT_EQ(e.Highlighter(), nullptr);
    EXPECT_EQ(e.InsertCaret(), ctVerticalLine);
    EXPECT_TRUE(e.InsertMode());
    EXPECT_EQ(e.MaxScrollWidth(), 1024);
    // These are the bits of the default option set: eoAutoIndent 0x2, eoDragDropEditing 0x10,
    // eoEnhanceEndKey 0x80 and eoGroupUndo 0x100 make 0x192, and eoScrollPastEol,
    // eoShowScrollHint, eoSmartTabDelete, eoSmartTabs and eoTabsToSpaces (bits 18, 19, 21, 22 and
    // 25) make 0x026C0000.
    EXPECT_EQ(e.Options().ToBits(), 0x026C0192u);
    EXPECT_EQ(e.OverwriteCaret(), ctBlock);
    EXPECT_FALSE(e.ReadOnly());
    EXPECT_EQ(e.RightEdge(), 80);
    EXPECT_EQ(e.RightEdgeColor(), clSilver);
    EXPECT_EQ(e.ScrollHintColor(), clInfoBk);
    EXPECT_EQ(e.ScrollHintFormat(), shfTopLineOnly);
    EXPECT_EQ(e.ScrollBars(), ssBoth);
    EXPECT_EQ(e.SearchEngine(), nullptr);
    EXPECT_EQ(e.SelectionMode(), smNormal);
    EXPECT_EQ(e.ActiveSelectionMode(), smNormal);
    EXPECT_EQ(e.TabWidth(), 8);
    EXPECT_EQ(e.Lines().TabWidth(), 8);
    EXPECT_TRUE(e.WantReturns());
    EXPECT_FALSE(e.WantTabs());
    EXPECT_FALSE(e.WordWrap());
    EXPECT_FALSE(e.ShowCaretUnfocused());
    EXPECT_EQ(e.Color(), clWindow);
    EXPECT_EQ(e.Font().family(), QStringLiteral("Courier New"));
    EXPECT_EQ(e.Font().pointSize(), 10);
    EXPECT_EQ(e.Font().Color, clWindowText);
    EXPECT_TRUE(QFontInfo(e.Font()).fixedPitch());
    EXPECT_EQ(e.SelectedColor().Background(), clHighlight);
    EXPECT_EQ(e.SelectedColor().Foreground(), clHighlightText);
    EXPECT_TRUE(e.WordWrapGlyph().Visible());
    EXPECT_GT(e.WordWrapGlyph().Width(), 0);
    EXPECT_EQ(e.CaretXY(), BufferCoord(1, 1));
    EXPECT_EQ(e.LastCaretX(), 1);
    EXPECT_EQ(e.RawBlockBegin(), BufferCoord(1, 1));
    EXPECT_EQ(e.RawBlockEnd(), BufferCoord(1, 1));
    EXPECT_EQ(e.TopLine(), 1);
    EXPECT_EQ(e.LeftChar(), 1);
    EXPECT_EQ(e.PaintLock(), 0);
    EXPECT_TRUE(e.StateFlags().Empty());
    EXPECT_TRUE(e.PendingStatusChanges().Empty());
    // The control's keystroke table is compared by count with a freshly loaded default table.
    TCodeEditKeyStrokes defaults;
    defaults.LoadDefaults();
    EXPECT_EQ(e.Keystrokes().Count(), defaults.Count());
    EXPECT_EQ(e.Marks().Count(), 0);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(e.BookMark(i), nullptr);
    EXPECT_EQ(e.GutterWidth(), e.Gutter().Width());
    // With LeftChar 1 nothing is scrolled off, so the text starts 2 pixels past the gutter.
    EXPECT_EQ(e.TextOffset(), e.GutterWidth() + 2);
    EXPECT_GT(e.CharWidth(), 0);
    EXPECT_GT(e.LineHeight(), 0);
    EXPECT_NE(&e.UndoList(), &e.RedoList());
    // Without a window nothing fits yet.
    EXPECT_EQ(e.CharsInWindow(), 0);
    EXPECT_EQ(e.LinesInWindow(), 0);
}

// Each option's bit is its position in the table, counted from 0, so a reordered enum shows up
// here case by case.
TEST(CodeEditState, OptionBitsInTheirOrder)
{
    const struct {
        TCodeEditorOption Option;
        uint32_t Bit;
    } cases[] = {
        {eoAltSetsColumnMode, 1u << 0},       {eoAutoIndent, 1u << 1},          {eoAutoSizeMaxScrollWidth, 1u << 2},
        {eoDisableScrollArrows, 1u << 3},     {eoDragDropEditing, 1u << 4},     {eoDropFiles, 1u << 5},
        {eoEnhanceHomeKey, 1u << 6},          {eoEnhanceEndKey, 1u << 7},       {eoGroupUndo, 1u << 8},
        {eoHalfPageScroll, 1u << 9},          {eoHideShowScrollbars, 1u << 10}, {eoKeepCaretX, 1u << 11},
        {eoNoCaret, 1u << 12},                {eoNoSelection, 1u << 13},        {eoRightMouseMovesCursor, 1u << 14},
        {eoScrollByOneLess, 1u << 15},        {eoScrollHintFollows, 1u << 16},  {eoScrollPastEof, 1u << 17},
        {eoScrollPastEol, 1u << 18},          {eoShowScrollHint, 1u << 19},     {eoShowSpecialChars, 1u << 20},
        {eoSmartTabDelete, 1u << 21},         {eoSmartTabs, 1u << 22},          {eoSpecialLineDefaultFg, 1u << 23},
        {eoTabIndent, 1u << 24},              {eoTabsToSpaces, 1u << 25},       {eoTrimTrailingSpaces, 1u << 26},
    };
    // A set of one option must give exactly that option's bit; a failure prints the enum value.
    for (const auto& c : cases) EXPECT_EQ(TCodeEditorOptions{c.Option}.ToBits(), c.Bit) << int(c.Option);
    const TCodeEditorOptions defaults{eoAutoIndent,     eoDragDropEditing, eoEnhanceEndKey,
                                      eoGroupUndo,      eoScrollPastEol,   eoShowScrollHint,
                                      eoSmartTabDelete, eoSmartTabs,       eoTabsToSpaces};
    EXPECT_EQ(defaults, CodeEditDefaultOptions());
    // Status and state flag sets use the same bit layout: scAll is bit 0, scSelection bit 7 and
    // scReadOnly bit 8; CaretMoved is bit 0, LinesChanging bit 2 and GutterDragging bit 8.
    EXPECT_EQ(TCodeStatusChanges{scAll}.ToBits(), 1);
    EXPECT_EQ(TCodeStatusChanges{scSelection}.ToBits(), 128);
    EXPECT_EQ(TCodeStatusChanges{scReadOnly}.ToBits(), 256);
    EXPECT_EQ(TCodeStateFlags{TCodeStateFlag::CaretMoved}.ToBits(), 1);
    EXPECT_EQ(TCodeStateFlags{TCodeStateFlag::LinesChanging}.ToBits(), 4);
    EXPECT_EQ(TCodeStateFlags{TCodeStateFlag::GutterDragging}.ToBits(), 256);
}

// Changes made while OnStatusChange is unset are kept as pending; the first report after a handler
// is assigned carries them all, together with the new change.
TEST(CodeEditState, StatusChangesAccumulateUntilAHandlerIsAssigned)
{
    TTestCodeEdit e;
    e.Lines().Assign(NumberedLines(50));
    e.Lines().Assign(NumberedLines(40)); // clears the lines that were there: scAll
    e.SetCaretXY(BufferCoord(3, 2));
    e.SetSelectionMode(smColumn);
    e.SetInsertMode(false);
    std::vector<TCodeStatusChanges> reports;
    e.OnStatusChange = [&](TObject* Sender, TCodeStatusChanges c) {
        EXPECT_EQ(Sender, &e);
        reports.push_back(c);
    };
    e.StatusChanged({scModified});
    ASSERT_EQ(reports.size(), 1u);
    const TCodeStatusChanges all = reports[0];
    // The single report holds the store reload, caret, insert mode and selection changes as well
    // as scModified.
    for (TCodeStatusChange c : {scAll, scCaretX, scCaretY, scInsertMode, scModified, scSelection})
        EXPECT_TRUE(all.Contains(c)) << int(c);
    // Delivery empties the pending set, so the next report holds only its own change.
    EXPECT_TRUE(e.PendingStatusChanges().Empty());
    e.StatusChanged({scReadOnly});
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1], TCodeStatusChanges{scReadOnly});
}

// Status reports and scroll bar updates are held while the paint lock count is above zero, and
// they go out once when it returns to zero.
TEST(CodeEditState, ChangesInsideTheLockGiveOneReportWithTheirUnion)
{
    TTestCodeEdit e(640, 160);
    e.Lines().Assign(NumberedLines(100));
    int reports = 0;
    TCodeStatusChanges seen;
    e.OnStatusChange = [&](TObject*, TCodeStatusChanges c) {
        ++reports;
        seen = c;
    };
    const int barsBefore = e.BarUpdates;
    // Two levels of lock: only the second DecPaintLock brings the count back to zero.
    e.IncPaintLock();
    e.IncPaintLock();
    e.SetCaretXY(BufferCoord(4, 60));
    e.SetReadOnly(true);
    e.SetInsertMode(false);
    // Back to one level: still nothing is reported and no bar is updated.
    e.DecPaintLock();
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(e.BarUpdates, barsBefore);
    e.DecPaintLock();
    EXPECT_EQ(reports, 1);
    // One report, whose set is the union of everything changed under the lock.
    EXPECT_EQ(seen, (TCodeStatusChanges{scCaretX, scCaretY, scTopLine, scSelection, scReadOnly, scInsertMode}));
    EXPECT_EQ(e.BarUpdates, barsBefore + 2) << "one update of both bars after the lock";
    EXPECT_EQ(e.VBar.Pos, e.TopLine());
    // An unbalanced unlock is ignored.
    e.DecPaintLock();
    EXPECT_EQ(e.PaintLock(), 0);
}

// Clearing the store puts caret, selection, scroll position and undo history back to their start
// and repaints the whole client area.
TEST(CodeEditState, ClearingTheStoreResetsCaretSelectionAndView)
{
    TTestCodeEdit e(640, 160);
    e.Lines().Assign(NumberedLines(300, "some longer line number "));
    // The caret goes to (5, 200), with a selection from (2, 150) up to the caret.
    e.SetCaretAndSelection(BufferCoord(5, 200), BufferCoord(2, 150), BufferCoord(5, 200));
    e.SetLeftChar(7);
    // An undo item, so that its removal by the clear can be checked.
    e.UndoList().RecordChange(1, BufferCoord(1, 1), BufferCoord(2, 1), "x", smNormal);
    TCodeStatusChanges seen;
    e.OnStatusChange = [&](TObject*, TCodeStatusChanges c) { seen += c; };
    // Empties the host's record of invalidated area, so only what the clear causes is checked.
    e.ClearRecord();
    e.Lines().Clear();
    EXPECT_EQ(e.CaretXY(), BufferCoord(1, 1));
    EXPECT_EQ(e.RawBlockBegin(), BufferCoord(1, 1));
    EXPECT_EQ(e.RawBlockEnd(), BufferCoord(1, 1));
    EXPECT_EQ(e.TopLine(), 1);
    EXPECT_EQ(e.LeftChar(), 1);
    EXPECT_EQ(e.TextOffset(), e.GutterWidth() + 2);
    EXPECT_TRUE(seen.Contains(scAll));
    EXPECT_FALSE(e.UndoList().HasItems());
    // The centre of the client area stands for a repaint of all of it.
    EXPECT_TRUE(e.Invalid.contains(QPoint(e.ClientWidth() / 2, e.ClientHeight() / 2)));
}

// Changes made between BeginUpdate and EndUpdate of the store are collected while LinesChanging is
// set, and they are only invalidated at EndUpdate.
TEST(CodeEditState, LinesOfAStoreChangeArePaintedOnceTheChangeEnds)
{
    TTestCodeEdit e(640, 320);
    e.Lines().Assign(NumberedLines(100));
    e.SetCaretAndSelection(BufferCoord(3, 5), BufferCoord(1, 2), BufferCoord(3, 5));
    e.ClearRecord();
    e.Lines().BeginUpdate();
    e.Lines().Put(9, "changed");
    EXPECT_TRUE(e.StateFlags().Contains(TCodeStateFlag::LinesChanging));
    EXPECT_TRUE(e.Invalid.isEmpty()) << "collected while the store is changing";
    // Ending the update invalidates the collected line: with 16-pixel rows, row 10 covers y 144 to
    // 159, and y 152 lies in it.
    e.Lines().EndUpdate();
    EXPECT_FALSE(e.StateFlags().Contains(TCodeStateFlag::LinesChanging));
    // Line 10 (row 10) repaints; the selection collapsed onto the caret.
    EXPECT_TRUE(e.Invalid.contains(QPoint(200, 9 * 16 + 8)));
    EXPECT_EQ(e.RawBlockBegin(), e.CaretXY());
    EXPECT_EQ(e.RawBlockEnd(), e.CaretXY());
}

// When lines are deleted the top line is pulled back so the last page stays full.
TEST(CodeEditState, TopLineIsClampedWhenLinesGo)
{
    TTestCodeEdit e(640, 160); // 10 lines in the window
    e.Lines().Assign(NumberedLines(100));
    e.SetTopLine(91);
    EXPECT_EQ(e.TopLine(), 91);
    // Deletes indices 50 to 99, leaving 50 lines.
    e.Lines().DeleteLineRange(50, 50);
    // An empty update pair after the deletion; afterwards the top line is 50 - 10 + 1 = 41, the
    // start of the last full page.
    e.Lines().BeginUpdate();
    e.Lines().EndUpdate();
    EXPECT_EQ(e.TopLine(), 41);
}

// The line height is the tallest height among the styles in use plus the extra spacing.
TEST(CodeEditState, ExtraLineSpacingAddsToTheTallestStyle)
{
    TCustomCodeEdit e;
    const int plain = e.LineHeight();
    e.SetExtraLineSpacing(3);
    EXPECT_EQ(e.LineHeight(), plain + 3);
    {
        // The height is the tallest of the styles in use plus the spacing.
        TheTextDrawer d({}, e.Font());
        int tallest = 0;
        for (TFontStyles s : {TFontStyles{}, TFontStyles{fsBold}}) {
            d.SetBaseStyle(s);
            tallest = std::max(tallest, d.CharHeight());
        }
        TCodeIniHighlighter hl;
        // Making the section attribute bold brings the bold style into use, so the line height
        // must cover it.
        hl.SectionAttri()->SetStyle({fsBold});
        e.SetHighlighter(&hl);
        EXPECT_EQ(e.LineHeight(), tallest + 3);
        e.SetHighlighter(nullptr);
    }
}

// A proportional font keeps its family, size, style and colour, but it is stored marked fixed
// pitch.
TEST(CodeEditState, AProportionalFontBecomesAFixedPitchCopy)
{
    TCustomCodeEdit e;
    QFont proportional(QStringLiteral("DejaVu Sans"));
    proportional.setPointSize(13);
    proportional.setItalic(true);
    // Checks the premise: if the system resolves this family to a fixed-pitch face, the test
    // proves nothing.
    ASSERT_FALSE(QFontInfo(proportional).fixedPitch());
    e.SetFont(TFont(proportional, clRed));
    EXPECT_EQ(e.Font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(e.Font().pointSize(), 13);
    EXPECT_TRUE(e.Font().italic());
    EXPECT_EQ(e.Font().Color, clRed);
    EXPECT_TRUE(e.Font().fixedPitch());
    // Every character takes one cell whatever its glyph.
    EXPECT_GT(e.CharWidth(), 0);

    QFont mono(QStringLiteral("Courier New"));
    mono.setPointSize(12);
    e.SetFont(TFont(mono, clBlue));
    EXPECT_EQ(e.Font().pointSize(), 12);
    EXPECT_EQ(e.Font().Color, clBlue);
}

// The auto-sized gutter is as wide as the digits of the line count need, and a zero cell width
// never reaches a division.
TEST(CodeEditState, GutterWidthFollowsTheLineNumbersAndNeverDividesByNothing)
{
    TTestCodeEdit e(640, 160);
    e.Lines().Assign(NumberedLines(20));
    e.Gutter().SetUseFontStyle(false);
    e.Gutter().SetShowLineNumbers(true);
    e.Gutter().SetAutoSize(true);
    // Left offset, right offset, digits and 2 pixels.
    EXPECT_EQ(e.GutterWidth(), e.Gutter().LeftOffset() + e.Gutter().RightOffset() + 4 * 8 + 2);
    // The text area is the client width less the gutter and the 2-pixel gap, counted in whole
    // 8-pixel cells.
    EXPECT_EQ(e.CharsInWindow(), (640 - e.GutterWidth() - 2) / 8);
    e.Lines().Assign(NumberedLines(123456));
    // 123456 lines need 6 digits, and the gutter widens to 6 * 8 pixels plus the offsets and 2.
    EXPECT_EQ(e.Gutter().AutoSizeDigitCount(), 6);
    EXPECT_EQ(e.GutterWidth(), e.Gutter().LeftOffset() + e.Gutter().RightOffset() + 6 * 8 + 2);

    // Before a font is measured the cell is 0 wide: setting the width must not divide by it.
    TTestCodeEdit zero(640, 160, 0, 0);
    // The width is taken as given, 77, even though the cell width is 0.
    zero.SetGutterWidth(77);
    EXPECT_EQ(zero.GutterWidth(), 77);
    // With no cell width no whole character fits, and the result is 0 instead of a division by
    // zero.
    EXPECT_EQ(zero.CharsInWindow(), 0);
    zero.SetGutterWidth(-5);
    EXPECT_EQ(zero.GutterWidth(), 0);
}

TEST(CodeEditState, TextHelpers)
{
    TCustomCodeEdit e;
    // Trailing spaces and tabs go in any mix; a line of nothing else becomes empty, and inner
    // spaces stay.
    EXPECT_EQ(e.TrimTrailingSpaces("ab \t \t"), "ab");
    EXPECT_EQ(e.TrimTrailingSpaces(" \t"), "");
    EXPECT_EQ(e.TrimTrailingSpaces("a b"), "a b");
    // Without expansion each leading character counts once, so a tab and two spaces give 3; with
    // expansion the tab reaches column 8 and the two spaces make 10.
    EXPECT_EQ(e.LeftSpaces("\t  x", false), 3);
    EXPECT_EQ(e.LeftSpaces("\t  x", true), 10);
    // The control bytes 0x01 and 0x1F count as leading whitespace, like the space after them.
    EXPECT_EQ(e.LeftSpaces(std::string("\x01\x1F x", 4), false), 3);
    // eoTabsToSpaces is on by default, so all 19 columns are spaces.
    EXPECT_EQ(e.GetLeftSpacing(19, true), std::string(19, ' ')) << "tabs to spaces by default";
    auto o = e.Options();
    o.Exclude(eoTabsToSpaces);
    e.SetOptions(o);
    // With tabs allowed, 19 columns are two tabs of 8 and 3 spaces; 7 columns are less than one
    // tab, so only spaces; a false second argument asks for spaces only.
    EXPECT_EQ(e.GetLeftSpacing(19, true), "\t\t   ");
    EXPECT_EQ(e.GetLeftSpacing(7, true), "       ");
    EXPECT_EQ(e.GetLeftSpacing(19, false), std::string(19, ' '));
    // Without eoAutoIndent LeftSpaces reports 0, whatever the line begins with.
    o.Exclude(eoAutoIndent);
    e.SetOptions(o);
    EXPECT_EQ(e.LeftSpaces("   x", false), 0);
}

// Reading and writing the caret line does nothing on an empty store, and no line is created.
TEST(CodeEditState, CaretLineTextReadsAndWritesOnlyExistingLines)
{
    TTestCodeEdit e;
    EXPECT_EQ(e.LineText(), "");
    e.SetLineText("nothing there");
    EXPECT_EQ(e.Lines().Count(), 0);
    e.Lines().Assign(std::vector<std::string>{"one", "two"});
    e.SetCaretY(2);
    EXPECT_EQ(e.LineText(), "two");
    e.SetLineText("TWO");
    EXPECT_EQ(e.Lines()[1], "TWO");
    // Text joins the lines with CR LF and adds no break after the last line.
    EXPECT_EQ(e.Text(), "one\r\nTWO");
}

// Each setter in the table invalidates the whole client area, checked at a point inside the text
// area.
TEST(CodeEditState, SettersThatRepaintAll)
{
    TTestCodeEdit e(400, 200);
    e.Lines().Assign(NumberedLines(30));
    const QPoint middle(300, 100);
    const struct {
        const char* Name;
        std::function<void()> Set;
    } cases[] = {
        {"RightEdge", [&] { e.SetRightEdge(40); }},
        {"ScrollBars", [&] { e.SetScrollBars(ssVertical); }},
        {"Font", [&] { e.SetFont(e.Font()); }},
        {"TabWidth", [&] { e.SetTabWidth(4); }},
        {"Color", [&] { e.SetColor(clYellow); }},
    };
    for (const auto& c : cases) {
        e.ClearRecord();
        c.Set();
        EXPECT_TRUE(e.Invalid.contains(middle)) << c.Name;
    }
    e.ClearRecord();
    // RightEdge is already 40 from the table, so setting it again repaints nothing.
    e.SetRightEdge(40);
    EXPECT_TRUE(e.Invalid.isEmpty()) << "no change, no repaint";
    e.SetScrollBars(ssNone);
    EXPECT_FALSE(e.HBar.Visible);
    EXPECT_FALSE(e.VBar.Visible);
}

// Setting the active line colour repaints only the caret line; moving the caret then repaints the
// old caret line and the new one.
TEST(CodeEditState, ActiveLineColorRepaintsTheCaretLine)
{
    TTestCodeEdit e(400, 200);
    e.Lines().Assign(NumberedLines(30));
    e.SetCaretY(3);
    e.ClearRecord();
    e.SetActiveLineColor(clYellow);
    EXPECT_TRUE(e.Invalid.contains(QPoint(200, 2 * 16 + 5)));
    EXPECT_FALSE(e.Invalid.contains(QPoint(200, 5 * 16 + 5)));
    // Moving the caret repaints the old and the new caret line.
    e.ClearRecord();
    e.SetCaretY(6);
    EXPECT_TRUE(e.Invalid.contains(QPoint(200, 2 * 16 + 5)));
    EXPECT_TRUE(e.Invalid.contains(QPoint(200, 5 * 16 + 5)));
}

// Tab widths are clamped to 1..256 and passed on to the store: 0 and -3 become 1, and 300 becomes
// 256.
TEST(CodeEditState, TabWidthIsClampedAndReachesTheStore)
{
    TCustomCodeEdit e;
    const struct {
        int Value, Stored;
    } cases[] = {{0, 1}, {-3, 1}, {4, 4}, {256, 256}, {300, 256}};
    for (const auto& c : cases) {
        e.SetTabWidth(c.Value);
        EXPECT_EQ(e.TabWidth(), c.Stored) << c.Value;
        EXPECT_EQ(e.Lines().TabWidth(), c.Stored) << c.Value;
    }
}

// The maximum scroll width is kept between 1 and INT_MAX - 1.
TEST(CodeEditState, MaxScrollWidthIsClamped)
{
    TCustomCodeEdit e;
    e.SetMaxScrollWidth(0);
    EXPECT_EQ(e.MaxScrollWidth(), 1);
    e.SetMaxScrollWidth(INT_MAX);
    EXPECT_EQ(e.MaxScrollWidth(), 2147483646);
}

// ---- Highlighter ranges

TEST(CodeEditState, RangesAreScannedLazilyAndOnlyAsFarAsAsked)
{
    // Range states are computed only when asked for and only up to the line asked for; an edit
    // rescans forward until a line's end state matches the one stored.
    TNestingHighlighter hl;
    TTestCodeEdit e;
    e.SetHighlighter(&hl);
    // 1000 lines of "x", with "((" at index 2 and ")" at index 500: the states are 0 before index
    // 2, 2 from there to 499 and 1 from 500 on.
    std::vector<std::string> lines(1000, "x");
    lines[2] = "((";
    lines[500] = ")";
    e.Lines().Assign(lines);
    EXPECT_EQ(e.RangesValidThrough(), 0) << "loading scans nothing";
    hl.Lines = 0;
    e.EnsureRangesScanned(9);
    EXPECT_EQ(hl.Lines, 10);
    EXPECT_EQ(e.Lines().LineRange(1), 0u);
    EXPECT_EQ(e.Lines().LineRange(2), 2u);
    EXPECT_EQ(e.Lines().LineRange(9), 2u);
    e.EnsureRangesScanned(999);
    EXPECT_EQ(e.Lines().LineRange(500), 1u);
    EXPECT_EQ(e.Lines().LineRange(999), 1u);
    // A changed line rescans until the states agree again: here up to the end.
    hl.Lines = 0;
    e.Lines().Put(2, "(");
    EXPECT_EQ(e.Lines().LineRange(2), 1u);
    EXPECT_EQ(e.Lines().LineRange(499), 1u);
    EXPECT_EQ(e.Lines().LineRange(500), 0u);
    EXPECT_EQ(hl.Lines, 998);
    // A change whose end state stays the same rescans that line only.
    hl.Lines = 0;
    // "y" ends at the same depth 0 as the "x" it replaces, so the scan stops after that line.
    e.Lines().Put(700, "y");
    EXPECT_EQ(hl.Lines, 1);
    // Inserted lines move the watermark back to them; the selection survives the scan.
    e.SetCaretAndSelection(BufferCoord(1, 5), BufferCoord(1, 3), BufferCoord(1, 5));
    e.Lines().Insert(10, "((((");
    EXPECT_LE(e.RangesValidThrough(), 10);
    e.SetCaretAndSelection(BufferCoord(1, 5), BufferCoord(1, 3), BufferCoord(1, 5));
    e.EnsureRangesScanned(20);
    EXPECT_EQ(e.Lines().LineRange(10), 5u);
    EXPECT_EQ(e.RawBlockBegin(), BufferCoord(1, 3));
    EXPECT_EQ(e.RawBlockEnd(), BufferCoord(1, 5));
}

// Scans asked for beyond the end stop at the last line, and ScanFrom clamps its start into the
// store.
TEST(CodeEditState, RescansStopAtTheEndOfTheStore)
{
    // Each line changes the state of all lines after it; scans that reach the last line stop there.
    TNestingHighlighter hl;
    TTestCodeEdit e;
    e.SetHighlighter(&hl);
    e.Lines().Assign(std::vector<std::string>(20, "("));
    // Asking far past the end leaves all 20 lines valid, and no more.
    e.EnsureRangesScanned(1000000);
    EXPECT_EQ(e.RangesValidThrough(), 20);
    EXPECT_EQ(e.Lines().LineRange(19), 20u);
    e.Lines().Add("(");
    e.Lines().Add("(");
    e.EnsureRangesScanned(INT_MAX);
    EXPECT_EQ(e.Lines().LineRange(21), 22u);
    // With 22 lines the last index is 21: a start past it gives back 21, and a negative start
    // gives 0.
    EXPECT_EQ(e.ScanFrom(22), 21) << "beyond the store: nothing scanned";
    EXPECT_EQ(e.ScanFrom(-4), 0);
    // One more '(' in the first line raises every later state by one, so the last line ends at 23.
    e.Lines().Put(0, "((");
    EXPECT_EQ(e.Lines().LineRange(21), 23u);
    EXPECT_EQ(e.ScanFrom(0), 0) << "states agree: one line";
    e.Lines().CheckInvariants();
}

// Destroying an attached highlighter detaches it, and a later scan runs without one.
TEST(CodeEditState, AHighlighterThatGoesIsDropped)
{
    TTestCodeEdit e;
    e.Lines().Assign(NumberedLines(10));
    {
        TCodeIniHighlighter hl;
        e.SetHighlighter(&hl);
        EXPECT_EQ(e.Highlighter(), &hl);
    }
    EXPECT_EQ(e.Highlighter(), nullptr);
    e.EnsureRangesScanned(9);
}

// Changing a highlighter attribute repaints the text area and leaves the selection where it was.
TEST(CodeEditState, HighlighterAttributeChangesRepaintAndKeepTheSelection)
{
    TTestCodeEdit e(400, 200);
    TCodeIniHighlighter hl;
    e.SetHighlighter(&hl);
    e.Lines().Assign(NumberedLines(30));
    e.SetCaretAndSelection(BufferCoord(3, 4), BufferCoord(1, 2), BufferCoord(3, 4));
    e.ClearRecord();
    // A colour change of one attribute is enough to invalidate the middle of the 400 by 200 client
    // area.
    hl.KeyAttri()->SetForeground(clRed);
    EXPECT_TRUE(e.Invalid.contains(QPoint(200, 100)));
    EXPECT_EQ(e.RawBlockBegin(), BufferCoord(1, 2));
    hl.KeyAttri()->SetStyle({fsBold});
    EXPECT_EQ(e.RawBlockEnd(), BufferCoord(3, 4));
}

// A mark belongs to the editor only while its list owns it: Add sets Edit() and Extract clears it.
TEST(CodeEditState, MarksAreOwnedByTheirList)
{
    TCustomCodeEdit e;
    int changes = 0;
    e.Marks().OnChange = [&](TObject*) { ++changes; };
    auto* m = new TCodeEditMark(&e);
    EXPECT_EQ(m->Edit(), nullptr) << "not in the list yet";
    e.Marks().Add(std::unique_ptr<TCodeEditMark>(m));
    EXPECT_EQ(m->Edit(), &e);
    EXPECT_FALSE(m->IsBookmark());
    m->SetBookmarkNumber(3);
    EXPECT_TRUE(m->IsBookmark());
    // Extract hands ownership back and detaches the mark.
    auto owned = e.Marks().Extract(m);
    EXPECT_EQ(owned.get(), m);
    EXPECT_EQ(m->Edit(), nullptr);
    e.Marks().Add(std::move(owned));
    e.Marks().Delete(0);
    EXPECT_EQ(e.Marks().Count(), 0);
    // Four list notices are expected, one each for the Add, Extract, Add and Delete calls, and
    // none for setting the bookmark number.
    EXPECT_EQ(changes, 4);
}

// After a font change, the text offset of a view scrolled sideways is recomputed from the new cell
// width.
TEST(CodeEditState, AFontChangeMovesTheTextOffsetOfAScrolledView)
{
    TTestCodeEdit e(640, 320, -1);
    e.Lines().Assign(std::vector<std::string>{std::string(300, 'x')});
    e.SetLeftChar(5);
    const int before = e.CharWidth();
    QFont big(QStringLiteral("Courier New"));
    big.setPointSize(20);
    e.SetFont(TFont(big));
    ASSERT_NE(e.CharWidth(), before);
    // With LeftChar 5, four columns are scrolled off, so the text starts 4 new cell widths left of
    // the gap after the gutter.
    EXPECT_EQ(e.TextOffset(), e.GutterWidth() + 2 - 4 * e.CharWidth());
    // Column 5 lands on the left edge of the text area.
    EXPECT_EQ(e.RowColumnToPixels(DisplayCoord(5, 1)).x(), e.GutterWidth() + 2);
}

// With a cell width and line height of 0, the conversion, caret and paint code must not divide by
// them.
TEST(CodeEditState, WithoutMeasuredCellsNothingDividesByZero)
{
    TTestCodeEdit e(640, 320, 0, 0);
    e.Lines().Assign(std::vector<std::string>{"abc", "def"});
    // Pixel positions map to (1, 1) instead of dividing by zero.
    EXPECT_EQ(e.PixelsToRowColumn(100, 100), DisplayCoord(1, 1));
    EXPECT_EQ(e.PixelsToNearestRowColumn(100, 100), DisplayCoord(1, 1));
    e.Resize(300, 200);
    e.ComputeCaret(50, 50);
    e.SetCaretXY(BufferCoord(2, 2));
    QImage image(300, 200, QImage::Format_RGB32);
    QPainter p(&image);
    // Painting the whole client rectangle succeeds, and the middle pixel shows the control's
    // background colour.
    e.Paint(p, e.ClientRect());
    EXPECT_EQ(image.pixelColor(150, 100), ColorToQColor(e.Color()));
}
