/*
 * Table-driven tests of the string helpers: each case feeds known text or numbers through a helper
 * and compares the result, often with the output argument pre-filled with "stale" data to prove
 * the helper replaces it. The significant-digit test checks that the decimal count and the format
 * string built from the same inputs agree on the printed text. The file-reading test writes real
 * files into a temporary folder and checks which lines come back for each kind of line break.
 */
#include <gtest/gtest.h>

#include "foundation/MvFormat.h"
#include "foundation/MvNumConv.h"
#include "foundation/MvStringUtils.h"
#include "tests/common/TestSupport.h"

TEST(StringUtils, DecimalsForSignificant)
{
    // Each row gives the significant digits wanted, the cap on decimals, the value, the decimals
    // expected, and the text printed through the generated format string; for example, 0.00123
    // with 5 digits and a cap of 12 expects 5 decimals and "0.00123".
    struct Case {
        int digits, maxDecimals;
        double value;
        int decimals;
        const char* shown;
    } cases[] = {
        {5, 12, 0.00123, 5, "0.00123"},
        {5, 12, -0.00123, 5, "-0.00123"}, // the sign is no integer digit
        {5, 12, 0.5, 3, "0.500"},
        {5, 12, -0.5, 3, "-0.500"},
        {5, 12, 1234.5, 1, "1234.5"},
        {5, 12, -1234.5, 1, "-1234.5"},
        {5, 12, 123456, 0, "123456"},
        {5, 12, 5.25, 3, "5.250"},
        {5, 12, 0.0, 3, "0.000"},
        {5, 12, 1e-20, 3, "0.000"},
        {5, 12, 1e-12, 12, "0.000000000001"},
        {5, 4, 0.00123, 4, "0.0012"}, // never more than MaxDecimals
        {3, 12, 12.5, 1, "12.5"},
        // Negative values take their decimals from the absolute value, integer digits too.
        {5, 12, 20, 3, "20.000"},
        {5, 12, -20, 3, "-20.000"},
        {5, 12, -1.5, 3, "-1.500"},
        {5, 12, -123456, 0, "-123456"},
        {5, 12, -99.95, 3, "-99.950"},
        {5, 12, -0.000456, 6, "-0.000456"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(DecimalsForSignificant(c.digits, c.maxDecimals, c.value), c.decimals);
        // The format string built for the same inputs must print exactly the expected text, so the
        // decimals count and the format builder cannot drift apart.
        EXPECT_EQ(Format(SignificantFormatStr(c.digits, c.maxDecimals, c.value), c.value), c.shown);
    }
}

TEST(StringUtils, DecimalsFromFormatAndRemoveSpaces)
{
    EXPECT_EQ(DecimalsFromFormat("%0.3f"), 3);
    EXPECT_EQ(DecimalsFromFormat("%S"), 0);
    // Only one character after the point is read as the count, so "%0.12f" yields 1, not 12.
    EXPECT_EQ(DecimalsFromFormat("%0.12f"), 1); // one character only
    // A point with no digit after it, or nothing after it at all, gives 0.
    EXPECT_EQ(DecimalsFromFormat("%0.f"), 0);
    EXPECT_EQ(DecimalsFromFormat("%5."), 0);
    // Only space characters are dropped; the tab survives.
    EXPECT_EQ(RemoveSpaces(" 1 2\t3 "), "12\t3");
}

TEST(StringUtils, CleanNumberText)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"1 . 5e-3", "1.5E-3"}, {"1e400", "1E40"}, {"--5", "-5"},   {"e5", "1E5"},    {"1/2/3", "1/23"},
        {"", "0"},             {"-", "0"},         {"1e2e3", "1E23"}, {"5-", "5"},    {"1.2.3", "1.23"},
        {"1e-5", "1E-5"},       {"2E3.5", "2E35"},  {"1e300", "1E300"}, {"1e-301", "1E-3"}, {" / ", "0/0"},
        {"3 / 4", "3/4"},       {"1e99999999999999999999", "1E99"}, {"1e+400", "1E+4"}, {"1e+300", "1E+300"},
        {"1/2e+999", "1/2E+9"},
    };
    // Exponent digits are cut once a value would go past range: "1e400" becomes "1E40" while
    // "1e300" stays. Repeated separators collapse, as in "1.2.3" to "1.23", and empty or sign-only
    // text becomes "0".
    for (const Case& c : cases) EXPECT_EQ(CleanNumberText(c.in), c.out) << '"' << c.in << '"';
}

TEST(StringUtils, ParseNumberPair)
{
    double a = -1, b = -1;
    EXPECT_TRUE(ParseNumberPair("3/4", a, b));
    EXPECT_DOUBLE_EQ(a, 3);
    EXPECT_DOUBLE_EQ(b, 4);
    // b is reset so the next check can show that a lone number leaves it untouched.
    b = -1;
    // With no slash the call returns false but still sets a.
    EXPECT_FALSE(ParseNumberPair("7", a, b));
    EXPECT_DOUBLE_EQ(a, 7);
    EXPECT_DOUBLE_EQ(b, -1) << "B stays as it was";
    EXPECT_TRUE(ParseNumberPair("1.5/2.5E1", a, b));
    EXPECT_DOUBLE_EQ(b, 25);
    // Malformed text, including an empty string and a comma decimal separator, throws
    // EConvertError rather than returning false.
    for (const char* bad : {"x", "3/", "/4", "1,5", ""}) EXPECT_THROW(ParseNumberPair(bad, a, b), EConvertError) << bad;
}

