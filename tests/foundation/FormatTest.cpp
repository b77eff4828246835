/*
 * Checks Format, a printf-style formatter over typed arguments: each conversion is matched against
 * its argument's kind, and a mismatch, a missing argument, an unknown or unsupported conversion,
 * or an oversized width or precision throws EFormatError instead of printing. Conversion letters
 * are accepted in either case with the same checks, extra arguments are ignored, string arguments
 * keep embedded NUL bytes, and FormatList does the same for an argument vector built at run time.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "foundation/MvFormat.h"

TEST(Format, Conversions)
{
    // Rounding follows printf: 2.25 is exactly halfway and goes to the even 2.2, and -1.005 is
    // stored just short of its magnitude, so it gives -1.00. %05d puts the zeros after the sign,
    // %*.*f takes width 7 and precision 2 from the arguments ahead of the value, %c takes an
    // integer code, %lf is %f, a bool prints as 1, and non-ASCII bytes in the format pass through
    // untouched.
    struct Case {
        std::string got;
        const char* expected;
    } cases[] = {
        {Format("%0.1f", 12.345), "12.3"},
        {Format("%0.3f", 2), "2.000"}, // an integer argument for a floating conversion
        {Format("%8.2f|", -1.005), "   -1.00|"},
        {Format("%-8.1f|", 2.25), "2.2     |"},
        {Format("%+.2e", 12345.678), "+1.23e+04"},
        {Format("%E", 0.5), "5.000000E-01"},
        {Format("%g", 1e-5), "1e-05"},
        {Format("%G", 1e20), "1E+20"},
        {Format("%g", 0.0001), "0.0001"},
        {Format("%#.3g", 1.0), "1.00"},
        {Format("%d", -42), "-42"},
        {Format("%5d|%-5i|", 7, 8), "    7|8    |"},
        {Format("%05d", -3), "-0003"},
        {Format("%u", 3000000000u), "3000000000"},
        {Format("%x/%X", 255, 3054), "ff/BEE"},
        {Format("%c%c", 'O', 75), "OK"},
        {Format("%s=%s", std::string("a"), "b"), "a=b"},
        {Format("[%5s][%-5s][%.2s]", "ab", "cd", "xyz"), "[   ab][cd   ][xy]"},
        {Format("%*.*f", 7, 2, 3.14159), "   3.14"},
        {Format("%-*d|", 4, 1), "1   |"},
        {Format("100%% of %d", 5), "100% of 5"},
        {Format("mr=%0.1f kg/kWh  Td=%0.1f\xC2\xB0" "C", 21.04, 65.96), "mr=21.0 kg/kWh  Td=66.0\xC2\xB0" "C"},
        {Format("%ld %lf", 5L, 1.5), "5 1.500000"},
        {Format("no conversions"), "no conversions"},
        {Format("%d", true), "1"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(Format, KeepsNulBytesOfStrings)
{
    const std::string s("a\0b", 3);
    // The embedded NUL is kept, so the result is five bytes instead of being cut at the NUL.
    EXPECT_EQ(Format("<%s>", s), std::string("<a\0b>", 5));
}

TEST(Format, RefusesWhatDoesNotFit)
{
    // Strings never stand in for numbers nor numbers for strings, floats are refused by %d, %x, %c
    // and *, %p and %n are not supported, a trailing % or flags have no conversion letter, and a
    // width past the range of int or a precision of 99999 is refused.
    struct Case {
        const char* name;
        std::function<std::string()> call;
    } cases[] = {
        {"string for %d", [] { return Format("%d", "12"); }},
        {"float for %d", [] { return Format("%d", 1.5); }},
        {"float for %x", [] { return Format("%x", 1.5); }},
        {"string for %f", [] { return Format("%0.2f", std::string("1.5")); }},
        {"number for %s", [] { return Format("%s", 5); }},
        {"float for %s", [] { return Format("%s", 5.0); }},
        {"float for %c", [] { return Format("%c", 65.0); }},
        {"missing argument", [] { return Format("%d %d", 1); }},
        {"missing argument for *", [] { return Format("%*d", 5); }},
        {"float for *", [] { return Format("%*d", 2.0, 5); }},
        {"unknown conversion", [] { return Format("%q", 1); }},
        {"pointer conversion", [] { return Format("%p", 1); }},
        {"count conversion", [] { return Format("%n", 1); }},
        {"trailing percent", [] { return Format("50%", 1); }},
        {"trailing flags", [] { return Format("%-0", 1); }},
        {"huge width", [] { return Format("%99999999999d", 1); }},
        {"huge precision", [] { return Format("%.99999f", 1.0); }},
    };
    for (const auto& c : cases) EXPECT_THROW(c.call(), EFormatError) << c.name;
}

TEST(Format, ExtraArgumentsAreIgnored)
{
    // Unused trailing arguments raise nothing; only too few arguments throw.
    EXPECT_EQ(Format("%d", 1, 2), "1");
}

TEST(Format, ArgumentListBuiltAtRunTime)
{
    std::vector<mvformat::FmtArg> args{mvformat::MakeArg(1.25), mvformat::MakeArg("kPa")};
    EXPECT_EQ(FormatList("%0.2f %s", args), "1.25 kPa");
    // The format needs two strings; the first argument is the float 1.25, so the first %s already
    // fails.
    EXPECT_THROW(FormatList("%s %s", args), EFormatError);
}

TEST(Format, ConversionLettersIgnoreCase)
{
    // Row definitions and column formats in data write "%S", "%D" and the like.
    struct Case {
        // The .4 precision pads hex to four digits, so 0x409 prints 0409; %F prints infinity in
        // upper case where %f uses lower case; %0.1F takes an integer as %f does.
        std::string got;
        const char* expected;
    } cases[] = {
        {Format("%S", std::string("Suction")), "Suction"},
        {Format("[%-6S][%.2S]", "ab", "xyz"), "[ab    ][xy]"},
        {Format("%D|%5D", -42, 7), "-42|    7"},
        {Format("%I", 3), "3"},
        {Format("%U", 3000000000u), "3000000000"},
        {Format("%0.2F", 3.14159), "3.14"},
        {Format("%F", std::numeric_limits<double>::infinity()), "INF"},
        {Format("%f", std::numeric_limits<double>::infinity()), "inf"},
        {Format("%x|%X|%#X", 3054, 3054, 255), "bee|BEE|0XFF"},
        {Format("%.4X%.4X", 0x409, 0x4E4), "040904E4"},
        {Format("%E|%e", 12345.678, 12345.678), "1.234568E+04|1.234568e+04"},
        {Format("%G|%g", 1e-20, 1e-20), "1E-20|1e-20"},
        {Format("%C", 'K'), "K"},
        {Format("%0.1F kPa", 2), "2.0 kPa"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(Format, UpperCaseLettersStillCheckTheArgument)
{
    // Upper-case letters go through the same argument checks, and %Q, %P and %N are refused like
    // their lower-case forms.
    struct Case {
        const char* name;
        std::function<std::string()> call;
    } cases[] = {
        {"number for %S", [] { return Format("%S", 5); }},
        {"string for %D", [] { return Format("%D", "12"); }},
        {"float for %D", [] { return Format("%D", 1.5); }},
        {"string for %F", [] { return Format("%F", "1.5"); }},
        {"float for %X", [] { return Format("%X", 1.5); }},
        {"unknown %Q", [] { return Format("%Q", 1); }},
        {"pointer %P", [] { return Format("%P", 1); }},
        {"count %N", [] { return Format("%N", 1); }},
    };
    for (const auto& c : cases) EXPECT_THROW(c.call(), EFormatError) << c.name;
}
