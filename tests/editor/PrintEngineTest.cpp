// The print engine laid out and printed on the recording target (fixed font metrics).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

#include "editor/CodeEditPrint.h"
#include "editor/CodeHighlighterIni.h"

namespace {

using TRec = TCodeRecordingPrintTarget;

// Line i reads "Linei=" followed by 7 times i, for example Line83=581, so every row names its line
// and its place can be checked.
std::vector<std::string> NumberedLines(int count, const std::string& prefix = "Line")
{
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) lines.push_back(prefix + std::to_string(i) + "=" + std::to_string(i * 7));
    return lines;
}

// The engine as the INI editor window sets it up: "MS Sans Serif" 11 pixels high (8.25 points),
// default margins, tab width 8, white page.
struct PrintFixture : ::testing::Test {
    // Made fresh for each test by the fixture: the engine, and the recording target that collects
    // its pages and drawing calls.
    TCodeEditPrint print;
    TRec target;

    void SetUp() override { print.SetFont(PrintFont("MS Sans Serif", 8.25)); }

    // Text rows of a page as the cells show them: y -> text placed at its column.
    std::map<int, std::string> Rows(const TRec::TPage& page) const
    {
        std::map<int, std::string> rows;
        for (const TRec::TOp& op : page.Ops) {
            if (op.Kind != TRec::opText || op.How.CellWidth <= 0) continue;
            std::string& row = rows[op.Y];
            // Cells are fixed width, so a text drawn at X sits at column (X - PLeft) / CellWidth;
            // at 17 pixels, a token at PLeft + 51 lands in column 3.
            const int column = (op.X - print.Margins().PLeft) / op.How.CellWidth;
            // Pads with blanks up to the column and overwrites from there, so tokens drawn one by
            // one rejoin into the row's text.
            if (static_cast<int>(row.size()) < column) row.resize(static_cast<std::size_t>(column), ' ');
            row.replace(static_cast<std::size_t>(column), op.Text.size(), op.Text);
        }
        return rows;
    }
    std::vector<std::string> RowTexts(const TRec::TPage& page) const
    {
        // The map orders rows by y, so texts come out top to bottom.
        std::vector<std::string> texts;
        for (const auto& [y, text] : Rows(page)) texts.push_back(text);
        return texts;
    }
    // Texts drawn without fixed cells (line numbers, header, footer).
    static std::vector<std::string> FreeTexts(const TRec::TPage& page)
    {
        std::vector<std::string> texts;
        // A cell width of 0 marks text placed freely; the texts keep the order in which they were
        // drawn.
        for (const TRec::TOp& op : page.Ops)
            if (op.Kind == TRec::opText && op.How.CellWidth == 0) texts.push_back(op.Text);
        return texts;
    }
};

} // namespace

TEST_F(PrintFixture, PageLayoutOnTheFixedPageAtTheWindowSettings)
{
    print.SetLines(NumberedLines(200));
    // 200 lines at 83 a page fill 83, 83 and 34 rows.
    EXPECT_EQ(print.GetPageCount(target), 3);
    // 8.25 points at 300 dpi: cells 17 pixels wide, lines 35 high; 2009 pixels between the
    // margins take 118 "W"; 2917 pixels from top to bottom margin take 83 lines.
    EXPECT_EQ(print.CharWidth(), 17);
    EXPECT_EQ(print.LineHeight(), 35);
    EXPECT_EQ(print.MaxCol(), 118);
    ASSERT_EQ(print.Pages().size(), 3u);
    // Page starts are zero-based line indexes: page 2 begins at index 83, which is Line84.
    EXPECT_EQ(print.Pages()[1].Line, 83);
    EXPECT_EQ(print.Pages()[2].Line, 166);
    EXPECT_TRUE(target.Pages.empty()); // counting draws nothing

    print.Print(target);
    ASSERT_EQ(target.Pages.size(), 3u);
    EXPECT_EQ(target.BeginCount, 1);
    EXPECT_EQ(target.EndCount, 1);
    const auto first = RowTexts(target.Pages[0]);
    ASSERT_EQ(first.size(), 83u);
    EXPECT_EQ(first.front(), "Line1=7");
    EXPECT_EQ(first.back(), "Line83=581");
    EXPECT_EQ(RowTexts(target.Pages[2]).size(), 34u);
    // The first row of a later page sits on the top margin.
    EXPECT_EQ(Rows(target.Pages[1]).begin()->first, print.Margins().PTop);
    // The text area is filled with the page colour first.
    EXPECT_EQ(target.Pages[0].Ops.front().Kind, TRec::opFillRect);
    EXPECT_EQ(target.Pages[0].Ops.front().BrushColor, clWhite);
}

