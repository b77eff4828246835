// Word wrap: rows of lines at several widths, positions both ways, and the mapping following
// inserted, deleted and replaced lines of the line store.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "editor/CodeEditTextBuffer.h"
#include "editor/CodeEditWordWrap.h"
#include "editor/CodeHighlighterIni.h"

namespace {

// An editor as far as word wrap sees it: a line store, a window width and a highlighter, with
// the store's changes passed to the plug-in as the editor passes them.
struct Host : ICodeWordWrapHost {
    TCodeEditStringList lines;
    int chars = 40;
    TCodeCustomHighlighter* highlighter = nullptr;
    std::unique_ptr<TCodeWordWrapPlugin> wrap;

    TCodeEditStringList& Lines() override { return lines; }
    int CharsInWindow() const override { return chars; }
    TCodeCustomHighlighter* Highlighter() const override { return highlighter; }

    void Start()
    {
        wrap = std::make_unique<TCodeWordWrapPlugin>(this);
        lines.OnLinesInserted = [this](TObject*, int index, int count) { wrap->LinesInserted(index, count); };
        lines.OnLinesDeleted = [this](TObject*, int index, int count) { wrap->LinesDeleted(index, count); };
        lines.OnLinesReplaced = [this](TObject*, int index, int count) { wrap->LinesReplaced(index, count); };
        lines.OnLinesCleared = [this](TObject*) { wrap->Reset(); };
    }
    std::vector<int> Rows(int line) const
    {
        std::vector<int> rows;
        const int first = wrap->LineToFirstRow(line);
        for (int r = 0; r < wrap->RowsOfLine(line); ++r) rows.push_back(wrap->GetRowLength(first + r));
        return rows;
    }
};

std::vector<int> WrapRows(std::string_view line, int width, const TCodeCharSet& breaks, int tabWidth = 8)
{
    std::vector<uint8_t> rows;
    TCodeWordWrapPlugin::WrapLine(line, width, std::max(1, width - width / 3), tabWidth, breaks, rows);
    return std::vector<int>(rows.begin(), rows.end());
}

TCodeCharSet Blanks()
{
    TCodeCharSet set;
    for (int c = 0; c <= 32; ++c) set.set(static_cast<std::size_t>(c));
    return set;
}

} // namespace

TEST(WordWrap, RowsOfALineAtSeveralWidths)
{
    const std::string fox = "The quick brown fox jumps over the lazy dog";
    struct Case {
        std::string line;
        int width;
        std::vector<int> rows;
    } cases[] = {
        {std::string(100, 'x'), 40, {40, 40, 20}},
        {"short", 40, {5}},
        {"", 40, {0}},
        {std::string(40, 'x'), 40, {40}},
        {fox, 10, {10, 10, 11, 9, 3}}, // "jumps over " keeps the blank at the edge
        {fox, 15, {16, 15, 12}},
        {fox, 20, {20, 20, 3}},
        // One character per row; a blank at the edge joins the row before it.
        {fox, 1, {1, 1, 2, 1, 1, 1, 1, 2, 1, 1, 1, 1, 2, 1, 1, 2, 1, 1, 1, 1, 2, 1, 1, 1, 2, 1, 1, 2, 1, 1, 1, 2, 1, 1, 1}},
        // Width is held to 1..255: 0 is 1, 1000 is 255.
        {"abc", 0, {1, 1, 1}},
        {std::string(300, 'x'), 1000, {255, 45}},
        // Blanks at the edge hang, but a row stays within 255.
        {std::string(300, ' '), 255, {255, 45}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 20) + " / " + std::to_string(c.width));
        EXPECT_EQ(WrapRows(c.line, c.width, Blanks()), c.rows);
    }
}

TEST(WordWrap, ARowOver255IsShortenedOverTrailingTabs)
{
    // 250 letters, a tab expanded to six filler tabs, then "y": the blank run would make the row
    // 256 long; it is cut at 255 and gives back the filler tabs down to 248 at most.
    std::string line = std::string(250, 'x') + std::string(6, '\t') + "y";
    EXPECT_EQ(WrapRows(line, 250, Blanks(), 8), (std::vector<int>{250, 7}));
    EXPECT_EQ(WrapRows(std::string(255, 'x') + std::string(8, '\t') + "y", 255, Blanks(), 8), (std::vector<int>{255, 9}));
}

