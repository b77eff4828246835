#pragma once
// Line-sizing engine behind the main window: computes the cycle from the engine inputs, then per
// line the saturation-temperature drop of each size of the loaded tube set, selects a size and
// keeps one result record per line. Uses the process-wide RefrigLib().
#include "engine/VtTubes.h"

#include <array>
#include <cstdint>
#include <string>

namespace engine {

enum : int { liSuction = 0, liLiquid = 1, liDischarge = 2 };

// Engine inputs, written by the main window.
extern double Duty;            // kW
extern double EvapTemp;        // °C
extern double CondTemp;        // °C
extern double Superheat;       // K
extern double Subcooling;      // K
extern double SuctionLength;   // m
extern double LiquidLength;    // m
extern double DischargeLength; // m
extern std::int32_t RefrigerantIndex;

// Selection targets: the largest temperature drop the automatic selection accepts (K).
extern double DtSuction;
extern double DtLiquid;
extern double DtDischarge;

constexpr double CompressorEfficiency = 0.72;

// Cycle state written by CalcCycle. Note the units: suction and liquid enthalpy kJ/kg,
// discharge enthalpy J/kg, pressures kPa.
struct TCycleState {
    double EvapPressure = 0;      // kPa
    double CondPressure = 0;      // kPa
    double SuctionEnthalpy = 0;   // kJ/kg
    double DischargeEnthalpy = 0; // J/kg
    double LiquidEnthalpy = 0;    // kJ/kg
    double RefrigEffect = 0;      // kJ/kg
    double SuctionDensity = 0, LiquidDensity = 0, DischargeDensity = 0;       // kg/m³
    double SuctionViscosity = 0, LiquidViscosity = 0, DischargeViscosity = 0; // Pa·s
};
extern TCycleState Cycle;
extern double MassFlow;      // kg/s
extern double DischargeTemp; // °C

// Values of the last size computed by CalcLineDt.
struct TLineScratch {
    double Diameter = 0;     // m
    double VolumeFlow = 0;   // m³/s
    double Area = 0;         // m²
    double Velocity = 0;     // m/s
    double Reynolds = 0;
    double Friction = 0;
    std::int32_t Regime = 0;
    double PressureDrop = 0; // kPa
    double TempDrop = 0;     // K, the current temperature drop
};
extern TLineScratch LineScratch;

struct TDataRec {
    double Nominal = 0;       // mm
    std::string ImperialOD;   // inches
    double Velocity = 0;      // m/s
    double PressureDrop = 0;  // kPa
    double TempPenalty = 0;   // K; negative: no usable result
};
extern std::array<TDataRec, 3> LineResults;

class TRefrigLib;

// The cycle at the given conditions with Lib's current refrigerant, starting from a cleared
// library error code (see TRefrigLib::ClearErrorForSolve). Raises EMathError, its text naming
// Where, when a cycle value would not be a finite number.
struct TCycleSolution {
    TCycleState State;
    double MassFlow = 0;      // kg/s
    double DischargeTemp = 0; // °C
};
TCycleSolution SolveCycle(TRefrigLib& Lib, double Duty, double EvapTemp, double CondTemp, double Superheat,
                          double Subcooling, double Efficiency, const std::string& Where);

// Texts naming the step of a line calculation that failed.
struct TLineLabels {
    const char* Density;
    const char* FlowArea;
    const char* PressureDrop;
    const char* Result;
};
// One line at one inside diameter (m): fills Scratch (all but TempDrop) and returns the
// saturation temperature drop (K); −1, no usable size, when the pressure drop uses up the
// saturation pressure or leaves the line's end below the refrigerant's triple point (TTrip).
double LineTempDrop(TRefrigLib& Lib, double MassFlow, double Diameter, double Length, double Density,
                    double Viscosity, double Tsat, const TLineLabels& Labels, TLineScratch& Scratch);

// SolveCycle on the engine inputs into Cycle, MassFlow and DischargeTemp.
void CalcCycle();
double CalcLineDt(std::int32_t Index, double Length, double Density, double Viscosity, double Tsat, double Target);
std::int32_t SelectTubeSize(double Length, double Density, double Viscosity, double Tsat, double Target);
void SizeAllLines(std::int32_t& SuctionIndex, std::int32_t& LiquidIndex, std::int32_t& DischargeIndex);
// Line 0..2 (std::out_of_range otherwise); an Index outside the tube set clears the record and
// marks it invalid (TempPenalty −1).
void ApplyTubeSize(int Line, std::int32_t Index);
void StoreLineResult(int Line, std::int32_t Index);
bool IsLineResultValid(int Line);

// Why a line's stored result is not usable, with the figures of the cause; lcNone while it is.
enum TLineCause : int { lcNone = 0, lcPressureUsedUp = 1, lcBelowTriplePoint = 2, lcNoSize = 3 };
struct TLineFault {
    TLineCause Cause = lcNone;
    double Length = 0;       // m
    double LinePressure = 0; // kPa, saturation pressure at the line's start
    double PressureDrop = 0; // kPa, over the stored size
    double EndTemp = 0;      // °C, saturation temperature at the line's end (lcBelowTriplePoint)
    double TripleTemp = 0;   // °C, the refrigerant's triple point
    bool operator==(const TLineFault&) const = default;
};
// Read from the stored result, the engine inputs and the selected refrigerant: call it right
// after the sizing. Line 0..2 (std::out_of_range otherwise).
TLineFault ExplainLineResult(int Line);
void FormatLineResult(int Line, bool Metric, std::string& Text);
void CheckLineLimits(int Line, bool& DtBad, bool& DpBad, bool& VBad);

// Start-up of the engine: creates the process-wide refrigerant library (selecting "R22"), then
// loads the limit table from ExeDir() + "Limits.ini". Runs once; later calls do nothing.
void InitialiseEngine();

} // namespace engine
