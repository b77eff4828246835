// The profile stand-in: reading and writing with the profile rules, and the atomic, locked rewrite.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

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

// Two child processes that run `body` (given 0 or 1) together, let go at the same moment; the
// test fails unless both end well.
void RunTwoTogether(const std::function<bool(int)>& body)
{
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < 2; ++p) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(go[1]);
            char c;
            (void)!::read(go[0], &c, 1);
            ::_exit(body(p) ? 0 : 1);
        }
        children.push_back(pid);
    }
    ::close(go[0]);
    ::close(go[1]); // end of file: both readers return at once
    for (const pid_t pid : children) {
        int status = -1;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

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

TEST(ProfileText, LineBreaksOfEveryKind)
{
    struct Case {
        const char* text;
        std::size_t pos, end, breakLen;
    } cases[] = {
        {"", 0, 0, 0},        {"abc", 0, 3, 0},       {"ab\ncd", 0, 2, 1},    {"ab\r\ncd", 0, 2, 2},
        {"ab\rcd", 0, 2, 1},  {"ab\r", 0, 2, 1},      {"ab\r\r\n", 0, 2, 1}, {"ab\r\r\n", 3, 3, 2},
        {"\n\r", 0, 0, 1},   {"\n\r", 1, 1, 1},      {"ab\n", 3, 3, 0},      {"a\n\rb", 2, 2, 1},
    };
    for (const Case& c : cases) {
        std::size_t breakLen = 99;
        EXPECT_EQ(NextLineBreak(c.text, c.pos, breakLen), c.end) << c.text << " @" << c.pos;
        EXPECT_EQ(breakLen, c.breakLen) << c.text << " @" << c.pos;
    }
}

// Lines of every length around the steps the search for a break takes, ended by each kind of
// break alone and by all kinds mixed, are found exactly as a byte-by-byte reading finds them.
TEST(ProfileText, EveryLineIsFoundWhateverItsLengthAndBreak)
{
    struct Found {
        std::size_t begin, length, breakLen;
        bool operator==(const Found&) const = default;
    };
    const auto byteByByte = [](const std::string& text) {
        std::vector<Found> lines;
        std::size_t pos = 0;
        while (pos < text.size()) {
            std::size_t end = pos;
            while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
            const std::size_t brk = end == text.size() ? 0 : text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
            lines.push_back({pos, end - pos, brk});
            pos = end + brk;
        }
        return lines;
    };
    const std::size_t lengths[] = {0, 1, 2, 254, 255, 256, 257, 511, 512, 767, 768, 769, 1791, 1792, 1793, 70000};
    const std::vector<std::vector<std::string>> kinds = {{"\r"}, {"\n"}, {"\r\n"}, {"\r", "\r\n", "\n", "\n\r"}};
    for (const auto& breaks : kinds) {
        std::string text;
        std::size_t n = 0;
        for (const std::size_t length : lengths)
            for (const std::size_t before : lengths) {
                text.append(before, 'a');
                text += breaks[n++ % breaks.size()];
                text.append(length, 'b');
                text += breaks[n++ % breaks.size()];
            }
        text += "last line without a break";
        std::vector<Found> split;
        for (const ProfileLine& l : ProfileSplitLines(text)) split.push_back({l.begin, l.length, l.breakLen});
        const std::vector<Found> expected = byteByByte(text);
        ASSERT_EQ(split.size(), expected.size()) << "breaks " << breaks.size();
        for (std::size_t i = 0; i < split.size(); ++i) {
            ASSERT_EQ(split[i], expected[i]) << "line " << i << " of breaks " << breaks.size() << ": found "
                                             << split[i].begin << "+" << split[i].length << "+" << split[i].breakLen
                                             << ", expected " << expected[i].begin << "+" << expected[i].length << "+"
                                             << expected[i].breakLen;
        }
    }
}

// A file of many tube sets whose lines end in lone CRs reads as the same file with LF ends.
TEST_F(ProfileFile, AFileOfLoneCarriageReturnsReadsLikeOneOfLineFeeds)
{
    const int sets = 5000;
    std::string lf;
    for (int i = 0; i < sets; ++i)
        lf += "[Set " + std::to_string(i) + "]\nImperialOD=1/4,3/8\nMetricID=4.93," + std::to_string(i) + "\n\n";
    std::string cr = lf;
    std::replace(cr.begin(), cr.end(), '\n', '\r');
    const std::string lfFile = (dir / "lf.ini").string();
    vt::test::WriteFileBytes(lfFile, lf);
    Put(cr);
    const std::vector<std::string> names = ProfileReadSectionNames(file);
    ASSERT_EQ(names.size(), static_cast<std::size_t>(sets));
    EXPECT_EQ(names, ProfileReadSectionNames(lfFile));
    for (const int i : {0, 1, sets / 2, sets - 1}) {
        const std::string set = "Set " + std::to_string(i);
        EXPECT_EQ(ProfileReadSectionValues(file, set), ProfileReadSectionValues(lfFile, set)) << set;
        EXPECT_EQ(ProfileReadString(file, set, "MetricID", ""), "4.93," + std::to_string(i));
    }
}

// Added lines take CR LF where the file holds any CR LF, else LF where it holds any LF, else
// the lone CR of its lines; a file without a break gets CR LF.
TEST(ProfileText, WrittenLinesTakeTheBreakTheFileUses)
{
    const struct {
        const char* text;
        const char* lineBreak;
    } cases[] = {
        {"", "\r\n"},
        {"[A]", "\r\n"},
        {"[A]\r\nk=1\r\n", "\r\n"},
        {"[A]\nk=1\n", "\n"},
        {"[A]\rk=1\r", "\r"},
        {"[A]\r\r\nk=1\r\r\n", "\r\n"}, // a CR LF file converted once more
        {"[A]\rk=1\nj=2\n", "\n"},       // a stray CR first
        {"[A]\nk=1\r\n", "\r\n"},       // one CR LF late in an LF file
        {"[A]\n\rk=1", "\n"},             // LF CR is no CR LF
    };
    for (const auto& c : cases) EXPECT_EQ(ProfileLineBreak(c.text), c.lineBreak) << testing::PrintToString(c.text);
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
        {"R22", "T\nc"},    // would be two lines
        {"R\r22", "Tc"},    // would be two lines
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(ProfileWriteString(file, c.section, c.key, "v")) << c.section << "/" << c.key;
        EXPECT_EQ(Bytes(), kSample);
    }
    // Brackets and semicolons inside names are fine.
    ASSERT_TRUE(ProfileWriteString(file, "R[22", "a;b[c]", "v"));
    EXPECT_EQ(ProfileReadString(file, "r[22", "A;B[C]", ""), "v");
}

namespace {

// Names in the folder, hidden ones included.
std::set<std::string> Entries(const fs::path& dir)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

} // namespace