TEST(WordWrap, TheMappingOfAStoreAndItsPositions)
{
    Host host;
    host.lines.Assign(std::vector<std::string>{"first", std::string(100, 'x'), "", "a\tb", "last line"});
    host.chars = 40;
    host.Start();
    ASSERT_NO_THROW(host.wrap->CheckInvariants());
    EXPECT_EQ(host.wrap->RowCount(), 1 + 3 + 1 + 1 + 1);
    EXPECT_EQ(host.Rows(2), (std::vector<int>{40, 40, 20}));
    EXPECT_EQ(host.Rows(4), std::vector<int>{9}); // "a", tab to column 9, "b"
    EXPECT_EQ(host.wrap->LineToFirstRow(5), 7);

    struct Case {
        TDisplayCoord buffer; // (column in the expanded line, line)
        TDisplayCoord display;
    } cases[] = {
        {{1, 1}, {1, 1}},  {{3, 1}, {3, 1}},  {{1, 2}, {1, 2}},   {{40, 2}, {40, 2}}, {{41, 2}, {1, 3}},
        {{81, 2}, {1, 4}}, {{101, 2}, {21, 4}}, {{1, 3}, {1, 5}}, {{9, 4}, {9, 6}},   {{5, 5}, {5, 7}},
        {{3, 8}, {3, 10}}, // beyond the text: the offset from its end is kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.buffer.Column) + "," + std::to_string(c.buffer.Row));
        EXPECT_EQ(host.wrap->BufferToDisplayPos(c.buffer), c.display);
        EXPECT_EQ(host.wrap->DisplayToBufferPos(c.display), BufferCoord(c.buffer.Column, c.buffer.Row));
    }
    // A column past a row's end is held at the row's end plus one; on the last row of a line at
    // the window width plus one.
    EXPECT_EQ(host.wrap->DisplayToBufferPos(DisplayCoord(60, 2)), BufferCoord(41, 2));
    EXPECT_EQ(host.wrap->DisplayToBufferPos(DisplayCoord(60, 4)), BufferCoord(121, 2));
    EXPECT_EQ(host.wrap->DisplayToBufferPos(DisplayCoord(60, 5)), BufferCoord(41, 3));

    EXPECT_EQ(host.wrap->GetRowLength(1), 5);
    EXPECT_THROW(host.wrap->GetRowLength(0), EStringListError);
    EXPECT_THROW(host.wrap->GetRowLength(8), EStringListError);
}

TEST(WordWrap, InsertedDeletedAndReplacedLinesShiftTheRowsAfterThem)
{
    Host host;
    for (int i = 0; i < 10; ++i) host.lines.Add("line " + std::to_string(i));
    host.chars = 20;
    host.Start();
    EXPECT_EQ(host.wrap->LineToFirstRow(8), 8);

    host.lines.Insert(4, std::string(50, 'z')); // three rows in the middle
    host.wrap->CheckInvariants();
    EXPECT_EQ(host.wrap->RowCount(), 13);
    EXPECT_EQ(host.wrap->LineToFirstRow(5), 5);
    EXPECT_EQ(host.wrap->LineToFirstRow(6), 8);
    EXPECT_EQ(host.wrap->BufferToDisplayPos(DisplayCoord(2, 9)), DisplayCoord(2, 11));

    host.lines.Put(4, "short again");
    host.wrap->CheckInvariants();
    EXPECT_EQ(host.wrap->RowCount(), 11);
    EXPECT_EQ(host.wrap->LinesReplaced(4, 1), 0);

    host.lines.DeleteLineRange(0, 3);
    host.wrap->CheckInvariants();
    EXPECT_EQ(host.wrap->RowCount(), 8);
    EXPECT_EQ(host.wrap->DisplayToBufferPos(DisplayCoord(1, 1)), BufferCoord(1, 1));

    host.lines.InsertEmptyLines(8, 2);
    host.wrap->CheckInvariants();
    EXPECT_EQ(host.wrap->RowCount(), 10);

    host.lines.Clear();
    EXPECT_EQ(host.wrap->RowCount(), 0);
    host.wrap->CheckInvariants();
    EXPECT_EQ(host.wrap->DisplayToBufferPos(DisplayCoord(3, 2)), BufferCoord(3, 2));

    // Out-of-range notices change nothing.
    EXPECT_EQ(host.wrap->LinesDeleted(5, 1), 0);
    EXPECT_EQ(host.wrap->LinesInserted(-1, 1), 0);
}

