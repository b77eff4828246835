#pragma once
// Object form of the cycle and line calculation for the selection table: its own cycle and a
// fixed 14-size copper table, judged per metre of pipe.
#include <array>
#include <cstdint>
#include <string>

namespace engine {

class TRefrigLib;

constexpr int StdTubeCount = 14;
extern const std::array<const char*, StdTubeCount> StdTubeImperialOD;
extern const std::array<double, StdTubeCount> StdTubeMetricNom; // mm
extern const std::array<double, StdTubeCount> StdTubeMetricID;  // mm

// Check constants.
extern const double MaxDtSuction, MaxDtLiquid, MaxDtDischarge;            // K
extern const double MinVelocitySuction, MinVelocityLiquid, MinVelocityDischarge; // m/s
extern const double StdRoughness;     // m
extern const double StdStartFriction;

class TRefrigCycle {
public:
    // Works on the library's current selection (it does not select a refrigerant itself) and
    // starts with 12 kW, 5 °C / 45 °C, 7.5 K superheat, 5 K sub-cooling; when those cannot be
    // computed for the selected refrigerant the cycle fields stay 0 until SetConditions succeeds.
    explicit TRefrigCycle(TRefrigLib& Lib);
    TRefrigCycle();

    // Stores the five values and computes the cycle as CalcCycle does.
    void SetConditions(double Duty, double EvapTemp, double CondTemp, double Superheat, double Subcooling);

    TRefrigLib& Lib() const { return *FLib; }

    double Duty = 0;
    double Efficiency = 0.72;
    double EvapTemp = 0;
    double EvapPressure = 0; // kPa
    double CondTemp = 0;
    double CondPressure = 0; // kPa
    double Superheat = 0;
    double Subcooling = 0;
    double RefrigEffect = 0;      // kJ/kg
    double MassFlow = 0;          // kg/s
    double DischargeTemp = 0;     // °C
    double SuctionEnthalpy = 0;   // kJ/kg
    double DischargeEnthalpy = 0; // J/kg
    double LiquidEnthalpy = 0;    // kJ/kg
    double SuctionDensity = 0, LiquidDensity = 0, DischargeDensity = 0;
    double SuctionViscosity = 0, LiquidViscosity = 0, DischargeViscosity = 0;

private:
    TRefrigLib* FLib;
};

class TVantrel : public TRefrigCycle {
public:
    explicit TVantrel(TRefrigLib& Lib);
    TVantrel();

    void SetConditions(double Duty, double EvapTemp, double CondTemp, double Superheat, double Subcooling,
                       double LiquidLength, double SuctionLength, double DischargeLength);

    // Each stores the index and returns the line's temperature drop (K). An index outside the
    // fixed table raises std::out_of_range.
    double SetSuctionSize(std::int32_t Index);
    double SetLiquidSize(std::int32_t Index);
    double SetDischargeSize(std::int32_t Index);

    // Empty when the size is suitable, else why not.
    void SuctionCheckText(std::string& Text) const;
    void LiquidCheckText(std::string& Text) const;
    void DischargeCheckText(std::string& Text) const;

    double CalcLine(std::int32_t Index, double Tsat, double Density, double Viscosity, double Length,
                    double& DropKPa, double& Velocity);
    static void LineCheckText(const std::string& Name, std::int32_t Index, double Dt, double MaxDt, double DropKPa,
                              double Velocity, double MinVelocity, std::string& Text);

    std::int32_t SuctionIndex = -1, LiquidIndex = -1, DischargeIndex = -1;
    double LiquidLength = 0, SuctionLength = 0, DischargeLength = 0;
    double SuctionDt = 0, LiquidDt = 0, DischargeDt = 0;             // K
    double SuctionDrop = 0, LiquidDrop = 0, DischargeDrop = 0;       // kPa
    double SuctionVelocity = 0, LiquidVelocity = 0, DischargeVelocity = 0; // m/s
};

} // namespace engine