TEST_F(PrintFixture, PrintingTwiceGivesTheSamePages)
{
    const auto lines = NumberedLines(120);
    print.SetLines(lines);
    print.SetLines(lines); // replaces, never appends
    EXPECT_EQ(print.Lines().size(), 120u);
    TRec again;
    print.Print(target);
    print.SetLines(lines);
    print.Print(again);
    ASSERT_EQ(target.Pages.size(), 2u);
    ASSERT_EQ(again.Pages.size(), 2u);
    // 120 lines need two pages, and both runs must put the same text on them.
    for (std::size_t p = 0; p < 2; ++p) EXPECT_EQ(RowTexts(target.Pages[p]), RowTexts(again.Pages[p]));
}

TEST_F(PrintFixture, LineNumbersShiftTheTextAndCountFromTheOffset)
{
    print.SetLines(NumberedLines(150));
    print.LineNumbers = true;
    print.LineOffset = 850; // the last number is 1000: four digits and ": "
    print.Print(target);
    // Numbers 851..1000 need six characters for "1000: ", so the text moves right by 6 * 17 = 102
    // pixels, from 230 to 332.
    EXPECT_EQ(print.Margins().PLeft, 230 + 6 * 17);
    const auto numbers = FreeTexts(target.Pages[0]);
    ASSERT_EQ(numbers.size(), 83u);
    EXPECT_EQ(numbers[0], "851: ");
    EXPECT_EQ(FreeTexts(target.Pages[1]).back(), "1000: ");
    for (const TRec::TOp& op : target.Pages[0].Ops) {
        if (op.Kind != TRec::opText || op.How.CellWidth != 0) continue;
        // Each number is right-aligned to end where the text begins; "851: " has five characters,
        // so it starts 85 pixels left of PLeft.
        EXPECT_EQ(op.X + static_cast<int>(op.Text.size()) * 17, print.Margins().PLeft);
        EXPECT_EQ(op.Font.Color, clBlack);
        EXPECT_TRUE(op.Font.Style().Empty());
        EXPECT_TRUE(op.How.Opaque);
        EXPECT_EQ(op.BrushColor, clWhite);
    }

    // In the margin, the text keeps its place.
    print.LineNumbersInMargin = true;
    TRec inMargin;
    print.Print(inMargin);
    // With the numbers in the margin, the text starts at the unmoved margin of 230 while the
    // numbers still print.
    EXPECT_EQ(print.Margins().PLeft, 230);
    EXPECT_EQ(FreeTexts(inMargin.Pages[0])[0], "851: ");
}

TEST_F(PrintFixture, LongLinesAreCutOrWrappedWithinTheTextWidth)
{
    const std::string solid(300, 'x');
    // Each piece is "size-N, " with N the length so far, which gives blanks, commas and hyphens to
    // break at.
    std::string words;
    while (words.size() < 250) words += "size-" + std::to_string(words.size()) + ", ";
    print.SetLines({solid, words, "a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p.q.r.s.t.u.v.w.x.y.z.a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p.q.r.s.t.u.v.w.x.y.z.a.b.c.d.e.f.g.h.i.j.k.l.m.n"});
    print.Print(target);
    const auto rows = RowTexts(target.Pages[0]);
    ASSERT_GE(rows.size(), 5u);
    // 300 x's with no break point fill 118, then 118, then the remaining 64 columns.
    EXPECT_EQ(rows[0], std::string(118, 'x'));
    EXPECT_EQ(rows[1], std::string(118, 'x'));
    EXPECT_EQ(rows[2], std::string(64, 'x'));
    std::string rejoined;
    std::size_t i = 3;
    // Word rows are collected until they add up to the word line; only the last of them may end in
    // another character.
    for (; i < rows.size() && rejoined.size() < words.size(); ++i) {
        EXPECT_LE(rows[i].size(), 118u);
        // Rows of the word line end after a blank, comma or hyphen.
        if (rejoined.size() + rows[i].size() < words.size()) {
            EXPECT_TRUE(rows[i].back() == ' ' || rows[i].back() == '-');
        }
        rejoined += rows[i];
    }
    EXPECT_EQ(rejoined, words);
    // The dotted line has no blank, comma or hyphen: it breaks after dots.
    ASSERT_EQ(rows.size(), i + 2);
    // The 131-character dotted line needs exactly two rows, and the first of them breaks after a
    // dot.
    EXPECT_EQ(rows[i].back(), '.');
    EXPECT_LE(rows[i].size(), 118u);
}

