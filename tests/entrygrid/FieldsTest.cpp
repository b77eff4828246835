/*
 * Checks the field objects that describe grid rows: the values a numeric and an enumerated field
 * start with, and how a numeric field takes its decimal count from its format string each time the
 * format is set.
 */
#include <gtest/gtest.h>

#include "entry/MvFields.h"

TEST(Fields, DefaultsOfTheFieldObjects)
{
    const TNumField num(fkSpin, "%0.3f", 0.1, 5000.0, 0.5);
    EXPECT_EQ(num.Kind, fkSpin);
    EXPECT_TRUE(num.Enabled);
    EXPECT_TRUE(num.Editable);
    EXPECT_FALSE(num.OnEditValue);
    EXPECT_EQ(num.DisplayMode, 1);
    EXPECT_EQ(num.SignificantDigits, 5);
    EXPECT_EQ(num.Category, 0);
    EXPECT_EQ(num.UnitIndex, 0);
    EXPECT_EQ(num.BaseIndex, 0);
    EXPECT_EQ(num.Factor, 1.0);
    EXPECT_EQ(num.Offset, 0.0);
    EXPECT_EQ(num.Decimals, 3);
    EXPECT_EQ(num.Lo, 0.1);
    EXPECT_EQ(num.Hi, 5000.0);
    EXPECT_EQ(num.Step, 0.5);

    const TEnumField en({"R22", "R134a"});
    EXPECT_EQ(en.Kind, fkEnum);
    EXPECT_EQ(en.FormatStr, "");
    EXPECT_EQ(en.Values.size(), 2u);
    EXPECT_TRUE(en.Enabled);
}

TEST(Fields, DecimalsFollowTheFormat)
{
    struct Case {
        const char* format;
        int decimals;
    };
    // Formats without a precision, such as %d and %S, give 0 decimals; the pair of "%0.1f"
    // conversions gives 1.
    const Case cases[] = {{"%0.3f", 3}, {"%0.1f", 1}, {"%0.0f", 0}, {"%d", 0}, {"%S", 0}, {"%0.1f/%0.1f", 1}};
    // The constructor already derives Decimals from its format, so the loop starts from 5 and each
    // SetFormatStr must change it.
    TNumField num(fkPlain, "%0.5f", 0, 1, 1);
    EXPECT_EQ(num.Decimals, 5);
    for (const auto& c : cases) {
        num.SetFormatStr(c.format);
        EXPECT_EQ(num.Decimals, c.decimals) << c.format;
        EXPECT_EQ(num.FormatStr, c.format);
    }
}
