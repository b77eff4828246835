// The editor control's painting into an image: backgrounds of the selection in its three modes,
// the active line, the INI highlighter's section line, the right edge, the gutter with line
// numbers and marks, special characters, special line colours, and what reaches the text drawer
// (runs of equal looks, only the visible bytes of a long line).
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <random>

#include "editor/CodeEdit.h"
#include "editor/CodeHighlighterIni.h"
#include "tests/editor/CodeEditTestHost.h"
#include "tests/editor/EditTestUtil.h"

namespace {

// Records every text output of the editor's drawer (and draws it).
class TRecordingDrawer : public TheTextDrawer {
public:
    using TheTextDrawer::TheTextDrawer;
    // One recorded text output: its position, clip rectangle and text, with the drawer's colours
    // and style as they were at the moment of the call.
    struct TCall {
        int X, Y;
        QRect Rect;
        std::string Text;
        TColor FG, BG;
        TFontStyles Style;
    };
    std::vector<TCall> Calls;
    // Each call is recorded first and then forwarded, so the image is still painted normally.
    void ExtTextOut(int X, int Y, TTextOutOptions Options, const QRect& ARect, std::string_view Text) override
    {
        Calls.push_back({X, Y, ARect, std::string(Text), ForeColor(), BackColor(), Style()});
        TheTextDrawer::ExtTextOut(X, Y, Options, ARect, Text);
    }
};

class TPaintEdit : public TTestCodeEdit {
public:
    // The recording drawer replaces the editor's own. Character extent and layout are recomputed
    // after the swap so the editor's metrics match the drawer now in use.
    explicit TPaintEdit(int Width = 640, int Height = 320) : TTestCodeEdit(Width, Height, -1, -1)
    {
        FTextDrawer = std::make_unique<TRecordingDrawer>(TFontStyles{fsBold}, Font());
        RecalcCharExtent();
        SizeOrFontChanged(true);
    }
    // The static_cast relies on the constructor having installed a TRecordingDrawer.
    TRecordingDrawer& Drawer() { return static_cast<TRecordingDrawer&>(*FTextDrawer); }
    // Text outputs on display row Row (of the text area, not the gutter).
    std::vector<TRecordingDrawer::TCall> RowCalls(int Row)
    {
        std::vector<TRecordingDrawer::TCall> calls;
        for (const auto& c : Drawer().Calls)
            if (c.Y == (Row - TopLine()) * LineHeight() && c.X >= GutterWidth()) calls.push_back(c);
        return calls;
    }
    QImage Render()
    {
        // Clearing the calls first means RowCalls sees only the outputs of this paint.
        Drawer().Calls.clear();
        QImage image(ClientWidth(), ClientHeight(), QImage::Format_RGB32);
        // The magenta fill makes any pixel the paint did not cover stand out.
        image.fill(Qt::magenta);
        QPainter p(&image);
        Paint(p, ClientRect());
        return image;
    }
    // Colour of cell (column, row) of the display at its bottom-right pixel, where no glyph reaches.
    QColor Cell(const QImage& image, int column, int row) const
    {
        const QPoint p = RowColumnToPixels(DisplayCoord(column, row));
        return image.pixelColor(p.x() + CharWidth() - 1, p.y() + LineHeight() - 1);
    }
    // Whether anything other than Background was drawn inside cell (column, row).
    bool Inked(const QImage& image, int column, int row, const QColor& background) const
    {
        const QPoint p = RowColumnToPixels(DisplayCoord(column, row));
        for (int y = p.y(); y < p.y() + LineHeight(); ++y)
            for (int x = p.x(); x < p.x() + CharWidth(); ++x)
                if (image.pixelColor(x, y) != background) return true;
        return false;
    }
};

// Converts a TColor so it can be compared with pixel colours read from a QImage.
QColor Q(TColor c)
{
    return ColorToQColor(c);
}

} // namespace