TEST_F(PrintFixture, ABlankJustPastTheTextWidthNeitherPrintsNorCountsARowOfItsOwn)
{
    // 118 columns fit: the blank after the a's falls on column 119.
    const std::string line = std::string(118, 'a') + " " + std::string(118, 'b');
    std::vector<std::string> lines = NumberedLines(81);
    lines.push_back(line);
    lines.push_back("after");
    print.SetLines(lines);
    print.Print(target);
    // 81 + 2 rows + "after" fill the 83 rows of page 1 and one of page 2.
    ASSERT_EQ(print.Pages().size(), 2u);
    // Line indexes 0..80 are numbered lines, 81 is the long one and 82 is "after", which starts
    // page 2. Had the dropped blank made a row, the b's would have been pushed to page 2.
    EXPECT_EQ(print.Pages()[1].Line, 82);
    const auto page1 = RowTexts(target.Pages[0]);
    ASSERT_EQ(page1.size(), 83u);
    EXPECT_EQ(page1[81], std::string(118, 'a')) << "the blank is clipped at the text width";
    EXPECT_EQ(page1[82], std::string(118, 'b'));
    EXPECT_EQ(RowTexts(target.Pages[1]), std::vector<std::string>{"after"});
}

TEST_F(PrintFixture, WithoutWrapALongLineIsClippedAtTheTextWidth)
{
    print.Wrap = false;
    print.SetLines({std::string(300, 'y'), "short"});
    print.Print(target);
    const auto rows = RowTexts(target.Pages[0]);
    ASSERT_EQ(rows.size(), 2u);
    // 17 * 118 is 2006, so the clipped row holds 118 y's.
    EXPECT_EQ(rows[0], std::string(2006 / 17, 'y'));
    EXPECT_EQ(rows[1], "short");
}

TEST_F(PrintFixture, APageBreakMayFallBetweenTheRowsOfAWrappedLine)
{
    std::vector<std::string> lines = NumberedLines(82);
    // A 246-character line wraps into rows of 118, 118 and 10; after 82 numbered lines, only its
    // first row fits on page 1.
    lines.push_back(std::string(118, 'a') + std::string(118, 'b') + std::string(10, 'c'));
    lines.push_back("after");
    print.SetLines(lines);
    std::vector<std::pair<int, int>> printedLines;
    print.OnPrintLine = [&](TObject*, int line, int page) { printedLines.emplace_back(line, page); };
    print.Print(target);
    ASSERT_EQ(print.Pages().size(), 2u);
    EXPECT_EQ(print.Pages()[1].Line, 82);
    EXPECT_EQ(print.Pages()[1].Row, 1);
    const auto page1 = RowTexts(target.Pages[0]);
    ASSERT_EQ(page1.size(), 83u);
    EXPECT_EQ(page1.back(), std::string(118, 'a'));
    const auto page2 = RowTexts(target.Pages[1]);
    ASSERT_EQ(page2.size(), 3u);
    EXPECT_EQ(page2[0], std::string(118, 'b'));
    EXPECT_EQ(page2[1], std::string(10, 'c'));
    EXPECT_EQ(page2[2], "after");
    // Every row stays above the bottom margin.
    for (const auto& page : target.Pages) {
        for (const auto& [y, text] : Rows(page)) EXPECT_LE(y + print.LineHeight(), print.Margins().PBottom);
    }
    // The split line is reported on both pages.
    ASSERT_EQ(printedLines.size(), 85u);
    EXPECT_EQ(printedLines[82], std::make_pair(83, 1));
    EXPECT_EQ(printedLines[83], std::make_pair(83, 2));
    EXPECT_EQ(printedLines[84], std::make_pair(84, 2));
}

TEST_F(PrintFixture, EmptyTextPrintsOnePageWithHeaderAndFooter)
{
    // With no text the engine still prints one page, so the header and footer appear once.
    print.Header().Add("$TITLE$", nullptr, taLeftJustify, 1);
    print.Footer().Add("Page $PAGENUM$ of $PAGECOUNT$", nullptr, taRightJustify, 1);
    print.Title = "Tubes.ini";
    print.Print(target);
    ASSERT_EQ(target.Pages.size(), 1u);
    EXPECT_TRUE(RowTexts(target.Pages[0]).empty());
    EXPECT_EQ(FreeTexts(target.Pages[0]), (std::vector<std::string>{"Tubes.ini", "Page 1 of 1"}));
    EXPECT_EQ(target.Title, "Tubes.ini");
    // Once set, DocTitle names the job in place of Title.
    print.DocTitle = "Job";
    TRec second;
    print.Print(second);
    EXPECT_EQ(second.Title, "Job");
}

