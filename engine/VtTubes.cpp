/*
 * Holds the loaded tube set as five parallel arrays and the per-line limit table, and reads both
 * from INI files. LoadTubeType reads the five comma lists of a named section, falling back to the
 * default section and then to the built-in lists. ParseTubeTable requires equal counts and
 * positive bores, and replaces all five arrays only after every list has parsed. LoadLimits writes
 * the in-memory table to a missing file, then reads all eighteen values back, each with its own
 * default. The sizing engine indexes these arrays with one index.
 */
#include "engine/VtTubes.h"

#include "engine/MvExeDir.h"
#include "foundation/MvIniBatch.h"
#include "foundation/MvIniFiles.h"
#include "foundation/MvNumConv.h"
#include "foundation/MvStringUtils.h"
#include "platform/Profile.h"
#include "platform/Seams.h"

#include <filesystem>
#include <system_error>

namespace engine {

StrArray TubeImperialOD;
FltArray TubeMetricNom;
FltArray TubeMetricOD;
FltArray TubeWallThickness;
FltArray TubeMetricID;

// Counts the imperial list; callers that index the number lists also check those lists' sizes.
std::int32_t TubeCount()
{
    return static_cast<std::int32_t>(TubeImperialOD.size());
}

const char* const StandardTubeSection = "Standard Copper Tube";
const char* const DefaultTubeSection = "Default Tube";
// Each built-in list has 14 entries, and every bore is positive.
const char* const DefaultImperialOD = "1/4,3/8,1/2,5/8,3/4,7/8,1-1/8,1-3/8,1-5/8,2-1/8,2-5/8,3-1/8,3-5/8,4-1/8";
const char* const DefaultMetricNom = "6,10,12,15,18,22,28,35,42,54,67,79,92,105";
const char* const DefaultMetricOD =
    "6.350,9.525,12.700,15.875,19.050,22.225,28.575,34.925,41.275,53.975,66.675,79.375,92.075,104.775";
const char* const DefaultWallThickness = "0.71,0.71,0.76,0.81,0.89,1.02,1.02,1.22,1.40,1.65,1.78,2.03,2.54,2.79";
const char* const DefaultMetricID =
    "4.930,8.105,11.180,14.255,17.270,20.185,26.535,32.485,38.475,50.675,63.115,75.315,86.995,99.195";

namespace {

const char* const kKeyImperialOD = "ImperialOD";
const char* const kKeyMetricNom = "MetricNom";
const char* const kKeyMetricOD = "MetricOD";
const char* const kKeyWallThickness = "WallThickness";
const char* const kKeyMetricID = "MetricID";

// Work is a reused split buffer, and its contents are overwritten. For example, "6,10,12" against
// a count of 14 throws before anything is converted.
void ParseNumbers(const std::string& text, std::size_t count, std::vector<std::string>& work, FltArray& out,
                  bool insideDiameter)
{
    SplitToStrings(text, ',', work);
    if (work.size() != count)
        throw ETubeDataError("Incorrect tube count");
    out.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The negated test also rejects a NaN from the conversion, since any comparison with NaN
        // is false.
        out[i] = StrToFloat(work[i]);
        // A zero bore would divide by zero in every sizing step.
        if (insideDiameter && !(out[i] > 0.0))
            throw ETubeDataError("Invalid metric ID found");
    }
}

void ShowTubeError(const std::string& message, const std::string& fileName)
{
    std::string text = "Error reading tube database...";
    if (!message.empty())
        text += "\n\r" + message;
    // The file, so that the user knows which one to mend.
    text += "\n\rFile: " + fileName;
    platform::ShowMessage(text);
}

} // namespace

// The count comes from the OD list, and the four number lists must match it.
void ParseTubeTable(const std::string& ODText, const std::string& NomText, const std::string& MetricODText,
                    const std::string& WallText, const std::string& IDText, std::vector<std::string>& Work)
{
    SplitToStrings(ODText, ',', Work);
    const std::size_t count = Work.size();
    if (count == 0)
        throw ETubeDataError("Incorrect tube count");
    // The OD texts are copied out first because each ParseNumbers call reuses Work. Each is cut to
    // 5 characters: "1-1/8" keeps its whole text, while "1-1/16" becomes "1-1/1".
    StrArray od(count);
    for (std::size_t i = 0; i < count; ++i)
        od[i] = Work[i].substr(0, 5);
    FltArray nom, metricOD, wall, id;
    ParseNumbers(NomText, count, Work, nom, false);
    ParseNumbers(MetricODText, count, Work, metricOD, false);
    ParseNumbers(WallText, count, Work, wall, false);
    ParseNumbers(IDText, count, Work, id, true);
    // Assigned only after all four lists have parsed, so a throw leaves the previous tube set
    // whole.
    TubeImperialOD = std::move(od);
    TubeMetricNom = std::move(nom);
    TubeMetricOD = std::move(metricOD);
    TubeWallThickness = std::move(wall);
    TubeMetricID = std::move(id);
}