TEST(CodeEditPaint, SelectionBackgroundsOfTheThreeModes)
{
    TPaintEdit e;
    e.Lines().Assign(std::vector<std::string>{"first line", "2nd", "third line here"});
    const QColor sel = Q(e.SelectedColor().Background()), plain = Q(e.Color());
    const struct {
        TCodeSelectionMode Mode;
        int Column, Row;
        bool Selected;
    } cells[] = {
        // Normal from (3, 1) to (4, 3): to the row's end on the first rows.
        {smNormal, 2, 1, false}, {smNormal, 3, 1, true},  {smNormal, 60, 1, true}, {smNormal, 1, 2, true},
        {smNormal, 30, 2, true}, {smNormal, 3, 3, true},  {smNormal, 4, 3, false}, {smNormal, 30, 3, false},
        // Line mode: every visible cell of the three rows.
        {smLine, 1, 1, true},    {smLine, 70, 2, true},   {smLine, 70, 3, true},   {smLine, 1, 4, false},
        // Column mode: columns 3 and 4 only, also past the end of the short line.
        {smColumn, 2, 1, false}, {smColumn, 3, 1, true},  {smColumn, 4, 2, true},  {smColumn, 5, 2, false},
        {smColumn, 3, 3, true},  {smColumn, 5, 3, false}, {smColumn, 3, 4, false},
    };
    // For each case the selection is set up again and the whole control is re-rendered.
    for (const auto& c : cells) {
        e.SetSelectionMode(c.Mode);
        e.SetBlockBegin(BufferCoord(3, 1));
        // In column mode the end column 5 is exclusive, so only columns 3 and 4 are selected on
        // rows 1 to 3.
        e.SetBlockEnd(BufferCoord(c.Mode == smColumn ? 5 : 4, 3));
        const QImage img = e.Render();
        EXPECT_EQ(e.Cell(img, c.Column, c.Row), c.Selected ? sel : plain)
            << int(c.Mode) << " cell " << c.Column << "," << c.Row;
    }
}

TEST(CodeEditPaint, AHiddenSelectionIsNotPainted)
{
    TPaintEdit e;
    e.Lines().Assign(std::vector<std::string>{"first line"});
    e.SetBlockBegin(BufferCoord(1, 1));
    e.SetBlockEnd(BufferCoord(6, 1));
    e.SetHideSelection(true);
    // With HideSelection set, the selection colour appears only while the editor has focus.
    EXPECT_EQ(e.Cell(e.Render(), 2, 1), Q(e.Color())) << "unfocused";
    e.SetFocused(true);
    EXPECT_EQ(e.Cell(e.Render(), 2, 1), Q(e.SelectedColor().Background()));
}

TEST(CodeEditPaint, SelectedRunsAreSplitAtTheSelectionEnds)
{
    TPaintEdit e;
    e.Lines().Assign(std::vector<std::string>{"abcdefghij"});
    e.SetBlockBegin(BufferCoord(3, 1));
    e.SetBlockEnd(BufferCoord(6, 1));
    e.Render();
    const auto calls = e.RowCalls(1);
    // The block end at column 6 is exclusive, so columns 3..5 ("cde") form their own run between
    // the unselected ones.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].Text, "ab");
    EXPECT_EQ(calls[1].Text, "cde");
    EXPECT_EQ(calls[1].BG, e.SelectedColor().Background());
    EXPECT_EQ(calls[1].FG, e.SelectedColor().Foreground());
    EXPECT_EQ(calls[1].X, e.ColumnToX(3));
    // The clip rectangle of the selected run covers exactly its three cells.
    EXPECT_EQ(calls[1].Rect.width(), 3 * e.CharWidth());
    EXPECT_EQ(calls[2].Text, "fghij");
    EXPECT_EQ(calls[2].BG, e.Color());
}

TEST(CodeEditPaint, IniSectionLineHasItsBlueBackgroundAndKeysTheirColour)
{
    TPaintEdit e;
    TCodeIniHighlighter hl;
    ApplyIniEditorColors(hl);
    e.SetHighlighter(&hl);
    e.Lines().Assign(std::vector<std::string>{"[Standard Copper Tube]", "ImperialOD=1/4,3/8", "; note"});
    const QImage img = e.Render();
    const QColor blue = Q(16744448);
    EXPECT_EQ(blue, QColor(0, 128, 255));
    // Columns 1 and 22 are the first and last characters of the 22-character section header.
    EXPECT_EQ(e.Cell(img, 1, 1), blue);
    EXPECT_EQ(e.Cell(img, 22, 1), blue);
    EXPECT_EQ(e.Cell(img, 23, 1), Q(e.Color())) << "after the section the row has the editor background";
    // One text output per run of equal looks: the key, the symbol, the value.
    const auto row2 = e.RowCalls(2);
    ASSERT_GE(row2.size(), 2u);
    // The key is the first run, in maroon. Joining all runs gives back the whole line, so the runs
    // cover it without gaps or overlaps.
    EXPECT_EQ(row2[0].Text, "ImperialOD");
    EXPECT_EQ(row2[0].FG, clMaroon);
    std::string joined;
    for (const auto& c : row2) joined += c.Text;
    EXPECT_EQ(joined, "ImperialOD=1/4,3/8");
    const auto row1 = e.RowCalls(1);
    // The section line is a single output in white.
    ASSERT_EQ(row1.size(), 1u);
    EXPECT_EQ(row1[0].Text, "[Standard Copper Tube]");
    EXPECT_EQ(row1[0].FG, clWhite);
}

