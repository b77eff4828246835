// The report layout in the settings store: defaults, robust loading, saving and round trips.
#include <gtest/gtest.h>

#include <clocale>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <utility>
#include <vector>

#include "foundation/MvRegistryTools.h"
#include "reports/MvReports.h"
#include "reports/MvStdReport.h"
#include "reports/MvfReport.h"

namespace {

// Reads one key of the "Report" section straight from the application's store. The fallback
// "<missing>" lets a test tell an unwritten key from any stored text, an empty one included.
std::string Stored(const char* ident)
{
    TRegistryIniFile ini(GetAppRegistryKey());
    return ini.ReadString("Report", ident, "<missing>");
}

// Writes raw text under "Report" without going through the layout code, so tests can plant damaged
// or out-of-range values for the loader to meet.
void Store(const char* ident, const std::string& value)
{
    TRegistryIniFile ini(GetAppRegistryKey());
    ini.WriteString("Report", ident, value);
}

// Twelve values in the order of ReportMarginKeys: the four page margins, then the eight column
// stops mX1 to mX8. So index 6 is mX3, whose default is 12.
const double kDefaults[12] = {2.5, 2.5, 2.5, 2.5, 3.5, 11, 12, 13, 14, 15, 16, 17};

} // namespace

TEST(ReportLayout, AnEmptyStoreGivesTheDefaults)
{
    LoadReportLayout();
    const TReportLayout& layout = StoredReportLayout();
    // Streaming the key name makes a failing comparison say which of the twelve entries is wrong.
    for (int i = 0; i < 12; ++i) EXPECT_DOUBLE_EQ(layout.Margins[i], kDefaults[i]) << ReportMarginKeys[i];
    EXPECT_EQ(layout.ZoomMode, 0);
    ASSERT_TRUE(layout.Font);
    EXPECT_EQ(layout.Font->family(), "Arial");
    EXPECT_EQ(layout.Font->pointSize(), 10);
}

TEST(ReportLayout, ColumnStopsSetBeforeTheLoadAreTheDefaultsOfAFreshStore)
{
    // As the program starts: the report's own stops first, then the store.
    StdReport().SetColumnStops({6.0, 8.0});
    // Each key missing from the store falls back to DefaultReportMargins. So the two stops set
    // just above become mX1 and mX2, while mX3, not among them, keeps its default of 12.
    LoadReportLayout();
    EXPECT_DOUBLE_EQ(StoredReportLayout().Margins.mX1, 6.0);
    EXPECT_DOUBLE_EQ(StoredReportLayout().Margins.mX2, 8.0);
    EXPECT_DOUBLE_EQ(StoredReportLayout().Margins.mX3, 12.0);

    // A stored layout keeps what it holds.
    Store("mX1", "4.25");
    Store("mX2", "9");
    // Values present in the store win over the defaults set by the report.
    LoadReportLayout();
    EXPECT_DOUBLE_EQ(StoredReportLayout().Margins.mX1, 4.25);
    EXPECT_DOUBLE_EQ(StoredReportLayout().Margins.mX2, 9.0);
}

