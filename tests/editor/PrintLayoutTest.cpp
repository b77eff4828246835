// Page geometry, margins, header and footer, Roman numerals and wrap positions.
#include <gtest/gtest.h>

#include "editor/CodeEditPrintHeaderFooter.h"
#include "editor/CodeEditPrintMargins.h"
#include "editor/CodeEditPrintTarget.h"
#include "editor/CodeEditPrintTypes.h"
#include "editor/CodeEditPrinterInfo.h"

// Covers each subtractive pair, the largest tested value 3999, and values below 1, which give an
// empty string instead of a numeral.
TEST(RomanNumeral, SubtractivePairs)
{
    struct Case {
        int value;
        const char* text;
    } cases[] = {{1, "I"},     {4, "IV"},   {9, "IX"},        {14, "XIV"},         {40, "XL"},   {90, "XC"},
                 {400, "CD"},  {1994, "MCMXCIV"}, {3999, "MMMCMXCIX"}, {0, ""}, {-5, ""}, {2024, "MMXXIV"}};
    for (const Case& c : cases) {
        // Labels each failure with its value, since one loop runs all the cases.
        SCOPED_TRACE(c.value);
        EXPECT_EQ(RomanNumeral(c.value), c.text);
    }
}

namespace {

// Rows of Line cut at the positions.
std::vector<std::string> Rows(const std::string& line, const TWrapPosList& list)
{
    // Each list entry is the index where the next row begins. So "aaa bbb ccc ddd" with {8} gives
    // "aaa bbb " and "ccc ddd", and an empty list gives the whole line as one row.
    std::vector<std::string> rows;
    int start = 0;
    for (int pos : list) {
        rows.push_back(line.substr(start, pos - start));
        start = pos;
    }
    rows.push_back(line.substr(start));
    return rows;
}

} // namespace

