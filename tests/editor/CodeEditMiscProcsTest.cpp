// Tab expansion, column conversion, scans, character classes, rounding and the gradient fill.
#include <gtest/gtest.h>

#include <random>

#include <QImage>
#include <QPainter>

#include <climits>
#include <set>
#include <string>

#include "editor/CodeEditMiscProcs.h"

namespace {
// Builds a run of n tab characters; the expected expansions are written with it because the
// expanders pad with tab characters, not spaces, so "a" + T(3) + "b" is the width-4 expansion of
// "a\tb".
std::string T(int n)
{
    return std::string(static_cast<std::size_t>(n), '\t');
}
} // namespace

// Each row gives a line, a tab width, the expected expansion and whether the line holds a tab, and
// is checked against both selected expanders and ExpandedLength.
TEST(CodeEditMiscProcs, TabExpansionTable)
{
    struct Case {
        std::string line;
        int width;
        std::string expanded;
        bool hasTabs;
    };
    // A tab pads to the next multiple of the width, counting from zero. "abcdefg\tx" at width 6
    // has seven characters before the tab and the next stop is 12, so five tabs. "abcd\tx" at
    // width 4 sits exactly on a stop and gets a full four. Widths of 1, 0 or below turn each tab
    // into one space, and the last row shows that a zero byte counts as an ordinary character.
    const Case cases[] = {
        {"a\tb", 4, "a" + T(3) + "b", true},
        {"a\tb", 3, "a" + T(2) + "b", true},
        {"a\tb", 1, "a b", true},
        {"a\tb", 0, "a b", true},
        {"a\tb", -3, "a b", true},
        {"\t", 8, T(8), true},
        {"ab\tc\td", 4, "ab" + T(2) + "c" + T(3) + "d", true},
        {"abcdefg\tx", 6, "abcdefg" + T(5) + "x", true},
        {"abcd\tx", 4, "abcd" + T(4) + "x", true},
        {"\t\t", 5, T(10), true},
        {"tab-free line", 4, "tab-free line", false},
        {"", 8, "", false},
        {std::string("a\0\tb", 4), 4, std::string("a\0", 2) + T(2) + "b", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.line << "\" width " << c.width);
        // Starting from the opposite of the expected flag makes the check fail unless the Ex
        // expander writes the flag in both the true and the false case.
        bool hasTabs = !c.hasTabs;
        EXPECT_EQ(SelectTabExpanderEx(c.width)(c.line, c.width, hasTabs), c.expanded);
        EXPECT_EQ(hasTabs, c.hasTabs);
        EXPECT_EQ(SelectTabExpander(c.width)(c.line, c.width), c.expanded);
        // The length must equal the expanded string's size, so ExpandedLength and the expanders
        // must agree on every stop.
        EXPECT_EQ(ExpandedLength(c.line, c.width), static_cast<int>(c.expanded.size()));
    }
}

TEST(CodeEditMiscProcs, ExpanderChoiceAndAgreement)
{
    // Widths of 1 or less pick the one-space routine. Powers of two from 2 up to 65536 pick the
    // fast routine. Anything else, 131072 and 3 included, picks the general one.
    EXPECT_EQ(SelectTabExpander(1), &ExpandTabsOneSpace);
    EXPECT_EQ(SelectTabExpander(0), &ExpandTabsOneSpace);
    EXPECT_EQ(SelectTabExpander(2), &ExpandTabsPow2);
    EXPECT_EQ(SelectTabExpander(8), &ExpandTabsPow2);
    EXPECT_EQ(SelectTabExpander(65536), &ExpandTabsPow2);
    EXPECT_EQ(SelectTabExpander(131072), &ExpandTabsGeneral);
    EXPECT_EQ(SelectTabExpander(3), &ExpandTabsGeneral);
    EXPECT_EQ(SelectTabExpanderEx(12), &ExpandTabsGeneralEx);
    // The fast routine stops where the general one does.
    const std::string lines[] = {"\tx", "a\tbc\t\tdef\tg", "1234567\t8", "12345678\t9", "\t\t\t"};
    // The lines include text ending just before and exactly on an 8-column stop, and runs of tabs,
    // so both routines are compared at stops and between them.
    for (int w : {2, 4, 8, 16, 32})
        for (const std::string& line : lines) EXPECT_EQ(ExpandTabsPow2(line, w), ExpandTabsGeneral(line, w)) << w;
}

// The width is counted in steps of several bytes: tabs at every offset within them, several in
// one step, and line ends between them must all count as the expanded line's length.
TEST(CodeEditMiscProcs, ExpandedLengthIsTheLengthOfTheExpandedLine)
{
    // A fixed seed keeps the 400 random lines the same on every run; each line has 0 to 69
    // characters, with about one in four turned into a tab.
    std::mt19937 rng(7);
    for (int round = 0; round < 400; ++round) {
        std::string line(rng() % 70, 'x');
        for (char& ch : line)
            if (rng() % 4 == 0) ch = '\t';
        for (int w : {2, 3, 4, 5, 8, 12}) {
            bool hasTabs = false;
            // ExpandTabsGeneral serves as the reference; the widths mix powers of two with 3, 5
            // and 12.
            EXPECT_EQ(ExpandedLength(line, w, hasTabs), static_cast<int>(ExpandTabsGeneral(line, w).size()))
                << testing::PrintToString(line) << " width " << w;
            EXPECT_EQ(hasTabs, line.find('\t') != std::string::npos);
        }
    }
}

