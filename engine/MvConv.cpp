/*
 * Defines the unit tables for engineering quantities and converts values between a base unit and
 * display units. A category number indexes UnitCategoryNames and, through kListOf, one of the unit
 * lists that Lists() builds once; several categories share one list. GetUnitInfo gives a unit's
 * name and format, and its factor relative to a chosen base unit. ToDisplayUnits and ToBaseUnits
 * apply Value × Factor + Offset and its inverse. Unit indices out of range are clamped rather than
 * rejected. Fixed helpers at the end convert single values to imperial units without using the
 * tables.
 */
#include "engine/MvConv.h"

#include <algorithm>

namespace engine {

// Indexed by category number, so the order here must match kListOf and the category constants.
// Entry 0 is "None", which has no unit list.
const std::array<std::string, UnitCategoryCount> UnitCategoryNames = {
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

namespace {

std::vector<TUnitList>& Lists()
{
    // Each list holds unit names, printf formats, factors and offsets, aligned by unit index. The
    // first unit of every list has factor 1 and is the list's own base; display = base × factor +
    // offset. Only the temperature list has offsets, so Offsets is empty everywhere else.
    static std::vector<TUnitList> lists = {
        // 1 Air Flow - Primary, 2 Air Flow - Secondary
        {{"m³/s", "m³/min", "m³/hr", "l/s", "cfm"},
         {"%0.3f", "%0.2f", "%0.0f", "%0.0f", "%0.2f"},
         {1, 60, 3600, 1000, 2118.8800032893155},
         {}},
        // 3 Air Flow - Small
        {{"l/s", "m³/min", "cfm"},
         {"%0.1f", "%0.2f", "%0.3f"},
         {1, 0.06, 2.1188800032893154},
         {}},
        // 4 Air Flow Rate
        {{"m³/s/m²", "m³/min/m²", "m³/hr/m²", "l/s/m²", "cfm/ft²"},
         {"%0.3f", "%0.2f", "%0.0f", "%0.0f", "%0.2f"},
         {1, 60, 3600, 1000, 196.8503937007874},
         {}},
        // 5 Air Pressure Drop, 33 Pressure - Absolute or Gauge, 35 Pressure - Steam, 48 Water Pressure Drop
        {{"kPa", "Pa", "Psi", "Bar", "Atm", "InchWg", "InchHg", "mHead"},
         {"%0.3f", "%0.0f", "%0.3f", "%0.5f", "%0.5f", "%0.4f", "%0.3f", "%0.2f"},
         {1, 1000, 0.1450376807894691, 0.01, 0.00986923, 4.014630759755623, 0.295, 0.10197162129779283},
         {}},
        // 6 Altitude
        {{"m", "ft"},
         {"%0.1f", "%0.1f"},
         {1, 3.2808398950131235},
         {}},
        // 7 Angular Speed
        {{"rpm", "Rad/s"},
         {"%0.0f", "%0.3f"},
         {1, 0.10471975511965978},
         {}},
        // 8 Area
        {{"m²", "cm²", "mm²", "inch²", "ft²"},
         {"%0.1f", "%0.1f", "%0.0f", "%0.2f", "%0.1f"},
         {1, 10000, 1000000, 1550.0031000062, 10.763910416709722},
         {}},
        // 9 Conductivity
        {{"W/mK", "mW/mK", "Btu/hr·ft°F"},
         {"%0.4g", "%0.4g", "%0.4g"},
         {1, 1000, 0.5777007510109763},
         {}},
        // 10 Density
        {{"kg/m³", "lb/ft³"},
         {"%0.4g", "%0.4g"},
         {1, 0.06242796057614461},
         {}},
        // 11 Diameter
        {{"m", "mm", "inch", "1/8\"", "ft"},
         {"%0.3f", "%0.0f", "%0.2f", "%0.0f", "%0.3f"},
         {1, 1000, 39.37007874015748, 314.96062992125985, 3.2808398950131235},
         {}},
        // 12 Duty - Primary, 13 Duty - Secondary
        {{"kW", "W", "Btu/hr", "MBh", "kcal/hr"},
         {"%0.3f", "%0.0f", "%0.0f", "%0.3f", "%0.1f"},
         {1, 1000, 3412.128220196008, 3.4121282201960077, 859.184},
         {}},
        // 14 Duty Rate
        {{"W/m²", "kW/m²", "Btu/hr·ft²", "MBh/ft²", "kcal/hr·ft²"},
         {"%0.1f", "%0.3f", "%0.1f", "%0.3f", "%0.1f"},
         {1, 0.001, 0.3169970845259985, 0.0003169970845259985, 0.07982080551936},
         {}},
        // 15 Enthalpy
        {{"kJ/kg", "Btu/lb"},
         {"%0.1f", "%0.1f"},
         {1, 0.4299226139294927},
         {}},
        // 16 Fin Density
        {{"fpi", "fin/mm", "fins/m", "fins/ft"},
         {"%0.4f", "%0.5f", "%0.3f", "%0.3f"},
         {1, 0.03937007874015748, 39.37007874015748, 12},
         {}},
        // 17 Heat Capacity
        {{"kJ/kg·K", "Btu/lb°F"},
         {"%0.4g", "%0.4g"},
         {1, 0.23883448770002388},
         {}},
        // 18 Heat of Respiration
        {{"kJ/kg/day", "Btu/lb/day"},
         {"%0.2f", "%0.2f"},
         {1, 0.4299226139294927},
         {}},
        // 19 Heat Transfer Coefficient
        {{"W/m²°C", "Btu/hr·ft²°F"},
         {"%0.5g", "%0.5g"},
         {1, 0.17611835153222966},
         {}},
        // 20 Humidity
        {{"kg/kg", "g/kg", "gr/lb"},
         {"%0.4f", "%0.2f", "%0.1f"},
         {1, 1000, 7000},
         {}},
        // 21 Length - Big
        {{"m", "ft"},
         {"%0.2f", "%0.1f"},
         {1, 3.2808398950131235},
         {}},
        // 22 Length - Measurement, 23 Length - Primary, 24 Length - Secondary
        {{"m", "cm", "mm", "inch", "ft"},
         {"%0.3f", "%0.1f", "%0.0f", "%0.2f", "%0.3f"},
         {1, 100, 1000, 39.37007874015748, 3.2808398950131235},
         {}},
        // 25 Length - Small
        {{"mm", "um", "Thou\""},
         {"%0.4f", "%0.1f", "%0.3f"},
         {1, 1000, 39.37007874015748},
         {}},
        // 26 Mass
        {{"kg", "ton SI", "lb"},
         {"%0.0f", "%0.3f", "%0.1f"},
         {1, 0.001, 2.2046226218487757},
         {}},
        // 27 MassFlow, 28 MassFlow - Refrig./Steam
        {{"kg/s", "g/s", "kg/hr", "lb/s", "lb/min", "lb/hr"},
         {"%0.3f", "%0.0f", "%0.1f", "%0.4f", "%0.2f", "%0.0f"},
         {1, 1000, 3600, 2.2046226218487757, 132.27735731092656, 7936.6414386555925},
         {}},
        // 29 MassFlux
        {{"kg/m²s", "g/m²s", "kg/m²hr", "lb/ft²s", "lb/ft²min", "lb/ft²hr"},
         {"%0.3f", "%0.0f", "%0.1f", "%0.4f", "%0.2f", "%0.0f"},
         {1, 1000, 3600, 0.20481614362252168, 12.288968617351301, 737.3381170410781},
         {}},
        // 30 Metabolic Rate
        {{"W/P", "Btu/hr/P"},
         {"%0.1f", "%0.0f"},
         {1, 3.4121282201960077},
         {}},
        // 31 People Density
        {{"m²/P", "ft²/P"},
         {"%0.1f", "%0.2f"},
         {1, 10.763910416709722},
         {}},
        // 32 Power
        {{"kW", "W", "HP"},
         {"%0.3f", "%0.0f", "%0.2f"},
         {1, 1000, 1.341021858656296},
         {}},
        // 34 Pressure - Barometric
        {{"kPa", "Psi", "Bar", "Atm", "InchHg", "mHead"},
         {"%0.3f", "%0.3f", "%0.5f", "%0.5f", "%0.3f", "%0.2f"},
         {1, 0.1450376807894691, 0.01, 0.00986923, 0.295, 0.10197162129779283},
         {}},
        // 36 Pressure Rate - Gas, 37 Pressure Rate - Liquid
        {{"Pa/m", "kPa/m", "iwg/100'", "Psi/ft"},
         {"%0.2f", "%0.4f", "%0.3f", "%0.3f"},
         {1, 0.001, 0.12236594555735139, 4.4207485104630184e-05},
         {}},
        // 38 Proportion
        {{"fraction", "%", "ratio"},
         {"%0.3f", "%0.1f", "%0.3f"},
         {1, 100, 1},
         {}},
        // 39 Specific Volume
        {{"m³/kg", "ft³/lb"},
         {"%0.3f", "%0.3f"},
         {1, 16.018463373960138},
         {}},
        // 40 Temperature, 41 Temperature Change
        {{"°C", "°F", "K"},
         {"%0.1f", "%0.1f", "%0.2f"},
         {1, 1.8, 1},
         {0, 32, 273.15}},
        // 42 Thermal Capacity
        {{"W-hr/m²°C", "Btu/ft²°F"},
         {"%0.1f", "%0.1f"},
         {1, 0.5705947521467973},
         {}},
        // 43 Thermal Resistance
        {{"m²°C/W", "ft²·hr·°F/Btu"},
         {"%0.4f", "%0.3f"},
         {1, 5.67828566212688},
         {}},
        // 44 Velocity
        {{"m/s", "fpm"},
         {"%0.2f", "%0.1f"},
         {1, 196.8503937007874},
         {}},
        // 45 Viscosity
        {{"kg/m·s", "N·s/m²", "Pa·s", "cP", "lbm/ft·s", "lbf·s/ft²", "lbf·hr/ft²"},
         {"%0.4g", "%0.4g", "%0.4g", "%0.4g", "%0.4g", "%0.4g", "%0.4g"},
         {1, 1, 1, 1000, 0.671969, 0.020885, 5.8014e-06},
         {}},
        // 46 Volume
        {{"m³", "litre", "cc", "ft³", "inch³"},
         {"%0.4f", "%0.2f", "%0.0f", "%0.4f", "%0.1f"},
         {1, 1000, 1000000, 35.32, 61023},
         {}},
        // 47 Water Flow
        {{"l/s", "l/min", "dm³/hr", "m³/hr", "m³/s", "usgpm"},
         {"%0.3f", "%0.2f", "%0.2f", "%0.2f", "%0.4f", "%0.1f"},
         {1, 60, 3600, 3.6, 0.001, 15.850323141488905},
         {}},
    };
    // A single static vector built on first call and returned by non-const reference. An edit
    // through it reaches every category that maps to the same list.
    return lists;
}

// List position of each category (index = category, −1 for "None").
constexpr std::array<int, UnitCategoryCount> kListOf = {
    -1, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 19, 19, 20, 21, 22, 22, 23, 24, 25, 26, 3, 27, 3, 28, 28, 29, 30, 31, 31, 32, 33, 34, 35, 36, 37, 3,
};
} // namespace

TUnitList* UnitCategoryTable(int Category)
{
    // Category 0 ("None") and unknown numbers give null, so the −1 in kListOf is never used as an
    // index.
    if (Category < 1 || Category >= UnitCategoryCount)
        return nullptr;
    // Shared rows make categories alias: 5, 33, 35 and 48 all return the list at position 3.
    return &Lists()[static_cast<std::size_t>(kListOf[static_cast<std::size_t>(Category)])];
}

std::vector<std::string>& LengthFormats()
{
    // The returned formats are shared with Length - Primary and Length - Secondary, so changing
    // them changes those categories too.
    return UnitCategoryTable(ucLengthMeasurement)->Formats;
}

// 20 °C shown in °F: 20 × 1.8 + 32 = 68. Shown in K: 20 × 1 + 273.15 = 293.15.
long double ToDisplayUnits(long double Value, long double Factor, long double Offset)
{
    return Value * Factor + Offset;
}

// The inverse of ToDisplayUnits: (68 − 32) / 1.8 = 20 °C.
long double ToBaseUnits(long double Value, long double Factor, long double Offset)
{
    return (Value - Offset) / Factor;
}

int HighestUnitIndex(int Category)
{
    const TUnitList* list = UnitCategoryTable(Category);
    // −1 for "None" and for unknown categories.
    return list ? list->Count() - 1 : -1;
}

int ClampUnitIndex(int Category, int Index)
{
    // "None" has no list to bound against, so the index is passed through unchanged.
    if (Category == ucNone)
        return Index;
    const int high = HighestUnitIndex(Category);
    // An unknown category gives 0.
    if (high < 0)
        return 0;
    // For Temperature (three units), 5 becomes 2 and −1 becomes 0.
    return std::clamp(Index, 0, high);
}

namespace {

// One column of a unit list; "None" gives an empty text, an unknown category leaves Text as it was.
void UnitText(int Category, int UnitIndex, std::vector<std::string> TUnitList::*Column, std::string& Text)
{
    if (Category == ucNone) {
        Text.clear();
        return;
    }
    if (const TUnitList* list = UnitCategoryTable(Category))
        Text = (list->*Column)[static_cast<std::size_t>(ClampUnitIndex(Category, UnitIndex))];
}

} // namespace

void UnitFormat(int Category, int UnitIndex, std::string& Format)
{
    UnitText(Category, UnitIndex, &TUnitList::Formats, Format);
}

void UnitName(int Category, int UnitIndex, std::string& Name)
{
    UnitText(Category, UnitIndex, &TUnitList::Names, Name);
}

void GetUnitInfo(int Category, int UnitIndex, int BaseIndex, std::string& Name, double& Factor,
                 double& Offset, std::string& Format)
{
    if (Category == ucNone) {
        // A "None" row keeps the factor, offset and format its owner stored.
        Name.clear();
        return;
    }
    // Offset is reset before the table lookup, so an unknown category returns Offset 0 but leaves
    // Factor as it was.
    Offset = 0;
    const TUnitList* list = UnitCategoryTable(Category);
    if (!list) {
        Name.clear();
        Format.clear();
        return;
    }
    // Indices outside the list are held to it rather than read past its end.
    const auto unit = static_cast<std::size_t>(ClampUnitIndex(Category, UnitIndex));
    const auto base = static_cast<std::size_t>(ClampUnitIndex(Category, BaseIndex));
    Name = list->Names[unit];
    Format = list->Formats[unit];
    // The factor converts from the base unit to the chosen unit. In Length - Primary, unit mm
    // (1000) with base cm (100) gives 10, so 1.5 cm displays as 15 mm.
    Factor = list->Factors[unit] / list->Factors[base];
    // Only absolute temperatures carry an offset; the base unit is always °C.
    if (Category == ucTemperature)
        Offset = list->Offsets[unit];
}

double CelsiusToFahrenheit(double x)
{
    // The arithmetic is done in long double and narrowed at the end: 100 gives 212.
    return static_cast<double>(1.8L * x + 32.0L);
}

double TempDiffToFahrenheit(double x)
{
    // A temperature difference scales without the 32 offset: 10 gives 18.
    return static_cast<double>(1.8L * x);
}

double TempGradientToImperial(double x)
{
    // Degrees per metre to degrees Fahrenheit per foot: 1 gives 1.8 / 3.28084 ≈ 0.5486.
    return static_cast<double>(1.8L * x / 3.2808398950131235L);
}

double MetresPerSecToFpm(double x)
{
    // 1 m/s gives about 196.85 fpm, the same factor as the Velocity list.
    return static_cast<double>(x * 196.8503937007874L);
}

double KPaToPsi(double x)
{
    // Divides by the kPa-per-psi figure rather than multiplying by the table's Psi factor: 100 kPa
    // gives about 14.504 psi.
    return static_cast<double>(x / 6.89476L);
}

double PressureGradientToImperial(double x)
{
    // kPa per metre to psi per foot: 1 gives 0.1450377 / 3.28084 ≈ 0.0442.
    return static_cast<double>(0.1450376807894691L * x / 3.2808398950131235L);
}

} // namespace engine