TEST(CodeEditPaint, TheActiveLineColourCoversEveryTokenOfTheCaretLine)
{
    TPaintEdit e;
    TCodeIniHighlighter hl;
    ApplyIniEditorColors(hl);
    e.SetHighlighter(&hl);
    e.Lines().Assign(std::vector<std::string>{"[Section]", "Key=1", "[Other]"});
    const TColor yellow = RGBToColor(255, 255, 160);
    e.SetActiveLineColor(yellow);
    e.SetCaretY(3);
    const QImage img = e.Render();
    EXPECT_EQ(e.Cell(img, 1, 3), Q(yellow)) << "the section's own background gives way";
    EXPECT_EQ(e.Cell(img, 40, 3), Q(yellow)) << "also past the text";
    EXPECT_EQ(e.Cell(img, 1, 1), Q(16744448));
    EXPECT_EQ(e.Cell(img, 40, 1), Q(e.Color()));
    // The active line shows through unselected parts only.
    e.SetCaretAndSelection(BufferCoord(3, 3), BufferCoord(1, 3), BufferCoord(3, 3));
    const QImage sel = e.Render();
    EXPECT_EQ(e.Cell(sel, 1, 3), Q(e.SelectedColor().Background()));
    EXPECT_EQ(e.Cell(sel, 3, 3), Q(yellow));
}

TEST(CodeEditPaint, RightEdgeLine)
{
    TPaintEdit e(800, 200);
    e.Lines().Assign(std::vector<std::string>{"short", std::string(100, 'x')});
    e.SetRightEdge(20);
    const QImage img = e.Render();
    // The edge's x is RightEdge columns times CharWidth plus TextOffset. The line is one pixel
    // wide, so the pixel to its right shows the background.
    const int x = 20 * e.CharWidth() + e.TextOffset();
    EXPECT_EQ(img.pixelColor(x, 3), Q(clSilver));
    EXPECT_EQ(img.pixelColor(x, e.ClientHeight() - 2), Q(clSilver)) << "also below the last line";
    EXPECT_EQ(img.pixelColor(x + 1, 3), Q(e.Color()));
    // A right edge of 0 turns the line off.
    e.SetRightEdge(0);
    EXPECT_EQ(e.Render().pixelColor(x, 3), Q(e.Color()));
}

TEST(CodeEditPaint, GutterLineNumbersAndEvents)
{
    TPaintEdit e(640, 10 * 15);
    e.Lines().Assign(NumberedLines(30));
    const QColor gutter = Q(e.Gutter().Color());
    // Checks one row's gutter for any pixel not in the gutter colour, leaving out the last two
    // columns, where the border is drawn.
    auto gutterInked = [&](const QImage& img, int row) {
        const int top = (row - 1) * e.LineHeight();
        for (int y = top; y < top + e.LineHeight(); ++y)
            for (int x = 0; x < e.GutterWidth() - 2; ++x)
                if (img.pixelColor(x, y) != gutter) return true;
        return false;
    };
    QImage img = e.Render();
    EXPECT_FALSE(gutterInked(img, 1)) << "no numbers by default";
    e.Gutter().SetShowLineNumbers(true);
    img = e.Render();
    for (int row = 1; row <= 5; ++row) EXPECT_TRUE(gutterInked(img, row)) << row;
    // The number's text comes from the gutter unless OnGutterGetText replaces it.
    std::vector<int> asked, painted;
    e.OnGutterGetText = [&](TObject*, int line, std::string& text) {
        asked.push_back(line);
        if (line == 2) text.clear();
    };
    e.OnGutterPaint = [&](TObject*, int line, int x, int) {
        painted.push_back(line);
        EXPECT_EQ(x, 0);
    };
    img = e.Render();
    // Each painted line is asked once, and the paint covers one line more than LinesInWindow
    // counts.
    EXPECT_EQ(asked.size(), static_cast<std::size_t>(e.LinesInWindow() + 1));
    // Lines with no marks report x 0, and the same lines are painted in the same order as they
    // were asked.
    EXPECT_EQ(painted, asked) << "OnGutterPaint once per painted line without marks";
    EXPECT_FALSE(gutterInked(img, 2));
    EXPECT_TRUE(gutterInked(img, 3));
    // The border: a line in the border colour beside the text.
    EXPECT_EQ(img.pixelColor(e.GutterWidth() - 2, 5), Q(e.Gutter().BorderColor()));
}