TEST_F(ProfileFile, ALoneCarriageReturnEndsALine)
{
    // Old Mac line ends, or a copy whose LFs were lost: every CR is a line end of its own.
    const char* const lone = "[Copper]\rOD=6.35\r; sizes in mm\r\r[Steel]\rOD=10\r";
    Put(lone);
    EXPECT_EQ(ProfileReadSectionNames(file), (std::vector<std::string>{"Copper", "Steel"}));
    EXPECT_EQ(ProfileReadKeys(file, "steel"), (std::vector<std::string>{"OD"}));
    EXPECT_EQ(ProfileReadString(file, "Steel", "OD", "<default>"), "10");
    EXPECT_EQ(ProfileReadString(file, "Copper", "OD", "<default>"), "6.35");
    struct Case {
        const char* name;
        const char* before;
        std::function<bool()> change;
        const char* after;
    } cases[] = {
        {"update in place", lone, [&] { return ProfileWriteString(file, "Steel", "OD", "12"); },
         "[Copper]\rOD=6.35\r; sizes in mm\r\r[Steel]\rOD=12\r"},
        {"key appended to its section with the file's break", lone,
         [&] { return ProfileWriteString(file, "Copper", "ID", "4.5"); },
         "[Copper]\rOD=6.35\r; sizes in mm\rID=4.5\r\r[Steel]\rOD=10\r"},
        {"section appended", lone, [&] { return ProfileWriteString(file, "Brass", "OD", "8"); },
         "[Copper]\rOD=6.35\r; sizes in mm\r\r[Steel]\rOD=10\r\r[Brass]\rOD=8\r"},
        {"section erased, the other survives", lone, [&] { return ProfileEraseSection(file, "copper"); },
         "[Steel]\rOD=10\r"},
        {"last section erased", lone, [&] { return ProfileEraseSection(file, "Steel"); },
         "[Copper]\rOD=6.35\r; sizes in mm\r\r"},
        {"key deleted with its break", lone, [&] { return ProfileDeleteKey(file, "Copper", "od"); },
         "[Copper]\r; sizes in mm\r\r[Steel]\rOD=10\r"},
        {"no final break", "[A]\rk=1", [&] { return ProfileWriteString(file, "A", "j", "2"); }, "[A]\rk=1\rj=2\r"},
        {"a CR before CR LF is a line of its own", "[A]\r\r\nk=1\r\n",
         [&] { return ProfileWriteString(file, "A", "k", "2"); }, "[A]\r\r\nk=2\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(c.before);
        ASSERT_TRUE(c.change());
        EXPECT_EQ(Bytes(), c.after);
    }
}

TEST_F(ProfileFile, WriteThroughALinkChainReplacesTheFileAtItsEnd)
{
    Put("[A]\nk=1\n");
    fs::create_directory(dir / "links");
    const fs::path first = dir / "links" / "first.ini";   // -> ../Data.ini (relative)
    const fs::path second = dir / "second.ini";           // -> links/first.ini (relative)
    const fs::path third = dir / "links" / "third.ini";   // -> absolute path of second.ini
    fs::create_symlink("../Data.ini", first);
    fs::create_symlink("links/first.ini", second);
    fs::create_symlink(second, third);
    ASSERT_TRUE(ProfileWriteString(third.string(), "A", "k", "2"));
    ASSERT_TRUE(ProfileWriteString(second.string(), "A", "j", "3"));
    ASSERT_TRUE(WriteFileAtomic(first.string(), Bytes() + "x=4\n"));
    EXPECT_EQ(Bytes(), "[A]\nk=2\nj=3\nx=4\n");
    for (const fs::path& link : {first, second, third}) EXPECT_TRUE(fs::is_symlink(link)) << link;
    EXPECT_EQ(Entries(dir), (std::set<std::string>{"Data.ini", "links", "second.ini"}));
    EXPECT_EQ(Entries(dir / "links"), (std::set<std::string>{"first.ini", "third.ini"}));

    // A chain that ends nowhere creates the file it names; one that loops writes nothing.
    fs::create_symlink("links/new.ini", dir / "dangling.ini");
    ASSERT_TRUE(ProfileWriteString((dir / "dangling.ini").string(), "N", "k", "v"));
    EXPECT_EQ(vt::test::ReadFileBytes(dir / "links" / "new.ini"), "[N]\r\nk=v\r\n");
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.ini"));
    fs::create_symlink("loop-b.ini", dir / "loop-a.ini");
    fs::create_symlink("loop-a.ini", dir / "loop-b.ini");
    EXPECT_FALSE(ProfileWriteString((dir / "loop-a.ini").string(), "A", "k", "v"));
    EXPECT_TRUE(fs::is_symlink(dir / "loop-a.ini"));
}

TEST_F(ProfileFile, ALinkPlantedInAStickySharedFolderIsNotFollowed)
{
    // Links of another account (uid 65534) can only be made as root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "making links of another account (uid 65534) needs root; this process is not root";
    Put("[Mine]\nk=1\n");
    const std::string original = Bytes();
    // As /tmp: everyone may write in it, only owners may remove from it. One is the user's, one
    // another account's.
    const fs::path sharedMine = dir / "shared-mine", sharedTheirs = dir / "shared-theirs", plain = dir / "plain";
    for (const fs::path& d : {sharedMine, sharedTheirs, plain}) fs::create_directory(d);
    ASSERT_EQ(::chmod(sharedMine.c_str(), 01777), 0);
    ASSERT_EQ(::chmod(sharedTheirs.c_str(), 01777), 0);
    ASSERT_EQ(::chown(sharedTheirs.c_str(), 65534, 65534), 0);
    const uid_t me = ::geteuid();
    const struct {
        const char* name;
        fs::path folder;
        uid_t linkOwner;
        bool throughOwnLink; // reached through a link of the user's that leads to the planted one
        bool followed;
    } cases[] = {
        {"another account's link in a sticky folder everyone may write in", sharedMine, 65534, false, false},
        {"the same, reached through a link of the user's", sharedMine, 65534, true, false},
        {"the user's own link there", sharedMine, me, false, true},
        {"the link of the sticky folder's owner", sharedTheirs, 65534, false, true},
        {"another account's link in a folder that is not shared", plain, 65534, false, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Put(original);
        const fs::path link = c.folder / ("Vantrel" + std::to_string(n++) + ".ini");
        fs::create_symlink(file, link);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
        fs::path name = link;
        if (c.throughOwnLink) {
            name = dir / ("mine" + std::to_string(n) + ".ini");
            fs::create_symlink(link, name);
        }
        EXPECT_EQ(WriteTarget(name.string()), c.followed ? file : "");
        EXPECT_EQ(ProfileWriteString(name.string(), "Mine", "k", "2"), c.followed);
        EXPECT_EQ(WriteFileAtomic(name.string(), "[Mine]\nk=3\n"), c.followed);
        EXPECT_EQ(Bytes(), c.followed ? "[Mine]\nk=3\n" : original);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), fs::path(file));
    }
}