TEST(CodeEditMiscProcs, ScanForTab)
{
    // ScanForTab sets before to the number of characters ahead of the first tab, or to the whole
    // length when there is none, which is 0 for the empty line.
    int before = -1;
    EXPECT_TRUE(ScanForTab("ab\tc", before));
    EXPECT_EQ(before, 2);
    EXPECT_FALSE(ScanForTab("abc", before));
    EXPECT_EQ(before, 3);
    EXPECT_FALSE(ScanForTab("", before));
    EXPECT_EQ(before, 0);
}

TEST(CodeEditMiscProcs, CharIndexToColumnTable)
{
    struct Case {
        int index, width;
        std::string line;
        int column;
    };
    // Index and column are both 1-based. In "a\tb" at width 4 the a fills column 1 and the tab
    // pads to column 5, so index 3 (b) is column 5. Index 4, just past b, is column 6, and each
    // further index adds one, giving 12 for 10. In "ab\t\tc" at width 3 the first tab covers only
    // column 3, so the second starts at 4 and pads to 7, where c lands.
    const Case cases[] = {
        {3, 4, "a\tb", 5},   {0, 4, "a\tb", 1},   {1, 4, "a\tb", 1},  {-7, 4, "a\tb", 1},
        {2, 4, "a\tb", 2},   {4, 4, "a\tb", 6},   {10, 4, "a\tb", 12}, // beyond the end: one column each
        {3, 1, "a\tb", 3},   {3, 0, "a\tb", 3},   {5, 4, "abcd", 5},   {9, 8, "abcd", 9},
        {2, 8, "\t\tx", 9},  {3, 8, "\t\tx", 17}, {4, 3, "ab\t\tc", 4}, {5, 3, "ab\t\tc", 7},
        {6, 3, "ab\t\tc", 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharIndexToColumn(c.index, c.width, c.line), c.column)
            << "index " << c.index << " width " << c.width << " line \"" << c.line << '"';
}

TEST(CodeEditMiscProcs, CharacterSetScans)
{
    // Positions passed to and returned by these scans are 1-based, and 0 means nothing was found.
    const TCodeCharSet seps = MakeCharSet(",;");
    const std::string line = "a,b;c";
    EXPECT_EQ(ScanForCharInSet(line, 1, seps), 2);
    EXPECT_EQ(ScanForCharInSet(line, 2, seps), 2);
    EXPECT_EQ(ScanForCharInSet(line, 3, seps), 4);
    // A start of 0, a start one past the end or further, and an empty line all give 0.
    EXPECT_EQ(ScanForCharInSet(line, 5, seps), 0);
    EXPECT_EQ(ScanForCharInSet(line, 0, seps), 0);
    EXPECT_EQ(ScanForCharInSet(line, 6, seps), 0);
    EXPECT_EQ(ScanForCharInSet("", 1, seps), 0);
    EXPECT_EQ(ScanBackForCharInSet(line, 5, seps), 4);
    EXPECT_EQ(ScanBackForCharInSet(line, 3, seps), 2);
    EXPECT_EQ(ScanBackForCharInSet(line, 1, seps), 0);
    EXPECT_EQ(ScanBackForCharInSet(line, 0, seps), 0);
    // A start far past the end still finds the last separator, the ';' at 4.
    EXPECT_EQ(ScanBackForCharInSet(line, 99, seps), 4);
    // Bytes above 127 and zero bytes are characters like any other.
    const std::string high("x\xE9y\0z", 5);
    EXPECT_EQ(ScanForCharInSet(high, 1, MakeCharSet(std::string("\xE9", 1))), 2);
    EXPECT_EQ(ScanForCharInSet(high, 1, MakeCharSet(std::string("\0", 1))), 4);
    // Neither lead-byte scan finds anything in this line, the byte above 127 included, so both
    // return 0.
    EXPECT_EQ(ScanForLeadByte(high, 1), 0);
    EXPECT_EQ(ScanBackForLeadByte(high, 5), 0);
}

TEST(CodeEditMiscProcs, SmallRoutines)
{
    EXPECT_EQ(ClampValue(5, 1, 3), 3);
    EXPECT_EQ(ClampValue(0, 1, 3), 1);
    EXPECT_EQ(ClampValue(2, 1, 3), 2);
    EXPECT_EQ(ClampValue(2, 5, 3), 5); // an empty range gives Low
    int a = 1, b = 2;
    SwapInt(a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(MinBufferCoord(BufferCoord(9, 1), BufferCoord(1, 2)), BufferCoord(9, 1));
    EXPECT_EQ(MinBufferCoord(BufferCoord(5, 2), BufferCoord(3, 2)), BufferCoord(3, 2));
    // EndOfLine stops at the first zero byte, CR or LF, here at offsets 2, 5 and 8.
    const char text[] = "ab\0cd\ref\ngh";
    EXPECT_EQ(EndOfLine(text), text + 2);
    EXPECT_EQ(EndOfLine(text + 3), text + 5);
    EXPECT_EQ(EndOfLine(text + 6), text + 8);
}

TEST(CodeEditMiscProcs, CharClassTable)
{
    // Each pair is a flag word and the class it must map to. 32832 and 32896 are 64 and 128 plus
    // 32768 and map as 64 and 128 do alone, while 32768 on its own, 0, 8|1 and either of 64 or 128
    // with 2 give class 0.
    const std::pair<uint16_t, int> cases[] = {
        {8, 9},       {64, 1},     {32832, 1},  {64 | 8, 2},  {64 | 1024, 2}, {64 | 16, 3},  {64 | 2, 0},
        {128, 4},     {32896, 4},  {128 | 8, 5}, {128 | 1024, 5}, {128 | 16, 6}, {128 | 32, 7}, {128 | 256, 8},
        {128 | 2, 0}, {0, 0},      {8 | 1, 0},  {32768, 0},
    };
    for (const auto& [flags, cls] : cases) EXPECT_EQ(CharClassFromType(flags), cls) << flags;
}

TEST(CodeEditMiscProcs, MulDivRoundsHalvesAwayFromZero)
{
    struct Case {
        int a, b, c, r;
    };
    // Results round halves away from zero. 1*1/2 is 0.5 and becomes 1, and -0.5 becomes -1. 7*3/2
    // = 10.5 becomes 11, 2/3 rounds to 1, 1/3 to 0, and 100/-3 to -33. A zero divisor and the
    // unfitting INT_MAX*2/1 both give -1, while INT_MAX*2/2 returns INT_MAX, so the product is
    // held wider than int.
    const Case cases[] = {
        {1, 2, 3, 1},  {1, 1, 2, 1},  {-1, 1, 2, -1}, {1, -1, 2, -1}, {7, 3, 2, 11}, {2, 1, 3, 1},
        {1, 1, 3, 0},  {-1, 1, 3, 0}, {10, 10, -3, -33}, {5, 5, 0, -1}, {INT_MAX, 2, 1, -1},
        {INT_MAX, 2, 2, INT_MAX}, {255, 47, 47, 255},
    };
    for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.r) << c.a << '*' << c.b << '/' << c.c;
}

namespace {
// Collects the distinct colours in row y, so a test can count the bands a fill drew.
std::set<QRgb> RowColours(const QImage& img, int y)
{
    std::set<QRgb> out;
    for (int x = 0; x < img.width(); ++x) out.insert(img.pixel(x, y));
    return out;
}
} // namespace

TEST(CodeEditMiscProcs, GradientBands)
{
    QImage img(600, 40, QImage::Format_RGB32);
    // Magenta marks every pixel the fill must leave alone.
    img.fill(Qt::magenta);
    {
        QPainter p(&img);
        GradientFill(p, clBlack, clWhite, 1000, QRect(10, 5, 512, 30), true);
    }
    // 1000 steps are clamped to 256 bands of 2 pixels, black to white.
    EXPECT_EQ(RowColours(img.copy(10, 5, 512, 1), 0).size(), 256u);
    // 512 pixels over 256 bands gives 2 pixels a band, so x 10 and 11 are the first band at 0, x
    // 12 starts the second at 1, and the bottom-right pixel at 521, 34 is white.
    EXPECT_EQ(img.pixel(10, 5), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(11, 5), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(12, 5), qRgb(1, 1, 1));
    EXPECT_EQ(img.pixel(521, 34), qRgb(255, 255, 255));
    // The pixels just left of, right of and below the rectangle keep the magenta.
    EXPECT_EQ(img.pixel(9, 5), QColor(Qt::magenta).rgb());
    EXPECT_EQ(img.pixel(522, 5), QColor(Qt::magenta).rgb());
    EXPECT_EQ(img.pixel(10, 35), QColor(Qt::magenta).rgb());

    // One step becomes two bands; vertical bands run down the rectangle.
    img.fill(Qt::magenta);
    {
        QPainter p(&img);
        // With false the bands stack from top to bottom. One step gives a red band on rows 0 to 19
        // and a blue one on rows 20 to 39, so any single row holds one colour.
        GradientFill(p, clRed, clBlue, 1, QRect(0, 0, 50, 40), false);
    }
    EXPECT_EQ(img.pixel(25, 0), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(25, 19), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(25, 20), qRgb(0, 0, 255));
    EXPECT_EQ(img.pixel(25, 39), qRgb(0, 0, 255));
    EXPECT_EQ(RowColours(img.copy(0, 0, 50, 1), 0).size(), 1u);
}