TEST(CodeEditPaint, BookmarkGlyphsInTheGutter)
{
    TPaintEdit e(640, 10 * 15);
    e.Lines().Assign(NumberedLines(30));
    // Adds a visible mark that draws from the internal images with the given image index and
    // bookmark number.
    auto add = [&](int line, int index, int number) {
        auto m = std::make_unique<TCodeEditMark>(&e);
        m->SetLine(line);
        m->SetImageIndex(index);
        m->SetBookmarkNumber(number);
        m->SetVisible(true);
        m->SetInternalImage(true);
        e.Marks().Add(std::move(m));
    };
    add(2, 3, 3);
    add(4, 12, -1); // no built-in glyph of that number
    const QColor gutter = Q(e.Gutter().Color());
    auto inked = [&](const QImage& img, int row) {
        const int top = (row - 1) * e.LineHeight();
        for (int y = top; y < top + e.LineHeight(); ++y)
            for (int x = 0; x < e.GutterWidth() - 2; ++x)
                if (img.pixelColor(x, y) != gutter) return true;
        return false;
    };
    std::vector<std::pair<int, int>> painted;
    e.OnGutterPaint = [&](TObject*, int line, int x, int) { painted.emplace_back(line, x); };
    const QImage img = e.Render();
    EXPECT_TRUE(inked(img, 2));
    EXPECT_FALSE(inked(img, 4));
    EXPECT_FALSE(inked(img, 1));
    ASSERT_GE(painted.size(), 4u);
    // After a glyph, OnGutterPaint receives the bookmark Xoffset; a line without marks gets x 0.
    EXPECT_EQ(painted[1], std::make_pair(2, e.BookMarkOptions().Xoffset())) << "the offset after the glyph";
    EXPECT_EQ(painted[0], std::make_pair(1, 0));
    // With glyphs hidden, the bookmark line's gutter is blank again.
    e.BookMarkOptions().SetGlyphsVisible(false);
    EXPECT_FALSE(inked(e.Render(), 2));
}

TEST(CodeEditPaint, SpecialCharacters)
{
    TPaintEdit e;
    // The three lines are a tab followed by "x y", an empty line, and a line of 200 characters
    // that is wider than the window.
    e.Lines().Assign(std::vector<std::string>{"\tx y", "", std::string(200, 'z')});
    TCodeEditorOptions o = e.Options();
    o.Include(eoShowSpecialChars);
    e.SetOptions(o);
    const QColor bg = Q(e.Color());
    const QImage img = e.Render();
    auto calls = e.RowCalls(1);
    std::string joined;
    for (const auto& c : calls) joined += c.Text;
    // The tab's cells are blanks, a space is a middle dot, the line ends with a pilcrow; the tab
    // mark is drawn on its own, centred in the tab's eight cells.
    EXPECT_NE(joined.find(std::string(8, ' ') + "x\xB7y\xB6"), std::string::npos) << joined;
    bool mark = false;
    for (const auto& c : calls)
        if (c.Text == "\xBB") {
            mark = true;
            // The tab spans columns 1..8. A one-cell mark that starts half a cell into column 4
            // has its centre 4 cells in, which is the middle of the tab.
            EXPECT_EQ(c.X, e.ColumnToX(4) + e.CharWidth() / 2);
        }
    EXPECT_TRUE(mark);
    // Column 2 is a blank cell of the tab. Column 10 is the space after "x", since the tab fills
    // columns 1..8 and "x" is in column 9.
    EXPECT_FALSE(e.Inked(img, 2, 1, bg));
    EXPECT_TRUE(e.Inked(img, 10, 1, bg)) << "the dot";
    EXPECT_TRUE(e.Inked(img, 1, 2, bg)) << "an empty line shows its pilcrow";
    EXPECT_FALSE(e.Inked(img, 2, 2, bg));
    // A line longer than the window has no visible end mark.
    const auto row3 = e.RowCalls(3);
    for (const auto& c : row3) EXPECT_EQ(c.Text.find('\xB6'), std::string::npos);
}

