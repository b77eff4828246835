#pragma once
// The loaded tube set ("Tubes.ini") and the per-line limit table ("Limits.ini").
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

class ETubeDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using Str5 = std::string; // at most 5 characters
using StrArray = std::vector<Str5>;
using FltArray = std::vector<double>;

// The loaded tube set: five parallel lists, index 0 the smallest size (mm).
extern StrArray TubeImperialOD;
extern FltArray TubeMetricNom;
extern FltArray TubeMetricOD;
extern FltArray TubeWallThickness;
extern FltArray TubeMetricID;
std::int32_t TubeCount();

// Key names and the default set.
extern const char* const StandardTubeSection;  // "Standard Copper Tube"
extern const char* const DefaultTubeSection;   // "Default Tube"
extern const char* const DefaultImperialOD;
extern const char* const DefaultMetricNom;
extern const char* const DefaultMetricOD;
extern const char* const DefaultWallThickness;
extern const char* const DefaultMetricID;

// Parses the five lists into the tube set; the set changes only when all of them are sound.
// Raises ETubeDataError "Incorrect tube count" (unequal or empty lists) or
// "Invalid metric ID found" (an inside diameter of 0 or less); a non-number raises
// EConvertError. Work is scratch space.
void ParseTubeTable(const std::string& ODText, const std::string& NomText, const std::string& MetricODText,
                    const std::string& WallText, const std::string& IDText, std::vector<std::string>& Work);

// Writes the default lists into section "Standard Copper Tube" of FileName. Raises
// EIniFileException "Unable to write to <file>" when the file cannot be written, followed by why
// where something under the name cannot be read (": Is a directory.").
void WriteDefaultTubeType(const std::string& FileName);

// Loads the named set. A missing section loads "Default Tube" (written with the default lists
// only when it does not exist yet) and SectionName becomes "Default Tube". Bad data loads the
// default lists, SectionName becomes "Standard Copper Tube" and the user is told through the
// message seam, with the file's name. Never raises for bad file content.
void LoadTubeType(const std::string& FileName, std::string& SectionName);

// Limit table: per line (0 suction, 1 liquid, 2 discharge) MinDT, MaxDT (K), MinDP, MaxDP (kPa),
// MinV, MaxV (m/s).
enum : int { ltMinDT = 0, ltMaxDT, ltMinDP, ltMaxDP, ltMinV, ltMaxV };
using TLimitRow = std::array<double, 6>;
extern std::array<TLimitRow, 3> LimitTable;
// The values written into a new "Limits.ini".
extern const std::array<TLimitRow, 3> InitialLimits;
// The values read for keys missing from an existing file.
extern const std::array<TLimitRow, 3> LimitReadDefaults;
extern const std::array<const char*, 3> LimitSections; // "Suction", "Liquid", "Discharge"
extern const std::array<const char*, 6> LimitKeys;     // "MinDT" ... "MaxV"

void WriteDefaultLimits(const std::string& FileName);
// Fills the limit table from FileName, writing the current table into it first when the file
// is missing. A file that cannot be written leaves the table as it is.
void LoadLimits(const std::string& FileName);
// Same with ExeDir() + "Limits.ini".
void LoadLimits();

} // namespace engine
