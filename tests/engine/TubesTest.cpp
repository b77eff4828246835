/*
 * Tests the copper tube size table and the per-line limit table that the engine loads from ini
 * files. ParseTubeTable fills the shared Tube* arrays from five comma lists, and it raises on bad
 * data without touching the set already loaded. LoadTubeType reads a named section, falls back to
 * the built-in lists and reports errors through the platform message seam, which MessageLog hooks
 * to collect the texts. LoadLimits fills LimitTable from a file and writes the initial table when
 * the file is missing. Because both tables are globals, each test sets the state it starts from
 * (LoadDefaults, LimitTable = InitialLimits) rather than rely on test order.
 */
#include "engine/MvRefrig.h"
#include "engine/VtCalc.h"
#include "engine/VtTubes.h"
#include "foundation/MvApplicationPath.h"
#include "foundation/MvIniFiles.h"
#include "foundation/MvNumConv.h"
#include "platform/Seams.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace engine;

namespace {

// Collects every message text shown while it lives and answers OK. The handler's lambda holds
// this, which is why the destructor removes the handler again.
struct MessageLog {
    std::vector<std::string> texts;
    MessageLog()
    {
        platform::SetMessageHandler([this](const platform::MessageRequest& r) {
            texts.push_back(r.text);
            return platform::mrOK;
        });
    }
    ~MessageLog() { platform::SetMessageHandler(nullptr); }
};

// Parses the built-in lists into the shared table, with a throwaway work vector.
void LoadDefaults()
{
    std::vector<std::string> work;
    ParseTubeTable(DefaultImperialOD, DefaultMetricNom, DefaultMetricOD, DefaultWallThickness, DefaultMetricID, work);
}

// Thirteen nominal sizes, one fewer than the fourteen of the built-in lists, to make the lists
// unequal in length.
const std::string kNom13 = "6,10,12,15,18,22,28,35,42,54,67,79,92";

} // namespace

TEST(TubeTable, ParsesTheDefaultSet)
{
    LoadDefaults();
    ASSERT_EQ(TubeCount(), 14);
    EXPECT_EQ(TubeImperialOD.front(), "1/4");
    EXPECT_EQ(TubeImperialOD.back(), "4-1/8");
    EXPECT_EQ(TubeMetricNom[4], 18);
    EXPECT_EQ(TubeMetricOD[13], 104.775);
    EXPECT_EQ(TubeWallThickness[8], 1.40);
    EXPECT_EQ(TubeMetricID[1], 8.105);
}

TEST(TubeTable, SizeTextsAreCutAndTrailingCommasIgnored)
{
    std::vector<std::string> work;
    // Each list ends in a comma that adds no entry. "1-1/16" comes back as "1-1/1", so size texts
    // are cut to five characters.
    ParseTubeTable("1/4,1-1/16,", "6,27,", "6.35,27,", "0.7,1,", "4.9,25,", work);
    ASSERT_EQ(TubeCount(), 2);
    EXPECT_EQ(TubeImperialOD[1], "1-1/1");
    EXPECT_EQ(TubeMetricID.size(), 2u);
}