TEST(CodeEditPaint, SpecialLineColours)
{
    TPaintEdit e;
    e.Lines().Assign(std::vector<std::string>{"plain", "special", "plain"});
    e.OnSpecialLineColors = [](TObject*, int line, bool& special, TColor& fg, TColor& bg) {
        if (line != 2) return;
        special = true;
        fg = clYellow;
        bg = clNavy;
    };
    e.SetBlockBegin(BufferCoord(1, 2));
    e.SetBlockEnd(BufferCoord(3, 2));
    const QImage img = e.Render();
    // The unselected cells of the special line get navy, also past the end of its text.
    EXPECT_EQ(e.Cell(img, 5, 2), Q(clNavy));
    EXPECT_EQ(e.Cell(img, 40, 2), Q(clNavy));
    EXPECT_EQ(e.Cell(img, 1, 2), Q(clYellow)) << "selected: the colours swap";
    EXPECT_EQ(e.Cell(img, 5, 1), Q(e.Color()));
}

TEST(CodeEditPaint, ATenMegabyteLineHandsOnlyTheVisibleBytesToTheDrawer)
{
    TPaintEdit e(8 * 80 + 200, 200);
    TCodeIniHighlighter hl;
    e.SetHighlighter(&hl);
    TCodeEditorOptions o = e.Options();
    // The line is built up to 10u << 20 = 10485760 bytes. The pieces contain tabs, so display
    // columns do not equal byte offsets.
    o.Exclude(eoScrollPastEol); // scroll as far as the line reaches
    e.SetOptions(o);
    std::string line;
    line.reserve(10u << 20);
    while (line.size() < (10u << 20)) line += "Key" + std::to_string(line.size() % 97) + "=value,\t";
    e.Lines().Assign(std::vector<std::string>{"[Section]", line, "Last=1"});
    // ExpandedLine takes the index 1 of the long line. The expected text uses a space wherever
    // ExpandedLine has a tab character.
    std::string expanded = e.Lines().ExpandedLine(1);
    std::replace(expanded.begin(), expanded.end(), '\t', ' ');
    const int width = static_cast<int>(expanded.size());
    auto shownAt = [&](int leftChar) {
        e.SetLeftChar(leftChar);
        EXPECT_EQ(e.LeftChar(), leftChar);
        e.Render();
        std::string shown;
        for (const auto& c : e.RowCalls(2)) {
            // No single output is longer than CharsInWindow + 2 bytes, so the drawer never
            // receives the whole line.
            EXPECT_LE(c.Text.size(), static_cast<std::size_t>(e.CharsInWindow() + 2));
            shown += c.Text;
        }
        return shown;
    };
    // The left columns tried are the first, the second, the middle, three past the middle, and the
    // last full window.
    for (const int left : {1, 2, width / 2, width / 2 + 3, width - e.CharsInWindow() + 1}) {
        const std::string shown = shownAt(left);
        const std::string expected = expanded.substr(static_cast<std::size_t>(left - 1), static_cast<std::size_t>(e.CharsInWindow()));
        // Only a prefix is compared, because the output may reach past CharsInWindow columns.
        EXPECT_TRUE(shown.substr(0, expected.size()) == expected) << "at column " << left << ": " << shown.substr(0, 60);
    }
}

TEST(CodeEditPaint, WrappedLinesPaintTheirRows)
{
    TPaintEdit e(640, 320);
    e.Gutter().SetShowLineNumbers(true);
    // A line of 2 * CharsInWindow + 5 characters wraps into two full rows and one row of five, so
    // "b" moves to row 4.
    e.Lines().Assign(std::vector<std::string>{std::string(e.CharsInWindow() * 2 + 5, 'a'), "b"});
    e.SetWordWrap(true);
    e.Render();
    std::string row2, row3;
    for (const auto& c : e.RowCalls(2)) row2 += c.Text;
    for (const auto& c : e.RowCalls(3)) row3 += c.Text;
    EXPECT_EQ(row2, std::string(static_cast<std::size_t>(e.CharsInWindow()), 'a'));
    EXPECT_EQ(row3, "aaaaa");
    std::string row4;
    for (const auto& c : e.RowCalls(4)) row4 += c.Text;
    EXPECT_EQ(row4, "b");
}