TEST(WordWrap, RandomEditsKeepTheMapEqualToAFreshWrap)
{
    for (int width : {1, 7, 30, 255}) {
        SCOPED_TRACE(width);
        Host host;
        host.chars = width;
        host.Start();
        std::mt19937 rng(static_cast<unsigned>(width));
        auto randomLine = [&] {
            std::string s;
            const int n = static_cast<int>(rng() % 90);
            for (int i = 0; i < n; ++i) s += " \tab,=x"[rng() % 7];
            return s;
        };
        for (int step = 0; step < 300; ++step) {
            const int count = host.lines.Count();
            switch (rng() % 5) {
            case 0: host.lines.Insert(static_cast<int>(rng() % (count + 1)), randomLine()); break;
            case 1:
                if (count) host.lines.Delete(static_cast<int>(rng() % count));
                break;
            case 2:
                if (count) host.lines.Put(static_cast<int>(rng() % count), randomLine());
                break;
            case 3: host.lines.InsertEmptyLines(static_cast<int>(rng() % (count + 1)), static_cast<int>(rng() % 4)); break;
            case 4:
                if (count) host.lines.DeleteLineRange(static_cast<int>(rng() % count), static_cast<int>(rng() % 5));
                break;
            }
            ASSERT_NO_THROW(host.wrap->CheckInvariants()) << "step " << step;
        }
        // The same text wrapped from scratch gives the same rows.
        TCodeWordWrapPlugin fresh(&host);
        ASSERT_EQ(fresh.RowCount(), host.wrap->RowCount());
        for (int r = 1; r <= fresh.RowCount(); ++r) ASSERT_EQ(fresh.GetRowLength(r), host.wrap->GetRowLength(r));
    }
}

TEST(WordWrap, BreakCharactersComeFromTheHighlighter)
{
    Host host;
    TCodeIniHighlighter ini;
    host.highlighter = &ini;
    host.chars = 20;
    host.lines.Add("MetricOD=6.350,9.525,12.700,15.875");
    host.Start();
    const TCodeCharSet& breaks = host.wrap->BreakChars();
    EXPECT_TRUE(breaks.test(','));
    EXPECT_TRUE(breaks.test('='));
    EXPECT_FALSE(breaks.test('_'));
    EXPECT_FALSE(breaks.test('M'));
    // At most 20 characters, ended after the last break character from the minimum row of 14
    // on: the dot in "9.525" (the 17th character).
    EXPECT_EQ(host.Rows(1), (std::vector<int>{17, 17}));
    host.wrap->CheckInvariants();

    // Without highlighter only blanks and control characters break.
    host.highlighter = nullptr;
    host.wrap->DisplayChanged();
    EXPECT_EQ(host.Rows(1), (std::vector<int>{20, 14}));
    host.wrap->CheckInvariants();
}

TEST(WordWrap, ANewWindowWidthRewrapsEverything)
{
    Host host;
    host.lines.Add(std::string(100, 'q'));
    host.chars = 50;
    host.Start();
    EXPECT_EQ(host.wrap->RowCount(), 2);
    EXPECT_EQ(host.wrap->MaxRowLength(), 50);
    EXPECT_EQ(host.wrap->MinRowLength(), 34);
    host.chars = 25;
    host.wrap->DisplayChanged();
    EXPECT_EQ(host.wrap->RowCount(), 4);
    host.chars = 0; // a window narrower than a character still shows one per row
    host.wrap->DisplayChanged();
    EXPECT_EQ(host.wrap->MaxRowLength(), 1);
    EXPECT_EQ(host.wrap->RowCount(), 100);
    host.wrap->CheckInvariants();
}

TEST(WordWrap, NeedsAnOwner)
{
    try {
        TCodeWordWrapPlugin orphan(nullptr);
        FAIL();
    } catch (const ECodeEditError& e) {
        EXPECT_STREQ(e.what(), "TCodeWordWrapPlugin must be owned by TCustomCodeEdit");
    }
}
