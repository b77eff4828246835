#include "engine/MvRefrig.h"

#include "engine/MvCommaList.h"
#include "engine/MvMath.h"
#include "foundation/MvApplicationPath.h"
#include "foundation/MvIniFiles.h"

#include <cmath>
#include <stdexcept>
#include <strings.h>

namespace engine {

const std::array<double, 4> FallbackLiquidViscosity = {215.9089, -2.368515, 0.01461229, -9.02754e-05};
const std::array<double, 4> FallbackVapourViscosity = {11.36384, 0.04225998, 8.919252e-05, 1.776812e-06};

namespace {

constexpr const char* kDataFileName = "ZavEro8.rdf";
constexpr const char* kZeroList = "0,0,0,0,0,0,0,0,0,0";
constexpr double kSaturationSlack = 1e-9;

TRefrigData MakeR22()
{
    TRefrigData d;
    d.InternalNumber = 0;
    d.RNumber = "R22";
    d.Formula = "CHClF2";
    d.ChemicalName = "chlorodifluoromethane";
    d.CASNumber = "";
    d.RefTer = "Correlations fitted to saturation and superheat tables of R22, IIR reference state";
    d.Components = 1;
    d.RefState = "IIR";
    d.SourceFile = "R22.FLD";
    d.FluidType = "Halocarbon-Methane Series";
    d.TCrit = 96.1;
    d.PCrit = 4990.0;
    d.DCrit = 523.842;
    d.wm = 86.468;
    d.TTrip = -157.42;
    d.TBoil = -40.8;
    d.TMax = 60.0;
    d.TMin = -30.0;
    d.dp = {21.39916, -2103.23, 254.0905};
    d.bp = {21.39916, -2103.23, 254.0905};
    d.lh = {200005.4, 1169.513, 1.346602, 0.01149432};
    d.th = {-184.4358, 0.0008925503, 6.406324e-10, -2.462772e-15};
    d.vh = {251040.6, 373.4119, -1.685585, -0.01689365, 154002.2};
    d.sh = {0.002846625, 6.958993e-07, 1.108134e-05, -5.134816e-08, 1.497383e-07, -7.479003e-10};
    d.vv = {-11.92094, 2418.916, 1.009912, 0.000931342, -1.615272e-05, -2.761813e-07};
    d.sv = {0.005239268, -4.672763e-06, 2.254271e-05, -1.07398e-07, 3.083406e-07, -7.039037e-10};
    d.ic = {1.135672,      -0.001607226, -5.582052e-06, -4.64092e-06,
            -1.812148e-07, 2.579754e-08, 2.212816e-09,  -0.0004593027};
    d.sc = {0.0002879333, -2.264442e-06, 1.550121e-05, -7.615213e-08};
    d.lv = {0.0007803834, 2.02297e-06, 1.027511e-08, 1.380161e-10};
    d.cl = {1169.949, 2.800445, 0.01805555, 9.210114e-05, 8.627718e-06};
    d.cv = {739.9727, 4.333812, 0.0249997, 0.0001732778, 1.181484e-05};
    d.ul = FallbackLiquidViscosity; // the fall-back fits are R22's own
    d.uv = FallbackVapourViscosity;
    d.kl = {94.74255, -0.4489948, 5.499795e-05, -4.30647e-06};
    d.kv = {9.414686, 0.0641507, 0.0002790965, 7.05162e-06};
    return d;
}

template <std::size_t N>
double Cubic(const std::array<double, N>& c, double T)
{
    static_assert(N >= 4);
    return c[0] + T * (c[1] + T * (c[2] + T * c[3]));
}

// Superheat correction S(c; Tsat, d), zero at zero superheat d.
double SuperheatCorrection(const std::array<double, 6>& c, double Tsat, double d)
{
    return d * (c[0] + c[1] * d + Tsat * (c[2] + c[3] * d + c[4] * Tsat + c[5] * d * Tsat));
}

template <std::size_t N>
void ReadList(TIniFile& ini, const std::string& section, const char* key, std::array<double, N>& values)
{
    ParseFloats(ini.ReadString(section, key, kZeroList), values);
}

} // namespace

const TRefrigData& BuiltInRefrigerant()
{
    static const TRefrigData r22 = MakeR22();
    return r22;
}

double IsentropicWork(double k, double Pa, double v, double Pb)
{
    const double m = CheckedDiv(k - 1.0, k, "IsentropicWork: exponent");
    const double ratio = CheckedDiv(Pb, Pa, "IsentropicWork: pressure ratio");
    if (!(ratio > 0.0))
        RaiseInvalidOp("IsentropicWork: pressure ratio");
    const double scale = CheckedDiv(Pa * v, m, "IsentropicWork: exponent");
    return CheckFinite(scale * (std::pow(ratio, m) - 1.0), "IsentropicWork");
}

TRefrigLib::TRefrigLib() : TRefrigLib(std::filesystem::path(SharedDataDir()) / kDataFileName) {}

TRefrigLib::TRefrigLib(std::filesystem::path DataFile)
    : FData(BuiltInRefrigerant()), FRoot([this](long double T) { return EnthalpyResidual(T); })
{
    FError = reNone;
    FRoot.SetLimits(120, 0.001L);
    try {
        Open(std::move(DataFile));
    } catch (const std::exception&) {
        // A malformed [R22] must not make the process-wide library impossible to create: the
        // built-in record stands, and selecting that section again reports the fault.
    }
}

void TRefrigLib::Open(std::filesystem::path DataFile)
{
    FDataFile = std::move(DataFile);
    ReadNames();
    Select("R22");
}

void TRefrigLib::ReadNames()
{
    RefrigerantNames.clear();
    TIniFile ini(FDataFile.string());
    ini.ReadSections(RefrigerantNames);
}

std::int32_t TRefrigLib::PositionOf(const std::string& Name) const
{
    for (std::size_t i = 0; i < RefrigerantNames.size(); ++i)
        if (strcasecmp(RefrigerantNames[i].c_str(), Name.c_str()) == 0)
            return static_cast<std::int32_t>(i);
    return -1;
}

void TRefrigLib::Load(const std::string& Name)
{
    // Everything goes into a scratch record first: a malformed section must not leave a
    // half-loaded refrigerant behind.
    TRefrigData d = BuiltInRefrigerant();
    TIniFile ini(FDataFile.string());
    const bool found = ini.SectionExists(Name);
    if (found) {
        const std::string& s = Name;
        d.InternalNumber = ini.ReadInteger(s, "InternalNumber", d.InternalNumber);
        d.RNumber = ini.ReadString(s, "RNumber", d.RNumber);
        d.Formula = ini.ReadString(s, "Formula", d.Formula);
        d.ChemicalName = ini.ReadString(s, "ChemicalName", d.ChemicalName);
        d.CASNumber = ini.ReadString(s, "CASNumber", "");
        d.RefTer = ini.ReadString(s, "RefTer", d.RefTer);
        d.Components = ini.ReadInteger(s, "Components", d.Components);
        d.RefState = ini.ReadString(s, "RefState", d.RefState);
        d.SourceFile = ini.ReadString(s, "SourceFile", d.SourceFile);
        d.FluidType = ini.ReadString(s, "FluidType", d.FluidType);
        d.TCrit = ini.ReadFloat(s, "TCrit", d.TCrit);
        d.PCrit = ini.ReadFloat(s, "PCrit", d.PCrit);
        d.DCrit = ini.ReadFloat(s, "DCrit", d.DCrit);
        d.wm = ini.ReadFloat(s, "wm", d.wm);
        d.TTrip = ini.ReadFloat(s, "TTrip", d.TTrip);
        d.TBoil = ini.ReadFloat(s, "TBoil", d.TBoil);
        d.TMax = ini.ReadFloat(s, "TMax", d.TMax);
        d.TMin = ini.ReadFloat(s, "TMin", d.TMin);
        ReadList(ini, s, "dp", d.dp);
        ReadList(ini, s, "bp", d.bp);
        ReadList(ini, s, "lh", d.lh);
        ReadList(ini, s, "th", d.th);
        ReadList(ini, s, "vh", d.vh);
        ReadList(ini, s, "sh", d.sh);
        ReadList(ini, s, "vv", d.vv);
        ReadList(ini, s, "sv", d.sv);
        ReadList(ini, s, "ic", d.ic);
        ReadList(ini, s, "sc", d.sc);
        ReadList(ini, s, "lv", d.lv);
        ReadList(ini, s, "cl", d.cl);
        ReadList(ini, s, "cv", d.cv);
        ReadList(ini, s, "ul", d.ul);
        ReadList(ini, s, "uv", d.uv);
        ReadList(ini, s, "kl", d.kl);
        ReadList(ini, s, "kv", d.kv);
    }
    FData = std::move(d);
    FFound = found;
    if (!found)
        SetError(reNotFound);
    FSelectedIndex = PositionOf(Name);
}

void TRefrigLib::SelectByIndex(std::int32_t Index)
{
    if (Index < 0 || static_cast<std::size_t>(Index) >= RefrigerantNames.size())
        throw std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")");
    Load(RefrigerantNames[static_cast<std::size_t>(Index)]);
}