TEST_F(PrintFixture, CopiesRepeatThePageRangeWithOneEnd)
{
    print.SetLines(NumberedLines(200));
    // Two copies of three pages make six pages in one job.
    print.Copies = 2;
    print.Footer().Add("$PAGENUM$/$PAGECOUNT$", nullptr, taCenter, 1);
    print.PageOffset = 10;
    std::vector<std::pair<TCodePrintStatus, int>> statuses;
    print.OnPrintStatus = [&](TObject*, TCodePrintStatus s, int page, bool&) { statuses.emplace_back(s, page); };
    print.Print(target);
    ASSERT_EQ(target.Pages.size(), 6u);
    EXPECT_EQ(target.BeginCount, 1);
    EXPECT_EQ(target.EndCount, 1);
    // PageOffset adds to $PAGENUM$ only: the first page shows 11/3, and the last page of the
    // second copy shows 13/3.
    EXPECT_EQ(FreeTexts(target.Pages[0]), std::vector<std::string>{"11/3"});
    EXPECT_EQ(FreeTexts(target.Pages[5]), std::vector<std::string>{"13/3"});
    ASSERT_EQ(statuses.size(), 8u);
    // There are eight statuses: psBegin, psNewPage for pages 1..3 of each copy, and psEnd. The
    // page numbers carry no offset, so index 4 is the second copy's page 1.
    EXPECT_EQ(statuses.front(), std::make_pair(psBegin, 1));
    EXPECT_EQ(statuses[4], std::make_pair(psNewPage, 1));
    EXPECT_EQ(statuses.back(), std::make_pair(psEnd, 3));
}

TEST_F(PrintFixture, PageRangesAreLimitedToThePagesThatExist)
{
    print.SetLines(NumberedLines(200));
    struct Case {
        int start, end;
        bool printed;
        std::vector<std::string> firstRows; // first row of each printed page
    } cases[] = {
        {1, -1, true, {"Line1=7", "Line84=588", "Line167=1169"}},
        {2, 99, true, {"Line84=588", "Line167=1169"}},
        {-5, 1, true, {"Line1=7"}},
        {3, 3, true, {"Line167=1169"}},
        {5, 9, false, {}},
        {3, 1, false, {}},
        {0, 0, false, {}},
    };
    // An end of -1 means the last page, an end past the last page is cut to it, and a start below
    // 1 is raised to 1. A start past the last page, a start after the end, or 0..0 prints nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
        TRec t;
        EXPECT_EQ(print.PrintPages(t, c.start, c.end), c.printed);
        std::vector<std::string> firstRows;
        for (const auto& page : t.Pages)
            if (!RowTexts(page).empty()) firstRows.push_back(RowTexts(page).front());
        EXPECT_EQ(firstRows, c.firstRows);
        EXPECT_EQ(t.EndCount, c.printed ? 1 : 0);
        // A job begun for a range past the last page is dropped, not ended.
        EXPECT_EQ(t.AbortCount, c.printed ? 0 : t.BeginCount);
        EXPECT_FALSE(t.InJob);
    }
    // A range that is empty whatever the page count begins no job.
    TRec none;
    EXPECT_FALSE(print.PrintPages(none, 3, 1));
    EXPECT_EQ(none.BeginCount, 0);
}

TEST_F(PrintFixture, WhatThePrintBeginHandlerChangesIsPrinted)
{
    // The pages are laid out after psBegin: a header, title and font set there are printed and
    // counted.
    print.SetLines(NumberedLines(200));
    // Page count in the window font, taken before the handler enlarges the font.
    const int plainPages = print.GetPageCount(target);
    print.OnPrintStatus = [&](TObject*, TCodePrintStatus s, int, bool&) {
        if (s != psBegin) return;
        print.Title = "Set at the start";
        print.Header().Add("$TITLE$", nullptr, taLeftJustify, 1);
        print.SetFont(PrintFont("MS Sans Serif", 16.5)); // twice the size: twice the pages
    };
    print.Print(target);
    // The layout the print used, made after psBegin, matches the pages produced.
    ASSERT_EQ(target.Pages.size(), print.Pages().size());
    EXPECT_GT(static_cast<int>(target.Pages.size()), plainPages);
    EXPECT_EQ(FreeTexts(target.Pages[0]), std::vector<std::string>{"Set at the start"});
    for (const TRec::TOp& op : target.Pages[0].Ops) {
        if (op.Kind == TRec::opText && op.How.CellWidth > 0) {
            EXPECT_EQ(op.How.CellWidth, print.CharWidth());
        }
    }
    // The cells now exceed the 17 pixels of the 8.25-point font.
    EXPECT_GT(print.CharWidth(), 17);
    // Every row stays above the bottom margin in the new font.
    for (const auto& page : target.Pages)
        for (const auto& [y, text] : Rows(page)) EXPECT_LE(y + print.LineHeight(), print.Margins().PBottom);
}