TEST(TubeTable, BadListsRaiseAndKeepTheLoadedSet)
{
    struct Case {
        std::string od, nom, id, message;
    };
    const std::string od14 = DefaultImperialOD;
    // Each case gives one list that disagrees: 13 entries against 14, all lists empty, a zero or
    // negative ID, or one ID against two sizes.
    const Case cases[] = {
        {od14, kNom13, DefaultMetricID, "Incorrect tube count"},
        {"", "", "", "Incorrect tube count"},
        {"1/4,3/8", "6,10", "4.9,0", "Invalid metric ID found"},
        {"1/4,3/8", "6,10", "-4.9,8", "Invalid metric ID found"},
        {"1/4,3/8", "6,10", "4.9", "Incorrect tube count"},
    };
    for (const Case& c : cases) {
        // The defaults are reloaded first, so each case shows that a failed parse leaves the
        // previous fourteen sizes in place.
        LoadDefaults();
        std::vector<std::string> work;
        const std::string two = "1,2";
        // Only the fourteen-entry case takes the built-in OD and wall lists; the others use
        // two-entry lists to match their two sizes.
        const bool full = c.od == od14;
        try {
            ParseTubeTable(c.od, c.nom, full ? DefaultMetricOD : two, full ? DefaultWallThickness : two, c.id, work);
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (const ETubeDataError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_EQ(TubeCount(), 14) << c.message;
        EXPECT_EQ(TubeMetricID.size(), 14u) << c.message;
    }
    std::vector<std::string> work;
    // A comma inside a number separates entries, so "4,9" gives one size with two IDs. A word in a
    // number list fails conversion with EConvertError, not ETubeDataError.
    EXPECT_THROW(ParseTubeTable("1/4", "6", "6.35", "0.7", "4,9", work), ETubeDataError); // "4,9" is two entries
    EXPECT_THROW(ParseTubeTable("1/4", "six", "6.35", "0.7", "4.9", work), EConvertError);
    EXPECT_EQ(TubeCount(), 14);
}

TEST(TubeTable, UnequalListsInTheFileLoadTheDefaults)
{
    MessageLog log;
    const auto file = vt::test::MakeTempDir("prog") / "Tubes.ini";
    // The Copper section holds 13 nominal sizes against 14 in each other list.
    vt::test::WriteFileBytes(file, "[Copper]\r\nImperialOD=" + std::string(DefaultImperialOD) + "\r\nMetricNom=" + kNom13 +
                                       "\r\nMetricOD=" + DefaultMetricOD + "\r\nWallThickness=" + DefaultWallThickness +
                                       "\r\nMetricID=" + DefaultMetricID + "\r\n");
    std::string name = "Copper";
    LoadTubeType(file.string(), name);
    // The bad section is not used: the name switches to the built-in set's name, the built-in
    // sizes are loaded, and one message names the error and the file.
    EXPECT_EQ(name, "Standard Copper Tube");
    EXPECT_EQ(TubeCount(), 14);
    EXPECT_EQ(TubeMetricNom[13], 105);
    ASSERT_EQ(log.texts.size(), 1u);
    EXPECT_EQ(log.texts[0], "Error reading tube database...\n\rIncorrect tube count\n\rFile: " + file.string());
}

TEST(TubeTable, MissingSectionUsesDefaultTube)
{
    MessageLog log;
    const auto dir = vt::test::MakeTempDir("prog");
    const auto file = dir / "Tubes.ini";
    // The file has no section for the name asked for.
    vt::test::WriteFileBytes(file, "[Other]\r\nImperialOD=1/4\r\nMetricNom=6\r\nMetricOD=6.35\r\nWallThickness=0.7\r\n"
                                   "MetricID=4.9\r\n");
    std::string name = "Gone";
    LoadTubeType(file.string(), name);
    // An unknown name falls back to "Default Tube", whose built-in lists are written into the file
    // beside the sections already there.
    EXPECT_EQ(name, "Default Tube");
    EXPECT_EQ(TubeCount(), 14);
    TIniFile ini(file.string());
    EXPECT_EQ(ini.ReadString("Default Tube", "MetricNom", ""), DefaultMetricNom);
    EXPECT_EQ(ini.ReadString("Other", "MetricNom", ""), "6");

    // The user's own "Default Tube" is loaded as it is, never overwritten.
    vt::test::WriteFileBytes(file, "[Default Tube]\r\nImperialOD=1/4,3/8\r\nMetricNom=6,10\r\nMetricOD=6.35,9.5\r\n"
                                   "WallThickness=0.7,0.7\r\nMetricID=4.9,8.1\r\n");
    // The bytes are kept so the test can show that this load leaves the file unwritten.
    const std::string before = vt::test::ReadFileBytes(file);
    name = "Gone";
    LoadTubeType(file.string(), name);
    EXPECT_EQ(name, "Default Tube");
    EXPECT_EQ(TubeCount(), 2);
    EXPECT_EQ(vt::test::ReadFileBytes(file), before);
    EXPECT_TRUE(log.texts.empty());
}

TEST(TubeTable, UnwritableFolderStillLoadsTheDefaults)
{
    MessageLog log;
    // The folder does not exist, so nothing can be written there.
    const auto file = vt::test::TempRoot() / "no-such-folder" / "Tubes.ini";
    std::string name = "Standard Copper Tube";
    // Loading still ends with the built-in set and creates no file, while an explicit write
    // raises.
    EXPECT_NO_THROW(LoadTubeType(file.string(), name));
    EXPECT_EQ(name, "Default Tube");
    EXPECT_EQ(TubeCount(), 14);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_THROW(WriteDefaultTubeType(file.string()), EIniFileException);
}

TEST(TubeTable, WriteDefaultTubeTypeRebuildsTheStandardSet)
{
    const auto file = vt::test::MakeTempDir("prog") / "Tubes.ini";
    // A leading comment and a broken section that has the built-in set's name.
    vt::test::WriteFileBytes(file, "; my tubes\r\n[Standard Copper Tube]\r\nMetricNom=1\r\n");
    // The section is rewritten with the built-in lists, so the load below gives all fourteen
    // sizes, and the comment stays at the top of the file.
    WriteDefaultTubeType(file.string());
    std::string name = "Standard Copper Tube";
    LoadTubeType(file.string(), name);
    EXPECT_EQ(name, "Standard Copper Tube");
    EXPECT_EQ(TubeCount(), 14);
    EXPECT_EQ(vt::test::ReadFileBytes(file).rfind("; my tubes\r\n", 0), 0u);
}

TEST(Limits, MissingFileIsWrittenWithTheInitialTable)
{
    const auto file = vt::test::MakeTempDir("prog") / "Limits.ini";
    // The file does not exist yet: the load writes it with InitialLimits and leaves the table
    // equal to that.
    LoadLimits(file.string());
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(LimitTable, InitialLimits);
    TIniFile ini(file.string());
    // 45 for MaxDP in every section and 0.6 for Liquid MinV are values the newly written file
    // holds.
    for (const char* section : {"Suction", "Liquid", "Discharge"})
        EXPECT_EQ(StrToFloat(ini.ReadString(section, "MaxDP", "")), 45) << section;
    EXPECT_EQ(StrToFloat(ini.ReadString("Liquid", "MinV", "")), 0.6);
}

TEST(Limits, MissingKeysReadTheirOwnDefaults)
{
    const auto file = vt::test::MakeTempDir("prog") / "Limits.ini";
    // Only two keys are given. The rest of the table comes from per-key read defaults, which
    // differ from the table written to a new file: Liquid MaxDP reads as 50, not 45, and MinV as
    // 0, not 0.6. Rows 0 to 2 are Suction, Liquid and Discharge.
    vt::test::WriteFileBytes(file, "[Suction]\r\nMaxV=18.5\r\n[Liquid]\r\nMaxDT=0.5\r\n");
    LoadLimits(file.string());
    EXPECT_EQ(LimitTable[0][ltMaxV], 18.5);
    EXPECT_EQ(LimitTable[1][ltMaxDT], 0.5);
    EXPECT_EQ(LimitTable[1][ltMaxDP], 50);
    EXPECT_EQ(LimitTable[1][ltMinV], 0);
    EXPECT_EQ(LimitTable[2][ltMaxV], 30);
}

TEST(Limits, UnwritableFolderKeepsTheInitialTable)
{
    // Reset first, since an earlier test may have left other limits in the shared table.
    LimitTable = InitialLimits;
    const auto file = vt::test::TempRoot() / "no-such-folder" / "Limits.ini";
    EXPECT_NO_THROW(LoadLimits(file.string()));
    EXPECT_EQ(LimitTable, InitialLimits);
}

TEST(Limits, EngineStartUpCreatesLimitsInTheProgramFolder)
{
    const auto dir = vt::test::MakeTempDir("program");
    // The limits are read from the program folder; the shared data folder is a different temporary
    // folder.
    SetApplicationDir(dir.string());
    SetSharedDataDir(vt::test::MakeTempDir("shared").string());
    vt::test::WriteFileBytes(dir / "Limits.ini", "[Discharge]\r\nMaxV=25\r\n");
    InitialiseEngine();
    EXPECT_EQ(LimitTable[2][ltMaxV], 25);
    // Start-up also loads the refrigerant library, with R22 as the name shown.
    EXPECT_EQ(RefrigLib().DisplayName(), "R22 (chlorodifluoromethane, CHClF2)");
    // Once only: a later change of the file is not read again.
    std::filesystem::remove(dir / "Limits.ini");
    // Had start-up run again it would have written the missing file anew; the file's absence shows
    // that it did not.
    InitialiseEngine();
    EXPECT_FALSE(std::filesystem::exists(dir / "Limits.ini"));
}

TEST(TubeTable, ShippedTubeFileHoldsTheStandardSet)
{
    MessageLog log;
    // Work on a copy: a load may write into the file.
    const auto file = vt::test::MakeTempDir("prog") / "Tubes.ini";
    // The shipped data file, copied.
    vt::test::WriteFileBytes(file, vt::test::ReadFileBytes(vt::test::SourceDataDir() / "Tubes.ini"));
    std::string name = "Standard Copper Tube";
    LoadTubeType(file.string(), name);
    EXPECT_EQ(name, "Standard Copper Tube");
    EXPECT_TRUE(log.texts.empty());
    // The loaded arrays are kept before LoadDefaults overwrites the same globals.
    const StrArray od = TubeImperialOD;
    const FltArray nom = TubeMetricNom, metricOD = TubeMetricOD, wall = TubeWallThickness, id = TubeMetricID;
    LoadDefaults();
    EXPECT_EQ(od, TubeImperialOD);
    EXPECT_EQ(nom, TubeMetricNom);
    EXPECT_EQ(metricOD, TubeMetricOD);
    EXPECT_EQ(wall, TubeWallThickness);
    EXPECT_EQ(id, TubeMetricID);
}

TEST(TubeTable, BlanksAfterCommasAreDropped)
{
    std::vector<std::string> work;
    // One or two blanks after each comma are dropped, from the texts and from the numbers.
    ParseTubeTable("1/4, 3/8,  1/2", "6, 10, 12", "6.35, 9.525, 12.7", "0.71, 0.71, 0.76", "4.93, 8.105, 11.18", work);
    ASSERT_EQ(TubeCount(), 3);
    EXPECT_EQ(TubeImperialOD, (StrArray{"1/4", "3/8", "1/2"}));
    EXPECT_EQ(TubeMetricID[2], 11.18);
}

TEST(TubeTable, AFifoInPlaceOfTheTubeOrLimitFileDoesNotHoldUpTheStart)
{
    // Opening a FIFO for reading waits for a writer: the loads run in a child process that an
    // alarm ends, so one that blocks fails the test rather than hang it. The FIFO is no file to
    // read: the built-in sizes and limits apply, and it is left as it is.
    const auto dir = vt::test::MakeTempDir("fifo");
    // Each case pairs a file name with a load that returns whether the built-in data ended up in
    // use.
    const struct {
        const char* name;
        std::function<bool(const std::string&)> load;
    } cases[] = {
        {"Tubes.ini",
         [](const std::string& file) {
             std::string name = "Standard Copper Tube";
             LoadTubeType(file, name);
             return name == "Default Tube" && TubeCount() == 14;
         }},
        {"Limits.ini",
         [](const std::string& file) {
             LimitTable = InitialLimits;
             LoadLimits(file);
             // The table ends equal to LimitReadDefaults, not InitialLimits, and the FIFO check
             // below shows nothing was written over it.
             return LimitTable == LimitReadDefaults;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = (dir / c.name).string();
        ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        // The load runs in a child with 5 as its time limit. _exit leaves the child without
        // running the exit handlers it inherited, and the exit code carries the load's result.
        const int status = vt::test::RunInChild(
            [&] {
                MessageLog log;
                ::_exit(c.load(file) ? 0 : 1);
            },
            5);
        EXPECT_TRUE(WIFEXITED(status)) << "the load blocked";
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
        // The FIFO is still a FIFO: no load replaced it with a regular file.
        EXPECT_TRUE(std::filesystem::is_fifo(file));
    }
}