std::string TRefrigLib::DisplayName() const
{
    return FData.RNumber + " (" + FData.ChemicalName + ", " + FData.Formula + ")";
}

std::uint16_t TRefrigLib::GetError()
{
    const std::uint16_t code = FError;
    FError = reNone;
    return code;
}

void TRefrigLib::ClearErrorForSolve()
{
    FError = FFound ? reNone : reNotFound;
}

double TRefrigLib::DewPressure(double T)
{
    const auto& c = FData.dp;
    return CheckFinite(std::exp(c[0] + CheckedDiv(c[1], T + c[2], "DewPressure")), "DewPressure");
}

double TRefrigLib::DewTemperature(double P)
{
    const auto& c = FData.dp;
    return CheckFinite(CheckedDiv(c[1], CheckedLn(P, "DewTemperature") - c[0], "DewTemperature") - c[2],
                       "DewTemperature");
}

double TRefrigLib::BubbleTemperature(double P)
{
    const auto& c = FData.bp;
    return CheckFinite(CheckedDiv(c[1], CheckedLn(P, "BubbleTemperature") - c[0], "BubbleTemperature") - c[2],
                       "BubbleTemperature");
}

double TRefrigLib::LowTemperature() const
{
    return FData.TMin < -273.0 ? -273.0 : FData.TMin;
}

