#pragma once
// Unit categories, their display-unit tables and the fixed metric-to-imperial conversions.
// display value = base value × factor + offset; unit 0 of every list is the reference unit and
// the factor of unit i is the number of units i in one unit 0.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

using TUnitCategory = std::uint8_t;

enum : TUnitCategory {
    ucNone = 0,
    ucAirFlowPrimary = 1,
    ucAirFlowSecondary = 2,
    ucAirFlowSmall = 3,
    ucAirFlowRate = 4,
    ucAirPressureDrop = 5,
    ucAltitude = 6,
    ucAngularSpeed = 7,
    ucArea = 8,
    ucConductivity = 9,
    ucDensity = 10,
    ucDiameter = 11,
    ucDutyPrimary = 12,
    ucDutySecondary = 13,
    ucDutyRate = 14,
    ucEnthalpy = 15,
    ucFinDensity = 16,
    ucHeatCapacity = 17,
    ucHeatOfRespiration = 18,
    ucHeatTransferCoefficient = 19,
    ucHumidity = 20,
    ucLengthBig = 21,
    ucLengthMeasurement = 22,
    ucLengthPrimary = 23,
    ucLengthSecondary = 24,
    ucLengthSmall = 25,
    ucMass = 26,
    ucMassFlow = 27,
    ucMassFlowRefrigSteam = 28,
    ucMassFlux = 29,
    ucMetabolicRate = 30,
    ucPeopleDensity = 31,
    ucPower = 32,
    ucPressureAbsoluteOrGauge = 33,
    ucPressureBarometric = 34,
    ucPressureSteam = 35,
    ucPressureRateGas = 36,
    ucPressureRateLiquid = 37,
    ucProportion = 38,
    ucSpecificVolume = 39,
    ucTemperature = 40,
    ucTemperatureChange = 41,
    ucThermalCapacity = 42,
    ucThermalResistance = 43,
    ucVelocity = 44,
    ucViscosity = 45,
    ucVolume = 46,
    ucWaterFlow = 47,
    ucWaterPressureDrop = 48,
};

constexpr int UnitCategoryCount = 49; // 0 "None" and 1..48

extern const std::array<std::string, UnitCategoryCount> UnitCategoryNames;

// One unit list. Several categories share one list object, so a format changed at run time is
// seen by all of them. Offsets is empty except for temperature.
struct TUnitList {
    std::vector<std::string> Names;
    std::vector<std::string> Formats;
    std::vector<double> Factors;
    std::vector<double> Offsets;
    int Count() const { return static_cast<int>(Names.size()); }
};

// The list of a category 1..48; nullptr for 0 and unknown categories.
TUnitList* UnitCategoryTable(int Category);
// The format array of the shared length list ("Length - Measurement/Primary/Secondary").
std::vector<std::string>& LengthFormats();

long double ToDisplayUnits(long double Value, long double Factor, long double Offset);
long double ToBaseUnits(long double Value, long double Factor, long double Offset);

// Category 0 clears the text; categories above 48 leave it unchanged. An index outside the
// list is held to the list (as ClampUnitIndex), never read beyond it.
void UnitFormat(int Category, int UnitIndex, std::string& Format);
void UnitName(int Category, int UnitIndex, std::string& Name);
void GetUnitInfo(int Category, int UnitIndex, int BaseIndex, std::string& Name, double& Factor,
                 double& Offset, std::string& Format);
// Highest valid unit index of a category 1..48 (−1 otherwise).
int HighestUnitIndex(int Category);
int ClampUnitIndex(int Category, int Index);

double CelsiusToFahrenheit(double x);
double TempDiffToFahrenheit(double x);
double TempGradientToImperial(double x);
double MetresPerSecToFpm(double x);
double KPaToPsi(double x);
double PressureGradientToImperial(double x);

} // namespace engine