TEST(CodeEditPaint, RepaintRequestsOfLines)
{
    TTestCodeEdit e(640, 10 * 16, 8, 16);
    e.Lines().Assign(NumberedLines(100));
    e.SetTopLine(11);
    const int g = e.GutterWidth();
    const struct {
        int First, Last;
        QRect Expected;
    } cases[] = {
        {12, 13, QRect(QPoint(g, 16), QPoint(639, 3 * 16 - 1))},
        {13, 12, QRect(QPoint(g, 16), QPoint(639, 3 * 16 - 1))},
        {1, 11, QRect(QPoint(g, 0), QPoint(639, 16 - 1))},
        {95, 200, QRect()}, // below the window
        {20, 100, QRect(QPoint(g, 9 * 16), QPoint(639, 11 * 16 - 1))},
    };
    for (const auto& c : cases) {
        e.ClearRecord();
        e.InvalidateLines(c.First, c.Last);
        EXPECT_EQ(e.Invalid.boundingRect(), c.Expected) << c.First << "-" << c.Last;
    }
    e.ClearRecord();
    e.InvalidateGutterLines(12, 12);
    // A gutter repaint covers x 0..GutterWidth - 1 of the line's row.
    EXPECT_EQ(e.Invalid.boundingRect(), QRect(QPoint(0, 16), QPoint(g - 1, 2 * 16 - 1)));
    e.ClearRecord();
    e.InvalidateLine(5);
    EXPECT_TRUE(e.Invalid.isEmpty()) << "above the window";
    // Editing a line repaints that line only.
    e.ClearRecord();
    e.Lines().Put(13, "changed");
    EXPECT_EQ(e.Invalid.boundingRect(), QRect(QPoint(g, 3 * 16), QPoint(639, 4 * 16 - 1)));
}

TEST(CodeEditPaint, AWrappedLineThatGrowsRepaintsTheRowsBelow)
{
    TTestCodeEdit e(8 * 40 + 32, 10 * 16, 8, 16);
    e.Lines().Assign(std::vector<std::string>{"short", "second", "third"});
    e.SetWordWrap(true);
    e.ClearRecord();
    // The longer text still fits on one row, so no rows below it are repainted.
    e.Lines().Put(0, "still short");
    EXPECT_FALSE(e.Invalid.contains(QPoint(100, 2 * 16 + 5))) << "same rows: the line alone";
    e.ClearRecord();
    // One hundred characters wrap over several rows, so the lines below move down. Their text and
    // their gutter numbers (x 5) are both repainted.
    e.Lines().Put(0, std::string(100, 'x'));
    EXPECT_TRUE(e.Invalid.contains(QPoint(100, 3 * 16 + 5))) << "the third line moved to row 5";
    EXPECT_TRUE(e.Invalid.contains(QPoint(5, 4 * 16 + 5))) << "and its number";
}

namespace {

// The long-line cache as the painting code reads it, next to a scan of the whole line.
class TLongLineEdit : public TTestCodeEdit {
public:
    using TCustomCodeEdit::HighlightTokens;
    using TCustomCodeEdit::LongLineCache;
    using TCustomCodeEdit::TTokenRun;
};

} // namespace