double TRefrigLib::HighTemperature() const
{
    return 0.8 * FData.TCrit + 0.2 * FData.TMax;
}

double TRefrigLib::LiquidEnthalpy(double T)
{
    return CheckFinite(Cubic(FData.lh, T), "LiquidEnthalpy");
}

double TRefrigLib::VapourEnthalpy(double T)
{
    return CheckFinite(Cubic(FData.vh, T), "VapourEnthalpy");
}

double TRefrigLib::SuperheatedEnthalpy(double Tsat, double T)
{
    const double d = T - Tsat;
    if (d < -kSaturationSlack)
        SetError(reBelowSaturation);
    return CheckFinite(VapourEnthalpy(Tsat) * (1.0 + SuperheatCorrection(FData.sh, Tsat, d)) + FData.vh[4],
                       "SuperheatedEnthalpy");
}

long double TRefrigLib::EnthalpyResidual(long double T)
{
    return static_cast<long double>(SuperheatedEnthalpy(static_cast<double>(FSatTemp), static_cast<double>(T))) -
           FTargetEnthalpy;
}

double TRefrigLib::TemperatureFromEnthalpy(double P, double h, double /*Unused*/)
{
    const double Tsat = DewTemperature(P);
    FSatTemp = Tsat;
    FTargetEnthalpy = h;
    const long double T = FRoot.Solve(Tsat, 5.0L);
    if (FRoot.Status() != TRoot::rsConverged)
        SetError(reNoConvergence);
    return CheckFinite(static_cast<double>(T), "TemperatureFromEnthalpy");
}

double TRefrigLib::LiquidVolume(double T)
{
    return CheckFinite(Cubic(FData.lv, T), "LiquidVolume");
}

double TRefrigLib::VapourVolume(double T)
{
    const auto& c = FData.vv;
    const double e = std::exp(c[0] + CheckedDiv(c[1], T + 273.15, "VapourVolume"));
    return CheckFinite(e * (c[2] + T * (c[3] + T * (c[4] + T * c[5]))), "VapourVolume");
}

double TRefrigLib::SuperheatedVolume(double P, double T)
{
    const double Tsat = DewTemperature(P);
    const double d = T - Tsat;
    if (d < -kSaturationSlack)
        SetError(reBelowSaturation);
    return CheckFinite(VapourVolume(Tsat) * (1.0 + SuperheatCorrection(FData.sv, Tsat, d)), "SuperheatedVolume");
}

double TRefrigLib::Viscosity(const std::array<double, 4>& Fit, const std::array<double, 4>& Fallback, double T,
                             const char* Name)
{
    double mu = Cubic(Fit, T) * 1e-6;
    if (mu == 0.0) {
        SetError(reViscosityFit);
        mu = Cubic(Fallback, T) * 1e-6;
    }
    return CheckFinite(mu, Name);
}

double TRefrigLib::LiquidViscosity(double T)
{
    return Viscosity(FData.ul, FallbackLiquidViscosity, T, "LiquidViscosity");
}

double TRefrigLib::VapourViscosity(double T)
{
    return Viscosity(FData.uv, FallbackVapourViscosity, T, "VapourViscosity");
}

double TRefrigLib::IsentropicExponentFit(double Te, double L)
{
    const auto& c = FData.ic;
    return CheckFinite(c[0] + c[7] * L + Te * (c[1] + c[2] * Te + L * (c[3] + c[4] * Te + c[5] * L + c[6] * Te * L)),
                       "IsentropicExponentFit");
}

double TRefrigLib::IsentropicExponent(double Te, double d, double L)
{
    const auto& c = FData.sc;
    return CheckFinite(IsentropicExponentFit(Te, L) * (1.0 + d * (c[0] + c[1] * d + Te * (c[2] + c[3] * d))),
                       "IsentropicExponent");
}

double TRefrigLib::CompressionWork(double Te, double Tc, double Tsuc)
{
    const double Pe = DewPressure(Te);
    const double Pc = DewPressure(Tc);
    if (Tc - Te < -kSaturationSlack)
        SetError(reCondBelowEvap);
    if (Tsuc - Te < -kSaturationSlack)
        SetError(reBelowSaturation);
    const double k = IsentropicExponent(Te, Tsuc - Te, Tc - Te);
    const double v = SuperheatedVolume(Pe, Tsuc);
    return IsentropicWork(k, Pe, v, Pc);
}

TRefrigLib& RefrigLib()
{
    static TRefrigLib lib;
    return lib;
}

} // namespace engine