TEST_F(PrintFixture, AbortAtTheSecondPageEndsTheJobWithOnePage)
{
    print.SetLines(NumberedLines(200));
    std::vector<TCodePrintStatus> statuses;
    int linesPrinted = 0;
    print.OnPrintLine = [&](TObject*, int, int page) {
        EXPECT_EQ(page, 1);
        ++linesPrinted;
    };
    print.OnPrintStatus = [&](TObject*, TCodePrintStatus s, int page, bool& abort) {
        statuses.push_back(s);
        // Setting abort on the notice for page 2 stops the job before any line of page 2 prints.
        if (s == psNewPage && page == 2) abort = true;
    };
    print.Print(target);
    // Only page 1's 83 lines are reported, the job is aborted rather than ended, and the page
    // begun for page 2 carries no rows.
    EXPECT_EQ(linesPrinted, 83);
    EXPECT_EQ(target.AbortCount, 1);
    EXPECT_EQ(target.EndCount, 0);
    EXPECT_EQ(statuses, (std::vector<TCodePrintStatus>{psBegin, psNewPage, psNewPage}));
    EXPECT_TRUE(RowTexts(target.Pages.back()).empty());
}

TEST_F(PrintFixture, ADeviceThatRefusesReportsAnError)
{
    print.SetLines(NumberedLines(200));
    // A target that cannot begin a job makes Print throw ECodeEditError with this message, and no
    // job is counted.
    target.CanBegin = false;
    try {
        print.Print(target);
        FAIL() << "no error";
    } catch (const ECodeEditError& e) {
        EXPECT_STREQ(e.what(), "Printer error.");
    }
    EXPECT_EQ(target.BeginCount, 0);

    TRec noPage;
    // Failing to start a page aborts the job already begun and throws.
    noPage.CanStartPage = false;
    EXPECT_THROW(print.Print(noPage), ECodeEditError);
    EXPECT_EQ(noPage.AbortCount, 1);
    EXPECT_EQ(noPage.EndCount, 0);

    // An exception from a handler aborts the job too.
    TRec thrown;
    print.OnPrintLine = [](TObject*, int line, int) {
        // The exception reaches the caller as it was thrown, after the job has been aborted.
        if (line == 5) throw std::runtime_error("stop");
    };
    EXPECT_THROW(print.Print(thrown), std::runtime_error);
    EXPECT_EQ(thrown.AbortCount, 1);
    EXPECT_FALSE(thrown.InJob);
}

