#include "engine/MvConv.h"

#include "foundation/MvFormat.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {
std::string Show(int category, int unit, double base)
{
    std::string name, format;
    double factor = 1, offset = 0;
    GetUnitInfo(category, unit, 0, name, factor, offset, format);
    return Format(format, static_cast<double>(ToDisplayUnits(base, factor, offset))) + " " + name;
}
} // namespace

TEST(UnitTables, DisplayValues)
{
    struct Case {
        int category, unit;
        double base;
        const char* shown;
    };
    const Case cases[] = {
        {ucTemperature, 1, 20, "68.0 °F"},
        {ucTemperature, 2, 0, "273.15 K"},
        {ucTemperature, 1, -40, "-40.0 °F"},
        {ucTemperatureChange, 1, 10, "18.0 °F"},
        {ucTemperatureChange, 2, 10, "10.00 K"},
        {ucDutyPrimary, 2, 1, "3412 Btu/hr"},
        {ucDutySecondary, 3, 1, "3.412 MBh"},
        {ucDutyPrimary, 4, 1, "859.2 kcal/hr"},
        {ucViscosity, 4, 1, "0.672 lbm/ft·s"},
        {ucViscosity, 3, 1e-3, "1 cP"},
        {ucVelocity, 1, 1, "196.9 fpm"},
        {ucPressureAbsoluteOrGauge, 2, 6.89476, "1.000 Psi"},
        {ucLengthPrimary, 4, 1, "3.281 ft"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Show(c.category, c.unit, c.base), c.shown) << "category " << c.category << " unit " << c.unit;
}

TEST(UnitTables, ListLengthsAndSharedLists)
{
    // Highest valid unit index per category.
    const int highest[49] = {-1, 4, 4, 2, 4, 7, 1, 1, 4, 2, 1, 4, 4, 4, 4, 1, 3, 1, 1, 1, 2, 1, 4, 4, 4,
                             2,  2, 5, 5, 5, 1, 1, 2, 7, 5, 7, 3, 3, 2, 1, 2, 2, 1, 1, 1, 6, 4, 5, 7};
    for (int c = 0; c <= 48; ++c) {
        EXPECT_EQ(HighestUnitIndex(c), highest[c]) << "category " << c;
        if (c > 0) {
            const TUnitList* list = UnitCategoryTable(c);
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->Formats.size(), list->Names.size());
            EXPECT_EQ(list->Factors.size(), list->Names.size());
            EXPECT_EQ(list->Factors[0], 1.0) << "category " << c;
        }
    }
    const int shared[][4] = {{1, 2, 2, 2}, {5, 33, 35, 48}, {12, 13, 13, 13}, {22, 23, 24, 24},
                             {27, 28, 28, 28}, {36, 37, 37, 37}, {40, 41, 41, 41}};
    for (const auto& group : shared)
        for (int c : group)
            EXPECT_EQ(UnitCategoryTable(c), UnitCategoryTable(group[0])) << "category " << c;
    EXPECT_NE(UnitCategoryTable(5), UnitCategoryTable(34));
    EXPECT_EQ(UnitCategoryNames.size(), 49u);
    EXPECT_EQ(UnitCategoryNames[0], "None");
    EXPECT_EQ(UnitCategoryNames[28], "MassFlow - Refrig./Steam");
    EXPECT_EQ(UnitCategoryNames[48], "Water Pressure Drop");
}

TEST(UnitTables, FormatChangeIsSeenByEverySharingCategory)
{
    LengthFormats()[0] = "%0.1f";
    std::string f;
    for (int c : {22, 23, 24}) {
        f.clear();
        UnitFormat(c, 0, f);
        EXPECT_EQ(f, "%0.1f") << "category " << c;
    }
    UnitFormat(21, 0, f);
    EXPECT_EQ(f, "%0.2f");
}

TEST(UnitTables, RoundTripThroughEveryUnit)
{
    for (int c = 1; c <= 48; ++c)
        for (int unit = 0; unit <= HighestUnitIndex(c); ++unit)
            for (int base = 0; base <= HighestUnitIndex(c); ++base)
                for (double v : {-40.0, 0.0, 1.0, 123.456, 1e5}) {
                    std::string name, format;
                    double factor = 0, offset = 0;
                    GetUnitInfo(c, unit, base, name, factor, offset, format);
                    ASSERT_NE(factor, 0.0);
                    const long double shown = ToDisplayUnits(v, factor, offset);
                    const long double back = ToBaseUnits(shown, factor, offset);
                    EXPECT_NEAR(static_cast<double>(back), v, 1e-12 * std::max(1.0, std::fabs(v)))
                        << "category " << c << " unit " << unit << " base " << base;
                    // The format of every unit takes one floating argument.
                    EXPECT_NO_THROW(Format(format, static_cast<double>(shown)));
                }
}

TEST(UnitTables, GetUnitInfoEdges)
{
    std::string name = "x", format = "%keep";
    double factor = 7, offset = 3;
    GetUnitInfo(ucNone, 2, 0, name, factor, offset, format);
    EXPECT_EQ(name, "");
    EXPECT_EQ(factor, 7);
    EXPECT_EQ(offset, 3);
    EXPECT_EQ(format, "%keep");

    GetUnitInfo(49, 0, 0, name = "x", factor, offset, format);
    EXPECT_EQ(name, "");
    EXPECT_EQ(format, "");
    EXPECT_EQ(factor, 7);
    EXPECT_EQ(offset, 0);

    // Base unit °F: factor relative to it, offset of the display unit only.
    GetUnitInfo(ucTemperature, 2, 1, name, factor, offset, format);
    EXPECT_DOUBLE_EQ(factor, 1 / 1.8);
    EXPECT_EQ(offset, 273.15);

    // An index past the list is held to the list, never read beyond it.
    GetUnitInfo(ucVelocity, 9, 0, name, factor, offset, format);
    EXPECT_EQ(name, "fpm");
    format = "keep";
    UnitFormat(60, 0, format);
    EXPECT_EQ(format, "keep");
    UnitFormat(ucNone, 0, format);
    EXPECT_EQ(format, "");
}

TEST(UnitTables, ClampUnitIndex)
{
    struct Case {
        int category, index, expected;
    };
    const Case cases[] = {{ucVelocity, 5, 1}, {ucVelocity, -1, 0}, {ucNone, 9, 9},  {ucNone, -3, -3},
                          {ucAirPressureDrop, 7, 7}, {ucViscosity, 7, 6}, {60, 3, 0}, {ucTemperature, 1, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(ClampUnitIndex(c.category, c.index), c.expected) << c.category << "/" << c.index;
}

TEST(UnitTables, FixedConversions)
{
    EXPECT_DOUBLE_EQ(KPaToPsi(6.89476), 1.0);
    EXPECT_DOUBLE_EQ(CelsiusToFahrenheit(100), 212.0);
    EXPECT_DOUBLE_EQ(CelsiusToFahrenheit(-40), -40.0);
    EXPECT_DOUBLE_EQ(TempDiffToFahrenheit(10), 18.0);
    EXPECT_DOUBLE_EQ(MetresPerSecToFpm(1), 196.8503937007874);
    EXPECT_DOUBLE_EQ(TempGradientToImperial(3.2808398950131235), 1.8);
    EXPECT_DOUBLE_EQ(PressureGradientToImperial(3.2808398950131235), 0.1450376807894691);
}
