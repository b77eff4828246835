#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Profile.h"
#include "tests/common/TestSupport.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

struct ProfileFile : ::testing::Test {
    fs::path dir = vt::test::MakeTempDir("profile");
    std::string file = (dir / "Data.ini").string();
    void Put(const std::string& bytes) { vt::test::WriteFileBytes(file, bytes); }
    std::string Bytes() { return vt::test::ReadFileBytes(file); }
};

const char* const kSample =
    "; tube data\r\n"
    "[R22]\r\n"
    "  Name  =  Chlorodifluoromethane  \r\n"
    "Tc=96.15\r\n"
    "\r\n"
    "[Copper]\r\n"
    "; sizes in mm\r\n"
    "OD=6.35,9.52\r\n"
    "Tc=first\r\n"
    "tc=second\r\n"
    "\r\n"
    "[r22]\r\n"
    "Tc=duplicate section\r\n";

} // namespace

TEST_F(ProfileFile, ReadsWithTheProfileRules)
{
    Put(kSample);
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"R22", "Name", "Chlorodifluoromethane"}, // value trimmed, key found despite blanks
        {"r22", "NAME", "Chlorodifluoromethane"}, // names without regard to case
        {" R22 ", " Tc ", "96.15"},               // caller's names trimmed
        {"R22", "Tc", "96.15"},                   // first section of a repeated name wins
        {"copper", "TC", "first"},                // first key of a repeated name wins
        {"Copper", "OD", "6.35,9.52"},
        {"Copper", "Name", "<default>"},          // missing key
        {"Steel", "OD", "<default>"},             // missing section
        {"Copper", "; sizes in mm", "<default>"}, // comments are no keys
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ProfileReadString(file, c.section, c.key, "<default>"), c.expected);
    }
}

TEST_F(ProfileFile, ListsSectionsAndKeysInFileOrderOnce)
{
    Put(kSample);
    EXPECT_EQ(ProfileReadSectionNames(file), (std::vector<std::string>{"R22", "Copper"}));
    EXPECT_EQ(ProfileReadKeys(file, "COPPER"), (std::vector<std::string>{"OD", "Tc"}));
    EXPECT_EQ(ProfileReadKeys(file, "r22"), (std::vector<std::string>{"Name", "Tc"}));
    EXPECT_TRUE(ProfileReadKeys(file, "none").empty());
}

