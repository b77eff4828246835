/*
 * Tests the unit-conversion tables: category lookup, the factor/offset conversion between base and
 * display units, and the name and format strings each unit prints with. GetUnitInfo supplies name,
 * factor, offset and format for a category and unit. ToDisplayUnits and ToBaseUnits then apply the
 * factor and offset, and Format renders the shown value. Several categories share one unit list,
 * so the tests check both the shared table pointers and that a change made through one category is
 * seen by the others. Bounds handling is covered for an out-of-range category, a unit index past
 * the list and the category with no units.
 */
#include "engine/MvConv.h"

#include "foundation/MvFormat.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using namespace engine;

namespace {
// Formats a base-unit value the way a display would show it, always taking unit 0 of the category
// as the base.
std::string Show(int category, int unit, double base)
{
    std::string name, format;
    double factor = 1, offset = 0;
    GetUnitInfo(category, unit, 0, name, factor, offset, format);
    // ToDisplayUnits returns long double, which is narrowed here to fit Format's floating
    // argument.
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
    // Worked example for the first row: 20 °C to °F uses factor 1.8 and offset 32, giving
    // 20·1.8+32 = 68, printed with "%0.1f". The temperature-change row shares the °F factor but
    // gets no offset, so 10 K shows as 18.0 °F. For cP, 1e-3 kg/m·s times 1000 is 1, and "%0.4g"
    // drops the trailing zeros.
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

// Category 0 has no unit list and reports -1 as its highest index. Every other category must have
// parallel name, format and factor vectors whose first factor is 1, meaning unit 0 is the base.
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
    // Each row lists categories that must resolve to the same table object. Short groups repeat a
    // member to fill the four columns.
    const int shared[][4] = {{1, 2, 2, 2}, {5, 33, 35, 48}, {12, 13, 13, 13}, {22, 23, 24, 24},
                             {27, 28, 28, 28}, {36, 37, 37, 37}, {40, 41, 41, 41}};
    for (const auto& group : shared)
        for (int c : group)
            EXPECT_EQ(UnitCategoryTable(c), UnitCategoryTable(group[0])) << "category " << c;
    // Pressure categories 5 and 34 look alike but are separate lists: 34 has no Pa or InchWg
    // entries.
    EXPECT_NE(UnitCategoryTable(5), UnitCategoryTable(34));
    EXPECT_EQ(UnitCategoryNames.size(), 49u);
    EXPECT_EQ(UnitCategoryNames[0], "None");
    EXPECT_EQ(UnitCategoryNames[28], "MassFlow - Refrig./Steam");
    EXPECT_EQ(UnitCategoryNames[48], "Water Pressure Drop");
}

// Categories 22 to 24 point at one length list, so writing its first format through LengthFormats
// is seen by all three. Category 21 has its own list and keeps "%0.2f".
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

// Converts each test value to every unit and back, for every choice of base unit, to check that
// ToBaseUnits inverts ToDisplayUnits.
TEST(UnitTables, RoundTripThroughEveryUnit)
{
    for (int c = 1; c <= 48; ++c)
        for (int unit = 0; unit <= HighestUnitIndex(c); ++unit)
            for (int base = 0; base <= HighestUnitIndex(c); ++base)
                for (double v : {-40.0, 0.0, 1.0, 123.456, 1e5}) {
                    std::string name, format;
                    double factor = 0, offset = 0;
                    GetUnitInfo(c, unit, base, name, factor, offset, format);
                    // The factor starts at 0 so that a GetUnitInfo call that leaves it untouched
                    // is caught here.
                    ASSERT_NE(factor, 0.0);
                    const long double shown = ToDisplayUnits(v, factor, offset);
                    const long double back = ToBaseUnits(shown, factor, offset);
                    // The tolerance is relative for large values and 1e-12 absolute near zero,
                    // since max(1, |v|) never falls below 1.
                    EXPECT_NEAR(static_cast<double>(back), v, 1e-12 * std::max(1.0, std::fabs(v)))
                        << "category " << c << " unit " << unit << " base " << base;
                    // The format of every unit takes one floating argument.
                    EXPECT_NO_THROW(Format(format, static_cast<double>(shown)));
                }
}

// GetUnitInfo's output arguments start with marker values so the test can see which ones each edge
// case overwrites.
TEST(UnitTables, GetUnitInfoEdges)
{
    std::string name = "x", format = "%keep";
    double factor = 7, offset = 3;
    // For ucNone only the name is cleared; factor, offset and format keep what the caller passed
    // in.
    GetUnitInfo(ucNone, 2, 0, name, factor, offset, format);
    EXPECT_EQ(name, "");
    EXPECT_EQ(factor, 7);
    EXPECT_EQ(offset, 3);
    EXPECT_EQ(format, "%keep");

    // The name is reset to "x" inside the call. For an unknown category, name and format are
    // cleared and the offset is zeroed, while the factor is left as it was.
    GetUnitInfo(49, 0, 0, name = "x", factor, offset, format);
    EXPECT_EQ(name, "");
    EXPECT_EQ(format, "");
    EXPECT_EQ(factor, 7);
    EXPECT_EQ(offset, 0);

    // Base unit °F: factor relative to it, offset of the display unit only.
    GetUnitInfo(ucTemperature, 2, 1, name, factor, offset, format);
    // The factor is the display unit's factor divided by the base unit's: 1 for K over 1.8 for °F.
    EXPECT_DOUBLE_EQ(factor, 1 / 1.8);
    EXPECT_EQ(offset, 273.15);

    // An index past the list is held to the list, never read beyond it.
    GetUnitInfo(ucVelocity, 9, 0, name, factor, offset, format);
    EXPECT_EQ(name, "fpm");
    format = "keep";
    // An unknown category leaves the format untouched, unlike ucNone just below, which clears it.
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
    // Known categories clamp into 0..highest: velocity (highest 1) maps 5 to 1 and -1 to 0, and
    // viscosity (highest 6) maps 7 to 6. ucNone returns the index unchanged, even a negative one.
    // An unknown category such as 60 returns 0.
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
    // 3.28084 K/m is 1 K/ft, which is 1.8 °F/ft.
    EXPECT_DOUBLE_EQ(TempGradientToImperial(3.2808398950131235), 1.8);
    // 3.28084 kPa/m is 1 kPa/ft, which is about 0.14504 psi/ft.
    EXPECT_DOUBLE_EQ(PressureGradientToImperial(3.2808398950131235), 0.1450376807894691);
}

// The whole table, entry by entry: name, format and factor of every unit of every category.
TEST(UnitTables, EveryEntryOfEveryCategory)
{
    struct Unit {
        const char* name;
        const char* format;
        double factor;
    };
    struct Group {
        std::vector<int> categories;
        std::vector<Unit> units;
    };
    // lbm/ft·s: 1 kg/m·s is 0.671969 lbm/ft·s.
    const std::vector<Group> groups = {
        {{1, 2}, {{"m³/s", "%0.3f", 1}, {"m³/min", "%0.2f", 60}, {"m³/hr", "%0.0f", 3600}, {"l/s", "%0.0f", 1000}, {"cfm", "%0.2f", 2118.8800032893155}}},
        {{3}, {{"l/s", "%0.1f", 1}, {"m³/min", "%0.2f", 0.06}, {"cfm", "%0.3f", 2.1188800032893154}}},
        {{4}, {{"m³/s/m²", "%0.3f", 1}, {"m³/min/m²", "%0.2f", 60}, {"m³/hr/m²", "%0.0f", 3600}, {"l/s/m²", "%0.0f", 1000}, {"cfm/ft²", "%0.2f", 196.8503937007874}}},
        {{5, 33, 35, 48}, {{"kPa", "%0.3f", 1}, {"Pa", "%0.0f", 1000}, {"Psi", "%0.3f", 0.1450376807894691}, {"Bar", "%0.5f", 0.01}, {"Atm", "%0.5f", 0.00986923}, {"InchWg", "%0.4f", 4.014630759755623}, {"InchHg", "%0.3f", 0.295}, {"mHead", "%0.2f", 0.10197162129779283}}},
        {{6}, {{"m", "%0.1f", 1}, {"ft", "%0.1f", 3.2808398950131235}}},
        {{7}, {{"rpm", "%0.0f", 1}, {"Rad/s", "%0.3f", 0.10471975511965978}}},
        {{8}, {{"m²", "%0.1f", 1}, {"cm²", "%0.1f", 10000}, {"mm²", "%0.0f", 1000000}, {"inch²", "%0.2f", 1550.0031000062}, {"ft²", "%0.1f", 10.763910416709722}}},
        {{9}, {{"W/mK", "%0.4g", 1}, {"mW/mK", "%0.4g", 1000}, {"Btu/hr·ft°F", "%0.4g", 0.5777007510109763}}},
        {{10}, {{"kg/m³", "%0.4g", 1}, {"lb/ft³", "%0.4g", 0.06242796057614461}}},
        {{11}, {{"m", "%0.3f", 1}, {"mm", "%0.0f", 1000}, {"inch", "%0.2f", 39.37007874015748}, {"1/8\"", "%0.0f", 314.96062992125985}, {"ft", "%0.3f", 3.2808398950131235}}},
        {{12, 13}, {{"kW", "%0.3f", 1}, {"W", "%0.0f", 1000}, {"Btu/hr", "%0.0f", 3412.128220196008}, {"MBh", "%0.3f", 3.4121282201960077}, {"kcal/hr", "%0.1f", 859.184}}},
        {{14}, {{"W/m²", "%0.1f", 1}, {"kW/m²", "%0.3f", 0.001}, {"Btu/hr·ft²", "%0.1f", 0.3169970845259985}, {"MBh/ft²", "%0.3f", 0.0003169970845259985}, {"kcal/hr·ft²", "%0.1f", 0.07982080551936}}},
        {{15}, {{"kJ/kg", "%0.1f", 1}, {"Btu/lb", "%0.1f", 0.4299226139294927}}},
        {{16}, {{"fpi", "%0.4f", 1}, {"fin/mm", "%0.5f", 0.03937007874015748}, {"fins/m", "%0.3f", 39.37007874015748}, {"fins/ft", "%0.3f", 12}}},
        {{17}, {{"kJ/kg·K", "%0.4g", 1}, {"Btu/lb°F", "%0.4g", 0.23883448770002388}}},
        {{18}, {{"kJ/kg/day", "%0.2f", 1}, {"Btu/lb/day", "%0.2f", 0.4299226139294927}}},
        {{19}, {{"W/m²°C", "%0.5g", 1}, {"Btu/hr·ft²°F", "%0.5g", 0.17611835153222966}}},
        {{20}, {{"kg/kg", "%0.4f", 1}, {"g/kg", "%0.2f", 1000}, {"gr/lb", "%0.1f", 7000}}},
        {{21}, {{"m", "%0.2f", 1}, {"ft", "%0.1f", 3.2808398950131235}}},
        {{22, 23, 24}, {{"m", "%0.3f", 1}, {"cm", "%0.1f", 100}, {"mm", "%0.0f", 1000}, {"inch", "%0.2f", 39.37007874015748}, {"ft", "%0.3f", 3.2808398950131235}}},
        {{25}, {{"mm", "%0.4f", 1}, {"um", "%0.1f", 1000}, {"Thou\"", "%0.3f", 39.37007874015748}}},
        {{26}, {{"kg", "%0.0f", 1}, {"ton SI", "%0.3f", 0.001}, {"lb", "%0.1f", 2.2046226218487757}}},
        {{27, 28}, {{"kg/s", "%0.3f", 1}, {"g/s", "%0.0f", 1000}, {"kg/hr", "%0.1f", 3600}, {"lb/s", "%0.4f", 2.2046226218487757}, {"lb/min", "%0.2f", 132.27735731092656}, {"lb/hr", "%0.0f", 7936.6414386555925}}},
        {{29}, {{"kg/m²s", "%0.3f", 1}, {"g/m²s", "%0.0f", 1000}, {"kg/m²hr", "%0.1f", 3600}, {"lb/ft²s", "%0.4f", 0.20481614362252168}, {"lb/ft²min", "%0.2f", 12.288968617351301}, {"lb/ft²hr", "%0.0f", 737.3381170410781}}},
        {{30}, {{"W/P", "%0.1f", 1}, {"Btu/hr/P", "%0.0f", 3.4121282201960077}}},
        {{31}, {{"m²/P", "%0.1f", 1}, {"ft²/P", "%0.2f", 10.763910416709722}}},
        {{32}, {{"kW", "%0.3f", 1}, {"W", "%0.0f", 1000}, {"HP", "%0.2f", 1.341021858656296}}},
        {{34}, {{"kPa", "%0.3f", 1}, {"Psi", "%0.3f", 0.1450376807894691}, {"Bar", "%0.5f", 0.01}, {"Atm", "%0.5f", 0.00986923}, {"InchHg", "%0.3f", 0.295}, {"mHead", "%0.2f", 0.10197162129779283}}},
        {{36, 37}, {{"Pa/m", "%0.2f", 1}, {"kPa/m", "%0.4f", 0.001}, {"iwg/100'", "%0.3f", 0.12236594555735139}, {"Psi/ft", "%0.3f", 4.4207485104630184e-05}}},
        {{38}, {{"fraction", "%0.3f", 1}, {"%", "%0.1f", 100}, {"ratio", "%0.3f", 1}}},
        {{39}, {{"m³/kg", "%0.3f", 1}, {"ft³/lb", "%0.3f", 16.018463373960138}}},
        {{40, 41}, {{"°C", "%0.1f", 1}, {"°F", "%0.1f", 1.8}, {"K", "%0.2f", 1}}},
        {{42}, {{"W-hr/m²°C", "%0.1f", 1}, {"Btu/ft²°F", "%0.1f", 0.5705947521467973}}},
        {{43}, {{"m²°C/W", "%0.4f", 1}, {"ft²·hr·°F/Btu", "%0.3f", 5.67828566212688}}},
        {{44}, {{"m/s", "%0.2f", 1}, {"fpm", "%0.1f", 196.8503937007874}}},
        {{45}, {{"kg/m·s", "%0.4g", 1}, {"N·s/m²", "%0.4g", 1}, {"Pa·s", "%0.4g", 1}, {"cP", "%0.4g", 1000}, {"lbm/ft·s", "%0.4g", 0.671969}, {"lbf·s/ft²", "%0.4g", 0.020885}, {"lbf·hr/ft²", "%0.4g", 5.8014e-06}}},
        {{46}, {{"m³", "%0.4f", 1}, {"litre", "%0.2f", 1000}, {"cc", "%0.0f", 1000000}, {"ft³", "%0.4f", 35.32}, {"inch³", "%0.1f", 61023}}},
        {{47}, {{"l/s", "%0.3f", 1}, {"l/min", "%0.2f", 60}, {"dm³/hr", "%0.2f", 3600}, {"m³/hr", "%0.2f", 3.6}, {"m³/s", "%0.4f", 0.001}, {"usgpm", "%0.1f", 15.850323141488905}}},
    };
    // Counts how many groups name each category, so the check at the end proves each of categories
    // 1 to 48 is described exactly once.
    std::vector<int> seen(49, 0);
    for (const Group& g : groups)
        for (int c : g.categories) {
            ++seen[static_cast<std::size_t>(c)];
            // The group must list exactly as many units as the category reports, so no table entry
            // goes unchecked; ASSERT stops the loop before an index past the list is read.
            ASSERT_EQ(HighestUnitIndex(c), static_cast<int>(g.units.size()) - 1) << "category " << c;
            for (std::size_t i = 0; i < g.units.size(); ++i) {
                const Unit& u = g.units[i];
                std::string name = "?", format = "?";
                double factor = -1, offset = -1;
                GetUnitInfo(c, static_cast<int>(i), 0, name, factor, offset, format);
                EXPECT_EQ(name, u.name) << "category " << c << " unit " << i;
                EXPECT_EQ(format, u.format) << "category " << c << " unit " << i;
                // The factors are compared exactly, so a literal in the table must match bit for
                // bit.
                EXPECT_EQ(factor, u.factor) << "category " << c << " unit " << i;
                std::string viaName, viaFormat;
                // UnitName and UnitFormat must agree with the name and format that GetUnitInfo
                // returns.
                UnitName(c, static_cast<int>(i), viaName);
                UnitFormat(c, static_cast<int>(i), viaFormat);
                EXPECT_EQ(viaName, u.name);
                EXPECT_EQ(viaFormat, u.format);
                // Only the temperature category carries offsets (0, 32, 273.15 for °C, °F, K).
                // Temperature change shares that list but must report offset 0.
                const double expectedOffset = c == ucTemperature ? std::array<double, 3>{0, 32, 273.15}[i] : 0.0;
                EXPECT_EQ(offset, expectedOffset) << "category " << c << " unit " << i;
            }
        }
    for (int c = 1; c <= 48; ++c)
        EXPECT_EQ(seen[static_cast<std::size_t>(c)], 1) << "category " << c;
}

// Checks all 49 category labels in index order, with index 0 being the unit-less category.
TEST(UnitTables, CategoryNames)
{
    const char* const names[49] = {
        "None",
        "Air Flow - Primary",
        "Air Flow - Secondary",
        "Air Flow - Small",
        "Air Flow Rate",
        "Air Pressure Drop",
        "Altitude",
        "Angular Speed",
        "Area",
        "Conductivity",
        "Density",
        "Diameter",
        "Duty - Primary",
        "Duty - Secondary",
        "Duty Rate",
        "Enthalpy",
        "Fin Density",
        "Heat Capacity",
        "Heat of Respiration",
        "Heat Transfer Coefficient",
        "Humidity",
        "Length - Big",
        "Length - Measurement",
        "Length - Primary",
        "Length - Secondary",
        "Length - Small",
        "Mass",
        "MassFlow",
        "MassFlow - Refrig./Steam",
        "MassFlux",
        "Metabolic Rate",
        "People Density",
        "Power",
        "Pressure - Absolute or Gauge",
        "Pressure - Barometric",
        "Pressure - Steam",
        "Pressure Rate - Gas",
        "Pressure Rate - Liquid",
        "Proportion",
        "Specific Volume",
        "Temperature",
        "Temperature Change",
        "Thermal Capacity",
        "Thermal Resistance",
        "Velocity",
        "Viscosity",
        "Volume",
        "Water Flow",
        "Water Pressure Drop",
    };
    for (int c = 0; c < 49; ++c)
        EXPECT_EQ(UnitCategoryNames[static_cast<std::size_t>(c)], names[c]) << "category " << c;
}