// Writes into the standard section, inside a write batch committed at the end. On an INI error it
// appends the platform's reason why the file is unreadable; with no reason it rethrows the
// original exception unchanged.
void WriteDefaultTubeType(const std::string& FileName)
{
    try {
        TIniWriteBatch batch;
        TIniFile ini(FileName);
        ini.WriteString(StandardTubeSection, kKeyImperialOD, DefaultImperialOD);
        ini.WriteString(StandardTubeSection, kKeyMetricNom, DefaultMetricNom);
        ini.WriteString(StandardTubeSection, kKeyMetricOD, DefaultMetricOD);
        ini.WriteString(StandardTubeSection, kKeyWallThickness, DefaultWallThickness);
        ini.WriteString(StandardTubeSection, kKeyMetricID, DefaultMetricID);
        batch.Commit();
    } catch (const EIniFileException& e) {
        // The other sets of a file that cannot be read would be lost by a write: none is made,
        // and the message says why, in the words the start uses for such a file.
        const std::string why = platform::WhyUnreadable(FileName);
        if (why.empty()) throw;
        throw EIniFileException(std::string(e.what()) + ": " + why + ".");
    }
}

// SectionName is both input and output: it becomes "Default Tube" when the requested section is
// missing, and the standard section name when the built-in lists are used. Each key is read with
// its built-in list as the fallback, so a section missing one key still parses.
void LoadTubeType(const std::string& FileName, std::string& SectionName)
{
    std::vector<std::string> work;
    std::string texts[5] = {DefaultImperialOD, DefaultMetricNom, DefaultMetricOD, DefaultWallThickness,
                            DefaultMetricID};
    try {
        TIniFile ini(FileName);
        if (!ini.SectionExists(SectionName)) {
            SectionName = DefaultTubeSection;
            // Keep a "Default Tube" the user already has; create it only when missing.
            if (!ini.SectionExists(DefaultTubeSection)) {
                try {
                    ini.WriteString(DefaultTubeSection, kKeyImperialOD, DefaultImperialOD);
                    ini.WriteString(DefaultTubeSection, kKeyMetricNom, DefaultMetricNom);
                    ini.WriteString(DefaultTubeSection, kKeyMetricOD, DefaultMetricOD);
                    ini.WriteString(DefaultTubeSection, kKeyWallThickness, DefaultWallThickness);
                    ini.WriteString(DefaultTubeSection, kKeyMetricID, DefaultMetricID);
                } catch (const EIniFileException&) {
                    // A read-only program folder: the default lists still apply in memory.
                }
            }
        }
        texts[0] = ini.ReadString(SectionName, kKeyImperialOD, DefaultImperialOD);
        texts[1] = ini.ReadString(SectionName, kKeyMetricNom, DefaultMetricNom);
        texts[2] = ini.ReadString(SectionName, kKeyMetricOD, DefaultMetricOD);
        texts[3] = ini.ReadString(SectionName, kKeyWallThickness, DefaultWallThickness);
        texts[4] = ini.ReadString(SectionName, kKeyMetricID, DefaultMetricID);
        ParseTubeTable(texts[0], texts[1], texts[2], texts[3], texts[4], work);
    } catch (const std::exception& e) {
        // Any std::exception raised in the block leads here. The built-in lists always have
        // matching counts and positive bores, so this parse gives a usable set before the message
        // is shown.
        ParseTubeTable(DefaultImperialOD, DefaultMetricNom, DefaultMetricOD, DefaultWallThickness, DefaultMetricID,
                       work);
        SectionName = StandardTubeSection;
        ShowTubeError(e.what(), FileName);
    }
}

// One row per line in LimitSections order, with six values in LimitKeys order.
std::array<TLimitRow, 3> LimitTable = {{
    {0, 1.1, 0, 45, 3.5, 20},
    {0, 0.6, 0, 45, 0.6, 15},
    {0, 1.1, 0, 45, 2.5, 30},
}};

// Defined after LimitTable in this file, so it copies the initial values before any load changes
// them.
const std::array<TLimitRow, 3> InitialLimits = LimitTable;

// The per-key fallbacks used when reading a file. They differ from LimitTable (MaxDP 50, and some
// MinV 0), so a key missing from an existing file takes these values, not the in-memory ones.
const std::array<TLimitRow, 3> LimitReadDefaults = {{
    {0, 1.1, 0, 50, 3.5, 20},
    {0, 0.6, 0, 50, 0, 20},
    {0, 1.1, 0, 50, 0, 30},
}};

const std::array<const char*, 3> LimitSections = {"Suction", "Liquid", "Discharge"};
const std::array<const char*, 6> LimitKeys = {"MinDT", "MaxDT", "MinDP", "MaxDP", "MinV", "MaxV"};

// Writes the current LimitTable, which may differ from InitialLimits, inside one committed batch.
void WriteDefaultLimits(const std::string& FileName)
{
    TIniWriteBatch batch;
    TIniFile ini(FileName);
    for (std::size_t line = 0; line < 3; ++line)
        for (std::size_t k = 0; k < 6; ++k)
            ini.WriteFloat(LimitSections[line], LimitKeys[k], LimitTable[line][k]);
    batch.Commit();
}

void LoadLimits(const std::string& FileName)
{
    std::error_code ec;
    // The error_code overload keeps a failed existence test from throwing; a failure of that kind
    // counts as a missing file.
    if (!std::filesystem::exists(FileName, ec)) {
        try {
            WriteDefaultLimits(FileName);
        } catch (const EIniFileException&) {
            // Nothing to read back from: the table in memory stays in force.
            return;
        }
    }
    TIniFile ini(FileName);
    for (std::size_t line = 0; line < 3; ++line)
        for (std::size_t k = 0; k < 6; ++k)
            LimitTable[line][k] = ini.ReadFloat(LimitSections[line], LimitKeys[k], LimitReadDefaults[line][k]);
}

void LoadLimits()
{
    LoadLimits(ExeDir() + "Limits.ini");
}

} // namespace engine
