#pragma once
// Refrigerant property library: lists the refrigerants of "ZavEro8.rdf", loads the correlation
// coefficients of one of them and evaluates its properties.
// Units: temperatures °C (differences K), pressures Pa, enthalpies and work J/kg, specific
// volumes m³/kg, viscosities Pa·s.
// Property functions record a numeric error code instead of raising (read and cleared by
// GetError); they raise EMathError only where a result would not be a finite number.
#include "engine/MvRoot.h"

class TCustomIniFile;

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Damage found in the data file: a refrigerant record that is not used (its name as it can be
// shown, the key at fault, empty where the section name itself is, and why), or a line that is
// neither a section header, a key, a comment nor blank.
struct TRefrigDamage {
    std::string Section; // printable form of the section name; empty for a line
    std::string Key;
    std::string Reason;
    std::int32_t Line = 0;  // counted from 1: the line at fault, or the record's header
    bool WholeLine = false; // the line itself is the damage
};

// Text of the data file (a section name, a value) as UTF-8: as it stands where it is UTF-8,
// otherwise read as Latin-1, in which the data files are written.
std::string DataFileText(std::string_view Bytes);

// Selecting a damaged record other than R22; the text names the file, refrigerant and key.
class ERefrigDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Error codes kept in RefrigerantErrorCode.
enum : std::uint16_t {
    reNone = 0,
    reNotFound = 1,         // section missing from the data file
    reBelowSaturation = 2,  // temperature below the saturation temperature given with it
    reCondBelowEvap = 3,    // condensing temperature below evaporating temperature
    reNoConvergence = 5,    // temperature could not be solved from an enthalpy
    reViscosityFit = 6,     // viscosity fit all zeros, fall-back fit used
};

struct TRefrigData {
    std::int32_t InternalNumber = 0;
    std::string RNumber;
    std::string Formula;
    std::string ChemicalName;
    std::string CASNumber;
    std::string RefTer;
    std::int32_t Components = 1;
    std::string RefState;
    std::string SourceFile;
    std::string FluidType;
    double TCrit = 0, PCrit = 0, DCrit = 0, wm = 0, TTrip = 0, TBoil = 0, TMax = 0, TMin = 0;
    std::array<double, 3> dp{};
    std::array<double, 3> bp{};
    std::array<double, 4> lh{};
    std::array<double, 4> th{};
    std::array<double, 5> vh{};
    std::array<double, 6> sh{};
    std::array<double, 6> vv{};
    std::array<double, 6> sv{};
    std::array<double, 8> ic{};
    std::array<double, 4> sc{};
    std::array<double, 4> lv{};
    std::array<double, 5> cl{};
    std::array<double, 5> cv{};
    std::array<double, 4> ul{};
    std::array<double, 4> uv{};
    std::array<double, 4> kl{};
    std::array<double, 4> kv{};
};

// The built-in record (R22); also the defaults of every load.
const TRefrigData& BuiltInRefrigerant();

// Fall-back viscosity fits (µPa·s, cubic in °C).
extern const std::array<double, 4> FallbackLiquidViscosity;
extern const std::array<double, 4> FallbackVapourViscosity;

// W = (Pa·v/m)·((Pb/Pa)^m − 1), m = (k − 1)/k.
double IsentropicWork(double k, double Pa, double v, double Pb);

class TRefrigLib {
public:
    // Reads the refrigerant list from SharedDataDir()/"ZavEro8.rdf" and selects "R22".
    TRefrigLib();
    // Same with an explicit data file. A damaged "R22" section leaves the built-in record
    // selected instead of raising.
    explicit TRefrigLib(std::filesystem::path DataFile);
    TRefrigLib(const TRefrigLib&) = delete;
    TRefrigLib& operator=(const TRefrigLib&) = delete;

    // Switches to another data file: rereads the list and selects "R22" (error code kept).
    void Open(std::filesystem::path DataFile);
    const std::filesystem::path& DataFile() const { return FDataFile; }

    // The section names of the data file whose records can be used, in file order, as the file
    // spells them (bytes; DataFileText shows them). A damaged "R22" stays listed: it stands for
    // the built-in record. R22 is always listed: where the file has no R22 (or no file is
    // there), its built-in record is listed after the file's.
    std::vector<std::string> RefrigerantNames;

    // The stored selection counts every section of the file, so that a record left out as
    // damaged does not move the user's choice onto its neighbour; a header that lost its "["
    // still counts. Without damage both are the list index. -1 where there is no such entry (or
    // the record at that place is not listed, or the entry is the built-in R22).
    std::int32_t ListIndexOfFilePosition(std::int32_t Position) const;
    std::int32_t FilePositionOfListIndex(std::int32_t Index) const;

    // Index of a name in RefrigerantNames, matched as section names are (ASCII letters without
    // regard to case); -1 when it is not listed.
    std::int32_t IndexOf(const std::string& Name) const;
    // Where the refrigerant of that name stands in the list, or R22's index where it is not
    // listed. The name is matched by its bytes first, then as the list shows it (the file or the
    // settings may have been saved in the other encoding since). Note gets the sentence that
    // tells the user, empty where nothing is to be said beyond DamageMessage.
    std::int32_t IndexOfChoice(const std::string& Name, std::string& Note) const;
    // The same for a choice stored by its place among the file's sections (settings written
    // before the name was kept; -1 for the built-in R22). Where no record stands at that place
    // (beyond the file's end, a header that lost its "[", a stored text that is no number, passed
    // as INT32_MIN), R22's index, with a note that names Stored, the text as stored.
    std::int32_t IndexOfStoredPlace(std::int32_t Position, const std::string& Stored, std::string& Note) const;

    // The damage found when the file was read, in file order.
    const std::vector<TRefrigDamage>& Damage() const { return FDamage; }
    // What is wrong with the data file, in one text: its damage, or that it is missing, cannot
    // be read or holds no refrigerant. Empty when nothing is.
    std::string DamageMessage() const;

    // Loads one refrigerant. All or nothing: a damaged section (a value that is not a finite
    // number, a list too short, properties that cannot be evaluated) raises ERefrigDataError
    // and leaves the previous refrigerant selected; for "R22" the built-in record is used as
    // for a missing section. A missing section sets error 1 and selects the built-in record,
    // except for a refrigerant of the list other than R22 (read from the file, which has lost it
    // since): that raises ERefrigDataError as damage does.
    void Load(const std::string& Name);
    void Select(const std::string& Name) { Load(Name); }
    // Throws std::out_of_range for an index outside RefrigerantNames.
    void SelectByIndex(std::int32_t Index);
    std::int32_t SelectedIndex() const { return FSelectedIndex; }
    // False when the last selection fell back to the built-in record (section missing).
    bool SelectionFound() const { return FFound; }

    const TRefrigData& Data() const { return FData; }
    std::string DisplayName() const;
    std::string GetChemicalName() const { return FData.ChemicalName; }

    // Returns the error code and resets it to 0.
    std::uint16_t GetError();
    std::uint16_t RefrigerantErrorCode() const { return FError; }
    // Start of a new calculation: clears codes left over from earlier ones, but keeps
    // "refrigerant not found" while the built-in record stands in for a missing section.
    void ClearErrorForSolve();

    double DewPressure(double T);
    double DewTemperature(double P);
    double BubbleTemperature(double P);
    double LowTemperature() const;
    double MinTemperature() const { return LowTemperature(); }
    double HighTemperature() const;
    double LiquidEnthalpy(double T);
    double VapourEnthalpy(double T);
    double SuperheatedEnthalpy(double Tsat, double T);
    double TemperatureFromEnthalpy(double P, double h, double Unused = 0.0);
    double LiquidVolume(double T);
    double VapourVolume(double T);
    double SuperheatedVolume(double P, double T);
    double LiquidViscosity(double T);
    double VapourViscosity(double T);
    double IsentropicExponentFit(double Te, double Lift);
    double IsentropicExponent(double Te, double dTsh, double Lift);
    double CompressionWork(double Te, double Tc, double Tsuc);

    // Root function of TemperatureFromEnthalpy: SuperheatedEnthalpy(Tsat, T) − h.
    long double EnthalpyResidual(long double T);

    const TRoot& Root() const { return FRoot; }

private:
    struct ProbeTag {};
    // A library over one record and no file, for checking the record's properties.
    TRefrigLib(const TRefrigData& Data, ProbeTag);
    // Why the record cannot be used (key and reason), when it cannot.
    static std::optional<TRefrigDamage> CheckProperties(const TRefrigData& Data);
    // Reads section Name over the defaults in Data; the first damage found, if any.
    static std::optional<TRefrigDamage> ReadRecord(TCustomIniFile& Ini, const std::string& Name, TRefrigData& Data);

    void SetError(std::uint16_t code) { FError = code; }
    // Fit in µPa·s; an all-zero fit falls back to Fallback and sets reViscosityFit.
    double Viscosity(const std::array<double, 4>& Fit, const std::array<double, 4>& Fallback, double T,
                     const char* Name);
    void ReadNames();
    // True when DamageMessage says that R22 is computed with its built-in record.
    bool SaysBuiltInR22() const;
    // Whether a note on a fall-back to R22 has to say that R22's record is the built-in one.
    bool NoteSaysBuiltInR22() const;
    // The sentence of a note on a fall-back to R22: that it is used, or computed with its built-in record.
    std::string R22UsedText() const;

    std::filesystem::path FDataFile;
    std::string FFileFault;                 // "is missing", "cannot be read (...)"; empty when read
    std::vector<TRefrigDamage> FDamage;
    std::vector<std::string> FDamagedNames; // the damaged records' names as the file spells them
    std::int32_t FFileRecords = 0;          // entries of RefrigerantNames that come from the file
    std::vector<std::int32_t> FFilePositions; // of each RefrigerantNames entry among the sections
    std::vector<std::string> FSectionNames;   // every section in file order; empty for a lost header
    TRefrigData FData;
    std::int32_t FSelectedIndex = -1;
    std::uint16_t FError = 0;
    bool FFound = true;
    TRoot FRoot;
    long double FSatTemp = 0;
    long double FTargetEnthalpy = 0;
};

// The process-wide library, created on first use (reads the shared data folder's file).
TRefrigLib& RefrigLib();

} // namespace engine