TEST(ReportLayout, SetColumnStopsChangesOnlyTheEightStops)
{
    // A copy taken before the call, so the four margins can be compared afterwards.
    const TReportMargins before = DefaultReportMargins;
    // Ten values against eight stops: the stops take 1 to 8, the extra 9 and 10 change nothing,
    // and the margins keep their values.
    StdReport().SetColumnStops({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(DefaultReportMargins[i], before[i]);
    for (int i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(DefaultReportMargins[miX1 + i], i + 1.0);
    // An empty list leaves the stops as they were, so mX1 is still 1 from the call before.
    StdReport().SetColumnStops({});
    EXPECT_DOUBLE_EQ(DefaultReportMargins.mX1, 1.0);
}

TEST(ReportLayout, SavingWritesEveryValueAndTheyComeBack)
{
    LoadReportLayout();
    TReportLayout& layout = StoredReportLayout();
    layout.Margins.LeftMargin = 1.75;
    layout.Margins.mX8 = 18.125;
    layout.ZoomMode = 1;
    layout.Font->setFamily("Courier New");
    layout.Font->setPointSize(13);
    layout.Font->setBold(true);
    layout.FontColor = QColor(0, 0, 128);
    {
        TRegistryIniFile ini(GetAppRegistryKey());
        // Planting an unrelated key before the save shows, through the later "<missing>", that the
        // save drops what the section held before.
        ini.WriteString("Report", "Stale", "x"); // the section is written afresh
        SaveReportLayout(ini);
    }
    // All twelve, also those equal to their defaults.
    for (const char* key : ReportMarginKeys) EXPECT_NE(Stored(key), "<missing>") << key;
    EXPECT_EQ(Stored("Left margin"), "1.75");
    // Right margin was never changed, yet it is written with its default text "2.5".
    EXPECT_EQ(Stored("Right margin"), "2.5");
    EXPECT_EQ(Stored("mX8"), "18.125");
    EXPECT_EQ(Stored("Zoom"), "1");
    EXPECT_EQ(Stored("Stale"), "<missing>");
    EXPECT_EQ(Stored("Size"), "13");

    // The in-memory values are reset first, so the checks below can only pass if the reload reads
    // them back from the store.
    layout.Margins = TReportMargins{};
    layout.ZoomMode = 0;
    *layout.Font = QFont();
    LoadReportLayout();
    EXPECT_DOUBLE_EQ(layout.Margins.LeftMargin, 1.75);
    EXPECT_DOUBLE_EQ(layout.Margins.mX8, 18.125);
    EXPECT_EQ(layout.ZoomMode, 1);
    EXPECT_EQ(layout.Font->family(), "Courier New");
    EXPECT_EQ(layout.Font->pointSize(), 13);
    EXPECT_TRUE(layout.Font->bold());
    EXPECT_EQ(layout.FontColor, QColor(0, 0, 128));
}

TEST(ReportLayout, ValuesRoundTripWithADecimalPointUnderACommaLocale)
{
    // The same comma locale goes by different names on different systems, so each spelling is
    // tried until setlocale accepts one.
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE"};
    bool comma = false;
    for (const char* n : names)
        if (std::setlocale(LC_ALL, n)) {
            comma = true;
            break;
        }
    if (!comma) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    // Confirms the premise of the test: the C library now formats numbers with a comma.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    LoadReportLayout();
    StoredReportLayout().Margins.TopMargin = 3.3;
    {
        TRegistryIniFile ini(GetAppRegistryKey());
        SaveReportLayout(ini);
    }
    // The saved text keeps a decimal point whatever the C locale says, and the reload below parses
    // it back to 3.3.
    EXPECT_EQ(Stored("Top margin"), "3.3");
    StoredReportLayout().Margins.TopMargin = 0;
    LoadReportLayout();
    EXPECT_DOUBLE_EQ(StoredReportLayout().Margins.TopMargin, 3.3);
    // Puts the C locale back so later tests format and parse under it.
    std::setlocale(LC_ALL, "C");
}

TEST(ReportLayout, ADamagedStoreLoadsAsFarAsItCan)
{
    const struct {
        const char* key;
        const char* text;
        double expected;
    } cases[] = {
        {"Left margin", "abc", 2.5},    // not a number: the key's default
        {"Right margin", "", 2.5},      // empty
        {"Top margin", "nan", 2.5},     // no finite number
        {"Bottom margin", "2,5", 2.5},  // a comma is no decimal separator here
        {"mX1", "-3", 0.0},             // off the page: pulled onto it
        {"mX2", "1e300", 21.0},         // beyond the page width
        {"mX3", "40", 21.0},
        {"mX4", " 7.5 ", 7.5},          // blanks around a number are fine
    };
    // Every damaged value is stored before a single load, so the loader must recover each key on
    // its own.
    for (const auto& c : cases) Store(c.key, c.text);
    // A zoom of 7 loads as mode 0, and a size of 0 still gives a point size of at least 1.
    Store("Zoom", "7");
    Store("Size", "0");
    LoadReportLayout();
    const TReportLayout& layout = StoredReportLayout();
    // Matching by key name checks each case at its own index, whatever the order of
    // ReportMarginKeys.
    for (int i = 0; i < 12; ++i) {
        for (const auto& c : cases) {
            if (std::string(ReportMarginKeys[i]) == c.key) {
                EXPECT_DOUBLE_EQ(layout.Margins[i], c.expected) << c.key;
            }
        }
    }
    EXPECT_EQ(layout.ZoomMode, 0);
    EXPECT_GE(layout.Font->pointSize(), 1);

    // The top and bottom margins are kept within the page height.
    Store("Top margin", "3");
    // A bottom of 35 lies beyond the page; even pulled back onto it, it leaves no height next to a
    // top of 3.
    Store("Bottom margin", "35");
    LoadReportLayout();
    // 29.7 would leave no page to write on: the pair takes its defaults.
    EXPECT_DOUBLE_EQ(layout.Margins.TopMargin, 2.5);
    EXPECT_DOUBLE_EQ(layout.Margins.BottomMargin, 2.5);
}

TEST(ReportLayout, StoredValuesThatWouldLeaveThePageUnreadableTakeTheirDefaults)
{
    // Each case lists the keys to store and the margins, colour and point size expected after
    // loading. Colours are integers with red in the low byte: 8388608 is 0x800000, which loads as
    // QColor(0, 0, 128). Light colours fall back to black. A left and right of 9 and 8 leave 4 of
    // a width of 21 and revert, while 6 and 6 leave 9 and are kept.
    const struct {
        const char* what;
        std::vector<std::pair<const char*, const char*>> stored;
        double left, right, top, bottom;
        QColor colour;
        int size;
    } cases[] = {
        {"colour -1 (white)", {{"Color", "-1"}}, 2.5, 2.5, 2.5, 2.5, Qt::black, 10},
        {"white", {{"Color", "16777215"}}, 2.5, 2.5, 2.5, 2.5, Qt::black, 10},
        {"pale yellow", {{"Color", "14745599"}}, 2.5, 2.5, 2.5, 2.5, Qt::black, 10},
        {"no colour value", {{"Color", "33554432"}}, 2.5, 2.5, 2.5, 2.5, Qt::black, 10},
        {"dark blue kept", {{"Color", "8388608"}}, 2.5, 2.5, 2.5, 2.5, QColor(0, 0, 128), 10},
        {"mid grey kept", {{"Color", "9474192"}}, 2.5, 2.5, 2.5, 2.5, QColor(144, 144, 144), 10},
        {"left margin across the page", {{"Left margin", "20.5"}}, 2.5, 2.5, 2.5, 2.5, Qt::black, 10},
        {"left and right leave 4 cm", {{"Left margin", "9"}, {"Right margin", "8"}}, 2.5, 2.5, 2.5, 2.5, Qt::black, 10},
        {"top below the bottom", {{"Top margin", "20"}, {"Bottom margin", "12"}}, 2.5, 2.5, 2.5, 2.5, Qt::black, 10},
        {"wide margins kept", {{"Left margin", "6"}, {"Right margin", "6"}, {"Top margin", "8"}}, 6, 6, 8, 2.5, Qt::black, 10},
        {"1 pt", {{"Size", "1"}}, 2.5, 2.5, 2.5, 2.5, Qt::black, 10},
        {"5000 pt", {{"Size", "5000"}}, 2.5, 2.5, 2.5, 2.5, Qt::black, 10},
        {"14 pt kept", {{"Size", "14"}}, 2.5, 2.5, 2.5, 2.5, Qt::black, 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            TRegistryIniFile ini(GetAppRegistryKey());
            // Erasing the section stops keys stored by the previous case from leaking into this
            // one.
            ini.EraseSection("Report");
            // The font is read over the one already loaded: start each case from plain values.
            ini.WriteString("Report", "Color", "0");
            ini.WriteString("Report", "Size", "10");
        }
        for (const auto& [key, value] : c.stored) Store(key, value);
        LoadReportLayout();
        const TReportLayout& layout = StoredReportLayout();
        EXPECT_DOUBLE_EQ(layout.Margins.LeftMargin, c.left);
        EXPECT_DOUBLE_EQ(layout.Margins.RightMargin, c.right);
        EXPECT_DOUBLE_EQ(layout.Margins.TopMargin, c.top);
        EXPECT_DOUBLE_EQ(layout.Margins.BottomMargin, c.bottom);
        EXPECT_EQ(layout.FontColor, c.colour);
        EXPECT_EQ(layout.Font->pointSize(), c.size);
    }
}

TEST(ReportLayout, PreviewTakesTheLayoutAndGivesItBack)
{
    LoadReportLayout();
    StoredReportLayout().Margins.mX2 = 9.5;
    StoredReportLayout().ZoomMode = 1;
    // Copies the stored layout into the preview form. StoreLayout later copies the form's values
    // back.
    ApplyLayout();
    EXPECT_DOUBLE_EQ(PreviewForm().Margins.mX2, 9.5);
    EXPECT_EQ(PreviewForm().ZoomMode, 1);
    // The preview's font comes from the stored default of 10 points.
    EXPECT_EQ(PreviewForm().ReportFont.pointSize(), 10);
    PreviewForm().Margins.LeftMargin = 1.0;
    PreviewForm().ReportFont.setPointSize(12);
    StoreLayout();
    EXPECT_DOUBLE_EQ(StoredReportLayout().Margins.LeftMargin, 1.0);
    EXPECT_EQ(StoredReportLayout().Font->pointSize(), 12);
    // Frees the preview form so a later test starts from a fresh one.
    FreePreviewForm();
}

TEST(ReportLayout, AnUnchangedLayoutIsNotWrittenAgain)
{
    LoadReportLayout();
    auto save = [] {
        TRegistryIniFile ini(GetAppRegistryKey());
        SaveReportLayout(ini);
        // The file name is returned so the test can read the file's modification time.
        return ini.StoreFileName();
    };
    const std::string file = save();
    // Each key write replaces the file and frees the old inode for reuse, so the test marks the
    // file with an old time stamp instead: any write gives it the present time.
    const timespec old[2] = {{946684800, 0}, {946684800, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), old, 0), 0);
    auto modified = [&file] {
        struct stat st {};
        // A failed stat gives 0, which never equals the marked time, so a missing file fails the
        // check.
        return ::stat(file.c_str(), &st) == 0 ? st.st_mtim.tv_sec : 0;
    };
    save();
    // With nothing changed since the last save, the save leaves the file untouched.
    EXPECT_EQ(modified(), 946684800); // the file was not written
    StoredReportLayout().Margins.BottomMargin = 3.0;
    save();
    EXPECT_NE(modified(), 946684800);
    // A value of 3.0 is written as "3", without a fractional part.
    EXPECT_EQ(Stored("Bottom margin"), "3");
    // A value changed behind the program's back is written again too.
    Store("mX5", "1");
    save();
    EXPECT_EQ(Stored("mX5"), "14");
}
