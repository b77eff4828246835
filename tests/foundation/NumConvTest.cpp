/*
 * Checks the number conversion helpers. TryStrToFloat and TryStrToInt accept only plain decimal
 * text with optional surrounding whitespace and one sign, and on failure they leave the output
 * untouched. StrToFloat and StrToInt raise EConvertError with a message that quotes the text.
 * FloatToStr writes at most fifteen significant digits and switches to exponent form at 1E15 and
 * below 0.0001, and its text must parse back to the same value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/MvNumConv.h"

TEST(NumConv, TryStrToFloat)
{
    // When ok is false, value is ignored. "1e-400" underflows and is accepted as 0, while "1e400"
    // overflows and is rejected. NaN, the infinities and hex forms are all refused.
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"1.5", true, 1.5},       {"  -2.25e3 ", true, -2250},  {"+4", true, 4},      {".5", true, 0.5},
        {"5.", true, 5},          {"1E-3", true, 0.001},        {"\t7\r\n", true, 7}, {"1e-400", true, 0.0},
        {"", false, 0},           {"   ", false, 0},            {"nan", false, 0},    {"NaN", false, 0},
        {"inf", false, 0},        {"-Infinity", false, 0},      {"0x1p3", false, 0},  {"0x10", false, 0},
        {"1,5", false, 0},        {"1.5.2", false, 0},          {"1e", false, 0},     {"e5", false, 0},
        {"1e400", false, 0},      {"--1", false, 0},            {"+-1", false, 0},    {"1 2", false, 0},
        {"12abc", false, 0},      {".", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // -99 is a sentinel that no accepted case produces, so the failure branch can tell whether
        // the call wrote to v.
        double v = -99;
        EXPECT_EQ(TryStrToFloat(c.text, v), c.ok);
        if (c.ok) EXPECT_DOUBLE_EQ(v, c.value);
        else EXPECT_EQ(v, -99) << "a failed conversion leaves the value alone";
    }
}

TEST(NumConv, StrToFloatRaisesWithTheText)
{
    EXPECT_DOUBLE_EQ(StrToFloat("3.75"), 3.75);
    try {
        StrToFloat("abc");
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'abc' is not a valid floating point value");
    }
    // StrToFloatDef returns the given default where StrToFloat would raise.
    EXPECT_DOUBLE_EQ(StrToFloatDef("x", 2.5), 2.5);
}

TEST(NumConv, Integers)
{
    // Only signed decimal text that fits in int is accepted: 2147483648 is one past the int
    // maximum and fails, as do fractions and hex.
    struct Case {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {"42", true, 42},    {" -7 ", true, -7},        {"+3", true, 3},          {"2147483647", true, 2147483647},
        {"", false, 0},      {"1.0", false, 0},         {"2147483648", false, 0}, {"0x1F", false, 0},
        {"12abc", false, 0}, {"+-3", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int v = -99;
        EXPECT_EQ(TryStrToInt(c.text, v), c.ok);
        // This one check covers both outcomes: success must store the value and failure must leave
        // the sentinel.
        EXPECT_EQ(v, c.ok ? c.value : -99);
    }
    try {
        StrToInt("1.5");
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'1.5' is not a valid integer value");
    }
    // The expected text shows that a value wider than 32 bits is not narrowed.
    EXPECT_EQ(IntToStr(-1234567890123LL), "-1234567890123");
}

TEST(NumConv, FloatToStrWritesShortGeneralText)
{
    // Traced: 1/3 prints fifteen significant digits, and 2/3 rounds its last digit up to 7.
    // 123456789012345 has fifteen digits and stays plain, while 1e15 needs sixteen and becomes
    // 1E15. Exponents carry no plus sign and no leading zeros.
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {0.1, "0.1"},
        {-1234.5, "-1234.5"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1e20, "1E20"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {-1.5e-6, "-1.5E-6"},
        {96.15, "96.15"},
        {100, "100"},
    };
    for (const Case& c : cases) EXPECT_EQ(FloatToStr(c.value), c.text) << c.value;
}

TEST(NumConv, FloatTextReadsBack)
{
    const double values[] = {0.1, 1.0 / 7.0, -273.15, 6.02214076e23, 1.6e-19, 4.9e-300, 1e308};
    for (double v : values) {
        double back = 0;
        ASSERT_TRUE(TryStrToFloat(FloatToStr(v), back)) << FloatToStr(v);
        // The tolerance is relative to the value's size, so it works from 4.9e-300 up to 1e308.
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-14) << FloatToStr(v);
    }
}