TEST_F(ProfileFile, WriteKeepsOwnerAndGroup)
{
    Put("[A]\nk=1\n");
    ::chmod(file.c_str(), 0640);
    // A file of another account, edited by root: its owner must still be able to write it.
    if (::chown(file.c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "giving a file another owner needs root; this process cannot";
    struct Case {
        const char* name;
        std::function<bool()> change;
    } cases[] = {
        {"key written", [&] { return ProfileWriteString(file, "A", "k", "2"); }},
        {"key deleted", [&] { return ProfileDeleteKey(file, "A", "k"); }},
        {"section erased", [&] { return ProfileEraseSection(file, "A"); }},
        {"whole file", [&] { return WriteFileAtomic(file, "[B]\n"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.change());
        struct stat st{};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
    }
}

TEST_F(ProfileFile, TwoProcessesWritingAtOnceLoseNoUpdate)
{
    Put("[Shared]\r\n");
    constexpr int kKeys = 200;
    RunTwoTogether([&](int p) {
        bool ok = true;
        for (int i = 0; i < kKeys; ++i)
            ok = ProfileWriteString(file, "Shared", "p" + std::to_string(p) + "-" + std::to_string(i),
                                    std::to_string(i * 7 + p)) && ok;
        return ok;
    });
    const std::vector<std::string> keys = ProfileReadKeys(file, "Shared");
    EXPECT_EQ(keys.size(), 2u * kKeys);
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < kKeys; ++i)
            EXPECT_EQ(ProfileReadString(file, "Shared", "p" + std::to_string(p) + "-" + std::to_string(i), ""),
                      std::to_string(i * 7 + p))
                << p << "/" << i;
    EXPECT_EQ(Entries(dir), std::set<std::string>{"Data.ini"});
}

TEST_F(ProfileFile, AProcessDyingMidWriteLeavesNoTemporaryFile)
{
    Put(kSample);
    // The child may write no file beyond 64 KiB: the write of 1 MiB kills it half way, as a
    // crash or a power cut would.
    const int status = vt::test::RunInChild([&] {
        const rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        WriteFileAtomic(file, std::string(1024 * 1024, 'x'));
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child was not stopped mid-write";
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(Bytes(), kSample);
    // Where the file system makes files without a name, nothing was ever visible; elsewhere the
    // next write removes what the dead writer left.
    const int probe = ::open(dir.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (probe >= 0) {
        ::close(probe);
        EXPECT_EQ(Entries(dir), std::set<std::string>{"Data.ini"});
    }
    ASSERT_TRUE(ProfileWriteString(file, "R22", "Tc", "1"));
    EXPECT_EQ(Entries(dir), std::set<std::string>{"Data.ini"});
}

TEST_F(ProfileFile, StaleTemporaryFilesOfOursAreRemovedAndNothingElse)
{
    Put(kSample);
    const std::set<std::string> others = {
        ".Data.ini.backup",       // a user's own file
        ".Data.ini.tmp-abc",      // not our pattern: too short
        ".Data.ini.tmp-abcdefg",  // too long
        ".Data.ini.tmp-ab!def",   // not a letter or digit
        ".Other.ini.tmp-Ab12Cd",  // another data file's
    };
    for (const std::string& name : others) vt::test::WriteFileBytes(dir / name, "keep");
    vt::test::WriteFileBytes(dir / ".Data.ini.tmp-Ab12Cd", "[half");
    vt::test::WriteFileBytes(dir / ".Data.ini.tmp-000000", "");
    ASSERT_TRUE(ProfileWriteString(file, "R22", "Tc", "1"));
    std::set<std::string> expected = others;
    expected.insert("Data.ini");
    EXPECT_EQ(Entries(dir), expected);
    for (const std::string& name : others) EXPECT_EQ(vt::test::ReadFileBytes(dir / name), "keep") << name;
}

TEST_F(ProfileFile, ANamedTemporaryFileThatItsWriterStillHoldsIsNotTakenForStale)
{
    Put(kSample);
    const fs::path busy = dir / ".Data.ini.tmp-Ab12Cd";
    vt::test::WriteFileBytes(busy, "%PDF-1.4 half");
    const int fd = ::open(busy.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    ASSERT_TRUE(ProfileWriteString(file, "R22", "Tc", "1"));
    EXPECT_EQ(vt::test::ReadFileBytes(busy), "%PDF-1.4 half");
    ::close(fd);
    // Its writer gone, it is stale like any other.
    ASSERT_TRUE(ProfileWriteString(file, "R22", "Tc", "2"));
    EXPECT_EQ(Entries(dir), std::set<std::string>{"Data.ini"});
}

TEST_F(ProfileFile, AReplacementFileTakesThePlaceOfTheOldOneOnlyWhenCommitted)
{
    const mode_t umaskBefore = ::umask(022);
    const struct {
        const char* what;
        bool existed;
        bool commit;
    } cases[] = {
        {"committed over a file", true, true},
        {"committed as a new file", false, true},
        {"dropped over a file", true, false},
        {"dropped before a new file", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file);
        if (c.existed) {
            Put(kSample);
            ::chmod(file.c_str(), 0640);
        }
        {
            ReplacementFile replacement(file);
            ASSERT_TRUE(replacement.Open());
            EXPECT_EQ(replacement.Target(), file);
            // Filled by a writer of its own.
            ASSERT_EQ(::write(replacement.Descriptor(), "new bytes", 9), 9);
            EXPECT_EQ(fs::exists(file) ? Bytes() : "<none>", c.existed ? kSample : "<none>") << "not yet in place";
            if (c.commit) {
                ASSERT_TRUE(replacement.Commit());
            }
        }
        const std::string expected = c.commit ? "new bytes" : c.existed ? kSample : "<none>";
        EXPECT_EQ(fs::exists(file) ? Bytes() : "<none>", expected);
        EXPECT_EQ(Entries(dir), c.commit || c.existed ? std::set<std::string>{"Data.ini"} : std::set<std::string>{});
        if (c.commit) {
            struct stat st{};
            ASSERT_EQ(::stat(file.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, c.existed ? 0640u : 0644u);
        }
    }
    ::umask(umaskBefore);
}

TEST_F(ProfileFile, NoReplacementFileForWhatMayNotBeReplaced)
{
    fs::create_directory(dir / "folder");
    const struct {
        const char* what;
        std::string name;
        int error;
    } cases[] = {
        {"a folder", (dir / "folder").string(), EISDIR},
        {"a file in a missing folder", (dir / "missing" / "x.pdf").string(), ENOENT},
        {"a device", "/dev/null", EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReplacementFile replacement(c.name);
        errno = 0;
        EXPECT_FALSE(replacement.Open());
        EXPECT_EQ(errno, c.error);
        EXPECT_FALSE(replacement.IsOpen());
    }
}

TEST_F(ProfileFile, AFolderLockHeldByAnotherIsWaitedForOnlySoLong)
{
    const struct {
        const char* name;
        std::chrono::milliseconds held; // at the longest
        bool written;
    } cases[] = {
        {"a writer that is done soon is waited for", std::chrono::milliseconds(300), true},
        {"a lock kept on and on fails the write", std::chrono::milliseconds(20000), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Put(kSample);
        vt::test::ForeignFolderLock other(dir, c.held);
        EXPECT_EQ(ProfileWriteString(file, "R22", "Tc", "1"), c.written);
        const bool heldUntilNow = other.Release();
        if (c.written) {
            EXPECT_EQ(ProfileReadString(file, "R22", "Tc", ""), "1");
        } else {
            // The write gave up while the lock was still held, and left the file as it was.
            EXPECT_TRUE(heldUntilNow);
            EXPECT_EQ(Bytes(), kSample);
        }
    }
}

namespace {

long long NowNs()
{
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

long long Ns(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec; }

// What fd 2 gets while it lives.
class CapturedErrorOutput {
public:
    explicit CapturedErrorOutput(const fs::path& file)
        : FFile(file), FSaved(::dup(2))
    {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~CapturedErrorOutput() { Stop(); }
    std::string Stop()
    {
        if (FSaved >= 0) {
            std::fflush(stderr);
            ::dup2(FSaved, 2);
            ::close(FSaved);
            FSaved = -1;
        }
        return vt::test::ReadFileBytes(FFile);
    }

private:
    fs::path FFile;
    int FSaved = -1;
};

struct FolderLockBack {
    ~FolderLockBack()
    {
        SetProfileFolderLockRefusal(0);
        SetProfileNoLockService(false);
    }
};

} // namespace

// A network file system refuses a lock on a folder (NFS: ENOLCK, or EBADF as the folder is open
// for reading only). Two copies of the program ending together still keep each other's changes:
// a file in the folder is locked instead.
TEST_F(ProfileFile, WhereTheFolderCannotBeLockedTwoCopiesEndingTogetherKeepEachOthersChanges)
{
    const FolderLockBack back;
    for (const int refusal : {ENOLCK, EBADF}) {
        SCOPED_TRACE(std::strerror(refusal));
        const fs::path here = vt::test::MakeTempDir(std::string("nfs-") + std::to_string(refusal));
        const std::string shared = (here / "Settings.ini").string();
        vt::test::WriteFileBytes(shared, "[Shared]\r\n");
        SetProfileFolderLockRefusal(refusal);
        constexpr int kRounds = 100;
        RunTwoTogether([&](int p) {
            const CapturedErrorOutput said(here / ("said" + std::to_string(p)));
            bool ok = true;
            // Each round a copy's end: its batch of changes committed over what is there.
            for (int i = 0; i < kRounds; ++i) {
                ProfileWriteBatch batch;
                const std::string mine = "p" + std::to_string(p) + "-" + std::to_string(i);
                ok = ProfileWriteString(shared, "Shared", mine, std::to_string(i)) && ok;
                ok = ProfileWriteStringIf(shared, "Mine", mine, [](const std::optional<std::string>& now) {
                         return now ? std::nullopt : std::optional<std::string>("1");
                     }) && ok;
                ok = batch.Commit() && ok;
            }
            return ok;
        });
        SetProfileFolderLockRefusal(0);
        EXPECT_EQ(ProfileReadKeys(shared, "Shared").size(), 2u * kRounds);
        EXPECT_EQ(ProfileReadKeys(shared, "Mine").size(), 2u * kRounds);
        for (int p = 0; p < 2; ++p)
            for (int i = 0; i < kRounds; ++i)
                EXPECT_EQ(ProfileReadString(shared, "Shared", "p" + std::to_string(p) + "-" + std::to_string(i), ""),
                          std::to_string(i))
                    << p << "/" << i;
        // Locked as they wrote: neither said otherwise.
        EXPECT_EQ(vt::test::ReadFileBytes(here / "said0"), "");
        EXPECT_EQ(vt::test::ReadFileBytes(here / "said1"), "");
        EXPECT_TRUE(fs::is_regular_file(here / ".vantrel-lock"));
    }
}

// The lock file is locked only where the folder's own lock is refused; where neither can be had,
// every kind of write goes ahead and says so, naming the file.
TEST_F(ProfileFile, AWriteWithoutAnyLockSaysSo)
{
    const FolderLockBack back;
    const struct {
        const char* name;
        std::function<bool(const std::string&)> write;
    } writes[] = {
        {"a value", [](const std::string& f) { return ProfileWriteString(f, "R22", "Tc", "1"); }},
        {"a batch",
         [](const std::string& f) {
             ProfileWriteBatch batch;
             return ProfileWriteString(f, "R22", "Tc", "2") && batch.Commit();
         }},
        {"a whole file", [](const std::string& f) { return WriteFileAtomic(f, "[R22]\r\nTc=3\r\n"); }},
        {"a file a print job fills",
         [](const std::string& f) {
             ReplacementFile out(f);
             return out.Open() && ::write(out.Descriptor(), "[R22]\r\nTc=4\r\n", 13) == 13 && out.Commit();
         }},
    };
    const struct {
        const char* name;
        int refusal;
        bool lockFileTaken; // a folder in its place
        bool said;
        // NFS without its lock service: every lock refused, and no file without a name, so that
        // a print job fills a named one.
        bool noLockService = false;
    } locks[] = {
        {"the folder locked", 0, false, false},
        {"the folder refused, the lock file", ENOLCK, false, false},
        {"the folder refused, no lock file to be had", ENOLCK, true, true},
        {"no lock service", ENOLCK, false, true, true},
    };
    int n = 0;
    for (const auto& l : locks) {
        for (const auto& w : writes) {
            SCOPED_TRACE(std::string(l.name) + ": " + w.name);
            const fs::path here = vt::test::MakeTempDir("unlocked" + std::to_string(n++));
            const std::string f = (here / "Data.ini").string();
            vt::test::WriteFileBytes(f, kSample);
            if (l.lockFileTaken) fs::create_directory(here / ".vantrel-lock");
            SetProfileFolderLockRefusal(l.refusal);
            SetProfileNoLockService(l.noLockService);
            CapturedErrorOutput said(here.parent_path() / ("said-" + here.filename().string()));
            EXPECT_TRUE(w.write(f));
            const std::string text = said.Stop();
            SetProfileFolderLockRefusal(0);
            SetProfileNoLockService(false);
            EXPECT_NE(ProfileReadString(f, "R22", "Tc", ""), "96.15");
            if (l.said) {
                EXPECT_EQ(text, "Vantrel: " + f + " is written without a lock (" +
                                    std::strerror(l.noLockService ? ENOLCK : EISDIR) +
                                    "): a change that another copy of the program makes to it at the same moment "
                                    "may be lost.\n");
            } else {
                EXPECT_EQ(text, "");
            }
            // Nothing new in the folder but the lock file where it was needed.
            std::set<std::string> expected{"Data.ini"};
            if (l.refusal != 0) expected.insert(".vantrel-lock");
            EXPECT_EQ(Entries(here), expected);
        }
    }
}

// A network file system answers a look-up of a name from what it keeps (NFS: up to a minute),
// so a save made on another machine could go unseen; an open asks the server whether the file
// changed. The check opens the file also where its status alone decides (the bytes are not read).
TEST_F(ProfileFile, TheKnownFileCheckOpensTheFileItJudges)
{
    struct ClockBack {
        ~ClockBack() { SetProfileFileClock(0, 0); }
    } clockBack;
    Put(kSample);
    // Read well after the file's last change: the record is settled.
    SetProfileFileClock(0, NowNs() + 10'000'000'000LL);
    std::string bytes;
    KnownFile known;
    ASSERT_TRUE(ReadKnownFile(file, bytes, known));
    ASSERT_TRUE(known.settled);
    ASSERT_EQ(ProfileReadString(file, "R22", "Tc", ""), "96.15"); // the readers' copy, settled too
    const struct {
        const char* name;
        std::function<void()> check;
    } checks[] = {
        {"the known-file check", [&] { EXPECT_EQ(CompareWithKnown(file, known), DiskState::Same); }},
        {"the readers' copy", [&] { EXPECT_EQ(ProfileReadString(file, "R22", "Tc", ""), "96.15"); }},
    };
    for (const auto& c : checks) {
        SCOPED_TRACE(c.name);
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, file.c_str(), IN_OPEN | IN_ACCESS), 0);
        c.check();
        std::uint32_t seen = 0;
        alignas(inotify_event) char events[4096];
        for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(events + at);
                seen |= e->mask;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        ::close(watch);
        EXPECT_TRUE(seen & IN_OPEN) << "the file was not opened";
        EXPECT_FALSE(seen & IN_ACCESS) << "the bytes were read though the status could tell";
    }
}

namespace {

// Bytes this process has handed to write() so far.
long long BytesWritten()
{
    const std::string io = vt::test::ReadFileBytes("/proc/self/io");
    const std::size_t at = io.find("wchar:");
    return at == std::string::npos ? -1 : std::stoll(io.substr(at + 6));
}

struct WriteStopBack {
    ~WriteStopBack() { SetWriteStopQuery({}); }
};

} // namespace

// A signal that comes while a big file is written is taken between two pieces of a few
// megabytes, not once the whole file is written (a second Ctrl+C would merge with the first); a
// write asked there to stop leaves the old file as it was.
TEST_F(ProfileFile, ABigFileIsWrittenInPiecesAndStopsBetweenThemWhenAsked)
{
    const WriteStopBack back;
    std::string big(kWritePieceBytes * 5 / 2, 'x');
    big.replace(0, 12, "[R22]\nTc=1\n;");
    const struct {
        const char* name;
        std::function<bool()> write;
    } writes[] = {
        {"a whole file", [&] { return WriteFileAtomic(file, big); }},
        {"a copy with its own mode", [&] { return WriteFileAtomicMode(file, big, 0640); }},
        {"a file given piece by piece",
         [&] {
             const ByteSource source = [&](const std::function<bool(std::string_view)>& put) {
                 const std::string_view all(big);
                 return put(all.substr(0, 1000)) && put(all.substr(1000));
             };
             return ReplaceFileIf(file, {}, source) == ReplaceOutcome::Replaced;
         }},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.name);
        // Asked between the pieces: how much had been handed to write() by then.
        Put(kSample);
        std::vector<long long> at;
        SetWriteStopQuery([&] {
            at.push_back(BytesWritten());
            return false;
        });
        const long long from = BytesWritten();
        ASSERT_TRUE(w.write());
        SetWriteStopQuery({});
        EXPECT_EQ(Bytes(), big);
        ASSERT_GE(at.size(), 2u) << "written in pieces, asked between them";
        // A piece at most between two questions, give or take the little else the process writes.
        constexpr long long kElse = 64 << 10;
        long long before = from;
        for (const long long written : at) {
            EXPECT_GT(written - before, 0);
            EXPECT_LE(written - before, static_cast<long long>(kWritePieceBytes) + kElse);
            before = written;
        }
        // A signal to end that came between them: the write stops there, the old file stays.
        Put(kSample);
        int asked = 0;
        SetWriteStopQuery([&] { return ++asked > 0; });
        errno = 0;
        EXPECT_FALSE(w.write());
        EXPECT_EQ(errno, ECANCELED);
        SetWriteStopQuery({});
        EXPECT_EQ(asked, 1) << "stopped at the first question, not tried again";
        EXPECT_EQ(Bytes(), kSample);
        EXPECT_EQ(Entries(dir), std::set<std::string>{"Data.ini"});
    }
}

TEST_F(ProfileFile, ReadsFollowTheFileOnDisk)
{
    const struct {
        const char* name;
        std::function<void(const std::string&)> change;
        const char* expected; // value of [R22] Tc afterwards
    } cases[] = {
        {"another process writes the key", [](const std::string& f) {
             vt::test::RunInChild([&] { ::_exit(ProfileWriteString(f, "R22", "Tc", "77.77") ? 0 : 1); });
         }, "77.77"},
        {"an editor rewrites the file in place, same size",
         [](const std::string& f) {
             std::string bytes = vt::test::ReadFileBytes(f);
             bytes.replace(bytes.find("96.15"), 5, "11.11");
             vt::test::WriteFileBytes(f, bytes);
         }, "11.11"},
        {"same size in place, the old modification time put back",
         [](const std::string& f) {
             struct stat st{};
             ::stat(f.c_str(), &st);
             std::string bytes = vt::test::ReadFileBytes(f);
             bytes.replace(bytes.find("96.15"), 5, "22.22");
             vt::test::WriteFileBytes(f, bytes);
             const timespec times[2] = {st.st_atim, st.st_mtim};
             ::utimensat(AT_FDCWD, f.c_str(), times, 0);
         }, "22.22"},
        {"another file renamed over it, same size and times",
         [](const std::string& f) {
             struct stat st{};
             ::stat(f.c_str(), &st);
             std::string bytes = vt::test::ReadFileBytes(f);
             bytes.replace(bytes.find("96.15"), 5, "33.33");
             const std::string other = f + ".new";
             vt::test::WriteFileBytes(other, bytes);
             const timespec times[2] = {st.st_atim, st.st_mtim};
             ::utimensat(AT_FDCWD, other.c_str(), times, 0);
             ::rename(other.c_str(), f.c_str());
         }, "33.33"},
        {"the file removed", [](const std::string& f) { ::unlink(f.c_str()); }, "gone"},
        {"the file made unreadable",
         [](const std::string& f) {
             // Root reads anything: a folder in its place reads as nothing for everyone.
             ::unlink(f.c_str());
             ::mkdir(f.c_str(), 0755);
         }, "gone"},
    };
    for (const bool settled : {false, true}) {
        // A copy read within two seconds of the file's last change is checked against the bytes
        // on each use; one read later is trusted on the file's stamp alone.
        SCOPED_TRACE(settled ? "copy read after the file settled" : "copy read right after a change");
        std::vector<std::string> files;
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            files.push_back((dir / ("Follow" + std::to_string(settled) + "-" + std::to_string(i) + ".ini")).string());
            vt::test::WriteFileBytes(files.back(), kSample);
        }
        if (settled) std::this_thread::sleep_for(std::chrono::milliseconds(2100));
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const auto& c = cases[i];
            const std::string& f = files[i];
            SCOPED_TRACE(c.name);
            ASSERT_EQ(ProfileReadString(f, "R22", "Tc", "gone"), "96.15");
            c.change(f);
            EXPECT_EQ(ProfileReadString(f, "R22", "Tc", "gone"), c.expected);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            EXPECT_EQ(ProfileReadString(f, "R22", "Tc", "gone"), c.expected);
        }
    }
}

TEST_F(ProfileFile, ACopyReadInTheFileClocksCurrentStepIsCheckedAgainstTheBytes)
{
    // File systems that keep whole seconds (ext4 with small inodes, some network mounts) or two
    // (FAT), and those that keep fine times from a kernel clock that moves once a tick: a rewrite
    // in place of the same length within the step of the copy's read leaves the size and every
    // time of the file as they were.
    struct ClockBack {
        ~ClockBack()
        {
            SetProfileFileTimeStep(0);
            SetProfileFileClock(0, 0);
        }
    } clockBack;
    const struct {
        const char* name;
        long long step;
    } cases[] = {
        {"whole seconds", 1'000'000'000LL},
        {"two seconds", 2'000'000'000LL},
        {"the slowest kernel tick", 10'000'000LL},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file system's clock stands at the start of a step (one with a fraction of a second
        // for the fine clock) from before the file is written until after the other program's
        // rewrite; the copy is read late in that step.
        long long stopped = NowNs() / c.step * c.step;
        if (c.step < 1'000'000'000LL && stopped % 1'000'000'000LL == 0) stopped -= c.step;
        SetProfileFileTimeStep(c.step);
        SetProfileFileClock(stopped, stopped + c.step * 6 / 10);
        const std::string f = (dir / ("Racy" + std::to_string(n++) + ".ini")).string();
        vt::test::WriteFileBytes(f, kSample);
        struct stat before{};
        ASSERT_EQ(::stat(f.c_str(), &before), 0);
        ASSERT_EQ(ProfileReadString(f, "R22", "Tc", "gone"), "96.15");
        // Another program writes a value of the same length in place and puts the time back.
        std::string bytes = kSample;
        bytes.replace(bytes.find("96.15"), 5, "11.11");
        vt::test::WriteFileBytes(f, bytes);
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
        EXPECT_EQ(ProfileReadString(f, "R22", "Tc", "gone"), "11.11");
        EXPECT_EQ(ProfileReadString(f, "R22", "Tc", "gone"), "11.11");
    }
}

// Whether a file is still the one known: every outside change is told, whether the record was
// made while the file's times could still hide a change (read right after the file was written)
// or when its status alone can tell (read once those times had passed).
TEST_F(ProfileFile, TheKnownFileCheckTellsEveryOutsideChange)
{
    enum class Other { Nothing, Touched, InPlaceTimePutBack, InPlace, OtherSize, SavedSame, SavedOther, Deleted, Folder };
    const struct {
        const char* name;
        Other other;
        DiskState state;
    } cases[] = {
        {"nothing", Other::Nothing, DiskState::Same},
        {"its times set, its bytes as they were", Other::Touched, DiskState::Same},
        {"the same size rewritten in place, its time put back", Other::InPlaceTimePutBack, DiskState::Changed},
        {"the same size rewritten in place", Other::InPlace, DiskState::Changed},
        {"another size", Other::OtherSize, DiskState::Changed},
        {"saved again with the same bytes", Other::SavedSame, DiskState::Same},
        {"saved with other bytes of the same size", Other::SavedOther, DiskState::Changed},
        {"deleted", Other::Deleted, DiskState::Gone},
        {"a folder in its place", Other::Folder, DiskState::Changed},
    };
    std::string other = kSample;
    other.replace(other.find("96.15"), 5, "11.11");
    int n = 0;
    for (const bool settled : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (settled ? ", read once its times had passed" : ", read at once"));
            const std::string f = (dir / ("Known" + std::to_string(n++) + ".ini")).string();
            vt::test::WriteFileBytes(f, kSample);
            std::string bytes;
            KnownFile known;
            ASSERT_TRUE(ReadKnownFile(f, bytes, known));
            for (int wait = 0; settled && !known.settled && wait < 300; ++wait) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                ASSERT_TRUE(ReadKnownFile(f, bytes, known));
            }
            ASSERT_EQ(bytes, kSample);
            ASSERT_TRUE(known.recorded && known.exists);
            if (settled) {
                ASSERT_TRUE(known.settled);
            }
            struct stat before{};
            ASSERT_EQ(::stat(f.c_str(), &before), 0);
            switch (c.other) {
            case Other::Nothing: break;
            case Other::Touched: ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), nullptr, 0), 0); break;
            case Other::InPlaceTimePutBack:
            case Other::InPlace: {
                vt::test::WriteFileBytes(f, other);
                if (c.other == Other::InPlace) break;
                const timespec times[2] = {before.st_atim, before.st_mtim};
                ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
                struct stat after{};
                ASSERT_EQ(::stat(f.c_str(), &after), 0);
                ASSERT_EQ(after.st_ino, before.st_ino);
                ASSERT_EQ(after.st_size, before.st_size);
                ASSERT_EQ(Ns(after.st_mtim), Ns(before.st_mtim));
                break;
            }
            case Other::OtherSize: vt::test::WriteFileBytes(f, other + "\r\n"); break;
            case Other::SavedSame: ASSERT_TRUE(WriteFileAtomic(f, kSample)); break;
            case Other::SavedOther: ASSERT_TRUE(WriteFileAtomic(f, other)); break;
            case Other::Deleted: fs::remove(f); break;
            case Other::Folder:
                fs::remove(f);
                fs::create_directory(f);
                break;
            }
            EXPECT_EQ(CompareWithKnown(f, known), c.state);
            // Asked again, the answer stands (a record brought up to date still knows the bytes).
            EXPECT_EQ(CompareWithKnown(f, known), c.state);
        }
    }
    // A name recorded without a file: still none, or made by someone else meanwhile.
    const std::string absent = (dir / "absent.ini").string();
    KnownFile none = KnownMissingFile();
    EXPECT_EQ(CompareWithKnown(absent, none), DiskState::Same);
    vt::test::WriteFileBytes(absent, "");
    EXPECT_EQ(CompareWithKnown(absent, none), DiskState::Changed);
}

// A save over a known file writes only while the file is as known, and then knows what it wrote.
TEST_F(ProfileFile, AKnownFileIsReplacedOnlyWhileItIsAsKnown)
{
    Put("[A]\nk=1\n");
    std::string bytes;
    KnownFile known;
    ASSERT_TRUE(ReadKnownFile(file, bytes, known));
    DiskState state = DiskState::Gone;
    EXPECT_EQ(ReplaceKnownFile(file, known, "[A]\nk=2\n", &state), ReplaceOutcome::Replaced);
    EXPECT_EQ(state, DiskState::Same);
    EXPECT_EQ(Bytes(), "[A]\nk=2\n");
    // What it wrote is what it knows now.
    EXPECT_EQ(ReplaceKnownFile(file, known, "[A]\nk=3\n", &state), ReplaceOutcome::Replaced);
    EXPECT_EQ(CompareWithKnown(file, known), DiskState::Same);
    // Another's write of the same size in place: nothing written, the record kept.
    Put("[A]\nk=4\n");
    const KnownFile kept = known;
    EXPECT_EQ(ReplaceKnownFile(file, known, "[A]\nk=5\n", &state), ReplaceOutcome::Changed);
    EXPECT_EQ(state, DiskState::Changed);
    EXPECT_EQ(Bytes(), "[A]\nk=4\n");
    EXPECT_EQ(known.hash, kept.hash);
    // Gone, and then a record of nothing, which writes unasked.
    fs::remove(file);
    EXPECT_EQ(ReplaceKnownFile(file, known, "[A]\nk=6\n", &state), ReplaceOutcome::Changed);
    EXPECT_EQ(state, DiskState::Gone);
    EXPECT_FALSE(fs::exists(file));
    known = KnownFile();
    EXPECT_EQ(ReplaceKnownFile(file, known, "[A]\nk=7\n", &state), ReplaceOutcome::Replaced);
    EXPECT_EQ(Bytes(), "[A]\nk=7\n");
    KnownFile nothing;
    EXPECT_EQ(ReplaceKnownFile((dir / "no-folder" / "x.ini").string(), nothing, "x"), ReplaceOutcome::Failed);
    EXPECT_FALSE(nothing.recorded);
}

// Why something under a data file's name cannot be read, in the system's words; nothing to say
// for a file that can be read or for no file at all. The readers take such a file as missing.
TEST_F(ProfileFile, WhyAFileCannotBeRead)
{
    Put(kSample);
    const fs::path fifo = dir / "fifo.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(dir / "folder.ini");
    const struct {
        std::string name;
        std::string why;
    } cases[] = {
        {file, ""},
        {(dir / "missing.ini").string(), ""},
        {(dir / "folder.ini").string(), std::strerror(EISDIR)},
        {fifo.string(), "Not a plain file"},
        {file + "/below-a-file.ini", std::strerror(ENOTDIR)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WhyUnreadable(c.name), c.why) << c.name;
        if (!c.why.empty()) {
            EXPECT_EQ(ProfileReadString(c.name, "R22", "Tc", "<missing>"), "<missing>") << c.name;
        }
    }

    // No permission for anyone; root, who may read anything, tries it as another account, in a
    // folder that account may look into.
    std::string open = "/tmp/vantrel-perm-XXXXXX";
    ASSERT_NE(::mkdtemp(open.data()), nullptr);
    ASSERT_EQ(::chmod(open.c_str(), 0755), 0);
    const std::string locked = open + "/Tubes.ini";
    vt::test::WriteFileBytes(locked, kSample);
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    const int status = vt::test::RunInChild(
        [&] {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
            const bool said = WhyUnreadable(locked) == std::strerror(EACCES);
            const bool missing = ProfileReadString(locked, "R22", "Tc", "<missing>") == "<missing>";
            ::_exit(said && missing ? 0 : 1);
        },
        30);
    fs::remove_all(open);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not said, 2: the account could not be changed";
}

// A scan of many values reads one state of the file; what this thread writes meanwhile it sees,
// and once the scan is over a read follows the file again.
TEST_F(ProfileFile, AReadSnapshotKeepsOneStateOfTheFileAndSeesItsOwnWrites)
{
    const std::string f = (dir / "Snapshot.ini").string();
    vt::test::WriteFileBytes(f, kSample);
    std::string other = kSample;
    other.replace(other.find("96.15"), 5, "11.11");
    {
        const ProfileReadSnapshot snapshot;
        EXPECT_EQ(ProfileReadString(f, "R22", "Tc", "gone"), "96.15");
        vt::test::WriteFileBytes(f, other); // another program, a new state
        EXPECT_EQ(ProfileReadString(f, "R22", "Tc", "gone"), "96.15");
        ASSERT_TRUE(ProfileWriteString(f, "Copper", "ID", "4.5"));
        EXPECT_EQ(ProfileReadString(f, "Copper", "ID", "gone"), "4.5");
        EXPECT_EQ(ProfileReadString(f, "R22", "Tc", "gone"), "11.11");
        vt::test::WriteFileBytes(f, kSample);
    }
    EXPECT_EQ(ProfileReadString(f, "R22", "Tc", "gone"), "96.15");
    EXPECT_EQ(ProfileReadString(f, "Copper", "ID", "gone"), "gone");
}

// Reads and writes alternate in a batch: every read sees all the changes made before it, also
// after the file changed on disk in between.
TEST_F(ProfileFile, ReadsInABatchSeeEveryChangeBeforeThem)
{
    const std::string f = (dir / "Alternate.ini").string();
    vt::test::WriteFileBytes(f, kSample);
    ProfileWriteBatch batch;
    for (int i = 0; i < 6; ++i) {
        const std::string key = "K" + std::to_string(i);
        EXPECT_EQ(ProfileReadString(f, "New", key, "none"), "none");
        ASSERT_TRUE(ProfileWriteString(f, "New", key, std::to_string(i)));
        if (i == 3) {
            std::string other = kSample;
            other.replace(other.find("96.15"), 5, "11.11");
            vt::test::WriteFileBytes(f, other);
        }
        for (int j = 0; j <= i; ++j)
            EXPECT_EQ(ProfileReadString(f, "New", "K" + std::to_string(j), "none"), std::to_string(j)) << i << " " << j;
    }
    EXPECT_EQ(ProfileReadString(f, "R22", "Tc", "gone"), "11.11");
    ASSERT_TRUE(batch.Commit());
    EXPECT_EQ(ProfileReadString(f, "New", "K5", "none"), "5");
    EXPECT_EQ(ProfileReadString(f, "R22", "Tc", "gone"), "11.11");
}

TEST_F(ProfileFile, ABatchRewritesEachFileOnceWithTheSameBytes)
{
    const std::string other = (dir / "Other.ini").string();
    const std::function<void()> changes[] = {
        [&] { ASSERT_TRUE(ProfileWriteString(file, "R22", "Tc", "100")); },
        [&] { ASSERT_TRUE(ProfileWriteString(file, "New", "a", "1")); },
        [&] { ASSERT_TRUE(ProfileDeleteKey(file, "Copper", "tc")); },
        [&] { ASSERT_TRUE(ProfileWriteString(other, "X", "y", "z")); },
        [&] { ASSERT_TRUE(ProfileEraseSection(file, "New")); },
        [&] { ASSERT_TRUE(ProfileWriteString(file, "New", "b", "2")); },
        [&] { ASSERT_TRUE(ProfileWriteString(file, "R22", "Tc", "101")); },
    };
    // One change at a time, as without a batch.
    Put(kSample);
    fs::remove(other);
    for (const auto& change : changes) change();
    const std::string single = Bytes(), singleOther = vt::test::ReadFileBytes(other);

    Put(kSample);
    fs::remove(other);
    vt::test::FileReplacements rewrites(dir, "Data.ini"), otherRewrites(dir, "Other.ini");
    {
        ProfileWriteBatch batch;
        for (const auto& change : changes) change();
        // Nothing reached the disk yet, but this thread reads its changes.
        EXPECT_EQ(Bytes(), kSample);
        EXPECT_FALSE(fs::exists(other));
        EXPECT_EQ(ProfileReadString(file, "R22", "Tc", ""), "101");
        EXPECT_EQ(ProfileReadKeys(file, "new"), std::vector<std::string>{"b"});
        EXPECT_EQ(ProfileReadString(other, "x", "Y", ""), "z");
        {
            ProfileWriteBatch inner; // part of the outer one
            ASSERT_TRUE(ProfileWriteString(file, "R22", "Tc", "101"));
            EXPECT_TRUE(inner.Commit());
            EXPECT_EQ(Bytes(), kSample);
        }
        EXPECT_TRUE(batch.Commit());
    }
    EXPECT_EQ(rewrites.Count(), 1);
    EXPECT_EQ(otherRewrites.Count(), 1);
    EXPECT_EQ(Bytes(), single);
    EXPECT_EQ(vt::test::ReadFileBytes(other), singleOther);
    EXPECT_EQ(Entries(dir), (std::set<std::string>{"Data.ini", "Other.ini"}));
}

TEST_F(ProfileFile, ABatchKeepsWhatAnotherProcessWroteMeanwhile)
{
    Put(kSample);
    // The other process starts before the batch (a fork inside it would inherit it) and writes
    // once the batch holds changes.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        ::close(go[1]);
        char c;
        (void)!::read(go[0], &c, 1);
        const bool ok = ProfileWriteString(file, "Settings", "theirs", "2") &&
                        ProfileWriteString(file, "Copper", "OD", "theirs");
        ::_exit(ok ? 0 : 1);
    }
    ::close(go[0]);
    ProfileWriteBatch batch;
    ASSERT_TRUE(ProfileWriteString(file, "Settings", "mine", "1"));
    ASSERT_TRUE(ProfileWriteString(file, "R22", "Tc", "mine"));
    EXPECT_EQ(ProfileReadString(file, "Copper", "OD", ""), "6.35,9.52");
    ::close(go[1]);
    int status = -1;
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // This thread reads the other's keys beside its own changes before the commit too.
    EXPECT_EQ(ProfileReadString(file, "Copper", "OD", ""), "theirs");
    EXPECT_EQ(ProfileReadString(file, "R22", "Tc", ""), "mine");
    ASSERT_TRUE(batch.Commit());
    EXPECT_EQ(ProfileReadString(file, "Settings", "mine", ""), "1");
    EXPECT_EQ(ProfileReadString(file, "Settings", "theirs", ""), "2");
    EXPECT_EQ(ProfileReadString(file, "R22", "Tc", ""), "mine");
    EXPECT_EQ(ProfileReadString(file, "Copper", "OD", ""), "theirs");
}

TEST_F(ProfileFile, ConditionalWritesChooseAgainstTheFileAsTheCommitFindsIt)
{
    // Keeps what is there unless it is still what this process saw ("seen"); then writes "mine".
    const auto unlessChanged = [](std::optional<std::string> seen) -> ProfileValueChoice {
        return [seen](const std::optional<std::string>& current) {
            return current == seen ? std::optional<std::string>("mine") : std::nullopt;
        };
    };
    const std::string middle = "[A]\r\nx=1\r\n\r\n[R]\r\nb=old\r\nc=3\r\nstale=1\r\n\r\n[Z]\r\nz=1\r\n";
    const struct {
        const char* name;
        std::string before;
        std::string theirs; // the file once another process wrote it right before the commit
        std::function<bool()> write;
        std::string expected; // empty: as theirs, not written again
    } cases[] = {
        {"a key still as seen", "[S]\r\nk=1\r\n", "[S]\r\nk=1\r\nt=2\r\n",
         [&] { return ProfileWriteStringIf(file, "S", "k", unlessChanged("1")); }, "[S]\r\nk=mine\r\nt=2\r\n"},
        {"a key changed by another", "[S]\r\nk=1\r\n", "[S]\r\nk=9\r\n",
         [&] { return ProfileWriteStringIf(file, "S", "k", unlessChanged("1")); }, ""},
        {"a missing key another wrote", "[S]\r\n", "[S]\r\nk=9\r\n",
         [&] { return ProfileWriteStringIf(file, "S", "k", unlessChanged(std::nullopt)); }, ""},
        {"a key another removed", "[S]\r\nk=1\r\n", "[S]\r\n",
         [&] { return ProfileWriteStringIf(file, "S", "k", unlessChanged("1")); }, ""},
        {"a section moved to the end, another's value kept", middle,
         "[A]\r\nx=1\r\n\r\n[R]\r\nb=theirs\r\nc=3\r\nstale=1\r\n\r\n[Z]\r\nz=1\r\n",
         [&] {
             return ProfileRewriteSectionIf(file, "R",
                                            {{"a", unlessChanged(std::nullopt)}, {"b", unlessChanged("old")},
                                             {"c", unlessChanged("3")}, {"d", unlessChanged("4")}});
         },
         "[A]\r\nx=1\r\n\r\n[Z]\r\nz=1\r\n\r\n[R]\r\na=mine\r\nb=theirs\r\nc=mine\r\n"},
        {"a section that holds the values already", "[R]\r\nb=old\r\n", "[Q]\r\nq=1\r\n\r\n[R]\r\nb=theirs\r\n",
         [&] { return ProfileRewriteSectionIf(file, "R", {{"b", unlessChanged("old")}}); }, ""},
        {"a section another removed", "[R]\r\nb=old\r\n", "[Q]\r\nq=1\r\n",
         [&] { return ProfileRewriteSectionIf(file, "R", {{"b", unlessChanged("old")}}); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Put(c.before);
        SetProfileBeforeCommit([&](const std::string& name) {
            if (name == file) Put(c.theirs);
        });
        vt::test::FileReplacements rewrites(dir, "Data.ini");
        {
            ProfileWriteBatch batch;
            ASSERT_TRUE(c.write());
            EXPECT_TRUE(batch.Commit());
        }
        SetProfileBeforeCommit({});
        EXPECT_EQ(Bytes(), c.expected.empty() ? c.theirs : c.expected);
        EXPECT_EQ(rewrites.Count(), c.expected.empty() ? 0 : 1);
    }
    // The section rewritten gives the bytes of erasing it and writing each key.
    Put(middle);
    ASSERT_TRUE(ProfileEraseSection(file, "R"));
    for (const char* key : {"a", "b", "c"}) ASSERT_TRUE(ProfileWriteString(file, "R", key, "mine"));
    const std::string keyByKey = Bytes();
    Put(middle);
    ASSERT_TRUE(ProfileRewriteSectionIf(file, "R", {{"a", unlessChanged(std::nullopt)}, {"b", unlessChanged("old")},
                                                    {"c", unlessChanged("3")}}));
    EXPECT_EQ(Bytes(), keyByKey);
    // Names that would read back otherwise are refused, as by the plain writer.
    EXPECT_FALSE(ProfileWriteStringIf(file, "R", "a=b", unlessChanged(std::nullopt)));
    EXPECT_FALSE(ProfileRewriteSectionIf(file, "R]", {{"a", unlessChanged(std::nullopt)}}));
    EXPECT_EQ(Bytes(), keyByKey);
}

TEST_F(ProfileFile, ABatchReportsTheFileItCouldNotWrite)
{
    const std::string missing = (dir / "no folder" / "Data.ini").string();
    const struct {
        const char* name;
        std::string target;
    } cases[] = {
        {"a file in a folder that does not exist", missing},
        {"a folder where the file should be", (dir / "folder.ini").string()},
    };
    fs::create_directory(dir / "folder.ini");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Put(kSample);
        ProfileWriteBatch batch;
        ASSERT_TRUE(ProfileWriteString(file, "R22", "Tc", "1"));
        // The write itself can only be judged when it happens.
        EXPECT_TRUE(ProfileWriteString(c.target, "A", "k", "v"));
        // A name that cannot be written back fails at once.
        EXPECT_FALSE(ProfileWriteString(file, "a]b", "k", "v"));
        EXPECT_FALSE(batch.Commit());
        EXPECT_EQ(batch.FailedFile(), c.target);
        // The other file is written all the same.
        EXPECT_EQ(ProfileReadString(file, "R22", "Tc", ""), "1");
    }
}

TEST_F(ProfileFile, ABatchLeftByAnExceptionWritesWhatItHolds)
{
    Put(kSample);
    try {
        ProfileWriteBatch batch;
        ASSERT_TRUE(ProfileWriteString(file, "R22", "Tc", "1"));
        throw std::runtime_error("a later step failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(ProfileReadString(file, "R22", "Tc", ""), "1");
    // The batch is over: a write goes straight to the file again.
    ASSERT_TRUE(ProfileWriteString(file, "R22", "Tc", "2"));
    EXPECT_NE(Bytes().find("Tc=2"), std::string::npos);
}

TEST_F(ProfileFile, AWholeFileWrittenInABatchReplacesItsEarlierChanges)
{
    Put(kSample);
    vt::test::FileReplacements rewrites(dir, "Data.ini");
    {
        ProfileWriteBatch batch;
        ASSERT_TRUE(ProfileWriteString(file, "R22", "Tc", "1"));
        ASSERT_TRUE(WriteFileAtomic(file, "[New]\r\nk=v\r\n"));
        EXPECT_EQ(ProfileReadString(file, "New", "k", ""), "v");
        ASSERT_TRUE(ProfileWriteString(file, "New", "k2", "w"));
        EXPECT_TRUE(batch.Commit());
    }
    EXPECT_EQ(Bytes(), "[New]\r\nk=v\r\nk2=w\r\n");
    EXPECT_EQ(rewrites.Count(), 2);
}

TEST_F(ProfileFile, AnythingButARegularFileIsRefusedAtOnce)
{
    // Opening a FIFO for reading waits for a writer, and a device may never end: each read runs in
    // a child process that an alarm ends, so a read that blocks fails the test rather than hang it.
    const fs::path fifo = dir / "Fifo.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        const char* name;
        std::string path;
        int error;
    } cases[] = {
        {"FIFO", fifo.string(), EINVAL},
        {"folder", dir.string(), EISDIR},
        {"endless device", "/dev/zero", EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int status = vt::test::RunInChild(
            [&] {
                std::string bytes = "x";
                errno = 0;
                if (ReadFileBytes(c.path, bytes) || errno != c.error || !bytes.empty()) ::_exit(1);
                if (ProfileReadString(c.path, "A", "k", "<default>") != "<default>") ::_exit(2);
                if (!ProfileReadSectionNames(c.path).empty() || !ProfileReadKeys(c.path, "A").empty()) ::_exit(3);
            },
            5);
        EXPECT_TRUE(WIFEXITED(status)) << "the read blocked";
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    }
    EXPECT_FALSE(ProfileWriteString(fifo.string(), "A", "k", "1"));
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(ProfileFile, ReplaceIfUnchangedWritesOnlyOverWhatWasRead)
{
    Put("[A]\nk=1\n");
    EXPECT_EQ(ReplaceFileIfUnchanged(file, "[A]\nk=0\n", "[A]\nk=2\n"), ReplaceOutcome::Changed);
    EXPECT_EQ(Bytes(), "[A]\nk=1\n");
    EXPECT_EQ(ReplaceFileIfUnchanged(file, "[A]\nk=1\n", "[A]\nk=2\n"), ReplaceOutcome::Replaced);
    EXPECT_EQ(Bytes(), "[A]\nk=2\n");
    EXPECT_EQ(ReplaceFileIfUnchanged((dir / "no-folder" / "x.ini").string(), "", "x"), ReplaceOutcome::Failed);
}

// Bytes handed over a byte at a time, as a writer of a big text gives them in pieces.
platform::ByteSource InPieces(std::string bytes)
{
    return [bytes = std::move(bytes)](const std::function<bool(std::string_view)>& put) {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            if (!put(std::string_view(bytes).substr(i, 1))) return false;
        return true;
    };
}

// The caller's check runs while the folder is locked against other writers, so that no write
// lands between the check and the rename; a no leaves the file as it is.
TEST_F(ProfileFile, ReplaceIfAsksUnderTheLockAndWritesOnlyOnYes)
{
    struct TCase {
        const char* Name;
        int Answer; // -1: no check given
        ReplaceOutcome Outcome;
        const char* After;
    };
    const TCase cases[] = {
        {"still as known", 1, ReplaceOutcome::Replaced, "[A]\nk=2\n"},
        {"changed since", 0, ReplaceOutcome::Changed, "[A]\nk=1\n"},
        {"no check", -1, ReplaceOutcome::Replaced, "[A]\nk=2\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Put("[A]\nk=1\n");
        int asked = 0;
        bool lockedMeanwhile = false;
        std::function<bool()> check;
        if (c.Answer >= 0)
            check = [&] {
                ++asked;
                const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                lockedMeanwhile = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
                if (fd >= 0) ::close(fd);
                return c.Answer == 1;
            };
        EXPECT_EQ(ReplaceFileIf(file, check, InPieces("[A]\nk=2\n")), c.Outcome);
        EXPECT_EQ(Bytes(), c.After);
        EXPECT_EQ(asked, c.Answer >= 0 ? 1 : 0);
        if (c.Answer >= 0) { EXPECT_TRUE(lockedMeanwhile); }
    }
    EXPECT_EQ(ReplaceFileIf((dir / "no-folder" / "x.ini").string(), [] { return true; }, InPieces("x")),
              ReplaceOutcome::Failed);
}

TEST_F(ProfileFile, PrivateFilesAndCopiesWithTheirOwnMode)
{
    const mode_t mask = ::umask(022);
    struct stat st{};
    // Created for the owner alone; something already there is left as it is.
    ASSERT_TRUE(CreatePrivateFile(file));
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_TRUE(ProfileWriteString(file, "A", "k", "1"));
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "a write keeps the private mode";
    EXPECT_TRUE(CreatePrivateFile(file));
    EXPECT_EQ(Bytes(), "[A]\r\nk=1\r\n");
    // The given mode, whether the file is new or replaced.
    const std::string copy = (dir / "Copy.ini").string();
    for (const unsigned mode : {0640u, 0600u, 0644u}) {
        ASSERT_TRUE(WriteFileAtomicMode(copy, "x", mode));
        ASSERT_EQ(::stat(copy.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, mode);
    }
    ::umask(mask);
}