TEST_F(ProfileFile, MissingFileReadsAsDefaults)
{
    EXPECT_EQ(ProfileReadString(file, "A", "k", "dflt"), "dflt");
    EXPECT_TRUE(ProfileReadSectionNames(file).empty());
    EXPECT_TRUE(ProfileReadKeys(file, "A").empty());
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(ProfileFile, LongValuesAreCutAt2047Characters)
{
    const std::string longValue(3000, 'v');
    Put("[A]\nk=" + longValue + "\n");
    EXPECT_EQ(ProfileReadString(file, "A", "k", "").size(), 2047u);
    EXPECT_EQ(ProfileReadString(file, "A", "k", "", std::string::npos), longValue);
    // A long default is cut the same way as a stored value.
    EXPECT_EQ(ProfileReadString(file, "A", "missing", longValue).size(), 2047u);
}

TEST_F(ProfileFile, WritesChangeOneLineAndKeepEveryOtherByte)
{
    struct Case {
        const char* name;
        const char* before;
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    } cases[] = {
        {"update in place keeps CR LF, comments and order", kSample, "r22", "TC", "100",
         "; tube data\r\n[R22]\r\n  Name  =  Chlorodifluoromethane  \r\nTC=100\r\n\r\n[Copper]\r\n; sizes in mm\r\n"
         "OD=6.35,9.52\r\nTc=first\r\ntc=second\r\n\r\n[r22]\r\nTc=duplicate section\r\n"},
        {"new key lands after the last line of its section, before the blank separator", kSample, "Copper", "ID",
         "4.5",
         "; tube data\r\n[R22]\r\n  Name  =  Chlorodifluoromethane  \r\nTc=96.15\r\n\r\n[Copper]\r\n; sizes in mm\r\n"
         "OD=6.35,9.52\r\nTc=first\r\ntc=second\r\nID=4.5\r\n\r\n[r22]\r\nTc=duplicate section\r\n"},
        {"new section at the end, separated by a blank line", "[A]\nk=1\n", "B", "x", "2", "[A]\nk=1\n\n[B]\nx=2\n"},
        {"file without a final line break", "[A]\nk=1", "A", "j", "2", "[A]\nk=1\nj=2\n"},
        {"new section after a missing final break", "[A]\r\nk=1", "B", "j", "2", "[A]\r\nk=1\r\n\r\n[B]\r\nj=2\r\n"},
        {"value written trimmed", "[A]\nk=1\n", "A", "k", "  spaced  ", "[A]\nk=spaced\n"},
        {"line breaks in a value never split the line", "[A]\nk=1\n", "A", "k", "a\nb", "[A]\nk=a b\n"},
        {"empty file", "", "S", "k", "v", "[S]\r\nk=v\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(c.before);
        ASSERT_TRUE(ProfileWriteString(file, c.section, c.key, c.value));
        EXPECT_EQ(Bytes(), c.after);
    }
}

TEST_F(ProfileFile, WriteCreatesAMissingFileButNotItsFolder)
{
    ASSERT_TRUE(ProfileWriteString(file, "Suction", "MinDT", "0.5"));
    EXPECT_EQ(ProfileReadString(file, "suction", "mindt", ""), "0.5");
    const std::string nested = (dir / "no" / "such" / "Limits.ini").string();
    EXPECT_FALSE(ProfileWriteString(nested, "A", "k", "v"));
    EXPECT_FALSE(fs::exists(dir / "no"));
}

TEST_F(ProfileFile, EraseSectionAndDeleteKey)
{
    Put(kSample);
    ASSERT_TRUE(ProfileDeleteKey(file, "COPPER", "tc"));
    EXPECT_EQ(ProfileReadString(file, "Copper", "Tc", ""), "second"); // the next one of that name now answers
    ASSERT_TRUE(ProfileEraseSection(file, "copper"));
    EXPECT_EQ(Bytes(), "; tube data\r\n[R22]\r\n  Name  =  Chlorodifluoromethane  \r\nTc=96.15\r\n\r\n"
                       "[r22]\r\nTc=duplicate section\r\n");
    // Missing things are no failure and change nothing.
    const std::string before = Bytes();
    EXPECT_TRUE(ProfileDeleteKey(file, "R22", "none"));
    EXPECT_TRUE(ProfileEraseSection(file, "none"));
    EXPECT_EQ(Bytes(), before);
}

TEST_F(ProfileFile, WritesLeaveNoTemporaryFilesBehind)
{
    Put(kSample);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(ProfileWriteString(file, "A", "k", std::to_string(i)));
    int entries = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        EXPECT_EQ(e.path().filename(), "Data.ini");
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(ProfileFile, FailedWriteLeavesTheFileUntouched)
{
    // A folder that refuses new files, also when the tests run as root (then as another user).
    std::string ro = (fs::temp_directory_path() / "vt-ro-XXXXXX").string();
    ASSERT_NE(mkdtemp(ro.data()), nullptr);
    const std::string roFile = ro + "/Tubes.ini";
    vt::test::WriteFileBytes(roFile, kSample);
    ::chmod(roFile.c_str(), 0644);
    ::chmod(ro.c_str(), 0555);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::seteuid(65534), 0);
    }
    const bool ok = ProfileWriteString(roFile, "R22", "Tc", "1");
    const bool erased = ProfileEraseSection(roFile, "R22");
    if (root) {
        ASSERT_EQ(::seteuid(0), 0);
    }
    EXPECT_FALSE(ok);
    EXPECT_FALSE(erased);
    EXPECT_EQ(vt::test::ReadFileBytes(roFile), kSample);
    ::chmod(ro.c_str(), 0755);
    fs::remove_all(ro);
}

TEST_F(ProfileFile, WriteKeepsTheFileMode)
{
    Put("[A]\nk=1\n");
    ::chmod(file.c_str(), 0640);
    ASSERT_TRUE(ProfileWriteString(file, "A", "k", "2"));
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(ProfileFile, MalformedLinesNeverBreakReading)
{
    using namespace std::string_literals;
    std::string garbage = "[Open\nk=1\n[]\n=novalue\n[B]\nx\0y=2\n"s;
    garbage += std::string(10 * 1024 * 1024, 'z'); // one 10 MB line
    Put(garbage);
    EXPECT_EQ(ProfileReadString(file, "Open", "k", ""), "1"); // a missing "]" ends the name at the line end
    EXPECT_EQ(ProfileReadString(file, "B", std::string("x\0y", 3), ""), "2");
    EXPECT_EQ(ProfileReadSectionNames(file), (std::vector<std::string>{"Open", "", "B"}));
    ASSERT_TRUE(ProfileWriteString(file, "B", "new", "v"));
    EXPECT_EQ(ProfileReadString(file, "B", "new", ""), "v");
}

TEST(ProfileText, CaseAndTrimHelpers)
{
    EXPECT_TRUE(SameTextAscii("Tubes", "tUBES"));
    EXPECT_FALSE(SameTextAscii("Tube", "Tubes"));
    EXPECT_FALSE(SameTextAscii("\xC4", "\xE4")); // 8-bit letters compare as bytes
    EXPECT_EQ(TrimBlanks(" \t\r x y \n"), "x y");
}

TEST_F(ProfileFile, NewFileFollowsTheUmask)
{
    const mode_t old = ::umask(027);
    const bool ok = ProfileWriteString(file, "A", "k", "1");
    ::umask(old);
    ASSERT_TRUE(ok);
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(ProfileFile, ByteOrderMarkIsNoPartOfTheFirstSection)
{
    // Tubes.ini saved by an editor that puts a UTF-8 byte-order mark in front.
    const std::string bom = "\xEF\xBB\xBF";
    Put(bom + "[Copper]\r\nOD=6.35\r\n[Steel]\r\nOD=10\r\n");
    EXPECT_EQ(ProfileReadSectionNames(file), (std::vector<std::string>{"Copper", "Steel"}));
    EXPECT_EQ(ProfileReadString(file, "Copper", "OD", ""), "6.35");
    struct Case {
        const char* name;
        const char* before; // after the mark
        const char* section;
        const char* key;
        const char* after;
    } cases[] = {
        {"key updated in the first section", "[Copper]\r\nOD=6.35\r\n", "copper", "OD", "[Copper]\r\nOD=v\r\n"},
        {"key added to the first section", "[Copper]\r\nOD=6.35\r\n", "Copper", "ID", "[Copper]\r\nOD=6.35\r\nID=v\r\n"},
        {"file of the mark alone", "", "S", "k", "[S]\r\nk=v\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(bom + c.before);
        ASSERT_TRUE(ProfileWriteString(file, c.section, c.key, "v"));
        EXPECT_EQ(Bytes(), bom + c.after);
    }
    Put(bom + "[Copper]\r\nOD=6.35\r\n[Steel]\r\nOD=10\r\n");
    ASSERT_TRUE(ProfileEraseSection(file, "Copper"));
    EXPECT_EQ(Bytes(), bom + "[Steel]\r\nOD=10\r\n");
}

TEST_F(ProfileFile, NamesThatWouldReadBackDifferentlyAreRefused)
{
    Put(kSample);
    struct Case {
        const char* section;
        const char* key;
    } cases[] = {
        {"R22", "[Steel"},  // would open a section and take over the keys after it
        {"R22", ";Tc"},     // would be a comment
        {"R22", "Tc=1"},    // would be the key "Tc"
        {"R22]x", "Tc"},    // would be the section "R22"
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(ProfileWriteString(file, c.section, c.key, "v")) << c.section << "/" << c.key;
        EXPECT_EQ(Bytes(), kSample);
    }
    // Brackets and semicolons inside names are fine.
    ASSERT_TRUE(ProfileWriteString(file, "R[22", "a;b[c]", "v"));
    EXPECT_EQ(ProfileReadString(file, "r[22", "A;B[C]", ""), "v");
}