// Random edits of a long highlighted line, each checked against a scan of the whole line: the
// token runs, and every column checkpoint's column.
TEST(CodeEditPaint, ALongLineChangedAnywhereHighlightsAsAWholeScanDoes)
{
    // The pieces mix keys, symbols, numbers, quotes, comments, sections, spaces and tabs, so the
    // random lines produce many kinds of tokens.
    static const char* const kPieces[] = {"Key", "=", "1.250", ",", "\t", " ", "3e5", "12ab", "\"s\"", "'''t'", ";c",
                                          "[S]", "x", "0", "''", "\t\t", "a b"};
    struct Case {
        int tabWidth;
        int line; // of the long line, after a short one when 2
    };
    const Case cases[] = {{8, 1}, {3, 2}, {4, 1}};
    for (unsigned seed = 1; seed <= 4; ++seed) {
        // seed % 3 picks the case, so seeds 1..4 use cases 1, 2, 0 and 1.
        const Case& c = cases[seed % std::size(cases)];
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
        auto randomText = [&](std::size_t size) {
            std::string s;
            while (s.size() < size) s += kPieces[pick(std::size(kPieces))];
            return s;
        };
        TLongLineEdit e;
        TCodeIniHighlighter hl;
        e.SetHighlighter(&hl);
        e.SetTabWidth(c.tabWidth);
        std::string line = randomText(90000);
        std::vector<std::string> lines{line};
        if (c.line == 2) lines.insert(lines.begin(), "[Before]");
        e.Lines().Assign(lines);
        for (int step = 0; step < 80; ++step) {
            // Mostly small changes anywhere, some at the very start or end, some large.
            std::size_t at = pick(line.size() + 1);
            if (step % 10 == 3) at = pick(std::min<std::size_t>(line.size(), 5000) + 1);
            if (step % 10 == 7) at = line.size() - pick(std::min<std::size_t>(line.size(), 5000) + 1);
            const bool large = step % 15 == 14;
            // The removed length is capped by the bytes left after the position.
            const std::size_t removed = std::min(line.size() - at, pick(large ? 20000 : 6));
            const std::string inserted = pick(3) == 0 ? std::string() : randomText(1 + pick(large ? 20000 : 5));
            line.replace(at, removed, inserted);
            SCOPED_TRACE("step " + std::to_string(step) + ": " + std::to_string(removed) + " bytes at " +
                         std::to_string(at) + " replaced by " + std::to_string(inserted.size()));
            // Put takes a zero-based index, while LongLineCache and HighlightTokens take the line
            // number.
            e.Lines().Put(c.line - 1, line);
            const auto& cache = e.LongLineCache(c.line);
            std::vector<TLongLineEdit::TTokenRun> whole;
            // A fresh scan of the whole line is the reference that the cache must match run for
            // run.
            e.HighlightTokens(c.line, whole);
            ASSERT_EQ(cache.RunCount(), whole.size());
            for (std::size_t i = 0; i < whole.size(); ++i) {
                ASSERT_EQ(cache.Run(i).Start, whole[i].Start) << "run " << i;
                ASSERT_EQ(cache.Run(i).Length, whole[i].Length) << "run " << i;
                ASSERT_EQ(cache.Run(i).Attr, whole[i].Attr) << "run " << i;
            }
            // What painting asks for: the runs reaching into a window of bytes.
            const std::size_t b0 = pick(line.size()), b1 = std::min(line.size(), b0 + pick(300));
            std::vector<TLongLineEdit::TTokenRun> shown;
            cache.VisibleRuns(b0, b1, shown);
            std::size_t n = 0;
            for (const auto& run : whole) {
                // A run reaches into the window [b0, b1) when it ends after b0 and starts before
                // b1. VisibleRuns must return exactly those runs, in order.
                if (static_cast<std::size_t>(run.Start + run.Length) <= b0 || static_cast<std::size_t>(run.Start) >= b1) continue;
                ASSERT_LT(n, shown.size());
                ASSERT_EQ(shown[n].Start, run.Start);
                ASSERT_EQ(shown[n].Length, run.Length);
                ++n;
            }
            ASSERT_EQ(n, shown.size()) << "window " << b0 << ".." << b1;
            ASSERT_FALSE(cache.Checkpoints.empty());
            // The first checkpoint is always byte 0 at column 0.
            ASSERT_EQ(cache.Checkpoints.front(), (std::pair<int, int64_t>{0, 0}));
            std::size_t b = 0;
            int64_t col = 0;
            for (const auto& [byte, column] : cache.Checkpoints) {
                ASSERT_GE(static_cast<std::size_t>(byte), b);
                // Columns are recounted from the previous checkpoint. A tab moves to the next
                // multiple of the tab width: at column 5 with width 4 it advances 3, to 8.
                for (; b < static_cast<std::size_t>(byte); ++b) col += line[b] == '\t' ? c.tabWidth - col % c.tabWidth : 1;
                ASSERT_EQ(column, col) << "checkpoint at byte " << byte;
            }
            // The last checkpoint lies before the end of the line.
            ASSERT_LT(static_cast<std::size_t>(cache.Checkpoints.back().first), line.size());
        }
    }
}