TEST(StringUtils, ExtractDelimitedField)
{
    struct Case {
        int n;
        const char* s;
        const char* field;
    } cases[] = {
        {1, " a ; b ;c ", "a "}, {2, " a ; b ;c ", "b "}, {3, " a ; b ;c ", "c"}, {4, " a ; b ;c ", ""},
        {1, "", ""},             {2, "a;;c", ""},          {3, "a;;c", "c"},      {1, "single", "single"},
        {0, "a;b", ""},
    };
    for (const Case& c : cases) {
        // f starts non-empty, so field 0 or a field past the end is seen to clear it. Leading
        // blanks are dropped and trailing ones kept, as " a " gives "a ".
        std::string f = "stale";
        ExtractDelimitedField(c.n, ';', c.s, f);
        EXPECT_EQ(f, c.field) << c.n << " of \"" << c.s << '"';
    }
}

TEST(StringUtils, SplitToStrings)
{
    struct Case {
        const char* s;
        std::vector<std::string> parts;
    } cases[] = {
        {"a , b", {"a ", "b"}},
        {" x,y, z ", {"x", "y", "z"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a"}},
        {"", {}},
        {",", {""}},
    };
    for (const Case& c : cases) {
        // Both vectors start non-empty so each split must replace their content. A trailing comma
        // adds no item, but a lone comma yields one empty item.
        std::vector<std::string> got{"stale"};
        SplitToStrings(c.s, ',', got);
        EXPECT_EQ(got, c.parts) << c.s;
        std::vector<std::string> items{"stale"};
        SplitToArray(c.s, ',', items);
        EXPECT_EQ(items, c.parts) << c.s;
    }
}

TEST(StringUtils, ReadTextFileLines)
{
    const auto dir = vt::test::MakeTempDir("lines");
    const std::string file = (dir / "letterhead.txt").string();
    // Four entries are pre-filled so a shorter file shows that entries past its line count are
    // kept.
    std::vector<std::string> lines{"keep0", "keep1", "keep2", "keep3"};
    ReadTextFileLines(file, lines); // missing: unchanged
    EXPECT_EQ(lines.size(), 4u);
    vt::test::WriteFileBytes(file, "");
    // An empty file, like a missing one, leaves the vector as it was.
    ReadTextFileLines(file, lines); // empty: unchanged
    EXPECT_EQ(lines[0], "keep0");
    vt::test::WriteFileBytes(file, "Morvane Ltd\r\n\r\nMain Street 1\n");
    ReadTextFileLines(file, lines);
    // The three read lines overwrite the first three entries; "keep3" survives.
    EXPECT_EQ(lines, (std::vector<std::string>{"Morvane Ltd", "", "Main Street 1", "keep3"}));
    std::vector<std::string> grows;
    ReadTextFileLines(file, grows);
    // An empty vector grows to exactly the file's line count.
    EXPECT_EQ(grows.size(), 3u);

    // Every kind of line break ends a line and no line keeps any of it, whatever editor or
    // conversion left the file: lone CRs (an old Mac editor), CR LF converted once more into
    // CR CR LF (a line, then an empty one), breaks of every kind mixed.
    using Lines = std::vector<std::string>;
    const struct {
        const char* bytes;
        Lines lines;
    } cases[] = {
        {"Morvane Ltd\rMain Street 1", {"Morvane Ltd", "Main Street 1"}},
        {"\rMorvane Ltd\r", {"", "Morvane Ltd"}},
        {"Morvane Ltd\rMain Street 1\rAnytown\r", {"Morvane Ltd", "Main Street 1", "Anytown"}},
        {"Morvane Ltd\r\r\nMain Street 1\r\r\n", {"Morvane Ltd", "", "Main Street 1", ""}},
        {"Morvane Ltd\r\nMain Street 1\r\n", {"Morvane Ltd", "Main Street 1"}},
        {"Morvane Ltd\nMain Street 1\rAnytown\r\nTel 1\n\rFax 2",
         {"Morvane Ltd", "Main Street 1", "Anytown", "Tel 1", "", "Fax 2"}},
        {"Morvane Ltd\n\n", {"Morvane Ltd", ""}},
        {"\r\n", {""}},
    };
    for (const auto& c : cases) {
        vt::test::WriteFileBytes(file, c.bytes);
        Lines got;
        ReadTextFileLines(file, got);
        // PrintToString escapes the control characters so a failing case shows its breaks.
        EXPECT_EQ(got, c.lines) << testing::PrintToString(std::string(c.bytes));
    }
}
