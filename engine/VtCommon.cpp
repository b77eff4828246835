/*
 * Gives the selection table its own cycle and a fixed 14-size copper table, separate from the
 * loaded tube set and the engine's global inputs. TRefrigCycle solves the cycle through SolveCycle
 * with the library it was built on and keeps the results in its own fields. TVantrel adds the line
 * lengths and, per line, the chosen index with its temperature drop, pressure drop and velocity.
 * SetConditions must come before the Set…Size methods, since CalcLine reads MassFlow and the
 * stored properties. The check texts judge the stored figures against the constants defined here.
 */
#include "engine/VtCommon.h"

#include "engine/MvMath.h"
#include "engine/MvRefrig.h"
#include "engine/VtCalc.h"

#include <stdexcept>

namespace engine {

const std::array<const char*, StdTubeCount> StdTubeImperialOD = {
    "1/4", "3/8", "1/2", "5/8", "3/4", "7/8", "1-1/8", "1-3/8", "1-5/8", "2-1/8", "2-5/8", "3-1/8", "3-5/8", "4-1/8"};
const std::array<double, StdTubeCount> StdTubeMetricNom = {6, 10, 12, 15, 20, 22, 28, 35, 42, 54, 67, 80, 92, 105};
const std::array<double, StdTubeCount> StdTubeMetricID = {4.930,  8.105,  11.180, 14.255, 17.270, 20.185, 26.535,
                                                          32.485, 38.475, 50.675, 63.115, 75.315, 86.995, 99.195};

// A minimum velocity of 0 lets any non-negative velocity pass the velocity check.
const double MaxDtSuction = 1.1, MaxDtLiquid = 0.6, MaxDtDischarge = 1.1;
const double MinVelocitySuction = 1.0, MinVelocityLiquid = 0.0, MinVelocityDischarge = 0.0;
const double StdRoughness = 1.5e-6;
// Passed to FrictionFactor with StdRoughness for every line.
const double StdStartFriction = 0.013;

// Only EMathError is caught here, so any other exception from the first solve still leaves the
// constructor.
TRefrigCycle::TRefrigCycle(TRefrigLib& Lib) : FLib(&Lib)
{
    Efficiency = 0.72;
    // Starting values only: every showing of the selection table sets its own conditions. A
    // refrigerant whose fits do not reach 45 °C (R744) must not stop the table from opening.
    try {
        SetConditions(12.0, 5.0, 45.0, 7.5, 5.0);
    } catch (const EMathError&) {
        Lib.ClearErrorForSolve();
    }
}

TRefrigCycle::TRefrigCycle() : TRefrigCycle(RefrigLib()) {}

void TRefrigCycle::SetConditions(double aDuty, double aEvapTemp, double aCondTemp, double aSuperheat,
                                 double aSubcooling)
{
    // Computed in full before anything is stored: a failed solve leaves the previous cycle
    // standing as a whole.
    const TCycleSolution r =
        SolveCycle(*FLib, aDuty, aEvapTemp, aCondTemp, aSuperheat, aSubcooling, Efficiency, "SetConditions");
    const TCycleState& c = r.State;
    // The members shadow the engine globals of the same names, so these assignments change only
    // this object.
    Duty = aDuty;
    EvapTemp = aEvapTemp;
    CondTemp = aCondTemp;
    Superheat = aSuperheat;
    Subcooling = aSubcooling;
    EvapPressure = c.EvapPressure;
    CondPressure = c.CondPressure;
    SuctionEnthalpy = c.SuctionEnthalpy;
    DischargeEnthalpy = c.DischargeEnthalpy;
    LiquidEnthalpy = c.LiquidEnthalpy;
    RefrigEffect = c.RefrigEffect;
    MassFlow = r.MassFlow;
    DischargeTemp = r.DischargeTemp;
    SuctionDensity = c.SuctionDensity;
    LiquidDensity = c.LiquidDensity;
    DischargeDensity = c.DischargeDensity;
    SuctionViscosity = c.SuctionViscosity;
    LiquidViscosity = c.LiquidViscosity;
    DischargeViscosity = c.DischargeViscosity;
}

TVantrel::TVantrel(TRefrigLib& Lib) : TRefrigCycle(Lib) {}

TVantrel::TVantrel() : TVantrel(RefrigLib()) {}

// The lengths are stored only after the base solve returns, so a failed solve leaves the old
// lengths. Declaring this overload hides the base class's five-argument SetConditions for calls
// made through a TVantrel.
void TVantrel::SetConditions(double aDuty, double aEvapTemp, double aCondTemp, double aSuperheat, double aSubcooling,
                             double aLiquidLength, double aSuctionLength, double aDischargeLength)
{
    TRefrigCycle::SetConditions(aDuty, aEvapTemp, aCondTemp, aSuperheat, aSubcooling);
    LiquidLength = aLiquidLength;
    SuctionLength = aSuctionLength;
    DischargeLength = aDischargeLength;
}

// Uses a local scratch record, so the engine's LineScratch is not touched. The returned drop can
// be −1, as in LineTempDrop, with the pressure drop and velocity still filled in.
double TVantrel::CalcLine(std::int32_t Index, double Tsat, double Density, double Viscosity, double Length,
                          double& DropKPa, double& Velocity)
{
    if (Index < 0 || Index >= StdTubeCount)
        throw std::out_of_range("Tube size index out of range (" + std::to_string(Index) + ")");
    static constexpr TLineLabels kLabels{"CalcLine: density", "CalcLine: flow area", "CalcLine: pressure drop",
                                         "CalcLine"};
    TLineScratch s;
    const double dt = LineTempDrop(Lib(), MassFlow, StdTubeMetricID[static_cast<std::size_t>(Index)] * 0.001, Length,
                                   Density, Viscosity, Tsat, kLabels, s);
    DropKPa = s.PressureDrop;
    Velocity = s.Velocity;
    return dt;
}

namespace {
// A size outside the table raises (in CalcLine) before anything is stored.
double StoreLineSize(TVantrel& v, std::int32_t Index, double Tsat, double Density, double Viscosity, double Length,
                     std::int32_t& StoredIndex, double& Dt, double& Drop, double& Velocity)
{
    double drop = 0, velocity = 0;
    // The four outputs are written only after CalcLine returns, so a throw from the calculation
    // keeps the previous figures.
    const double dt = v.CalcLine(Index, Tsat, Density, Viscosity, Length, drop, velocity);
    StoredIndex = Index;
    Dt = dt;
    Drop = drop;
    Velocity = velocity;
    return dt;
}
} // namespace

double TVantrel::SetSuctionSize(std::int32_t Index)
{
    return StoreLineSize(*this, Index, EvapTemp, SuctionDensity, SuctionViscosity, SuctionLength, SuctionIndex,
                         SuctionDt, SuctionDrop, SuctionVelocity);
}

double TVantrel::SetLiquidSize(std::int32_t Index)
{
    return StoreLineSize(*this, Index, CondTemp, LiquidDensity, LiquidViscosity, LiquidLength, LiquidIndex, LiquidDt,
                         LiquidDrop, LiquidVelocity);
}

double TVantrel::SetDischargeSize(std::int32_t Index)
{
    return StoreLineSize(*this, Index, CondTemp, DischargeDensity, DischargeViscosity, DischargeLength,
                         DischargeIndex, DischargeDt, DischargeDrop, DischargeVelocity);
}

// The first failing test decides the text. A fresh object has Index −1 and Dt 0, so it reports "dt
// out of range" rather than "not selected"; "not selected" appears only when the three figures
// pass with a negative index. A Dt of −1 from LineTempDrop fails the first test.
void TVantrel::LineCheckText(const std::string& Name, std::int32_t Index, double Dt, double MaxDt, double DropKPa,
                             double Velocity, double MinVelocity, std::string& Text)
{
    Text.clear();
    if (Dt <= 1e-13 || Dt > MaxDt)
        Text = Name + " line not suitable: dt out of range";
    else if (DropKPa < 1e-13)
        Text = Name + " line not suitable: dP out of range";
    else if (Velocity < MinVelocity)
        Text = Name + " line not suitable: dV out of range";
    else if (Index < 0)
        Text = Name + " line not selected";
}

void TVantrel::SuctionCheckText(std::string& Text) const
{
    LineCheckText("Suction", SuctionIndex, SuctionDt, MaxDtSuction, SuctionDrop, SuctionVelocity, MinVelocitySuction,
                  Text);
}

void TVantrel::LiquidCheckText(std::string& Text) const
{
    LineCheckText("Liquid", LiquidIndex, LiquidDt, MaxDtLiquid, LiquidDrop, LiquidVelocity, MinVelocityLiquid, Text);
}

void TVantrel::DischargeCheckText(std::string& Text) const
{
    LineCheckText("Discharge", DischargeIndex, DischargeDt, MaxDtDischarge, DischargeDrop, DischargeVelocity,
                  MinVelocityDischarge, Text);
}

} // namespace engine
