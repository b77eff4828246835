/*
 * Holds the engine inputs, the solved cycle, a scratch record for the last tube computed and one
 * result record per line, all as namespace-level state shared by the functions below. CalcCycle
 * solves the cycle from the inputs and stores it. CalcLineDt then reads MassFlow and a line's
 * properties from that cycle, computes one size of the loaded tube set and leaves its figures in
 * LineScratch. SelectTubeSize walks the set. StoreLineResult copies LineScratch into LineResults,
 * so it must follow the CalcLineDt whose figures it keeps. Formatting, limit checks and fault
 * explanation work from the stored record.
 */
#include "engine/VtCalc.h"

#include "engine/MvConv.h"
#include "engine/MvFlow.h"
#include "engine/MvMath.h"
#include "engine/MvRefrig.h"
#include "engine/VtCommon.h"
#include "foundation/MvFormat.h"

#include <numbers>
#include <stdexcept>

namespace engine {

double Duty = 0;
double EvapTemp = 0;
double CondTemp = 0;
double Superheat = 0;
double Subcooling = 0;
double SuctionLength = 0;
double LiquidLength = 0;
double DischargeLength = 0;
std::int32_t RefrigerantIndex = 0;

// These start equal to MaxDtSuction, MaxDtLiquid and MaxDtDischarge of the selection table.
// SelectTubeSize accepts a size whose drop is above 0 and at most the line's value.
double DtSuction = 1.1;
double DtLiquid = 0.6;
double DtDischarge = 1.1;

// Written only by CalcCycle. ParamsOf takes each line's density and viscosity from here, so sizing
// after new inputs without CalcCycle uses the previous conditions.
TCycleState Cycle;
double MassFlow = 0;
double DischargeTemp = 0;
// CalcLineDt fills everything but TempDrop, which its callers set. StoreLineResult copies
// Velocity, PressureDrop and TempDrop from here into LineResults.
TLineScratch LineScratch;
std::array<TDataRec, 3> LineResults;

namespace {

struct LineParams {
    double Length, Density, Viscosity, Tsat, Target;
};

// Maps a line to its length, density, viscosity, saturation temperature and target. Suction is
// read at the evaporating temperature; liquid and discharge are read at the condensing
// temperature.
LineParams ParamsOf(int Line)
{
    switch (Line) {
    case liSuction:
        return {SuctionLength, Cycle.SuctionDensity, Cycle.SuctionViscosity, EvapTemp, DtSuction};
    case liLiquid:
        return {LiquidLength, Cycle.LiquidDensity, Cycle.LiquidViscosity, CondTemp, DtLiquid};
    case liDischarge:
        return {DischargeLength, Cycle.DischargeDensity, Cycle.DischargeViscosity, CondTemp, DtDischarge};
    }
    throw std::out_of_range("Line index out of range (" + std::to_string(Line) + ")");
}

void CheckLine(int Line)
{
    if (Line < 0 || Line > 2)
        throw std::out_of_range("Line index out of range (" + std::to_string(Line) + ")");
}

} // namespace

// The function-local static runs the lambda on the first call only. If RefrigLib or LoadLimits
// throws, the static counts as not initialised, and the next call tries both again.
void InitialiseEngine()
{
    static const bool done = [] {
        RefrigLib();
        LoadLimits();
        return true;
    }();
    (void)done;
}

// The library's pressures and enthalpies are scaled by 0.001 into the kPa and kJ/kg of
// TCycleState. DischargeEnthalpy is the exception and stays in J/kg: for example, 30000 J/kg of
// work / 0.72 = 41667, plus 400 kJ/kg × 1000 gives 441667 J/kg. Nothing outside r is written, so a
// throw leaves every caller's state untouched.
TCycleSolution SolveCycle(TRefrigLib& Lib, double Duty, double EvapTemp, double CondTemp, double Superheat,
                          double Subcooling, double Efficiency, const std::string& Where)
{
    // Builds labels such as "CalcCycle: suction volume", so that a failed division names the
    // caller and the step.
    const auto at = [&Where](const char* step) { return Where + ": " + step; };
    Lib.ClearErrorForSolve();
    TCycleSolution r;
    TCycleState& c = r.State;
    c.EvapPressure = Lib.DewPressure(EvapTemp) * 0.001;
    c.CondPressure = Lib.DewPressure(CondTemp) * 0.001;
    const double Ts = EvapTemp + Superheat;
    c.SuctionEnthalpy = Lib.SuperheatedEnthalpy(EvapTemp, Ts) * 0.001;
    c.DischargeEnthalpy = Lib.CompressionWork(EvapTemp, CondTemp, Ts) / Efficiency + c.SuctionEnthalpy * 1000;
    const double Tl = CondTemp - Subcooling;
    c.LiquidEnthalpy = Lib.LiquidEnthalpy(Tl) * 0.001;
    c.RefrigEffect = c.SuctionEnthalpy - c.LiquidEnthalpy;
    // kW divided by kJ/kg gives kg/s. For example, 12 kW / 150 kJ/kg = 0.08 kg/s.
    r.MassFlow = CheckedDiv(Duty, c.RefrigEffect, at("refrigerating effect").c_str());
    r.DischargeTemp = Lib.TemperatureFromEnthalpy(c.CondPressure * 1000, c.DischargeEnthalpy, CondTemp + 50);
    // Densities are the reciprocals of the library's specific volumes. The pressure goes back to
    // the library in Pa, hence the × 1000.
    c.SuctionDensity = CheckedDiv(1.0, Lib.SuperheatedVolume(c.EvapPressure * 1000, Ts), at("suction volume").c_str());
    c.LiquidDensity = CheckedDiv(1.0, Lib.LiquidVolume(Tl), at("liquid volume").c_str());
    c.DischargeDensity =
        CheckedDiv(1.0, Lib.SuperheatedVolume(c.CondPressure * 1000, r.DischargeTemp), at("discharge volume").c_str());
    c.SuctionViscosity = Lib.VapourViscosity(Ts);
    c.LiquidViscosity = Lib.LiquidViscosity(Tl);
    c.DischargeViscosity = Lib.VapourViscosity(r.DischargeTemp);
    // The finite checks run once the whole state is built, each labelled with Where rather than
    // with a step.
    for (double v : {c.EvapPressure, c.CondPressure, c.SuctionEnthalpy, c.DischargeEnthalpy, c.LiquidEnthalpy,
                     c.RefrigEffect, r.MassFlow, r.DischargeTemp})
        CheckFinite(v, Where.c_str());
    return r;
}

// Uses the fixed CompressorEfficiency. The three globals are assigned only after SolveCycle
// returns, so a failed solve leaves the previous cycle, mass flow and discharge temperature in
// place.
void CalcCycle()
{
    const TCycleSolution r =
        SolveCycle(RefrigLib(), Duty, EvapTemp, CondTemp, Superheat, Subcooling, CompressorEfficiency, "CalcCycle");
    Cycle = r.State;
    MassFlow = r.MassFlow;
    DischargeTemp = r.DischargeTemp;
}

double LineTempDrop(TRefrigLib& Lib, double MassFlow, double Diameter, double Length, double Density,
                    double Viscosity, double Tsat, const TLineLabels& Labels, TLineScratch& Scratch)
{
    TLineScratch& s = Scratch;
    s.Diameter = Diameter;
    s.VolumeFlow = CheckedDiv(MassFlow, Density, Labels.Density);
    s.Area = std::numbers::pi * s.Diameter * s.Diameter / 4;
    s.Velocity = CheckedDiv(s.VolumeFlow, s.Area, Labels.FlowArea);
    s.Reynolds = ReynoldsNumber(Density, s.Velocity, s.Diameter, Viscosity);
    s.Friction = FrictionFactor(StdStartFriction, StdRoughness, s.Diameter, s.Reynolds, s.Regime);
    s.PressureDrop =
        CheckFinite(PressureDrop(Density, s.Friction, s.Velocity, s.Diameter) * 0.001 * Length, Labels.PressureDrop);
    // The saturation pressure at the line's start, in kPa. For example, 500 kPa with a 20 kPa drop
    // leaves 480 kPa, and dT = Tsat − DewTemperature(480000 Pa).
    const double P = Lib.DewPressure(Tsat) * 0.001;
    // A −1 instead of a throw lets the size loop carry on past a size that is too small.
    if (P <= s.PressureDrop)
        return -1;
    // Below the triple point there is no liquid, so no saturation state to read: the fits would
    // still give a temperature there, and a tube far too small would pass with a large dT.
    const double end = P - s.PressureDrop;
    if (end < Lib.DewPressure(Lib.Data().TTrip) * 0.001)
        return -1;
    // The drop is read on the same (dew) curve as the saturation pressure; a bubble-point
    // temperature here would add a blend's whole glide to every line's dT.
    return CheckFinite(Tsat - Lib.DewTemperature(end * 1000), Labels.Result);
}

// Re-derives which of LineTempDrop's two −1 branches fired, from the stored drop and the line
// pressure at the current inputs. If the drop reaches the pressure, the pressure is used up;
// otherwise the end fell below the triple point. A record cleared by ApplyTubeSize has Nominal 0
// and an empty OD, which gives lcNoSize.
TLineFault ExplainLineResult(int Line)
{
    const LineParams p = ParamsOf(Line);
    const TDataRec& r = LineResults[static_cast<std::size_t>(Line)];
    TLineFault f;
    f.Length = p.Length;
    if (r.TempPenalty >= 0)
        return f;
    if (r.Nominal <= 0 && r.ImperialOD.empty()) {
        f.Cause = lcNoSize;
        return f;
    }
    TRefrigLib& lib = RefrigLib();
    f.LinePressure = lib.DewPressure(p.Tsat) * 0.001;
    f.PressureDrop = r.PressureDrop;
    f.TripleTemp = lib.Data().TTrip;
    if (f.PressureDrop >= f.LinePressure) {
        f.Cause = lcPressureUsedUp;
    } else {
        f.Cause = lcBelowTriplePoint;
        f.EndTemp = lib.DewTemperature((f.LinePressure - f.PressureDrop) * 1000);
    }
    return f;
}

// Target is accepted but not used here. The bore is taken from the loaded set in mm and passed in
// metres. MassFlow is the global, so CalcCycle must have run first.
double CalcLineDt(std::int32_t Index, double Length, double Density, double Viscosity, double Tsat,
                  double /*Target*/)
{
    if (Index < 0 || static_cast<std::size_t>(Index) >= TubeMetricID.size())
        throw std::out_of_range("Tube size index out of range (" + std::to_string(Index) + ")");
    static constexpr TLineLabels kLabels{"CalcLineDt: density", "CalcLineDt: flow area", "CalcLineDt: pressure drop",
                                         "CalcLineDt"};
    return LineTempDrop(RefrigLib(), MassFlow, TubeMetricID[static_cast<std::size_t>(Index)] * 0.001, Length,
                        Density, Viscosity, Tsat, kLabels, LineScratch);
}

// With an empty set it returns 0 without computing anything, and LineScratch is left as it was.
// Sizes are tried in set order, so the set should run from small to large for the first match to
// be the smallest.
std::int32_t SelectTubeSize(double Length, double Density, double Viscosity, double Tsat, double Target)
{
    const auto count = static_cast<std::int32_t>(TubeMetricID.size());
    if (count == 0)
        return 0;
    std::int32_t widestUsable = -1;
    for (std::int32_t i = 0; i < count; ++i) {
        const double dt = CalcLineDt(i, Length, Density, Viscosity, Tsat, Target);
        LineScratch.TempDrop = dt;
        // A drop of exactly 0 is not accepted, and neither is −1.
        if (dt > 0 && dt <= Target)
            return i;
        const auto k = static_cast<std::size_t>(i);
        // Tracks the usable size (dt ≥ 0) with the largest bore, whatever its position in the set.
        if (dt >= 0 && (widestUsable < 0 || TubeMetricID[k] > TubeMetricID[static_cast<std::size_t>(widestUsable)]))
            widestUsable = i;
    }
    // None within the target: the largest size. A set whose last size is not the widest may
    // still hold a usable size where the last one gives no result at all; that one is kept then.
    if (LineScratch.TempDrop >= 0 || widestUsable < 0)
        return count - 1;
    // Recomputed because LineScratch still holds the last size's figures, and the caller stores
    // them next. For example, with drops {2.0, 1.5, −1} against a target of 1.0, index 1 is
    // recomputed and returned.
    LineScratch.TempDrop = CalcLineDt(widestUsable, Length, Density, Viscosity, Tsat, Target);
    return widestUsable;
}

// CalcCycle runs first, so all three lines are sized from one cycle. The loop indexes indices
// directly by the line number, which relies on liSuction..liDischarge being 0..2.
void SizeAllLines(std::int32_t& SuctionIndex, std::int32_t& LiquidIndex, std::int32_t& DischargeIndex)
{
    CalcCycle();
    std::int32_t* indices[3] = {&SuctionIndex, &LiquidIndex, &DischargeIndex};
    for (int line = liSuction; line <= liDischarge; ++line) {
        const LineParams p = ParamsOf(line);
        *indices[line] = SelectTubeSize(p.Length, p.Density, p.Viscosity, p.Tsat, p.Target);
        StoreLineResult(line, *indices[line]);
    }
}

void ApplyTubeSize(int Line, std::int32_t Index)
{
    CheckLine(Line);
    CalcCycle();
    // The index must fit both the imperial list counted by TubeCount and the bore list.
    if (Index < 0 || Index >= TubeCount() || static_cast<std::size_t>(Index) >= TubeMetricID.size()) {
        // No such size: nothing to compute. The record is cleared and marked as no usable
        // result, so that it is not shown as a valid zero-drop line.
        LineScratch.TempDrop = -1;
        StoreLineResult(Line, -1);
        LineResults[static_cast<std::size_t>(Line)].TempPenalty = -1;
        return;
    }
    const LineParams p = ParamsOf(Line);
    LineScratch.TempDrop = CalcLineDt(Index, p.Length, p.Density, p.Viscosity, p.Tsat, p.Target);
    StoreLineResult(Line, Index);
}

// A valid index copies the size and LineScratch's figures. Any other index resets the record to
// its defaults.
void StoreLineResult(int Line, std::int32_t Index)
{
    CheckLine(Line);
    TDataRec& r = LineResults[static_cast<std::size_t>(Line)];
    if (Index >= 0 && Index < TubeCount() && static_cast<std::size_t>(Index) < TubeMetricNom.size()) {
        const auto i = static_cast<std::size_t>(Index);
        r.Nominal = TubeMetricNom[i];
        r.ImperialOD = TubeImperialOD[i];
        r.Velocity = LineScratch.Velocity;
        r.PressureDrop = LineScratch.PressureDrop;
        r.TempPenalty = LineScratch.TempDrop;
    } else {
        r = TDataRec{};
    }
}

// A stored drop of exactly 0 counts as valid. Only a negative drop does not.
bool IsLineResultValid(int Line)
{
    CheckLine(Line);
    return LineResults[static_cast<std::size_t>(Line)].TempPenalty >= 0;
}

// Gives empty text for an unusable or cleared record. For a usable one, the metric text reads like
// "28 mm  1-1/8"  0.4 °C  12.3 kPa  7.2 m/s", and the imperial text converts the same three
// figures.
void FormatLineResult(int Line, bool Metric, std::string& Text)
{
    CheckLine(Line);
    const TDataRec& r = LineResults[static_cast<std::size_t>(Line)];
    if (r.TempPenalty < 0 || r.Nominal <= 0) {
        Text.clear();
        return;
    }
    if (Metric)
        Text = Format("%0.0f mm  %s\"  %0.1f °C  %0.1f kPa  %0.1f m/s", r.Nominal, r.ImperialOD, r.TempPenalty,
                      r.PressureDrop, r.Velocity);
    else
        Text = Format("%0.0f mm  %s\"  %0.1f °F  %0.1f Psi  %0.0f fpm", r.Nominal, r.ImperialOD,
                      TempDiffToFahrenheit(r.TempPenalty), KPaToPsi(r.PressureDrop), MetresPerSecToFpm(r.Velocity));
}

// Uses the line's row of LimitTable as loaded. A pair with both bounds 0 switches that check off.
// Otherwise a value outside [lo, hi] sets its flag: for example, 2 m/s against 3.5..20 sets VBad.
void CheckLineLimits(int Line, bool& DtBad, bool& DpBad, bool& VBad)
{
    CheckLine(Line);
    const TDataRec& r = LineResults[static_cast<std::size_t>(Line)];
    const TLimitRow& lim = LimitTable[static_cast<std::size_t>(Line)];
    auto outside = [](double value, double lo, double hi) {
        if (lo == 0.0 && hi == 0.0)
            return false;
        return value > hi || value < lo;
    };
    DtBad = outside(r.TempPenalty, lim[ltMinDT], lim[ltMaxDT]);
    DpBad = outside(r.PressureDrop, lim[ltMinDP], lim[ltMaxDP]);
    VBad = outside(r.Velocity, lim[ltMinV], lim[ltMaxV]);
}

} // namespace engine