TEST(FindWrapPositions, BreaksAfterTheLastBreakCharacterThatFits)
{
    // Space, comma and hyphen are the break characters. A row may end just after any of them, so
    // the break character stays on the earlier row.
    const TCodeCharSet blanks = MakeCharSet(" ,-");
    struct Case {
        const char* line;
        int maxCol;
        bool result;
        std::vector<std::string> rows;
    } cases[] = {
        {"short", 10, true, {"short"}},
        {"exactly10!", 10, true, {"exactly10!"}},
        {"aaa bbb ccc ddd", 8, true, {"aaa bbb ", "ccc ddd"}},
        {"aaa bbb ccc ddd", 4, true, {"aaa ", "bbb ", "ccc ", "ddd"}},
        {"a,b-c d", 3, true, {"a,", "b-c ", "d"}},
        // A word longer than the row between break characters: cut hard so no row is wider.
        {"ab abcdefghij cd", 5, true, {"ab ", "abcde", "fghij ", "cd"}},
        // No break character at all: nothing placed, the caller cuts.
        {"abcdefghijklmnop", 5, false, {"abcdefghijklmnop"}},
        // A maximum of 0 counts as 1.
        {"a b", 0, true, {"a ", "b"}},
        // A blank just past the limit ends its row (clipped when drawn): no row of blanks, no
        // row starting with one.
        {"aaaaaaaaaa bbbbbbbbbb", 10, true, {"aaaaaaaaaa ", "bbbbbbbbbb"}},
        {"aaaaa bbb", 5, true, {"aaaaa ", "bbb"}},
        {"aaaaa   bbb", 5, true, {"aaaaa   ", "bbb"}},
        {"aaaaa     ", 5, true, {"aaaaa     "}},
        // A visible break character past the limit would be clipped: the row ends at the break
        // before it.
        {"aa aaa-bbb", 5, true, {"aa ", "aaa-", "bbb"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line + std::string(" / ") + std::to_string(c.maxCol));
        TWrapPosList list;
        // The return value tells whether any break was placed. Rows are rebuilt from the list
        // either way, so a false result must leave no new positions in it.
        EXPECT_EQ(FindWrapPositions(c.line, blanks, c.maxCol, list), c.result);
        EXPECT_EQ(Rows(c.line, list), c.rows);
        if (c.result) {
            // Checks each row of a successful wrap. No row may begin with a blank, and once
            // trailing blanks past the limit are dropped it must fit in max(1, maxCol) columns.
            // For example, "aaaaa   " at 5 shrinks to "aaaaa".
            for (std::string row : Rows(c.line, list)) {
                // Only blanks go beyond the limit (the drawing clips them).
                EXPECT_NE(row.front(), ' ') << "[" << row << "]";
                while (static_cast<int>(row.size()) > std::max(1, c.maxCol) && row.back() == ' ') row.pop_back();
                EXPECT_LE(static_cast<int>(row.size()), std::max(1, c.maxCol)) << "[" << row << "]";
            }
        }
    }
}

TEST(FindWrapPositions, KeepsEntriesAlreadyInTheListWhenNothingFits)
{
    // The list starts with an entry the call must not clear. Twelve x's with no blank and only 4
    // columns make the call return false and leave {7} as it was.
    TWrapPosList list{7};
    EXPECT_FALSE(FindWrapPositions("xxxxxxxxxxxx", MakeCharSet(" "), 4, list));
    EXPECT_EQ(list, TWrapPosList{7});
}

TEST(PrinterInfo, WithoutPrinterTheFixedA4PageAt300Dpi)
{
    TCodeEditPrinterInfo info;
    EXPECT_FALSE(info.IsUpdated());
    // With no printer query the info uses a fixed fallback page and loads it only when first
    // needed. IsUpdated turns true only once a conversion such as PixFromLeft asks for it.
    EXPECT_EQ(info.PixFromLeft(25), 230);
    EXPECT_TRUE(info.IsUpdated());
    EXPECT_FALSE(info.FromPrinter());
    EXPECT_EQ(info.PrintableWidth(), 2358);
    EXPECT_EQ(info.PrintableHeight(), 3407);
    EXPECT_EQ(info.PhysicalWidth(), 2481);
    EXPECT_EQ(info.PhysicalHeight(), 3507);
    EXPECT_EQ(info.LeftGutter(), 65);
    EXPECT_EQ(info.RightGutter(), 58);
    EXPECT_EQ(info.TopGutter(), 50);
    EXPECT_EQ(info.BottomGutter(), 50);
    EXPECT_EQ(info.YPixPrInch(), 300);
    EXPECT_DOUBLE_EQ(info.XPixPrmm(), 300 / 25.4);
    // 15 mm is 177.2 px, less the 58 px right gutter, so 119. 25 mm from top or bottom is 295.3
    // less 50, so 245.
    EXPECT_EQ(info.PixFromRight(15), 119);
    EXPECT_EQ(info.PixFromTop(25), 245);
    EXPECT_EQ(info.PixFromBottom(25), 245);
}

TEST(PrinterInfo, TakesThePrinterPageAndDerivesTheRightAndBottomGutters)
{
    TCodePrinterMetrics m;
    m.PhysicalWidth = 5100;
    m.PhysicalHeight = 6600;
    m.PrintableWidth = 4900;
    m.PrintableHeight = 6400;
    m.LeftOffset = 120;
    m.TopOffset = 90;
    m.XDpi = m.YDpi = 600;
    TCodeEditPrinterInfo info([m] { return std::optional<TCodePrinterMetrics>(m); });
    EXPECT_TRUE(info.FromPrinter());
    // The right and bottom gutters are what the offsets and printable size leave over: 5100 - 4900
    // - 120 = 80 and 6600 - 6400 - 90 = 110.
    EXPECT_EQ(info.RightGutter(), 80);
    EXPECT_EQ(info.BottomGutter(), 110);
    // 25.4 mm is one inch, which is 600 px at 600 dpi, less the 120 px left offset.
    EXPECT_EQ(info.PixFromLeft(25.4), 480);

    // A printer that reports no page falls back instead of dividing by nothing.
    info.SetPrinterQuery([] { return std::optional<TCodePrinterMetrics>(TCodePrinterMetrics{}); });
    // Replacing the query re-reads the page straight away. All-zero metrics make FromPrinter false
    // and bring back the 2358 px fallback width.
    EXPECT_FALSE(info.FromPrinter());
    EXPECT_EQ(info.PrintableWidth(), 2358);
}

TEST(PrinterInfo, PixelRoundingTakesHalvesToTheEvenNeighbour)
{
    TCodePrinterMetrics m{254, 254, 254, 254, 0, 0, 254, 254}; // 10 pixels per mm
    TCodeEditPrinterInfo info([m] { return std::optional<TCodePrinterMetrics>(m); });
    // Ties round to the even neighbour, so 2.5 goes down to 2 and 3.5 up to 4. 2.6, from 0.26 mm,
    // simply rounds to 3.
    EXPECT_EQ(info.PixFromLeft(0.25), 2);  // 2.5
    EXPECT_EQ(info.PixFromLeft(0.35), 4);  // 3.5
    EXPECT_EQ(info.PixFromTop(0.26), 3);
}

TEST(PrintMargins, UnitConversionsBothWays)
{
    // Each case reads the default left margin in one unit, writes a value in that unit, and checks
    // what was stored in millimetres. For example, 500 thousandths of an inch is 0.5 in, which is
    // 12.7 mm.
    struct Case {
        TUnitSystem unit;
        double leftRead; // default 25 mm
        double write;
        double storedMM;
    } cases[] = {
        {usMM, 25, 30, 30},
        {usCM, 2.5, 3, 30},
        {usInch, 25 / 25.4, 2, 50.8},
        {muThousandthsOfInches, 1000 * 25 / 25.4, 500, 12.7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        TCodeEditPrintMargins margins;
        margins.SetUnitSystem(c.unit);
        EXPECT_DOUBLE_EQ(margins.Left(), c.leftRead);
        margins.SetLeft(c.write);
        EXPECT_DOUBLE_EQ(margins.Left(), c.write);
        // Switching the unit changes only how values are read, not what is stored, so the written
        // value can be checked in mm.
        margins.SetUnitSystem(usMM);
        EXPECT_NEAR(margins.Left(), c.storedMM, 1e-9);
    }
}

TEST(PrintMargins, DefaultsAndChangeNotification)
{
    TCodeEditPrintMargins margins;
    EXPECT_EQ(margins.Left(), 25);
    EXPECT_EQ(margins.Right(), 15);
    EXPECT_EQ(margins.Top(), 25);
    EXPECT_EQ(margins.Bottom(), 25);
    EXPECT_EQ(margins.Header(), 15);
    EXPECT_EQ(margins.Footer(), 15);
    EXPECT_EQ(margins.LeftHFTextIndent(), 2);
    EXPECT_EQ(margins.RightHFTextIndent(), 2);
    EXPECT_EQ(margins.HFInternalMargin(), 0.5);
    EXPECT_EQ(margins.Gutter(), 0);
    EXPECT_FALSE(margins.MirrorMargins());
    EXPECT_EQ(margins.UnitSystem(), usMM);

    int changes = 0;
    // OnChange receives the margins object as sender and fires only when a setter actually alters
    // a value.
    margins.OnChange = [&](TObject* sender) {
        EXPECT_EQ(sender, &margins);
        ++changes;
    };
    margins.SetTop(25); // same value
    EXPECT_EQ(changes, 0);
    margins.SetTop(20);
    EXPECT_EQ(changes, 1);
    // NaN leaves the value alone and fires nothing. -3 becomes 0 and 1e300 becomes 10000, and each
    // is a real change, so together with SetTop(20) the count reaches 3.
    margins.SetTop(std::nan("")); // ignored
    margins.SetTop(-3);            // clamped to 0
    EXPECT_EQ(margins.Top(), 0);
    margins.SetBottom(1e300); // clamped, pixels stay in range
    EXPECT_EQ(margins.Bottom(), 10000);
    EXPECT_EQ(changes, 3);

    TCodeEditPrintMargins copy;
    int copyChanges = 0;
    copy.OnChange = [&](TObject*) { ++copyChanges; };
    margins.SetMirrorMargins(true);
    margins.SetUnitSystem(usCM);
    // Assign copies every value, the mirror flag and unit system included, and notifies the copy
    // once. Left then reads 2.5 because the copied unit is centimetres.
    copy.Assign(margins);
    EXPECT_EQ(copyChanges, 1);
    EXPECT_EQ(copy.Top(), 0);
    EXPECT_TRUE(copy.MirrorMargins());
    EXPECT_EQ(copy.UnitSystem(), usCM);
    EXPECT_EQ(copy.Left(), 2.5);
}

TEST(PrintMargins, PagePixelsOnTheFallbackPage)
{
    TCodeRecordingPrintTarget target;
    TCodeEditPrinterInfo info;
    TCodeEditPrintMargins margins;
    margins.ComputePagePixels(target, 1, info, false, false, 0);
    EXPECT_EQ(margins.PLeft, 230);
    EXPECT_EQ(margins.PRight, 2358 - 119);
    EXPECT_EQ(margins.PTop, 245);
    EXPECT_EQ(margins.PBottom, 3407 - 245);
    EXPECT_EQ(margins.PHeader, 127);         // 15 mm = 177.2 px, less the 50 px gutter
    EXPECT_EQ(margins.PFooter, 3407 - 127);  // likewise from the bottom
    EXPECT_EQ(margins.PHFInternalMargin, 6); // 0.5 mm = 5.9 px
    EXPECT_EQ(margins.PGutter, 0);
    // The header and footer text indents, 2 mm = 23.6 px, rounded to 24, sit inside the left and
    // right edges.
    EXPECT_EQ(margins.PLeftHFTextIndent, 230 + 24);
    EXPECT_EQ(margins.PRightHFTextIndent, 2239 - 24);

    // Line numbers beside the text move it right by "123: " in the current font.
    target.SetFont(PrintFont("Courier New", 10));
    const int numberWidth = target.TextWidth("123: ");
    // Line numbers move the left edge right by the width of "123: " in the target's current font.
    // With the next flag also set, the edge stays at 230.
    margins.ComputePagePixels(target, 1, info, true, false, 123);
    EXPECT_EQ(margins.PLeft, 230 + numberWidth);
    margins.ComputePagePixels(target, 1, info, true, true, 123);
    EXPECT_EQ(margins.PLeft, 230);
}

TEST(PrintMargins, MirroredMarginsPutTheGutterOnTheRightOfEvenPages)
{
    TCodeRecordingPrintTarget target;
    TCodeEditPrinterInfo info;
    TCodeEditPrintMargins margins;
    // A 10 mm gutter (118.1 px, so 118) is added to the left margin of odd pages, giving 35 mm.
    // With mirroring, even pages swap sides: the left edge takes the 15 mm right margin and the
    // right edge takes 25 + 10.
    margins.SetGutter(10);
    margins.SetMirrorMargins(true);
    margins.ComputePagePixels(target, 1, info, false, false, 0);
    EXPECT_EQ(margins.PLeft, info.PixFromLeft(35));
    EXPECT_EQ(margins.PRight, 2358 - info.PixFromRight(15));
    EXPECT_EQ(margins.PGutter, 118);
    margins.ComputePagePixels(target, 2, info, false, false, 0);
    EXPECT_EQ(margins.PLeft, info.PixFromLeft(15));
    EXPECT_EQ(margins.PRight, 2358 - info.PixFromRight(35));
    // Without mirroring, page 2 is laid out like page 1.
    margins.SetMirrorMargins(false);
    margins.ComputePagePixels(target, 2, info, false, false, 0);
    EXPECT_EQ(margins.PLeft, info.PixFromLeft(35));
}

TEST(HeaderFooterMacros, ExpandInAnyLetterCase)
{
    // Macros between dollar signs match in any letter case. A "$" that does not begin a known
    // macro is copied as text, so "$X$PAGENUM$" keeps "$X" and "$$PAGENUM$" keeps one "$". Text
    // made only of blanks comes back empty.
    struct Case {
        const char* text;
        bool roman;
        const char* result;
    } cases[] = {
        {"$pagenum$ of $PageCount$", false, "3 of 7"},
        {"$pagenum$ of $PageCount$", true, "III of VII"},
        {"$X$PAGENUM$", false, "$X3"},
        {"$TITLE$: $DATE$ $TIME$", false, "Tubes.ini: 2024-03-05 14:07:09"},
        {"$DATETIME$|$TIMEDATE$", false, "2024-03-05 14:07:09|14:07:09 2024-03-05"},
        {"cost $5", false, "cost $5"},
        {"$$PAGENUM$", false, "$3"},
        {"   ", false, ""},
        {"", false, ""},
        {"plain text", false, "plain text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        THeaderFooterItem item;
        item.Text = c.text;
        // The arguments are page count 7, page number 3, the Roman flag, then title, time and
        // date.
        EXPECT_EQ(item.GetText(7, 3, c.roman, "Tubes.ini", "14:07:09", "2024-03-05"), c.result);
    }
}

namespace {

// Each test gets a recording target set to Courier New 10 and margins computed for page 1 of the
// fallback page.
struct HeaderFixture : ::testing::Test {
    TCodeRecordingPrintTarget target;
    TCodeEditPrinterInfo info;
    TCodeEditPrintMargins margins;

    void SetUp() override
    {
        target.SetFont(PrintFont("Courier New", 10));
        margins.ComputePagePixels(target, 1, info, false, false, 0);
    }
    // A fixed date and time make $DATE$ and $TIME$ expand to known text.
    static void FixedClock(std::string& date, std::string& time)
    {
        date = "2024-03-05";
        time = "14:07:09";
    }
};

} // namespace

TEST_F(HeaderFixture, WithoutItemsNothingIsPrinted)
{
    THeader header;
    header.PreparePrint(target, 1, "T", margins);
    // With no items the frame height is -1, and Print records no page at all.
    EXPECT_EQ(header.FrameHeight(), -1);
    header.Print(target, 1);
    EXPECT_TRUE(target.Pages.empty());
}

TEST_F(HeaderFixture, LinesAreRenumberedAndTheFrameMeasured)
{
    THeader header;
    header.Clock = FixedClock;
    const TFont big = PrintFont("Arial", 20);
    header.Add("$TITLE$", &big, taCenter, 5);
    header.Add("left", nullptr, taLeftJustify, 2);
    header.Add("Page $PAGENUM$/$PAGECOUNT$", nullptr, taRightJustify, 2);
    header.PreparePrint(target, 4, "Tubes.ini", margins);
    EXPECT_EQ(header.LineCount(), 2);
    EXPECT_EQ(header.Item(0).LineNumber, 1);
    EXPECT_EQ(header.Item(0).Text, "left");
    EXPECT_EQ(header.Item(2).LineNumber, 2);
    EXPECT_EQ(header.DateText, "2024-03-05");

    const TCodeTextMetrics small = target.MetricsOf(PrintFont("Arial", 10));
    const TCodeTextMetrics large = target.MetricsOf(big);
    // The frame holds the tallest font of each line plus the internal margin above and below.
    // Items added with a null font are measured here as Arial 10.
    EXPECT_EQ(header.FrameHeight(), small.Height + large.Height + 2 * margins.PHFInternalMargin);
    // Preparing leaves the target's font as it was.
    EXPECT_EQ(target.Font().family(), "Courier New");

    header.Print(target, 2);
    ASSERT_EQ(target.Pages.size(), 1u);
    const auto& ops = target.Pages[0].Ops;
    ASSERT_EQ(ops.size(), 4u); // the line, then three texts
    EXPECT_EQ(ops[0].Kind, TCodeRecordingPrintTarget::opLine);
    EXPECT_EQ(ops[0].Rect, QRect(QPoint(margins.PLeft, margins.PHeader), QPoint(margins.PRight, margins.PHeader)));
    // The frame sits above PHeader, and the separating line at PHeader is drawn first. Each text
    // is drawn on its baseline, one ascent below the top of its line, with a brush that is not
    // solid.
    const int top = margins.PHeader - header.FrameHeight() + margins.PHFInternalMargin;
    EXPECT_EQ(ops[1].Text, "left");
    EXPECT_EQ(ops[1].X, margins.PLeftHFTextIndent);
    EXPECT_EQ(ops[1].Y, top + small.Ascent);
    EXPECT_TRUE(ops[1].How.Baseline);
    EXPECT_FALSE(ops[1].BrushSolid);
    EXPECT_EQ(ops[2].Text, "Page 2/4");
    // Here the recording target measures text as character count times average width. "Page 2/4"
    // has 8 characters, so it ends at the right indent, and the 9-character title is centred
    // between the indents on the second line.
    EXPECT_EQ(ops[2].X, margins.PRightHFTextIndent - 8 * small.AveCharWidth);
    EXPECT_EQ(ops[3].Text, "Tubes.ini");
    EXPECT_EQ(ops[3].X, (margins.PLeftHFTextIndent + margins.PRightHFTextIndent - 9 * large.AveCharWidth) / 2);
    EXPECT_EQ(ops[3].Y, top + small.Height + large.Ascent);
    EXPECT_EQ(target.Font().family(), "Courier New");
}

TEST_F(HeaderFixture, FrameKindsAndMirroredPositions)
{
    TFooter footer;
    // Box plus shading draws one rectangle from PFooter down by the frame height, filled silver
    // and outlined, before the text.
    footer.SetFrameTypes(ftBox | ftShaded);
    footer.SetMirrorPosition(true);
    footer.Add("L", nullptr, taLeftJustify, 1);
    footer.PreparePrint(target, 2, "", margins);
    footer.Print(target, 2);
    const auto& ops = target.Pages[0].Ops;
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].Kind, TCodeRecordingPrintTarget::opRectangle);
    EXPECT_EQ(ops[0].Rect.top(), margins.PFooter);
    EXPECT_EQ(ops[0].Rect.bottom(), margins.PFooter + footer.FrameHeight());
    EXPECT_TRUE(ops[0].BrushSolid);
    EXPECT_EQ(ops[0].BrushColor, clSilver);
    EXPECT_TRUE(ops[0].PenSolid);
    // Page 2 is even: the left item goes to the right.
    EXPECT_EQ(ops[1].X, margins.PRightHFTextIndent - target.TextWidth("L"));

    // Print runs again without PreparePrint and reuses the prepared frame. Shading alone drops the
    // solid outline, and odd page 3 puts the left item back at the left indent.
    target.Pages.clear();
    footer.SetFrameTypes(ftShaded);
    footer.Print(target, 3);
    EXPECT_FALSE(target.Pages[0].Ops[0].PenSolid);
    EXPECT_EQ(target.Pages[0].Ops[1].X, margins.PLeftHFTextIndent);
}

TEST(HeaderFooter, AssignReplacesTheItems)
{
    THeader a, b;
    a.Add("one", nullptr, taLeftJustify, 1);
    a.Add("two", nullptr, taCenter, 2);
    a.SetRomanNumbers(true);
    b.Add("old", nullptr, taLeftJustify, 1);
    int changes = 0;
    b.OnChange = [&](TObject*) { ++changes; };
    // Assign drops b's own items and copies a's, with their indices and the Roman setting. It
    // notifies every time, so two identical calls count two changes.
    b.Assign(a);
    b.Assign(a);
    ASSERT_EQ(b.Count(), 2);
    EXPECT_EQ(b.Item(1).Text, "two");
    EXPECT_EQ(b.Item(1).Index, 1);
    EXPECT_TRUE(b.RomanNumbers());
    EXPECT_EQ(changes, 2);
}