TEST_F(PrintFixture, SelectedOnlyPrintsTheSelectionInEachMode)
{
    const std::vector<std::string> lines = {"0123456789", "abcdefghij", "ABCDEFGHIJ", "klmnopqrst"};
    // Builds an editor snapshot over lines. BlockBegin and BlockEnd are {character, line}, both
    // one-based, and the end character is not included, as the cases show.
    auto source = [&](TCodeSelectionMode mode, TBufferCoord b, TBufferCoord e) {
        TCodePrintSource s;
        s.LineCount = lines.size();
        s.Line = [&](std::size_t i) { return std::string_view(lines[i]); };
        s.Font = PrintFont("MS Sans Serif", 8.25);
        s.SelAvail = true;
        s.BlockBegin = b;
        s.BlockEnd = e;
        s.SelectionMode = mode;
        return s;
    };
    print.SelectedOnly = true;
    struct Case {
        TCodeSelectionMode mode;
        TBufferCoord b, e;
        std::vector<std::string> rows;
    } cases[] = {
        {smColumn, {3, 2}, {6, 4}, {"cde", "CDE", "mno"}},
        {smColumn, {6, 4}, {3, 2}, {"cde", "CDE", "mno"}}, // ends in any order
        {smNormal, {3, 2}, {6, 3}, {"cdefghij", "ABCDE"}},
        {smNormal, {3, 2}, {6, 2}, {"cde"}},
        {smLine, {3, 2}, {6, 3}, {"abcdefghij", "ABCDEFGHIJ"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        TRec t;
        print.CopyFromEditor(source(c.mode, c.b, c.e));
        ASSERT_TRUE(print.PrintPages(t, 1, -1));
        ASSERT_EQ(t.Pages.size(), 1u);
        std::vector<std::string> rows;
        for (const auto& [y, text] : Rows(t.Pages[0])) rows.push_back(text);
        EXPECT_EQ(rows, c.rows);
    }

    // Without a selection nothing is printed.
    TCodePrintSource none = source(smNormal, {1, 1}, {1, 1});
    none.SelAvail = false;
    print.CopyFromEditor(none);
    TRec t;
    EXPECT_FALSE(print.PrintPages(t, 1, -1));
    EXPECT_EQ(t.BeginCount, 0);
}

TEST_F(PrintFixture, SelectedOnlyWithTabsTakesTheExpandedColumns)
{
    // Characters 3..5 of the first line are "b", tab, "c": columns 5 to 9 after expansion.
    const std::vector<std::string> lines = {"a\tb\tc", "0123456789abcdef"};
    TCodePrintSource s;
    s.LineCount = lines.size();
    s.Line = [&](std::size_t i) { return std::string_view(lines[i]); };
    s.Font = PrintFont("MS Sans Serif", 8.25);
    // TabWidth 4 turns "a", tab, "b", tab, "c" into "a   b   c": character 3, the b, lands on
    // column 5, and the end past the c keeps the line to its end.
    s.TabWidth = 4;
    s.SelAvail = true;
    s.BlockBegin = {3, 1};
    s.BlockEnd = {6, 1};
    s.SelectionMode = smNormal;
    print.SelectedOnly = true;
    print.CopyFromEditor(s);
    EXPECT_EQ(print.Lines()[0], "a   b   c");
    print.Print(target);
    EXPECT_EQ(RowTexts(target.Pages[0]), std::vector<std::string>{"b   c"});

    // A column block from character 3 of line 1 (column 5) to character 8 of line 2.
    s.BlockEnd = {8, 2};
    s.SelectionMode = smColumn;
    print.CopyFromEditor(s);
    TRec block;
    print.Print(block);
    EXPECT_EQ(RowTexts(block.Pages[0]), (std::vector<std::string>{"b  ", "456"}));
}

TEST_F(PrintFixture, HighlighterFontsAndColours)
{
    TCodeIniHighlighter ini;
    ApplyIniEditorColors(ini);
    print.SetHighlighter(&ini);
    // Rows keep their plain text while each token is drawn in its attribute's colours.
    print.SetLines({"[Copper]", "Key=\"a b\" ; x", "; note"});
    print.Colors = true;
    print.Print(target);
    struct Expect {
        std::string text;
        TColor color, background;
        TFontStyles style;
    };
    std::vector<Expect> got;
    for (const auto& op : target.Pages[0].Ops)
        if (op.Kind == TRec::opText && op.How.CellWidth > 0) got.push_back({op.Text, op.Font.Color, op.BrushColor, op.Font.Style()});
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(got[0].text, "[Copper]");
    EXPECT_EQ(got[0].color, clWhite);
    // 16744448 is 0xFF8000, the section background that ApplyIniEditorColors sets.
    EXPECT_EQ(got[0].background, 16744448);
    EXPECT_TRUE(got[0].style.Empty());
    EXPECT_EQ(got[1].text, "Key");
    EXPECT_EQ(got[1].color, clMaroon);
    EXPECT_EQ(got[1].background, clWhite);
    // Index 3 skips the key and the '=' in front of the string.
    EXPECT_EQ(got[3].text, "\"a b\"");
    EXPECT_EQ(got[3].color, 11170560);
    EXPECT_EQ(got.back().text, "; note");
    EXPECT_EQ(got.back().color, clGreen);
    EXPECT_EQ(got.back().style, TFontStyles{fsItalic});
    EXPECT_EQ(RowTexts(target.Pages[0]), (std::vector<std::string>{"[Copper]", "Key=\"a b\" ; x", "; note"}));

    // Without colours the styles stay and the colours are the font's.
    print.Colors = false;
    TRec plain;
    print.Print(plain);
    for (const auto& op : plain.Pages[0].Ops) {
        if (op.Kind != TRec::opText || op.How.CellWidth == 0) continue;
        EXPECT_EQ(op.Font.Color, clBlack);
        EXPECT_EQ(op.BrushColor, clWhite);
        if (op.Text == "; note") {
            EXPECT_EQ(op.Font.Style(), TFontStyles{fsItalic});
        }
    }
}

TEST_F(PrintFixture, HighlightedTokensSplitAcrossWrappedRows)
{
    TCodeIniHighlighter ini;
    print.SetHighlighter(&ini);
    std::string value;
    // 40 pieces of six characters, "100.5," to "139.5,", plus the nine characters of "MetricOD=",
    // make 249 characters. The line therefore wraps through numbers and commas, and the rows must
    // still rejoin to it.
    for (int i = 0; i < 40; ++i) value += std::to_string(100 + i) + ".5,";
    const std::string line = "MetricOD=" + value;
    print.SetLines({line});
    print.Print(target);
    const auto rows = RowTexts(target.Pages[0]);
    std::string rejoined;
    for (const auto& r : rows) {
        EXPECT_LE(r.size(), 118u);
        rejoined += r;
    }
    EXPECT_EQ(rejoined, line);
    EXPECT_GE(rows.size(), 2u);
}

TEST_F(PrintFixture, EveryPageMeasuresItsLineNumbersInThePrintFont)
{
    // Each line ends in a bold number; the recording target measures bold wider. The text must
    // start at the same place on every page.
    TCodeIniHighlighter ini;
    ini.NumberAttri()->SetStyle({fsBold});
    print.SetHighlighter(&ini);
    print.SetLines(NumberedLines(200));
    print.LineNumbers = true;
    print.Print(target);
    ASSERT_EQ(target.Pages.size(), 3u);
    // "200: " is five cells of 17 added to the margin of 230, however wide the bold numbers in the
    // text measure.
    const int left = 230 + 5 * 17; // "200: " in the print font
    for (std::size_t p = 0; p < target.Pages.size(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        std::set<int> numberEnds, textStarts;
        for (const TRec::TOp& op : target.Pages[p].Ops) {
            if (op.Kind != TRec::opText) continue;
            if (op.How.CellWidth == 0)
                numberEnds.insert(op.X + static_cast<int>(op.Text.size()) * 17);
            else if (op.Text.rfind("Line", 0) == 0)
                textStarts.insert(op.X);
        }
        EXPECT_EQ(numberEnds, std::set<int>{left});
        EXPECT_EQ(textStarts, std::set<int>{left});
    }
    // The canvas is left in the print font after a highlighted page.
    EXPECT_EQ(target.Font(), print.Font());
}

TEST_F(PrintFixture, AHighlighterThatGoesIsDropped)
{
    auto ini = std::make_unique<TCodeIniHighlighter>();
    print.SetHighlighter(ini.get());
    ini.reset();
    // Destroying the highlighter clears the print's pointer to it, so the print that follows draws
    // plain text.
    EXPECT_EQ(print.Highlighter(), nullptr);
    print.SetLines({"a=b"});
    print.Print(target);
    EXPECT_EQ(RowTexts(target.Pages[0]), std::vector<std::string>{"a=b"});
}

TEST_F(PrintFixture, TheFixedPageOrThePrinterPage)
{
    print.SetLines(NumberedLines(200));
    TCodePrinterMetrics letter{2550, 3300, 2450, 3200, 50, 50, 300, 300};
    target.Printer = letter;
    // With printer metrics present, the page comes from the printer and reports its printable
    // width of 2450; after the reset the fixed page is back.
    EXPECT_EQ(print.GetPageCount(target), 3);
    EXPECT_TRUE(print.PrinterInfo().FromPrinter());
    EXPECT_EQ(print.PrinterInfo().PrintableWidth(), 2450);
    target.Printer.reset();
    print.GetPageCount(target);
    EXPECT_FALSE(print.PrinterInfo().FromPrinter());
}

TEST_F(PrintFixture, SelectedOnlyKeepsTheColoursOfTheWholeLine)
{
    // The tokens come from the whole line, so a block that starts inside a key still prints it
    // as a key (scanning the cut text alone would make "ey=1" a key and "1" text).
    TCodeIniHighlighter ini;
    ApplyIniEditorColors(ini);
    const std::vector<std::string> lines = {"Key=1", "Kez=\"s\""};
    TCodePrintSource s;
    s.LineCount = lines.size();
    s.Line = [&](std::size_t i) { return std::string_view(lines[i]); };
    s.Font = PrintFont("MS Sans Serif", 8.25);
    s.Highlighter = &ini;
    s.SelAvail = true;
    // A column block over characters 2..5 of both lines cuts out ey=1 and ez=" ; the "=" and the
    // "1" print in the font's black.
    s.BlockBegin = {2, 1};
    s.BlockEnd = {6, 2};
    s.SelectionMode = smColumn;
    print.SelectedOnly = true;
    print.Colors = true;
    print.CopyFromEditor(s);
    print.Print(target);
    std::vector<std::pair<std::string, TColor>> got;
    for (const auto& op : target.Pages[0].Ops)
        if (op.Kind == TRec::opText && op.How.CellWidth > 0) got.emplace_back(op.Text, op.Font.Color);
    const std::vector<std::pair<std::string, TColor>> expected = {
        {"ey", clMaroon}, {"=", clBlack}, {"1", clBlack}, {"ez", clMaroon}, {"=", clBlack}, {"\"", 11170560}};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(RowTexts(target.Pages[0]), (std::vector<std::string>{"ey=1", "ez=\""}));
}

TEST_F(PrintFixture, MarginsWiderThanThePageStillPrintEveryCharacter)
{
    // Left and right margins overlap and top and bottom leave no room: one column and one row per
    // page, and the job ends.
    print.Margins().SetLeft(150);
    print.Margins().SetRight(150);
    print.Margins().SetTop(200);
    print.Margins().SetBottom(200);
    print.SetLines({"abc", "de"});
    // Overlapping margins leave room for one column and one row, so the five characters of "abc"
    // and "de" need five pages.
    EXPECT_EQ(print.GetPageCount(target), 5);
    EXPECT_EQ(print.MaxCol(), 1);
    print.Print(target);
    ASSERT_EQ(target.Pages.size(), 5u);
    std::string printed;
    for (const auto& page : target.Pages)
        for (const auto& row : RowTexts(page)) printed += row;
    EXPECT_EQ(printed, "abcde");
    EXPECT_EQ(target.EndCount, 1);
}

namespace {

// A printer font whose bold-italic-underlined-struck-out face averages wider than its plain
// "W", as a monospaced face may on a real printer: the print's cells are wider than the "W".
struct TWideCellTarget : TRec {
    int Extra = 0;
    TCodeTextMetrics TextMetrics() override
    {
        TCodeTextMetrics m = TRec::TextMetrics();
        // Only the face with all four styles averages Extra pixels wider, and the test expects the
        // print's cells to follow it to 17 + Extra.
        if (FFont.bold() && FFont.italic() && FFont.underline() && FFont.strikeOut()) m.AveCharWidth += Extra;
        return m;
    }
};

std::string Digits(std::size_t length)
{
    // Repeats 0..9, so a solid line has no blank, comma, hyphen or dot to break at.
    std::string s;
    for (std::size_t i = 0; i < length; ++i) s += static_cast<char>('0' + i % 10);
    return s;
}

} // namespace

TEST_F(PrintFixture, CellsWiderThanTheWStillPrintEveryCharacterInsideTheTextWidth)
{
    std::string words;
    while (words.size() < 260) words += "size-" + std::to_string(words.size()) + ", ";
    std::string dotted;
    while (dotted.size() < 200) dotted += "v" + std::to_string(dotted.size()) + ".";
    const std::string tubes = "ImperialOD=1/4,3/8,1/2,5/8,3/4,7/8,1-1/8,1-3/8,1-5/8,2-1/8,2-5/8,3-1/8,3-5/8,"
                              "4-1/8,5-1/8,6-1/8,8-1/8,10-1/8,12-1/8";
    struct Case {
        const char* what;
        std::string line;
        int extra;
        bool highlight, lineNumbers;
    } cases[] = {
        {"solid, cells 3 wider", "k=" + Digits(298), 3, false, false},
        {"solid, cells 1 wider, numbered", "k=" + Digits(198), 1, false, true},
        {"blanks, commas, hyphens", words, 3, false, false},
        {"dots only", dotted, 5, false, true},
        {"highlighted tubes", tubes + "," + tubes, 3, true, false},
        {"highlighted solid, numbered", "k=" + Digits(250), 9, true, true},
    };
    TCodeIniHighlighter ini;
    ini.KeyAttri()->SetStyle({fsBold});
    print.SetHighlighter(&ini);
    // Each case gets a fresh wide target, and the print's highlight and line-number switches
    // follow the case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        print.Highlight = c.highlight;
        print.LineNumbers = c.lineNumbers;
        print.SetLines({c.line, "after"});
        TWideCellTarget wide;
        wide.Extra = c.extra;
        print.Print(wide);
        // Every text drawn in cells must lie between the left and right margins at the widened
        // cell width, and every character must print, in order.
        ASSERT_EQ(print.CharWidth(), 17 + c.extra);
        std::string printed;
        for (const auto& page : wide.Pages) {
            for (const TRec::TOp& op : page.Ops) {
                if (op.Kind != TRec::opText || op.How.CellWidth <= 0) continue;
                EXPECT_GE(op.X, print.Margins().PLeft) << op.Text;
                const int right = op.X + static_cast<int>(op.Text.size()) * op.How.CellWidth;
                EXPECT_LE(right, print.Margins().PRight) << op.Text;
            }
            for (const auto& row : RowTexts(page)) printed += row;
        }
        EXPECT_EQ(printed, c.line + "after");
    }
}
