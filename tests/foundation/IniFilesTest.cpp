// The INI file classes: typed readers, the key-by-key file, the hashed lists and the memory file.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/MvIniFiles.h"
#include "tests/common/ScratchFolder.h"
#include "tests/common/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// A TCustomIniFile over a fixed map, to check the typed readers of the base on their own.
class FixedIni : public TCustomIniFile {
public:
    // Ordered name-value pairs; the section argument is ignored, so all keys share one flat list.
    std::vector<std::pair<std::string, std::string>> values;
    FixedIni() : TCustomIniFile("fixed") {}
    // Returns the first value whose name equals Ident exactly, otherwise Default.
    std::string ReadString(const std::string&, const std::string& Ident, const std::string& Default) override
    {
        for (auto& [k, v] : values)
            if (k == Ident) return v;
        return Default;
    }
    // Overwrites the first matching name in place, otherwise appends, so the order of first writes
    // is kept.
    void WriteString(const std::string&, const std::string& Ident, const std::string& Value) override
    {
        for (auto& [k, v] : values)
            if (k == Ident) {
                v = Value;
                return;
            }
        values.emplace_back(Ident, Value);
    }
    void ReadSection(const std::string&, std::vector<std::string>& s) override
    {
        s.clear();
        for (auto& kv : values) s.push_back(kv.first);
    }
    // Always reports the single section S; the remaining overrides do nothing.
    void ReadSections(std::vector<std::string>& s) override { s = {"S"}; }
    void ReadSectionValues(const std::string&, std::vector<std::string>&) override {}
    void EraseSection(const std::string&) override {}
    void DeleteKey(const std::string&, const std::string&) override {}
    void UpdateFile() override {}
};

struct IniDir : ::testing::Test {
    // Each test gets its own temporary folder.
    fs::path dir = vt::test::MakeTempDir("ini");
    std::string Path(const char* name) { return (dir / name).string(); }
};

} // namespace

TEST(TypedReaders, ReadInteger)
{
    // Decimal with surrounding spaces and 0x/0X hex are read; an empty value, a bare prefix, $, a
    // decimal point or trailing text give the default -5. 0xFFFFFFFF fits in 32 bits and wraps to
    // -1, while 0x1FFFFFFFF does not fit and gives the default; a leading 0 stays decimal, so 012
    // is 12.
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"0x1F", 31}, {"0X1f", 31}, {"0X", -5},        {"0x", -5},          {"12abc", -5}, {"  42  ", 42},
        {"-17", -17}, {"", -5},     {"0xFFFFFFFF", -1}, {"0x1FFFFFFFF", -5}, {"0xG", -5},   {"1.0", -5},
        {"012", 12},  {"$1F", -5},
    };
    for (const Case& c : cases) {
        FixedIni ini;
        ini.values = {{"k", c.text}};
        EXPECT_EQ(ini.ReadInteger("S", "k", -5), c.value) << '"' << c.text << '"';
    }
}

TEST(TypedReaders, BoolFloatAndDates)
{
    FixedIni ini;
    ini.values = {{"b0", "0"}, {"b2", "2"}, {"bx", "yes"}, {"f", "1.5E3"}, {"fbad", "1,5"}, {"fe", ""},
                  {"d", "2024-02-29"}, {"dbad", "2023-02-29"}, {"t", "13:45:10"}, {"dt", "2024-03-05 06:07:08"}};
    // ReadBool: 0 is false, any other number true, and non-numeric text gives the default, as the
    // two reads of bx show.
    EXPECT_FALSE(ini.ReadBool("S", "b0", true));
    EXPECT_TRUE(ini.ReadBool("S", "b2", false));
    EXPECT_TRUE(ini.ReadBool("S", "bx", true));
    EXPECT_FALSE(ini.ReadBool("S", "bx", false));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "f", 0), 1500);
    // A comma decimal is refused and an empty value gives the default.
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "fbad", 9), 9);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "fe", 9), 9);
    // 45351 is the day number of the valid date; the impossible leap day in dbad gives the default
    // -1.
    EXPECT_DOUBLE_EQ(ini.ReadDate("S", "d", 0), 45351);
    EXPECT_DOUBLE_EQ(ini.ReadDate("S", "dbad", -1), -1);
    // 13:45:10 is 49510 seconds, so the value is 49510 / 86400.
    EXPECT_NEAR(ini.ReadTime("S", "t", 0), (13 * 3600 + 45 * 60 + 10) / 86400.0, 1e-9);
    EXPECT_NEAR(ini.ReadDateTime("S", "dt", 0), 45356 + (6 * 3600 + 7 * 60 + 8) / 86400.0, 1e-9);

    ini.WriteBool("S", "w", true);
    ini.WriteInteger("S", "i", -12);
    // 0.1 is written in its shortest form, not with six decimals.
    ini.WriteFloat("S", "x", 0.1);
    ini.WriteDate("S", "wd", 45351);
    // 45356.25 is the day plus a quarter day, so the time is 06:00:00; 0.75 of a day is 18:00:00.
    ini.WriteDateTime("S", "wdt", 45356.25);
    ini.WriteTime("S", "wt", 0.75);
    EXPECT_EQ(ini.ReadString("S", "w", ""), "1");
    EXPECT_EQ(ini.ReadString("S", "i", ""), "-12");
    EXPECT_EQ(ini.ReadString("S", "x", ""), "0.1");
    EXPECT_EQ(ini.ReadString("S", "wd", ""), "2024-02-29");
    EXPECT_EQ(ini.ReadString("S", "wdt", ""), "2024-03-05 06:00:00");
    EXPECT_EQ(ini.ReadString("S", "wt", ""), "18:00:00");
}

TEST(TypedReaders, BinaryStreamRoundTrip)
{
    FixedIni ini;
    // The source holds five bytes; in.get() skips the first, so only the next four are written,
    // each as two upper-case hex digits.
    std::istringstream in(std::string("\x00\x01\xAB\xFFz", 5));
    in.get(); // from the current position on
    ini.WriteBinaryStream("S", "bin", in);
    EXPECT_EQ(ini.ReadString("S", "bin", ""), "01ABFF7A");

    std::stringstream out;
    out << "head";
    // The decoded bytes are written at the stream's current position, after "head", and their
    // count, 4, is returned.
    EXPECT_EQ(ini.ReadBinaryStream("S", "bin", out), 4);
    // 4 is where writing began, not 8 where it ended.
    EXPECT_EQ(out.tellp(), 4) << "position restored";
    EXPECT_EQ(out.str(), std::string("head\x01\xAB\xFFz", 8));
    std::stringstream empty;
    // A missing key gives 0 bytes and writes nothing.
    EXPECT_EQ(ini.ReadBinaryStream("S", "missing", empty), 0);
}

TEST(NameValue, SplitNameValue)
{
    struct Case {
        const char* line;
        bool ok;
        const char* name;
        const char* value;
    } cases[] = {
        {"a = b = c", true, "a", "b = c"}, {"no equals", false, "", ""}, {"=v", true, "", "v"},
        {"k=", true, "k", ""},             {"  k\t=\tv  ", true, "k", "v"},
    };
    // Only the first '=' splits; name and value are trimmed of spaces and tabs, and a line without
    // '=' fails and empties both outputs.
    for (const Case& c : cases) {
        std::string n = "stale", v = "stale";
        EXPECT_EQ(SplitNameValue(c.line, n, v), c.ok) << c.line;
        EXPECT_EQ(n, c.name) << c.line;
        EXPECT_EQ(v, c.value) << c.line;
    }
}

TEST(HashedStringList, LastOfEqualKeysIsFoundAndChangesRebuild)
{
    THashedStringList list;
    list.Add("Alpha=1");
    list.Add("beta=2");
    list.Add("ALPHA=3");
    list.Add("bare line");
    // Names match without regard to case and the last of equal names wins: ALPHA=3 at index 2, not
    // Alpha=1.
    EXPECT_EQ(list.IndexOfName("alpha"), 2);
    EXPECT_EQ(list.IndexOf("BETA=2"), 1);
    // IndexOf compares whole lines, also without regard to case.
    EXPECT_EQ(list.IndexOf("bare LINE"), 3);
    EXPECT_EQ(list.IndexOfName("bare line"), -1) << "a line without '=' has no name";
    EXPECT_EQ(list.IndexOf("gamma"), -1);
    // Delete shifts the later items and rebuilds the lookup, so Alpha=1 at index 0 is found again.
    list.Delete(2);
    EXPECT_EQ(list.IndexOfName("alpha"), 0);
    list.SetString(0, "gamma=9");
    EXPECT_EQ(list.IndexOfName("alpha"), -1);
    EXPECT_EQ(list.IndexOfName("Gamma"), 0);
    // Inserting at 0 moves beta=2 to index 2, and as the later of the two beta lines it is the one
    // found.
    list.Insert(0, "beta=0");
    EXPECT_EQ(list.IndexOfName("beta"), 2);
    // Turning case sensitivity on rebuilds the lookup, so BETA no longer matches.
    list.SetCaseSensitive(true);
    EXPECT_EQ(list.IndexOfName("BETA"), -1);
    EXPECT_EQ(list.IndexOfName("beta"), 2);
    list.Clear();
    EXPECT_EQ(list.IndexOf("beta=2"), -1);
    // Deleting from an empty list throws std::out_of_range.
    EXPECT_THROW(list.Delete(0), std::out_of_range);
}

TEST(HashedStringList, ManyItemsShareBuckets)
{
    THashedStringList list;
    // 2000 items put many keys in the same buckets; every 97th is still found by its upper-case
    // name.
    for (int i = 0; i < 2000; ++i) list.Add("key" + std::to_string(i) + "=" + std::to_string(i));
    for (int i = 0; i < 2000; i += 97) EXPECT_EQ(list.IndexOfName("KEY" + std::to_string(i)), i);
    // The hash shifts the running value left by 2 and XORs in the next character: for "AB", ('A'
    // << 2) ^ 'B'.
    EXPECT_EQ(HashedStringListHash("AB"), (uint32_t('A') << 2) ^ uint32_t('B'));
}

TEST_F(IniDir, MemIniFileParseAndLookup)
{
    const std::string file = Path("Merge.ini");
    // The text has a key before any section, a comment, headers [A] and [ a ] that differ only in
    // case and spaces, a bare line and a later K.
    vt::test::WriteFileBytes(file, "stray=before\r\n; comment\r\n[A]\r\n k  =  1 \r\n[ a ]\r\nk=2\r\nbare\r\n"
                                   "K=3\r\n\r\n[B]\r\n  x = y = z\r\n");
    TMemIniFile ini(file);
    // Section names are trimmed and matched without case, so "a" reaches the later [ a ] section,
    // where the later K=3 wins over k=2.
    EXPECT_EQ(ini.ReadString("a", "K", ""), "3") << "later section, then later key";
    std::vector<std::string> s;
    ini.ReadSections(s);
    // Every header is listed, trimmed, including case variants; the key before the first header
    // belongs to no section.
    EXPECT_EQ(s, (std::vector<std::string>{"A", "a", "B"}));
    ini.ReadSectionValues("A", s);
    // Reads of A go to the last matching section, [ a ], whose lines come back trimmed, the bare
    // one included.
    EXPECT_EQ(s, (std::vector<std::string>{"k=2", "bare", "K=3"}));
    ini.ReadSection("A", s);
    // A bare line's name is empty.
    EXPECT_EQ(s, (std::vector<std::string>{"k", "", "K"}));
    EXPECT_EQ(ini.ReadString("B", "x", ""), "y = z");
    EXPECT_TRUE(ini.SectionExists("b"));
    // Only bracketed headers make sections.
    EXPECT_FALSE(ini.SectionExists("stray"));

    ini.WriteString("A", "k", "4"); // replaces the line that answers reads
    ini.WriteString("C", "new", "v");
    // DeleteKey matches without case, so X removes x.
    ini.DeleteKey("B", "X");
    ini.UpdateFile();
    // Every section is written back in order as trimmed name=value lines with a blank line after
    // each; the stray key and the comment are dropped, K=3 became k=4 in place with the written
    // name's case, [B] stays as an empty section and C is appended.
    EXPECT_EQ(vt::test::ReadFileBytes(file),
              "[A]\r\nk=1\r\n\r\n[a]\r\nk=2\r\nbare\r\nk=4\r\n\r\n[B]\r\n\r\n[C]\r\nnew=v\r\n\r\n");
    ini.EraseSection("a");
    EXPECT_EQ(ini.ReadString("A", "k", ""), "1") << "the first section answers once the later one is gone";
}

TEST_F(IniDir, MemIniFileOfTheDocumentedFourLines)
{
    const std::string file = Path("four.ini");
    // With LF-only input, LF is used when writing back.
    vt::test::WriteFileBytes(file, "[A]\nk=1\n[a]\nk=2\n");
    TMemIniFile ini(file);
    EXPECT_EQ(ini.ReadString("A", "K", ""), "2");
    ini.UpdateFile();
    EXPECT_EQ(vt::test::ReadFileBytes(file), "[A]\nk=1\n\n[a]\nk=2\n\n") << "both sections, the file's line breaks";
}

TEST_F(IniDir, MemIniFileStartsEmptyWithoutAFile)
{
    TMemIniFile none(Path("missing.ini"));
    std::vector<std::string> s{"stale"};
    none.ReadSections(s);
    EXPECT_TRUE(s.empty());
    // An empty file name gives a memory-only file: writes work and GetText shows them, but
    // UpdateFile has nowhere to write and throws.
    TMemIniFile unnamed("");
    unnamed.WriteString("S", "k", "v");
    EXPECT_EQ(unnamed.GetText(), "[S]\r\nk=v\r\n\r\n");
    EXPECT_THROW(unnamed.UpdateFile(), EIniFileException);
}

TEST_F(IniDir, IniFileReadsAndWritesThroughTheFile)
{
    const std::string file = Path("Tubes.ini");
    vt::test::WriteFileBytes(file, "[Copper]\r\nMetricOD=6.35\r\n");
    TIniFile ini(file);
    // Sections and keys match without regard to case.
    EXPECT_EQ(ini.ReadString("COPPER", "metricod", ""), "6.35");
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Copper", "MetricOD", 0), 6.35);
    ini.WriteString("Copper", "WallThickness", "0.8");
    // A second object on the same file sees the write at once: nothing is cached.
    TIniFile other(file);
    EXPECT_EQ(other.ReadString("copper", "wallthickness", ""), "0.8");
    std::vector<std::string> s{"stale"};
    ini.ReadSectionValues("Copper", s);
    // Values come back in file order with the names as stored, not as asked for.
    EXPECT_EQ(s, (std::vector<std::string>{"MetricOD=6.35", "WallThickness=0.8"}));
    EXPECT_TRUE(ini.ValueExists("copper", "METRICOD"));
    EXPECT_FALSE(ini.ValueExists("copper", "Nope"));
    ini.DeleteKey("Copper", "MetricOD");
    ini.DeleteKey("None", "x"); // ignored
    // EraseSection removes the whole section, so it no longer exists.
    ini.EraseSection("Copper");
    EXPECT_FALSE(ini.SectionExists("Copper"));
}

TEST_F(IniDir, IniFileSectionExistsExactlyWhereItsSectionHasAKeyName)
{
    // The quick check must agree with the key list it stands in for.
    const std::string file = Path("Exists.ini");
    vt::test::WriteFileBytes(file, "top=1\r\n[Keys]\r\na=1\r\n[Comments]\r\n; a=1\r\n\r\n[NoName]\r\n=1\r\n  = 2\r\n"
                                   "[Bare]\r\nbare\r\n[Twice]\r\n[twice]\r\nb=2\r\n[Last]\r\n;end");
    TIniFile ini(file);
    // Only a line with a non-empty name counts: comments, "=1", "  = 2" and bare lines don't.
    // [Twice] is empty and the later [twice] with b=2 is not consulted, so only the first section
    // of a name is looked at; blank and missing names never exist.
    const struct {
        const char* section;
        bool exists;
    } cases[] = {{"Keys", true},  {" keys ", true},  {"Comments", false}, {"NoName", false}, {"Bare", false},
                 {"Twice", false}, {"Last", false}, {"Missing", false},   {"", false},       {"  ", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        std::vector<std::string> keys;
        ini.ReadSection(c.section, keys);
        EXPECT_EQ(!keys.empty(), c.exists);
        EXPECT_EQ(ini.SectionExists(c.section), c.exists);
    }
}

TEST_F(IniDir, IniFileBlankNamesNeverTouchTheFile)
{
    const std::string file = Path("blank.ini");
    // The header [  ] trims to an empty name, which blank names must not reach.
    vt::test::WriteFileBytes(file, "[  ]\nk=stored\n");
    TIniFile ini(file);
    // Blank section or key names return the default without reading.
    EXPECT_EQ(ini.ReadString("  ", "k", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadString("S", " ", "dflt"), "dflt");
    std::vector<std::string> keep{"untouched"};
    ini.ReadSection("  ", keep);
    // A blank section name leaves the output list as it was.
    EXPECT_EQ(keep, (std::vector<std::string>{"untouched"}));
}

TEST_F(IniDir, IniFileLongValuesAreCut)
{
    const std::string file = Path("long.ini");
    TIniFile ini(file);
    ini.WriteString("S", "k", std::string(3000, 'x'));
    // Values are cut to 2047 characters.
    EXPECT_EQ(ini.ReadString("S", "k", "").size(), 2047u);
}

TEST_F(IniDir, FailedWritesRaiseAndKeepTheFile)
{
    // Missing folder.
    TIniFile missing(Path("no/such/dir/Limits.ini"));
    try {
        missing.WriteString("Suction", "MinDT", "1");
        FAIL() << "no exception";
    } catch (const EIniFileException& e) {
        // The message names the path that could not be written.
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + Path("no/such/dir/Limits.ini"));
    }
    // A memory file fails the same way, at UpdateFile.
    EXPECT_THROW(TMemIniFile(Path("no/such/dir/x.ini")).UpdateFile(), EIniFileException);

    // Read-only folder (tested as another user when running as root).
    const std::string ro = vt::scratch::MakeFolder("vt-ini-ro").string();
    const std::string file = ro + "/Limits.ini";
    const std::string original = "; limits\r\n[Suction]\r\nMinDT=0.5\r\n";
    vt::test::WriteFileBytes(file, original);
    ::chmod(file.c_str(), 0644);
    ::chmod(ro.c_str(), 0555);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::seteuid(65534), 0);
    }
    std::string message;
    bool memRaised = false;
    try {
        // The error is caught here so that the effective uid is restored before any check runs.
        TIniFile(file).WriteString("Suction", "MinDT", "2");
    } catch (const EIniFileException& e) {
        message = e.what();
    }
    try {
        TMemIniFile mem(file);
        mem.WriteString("Suction", "MinDT", "2");
        mem.UpdateFile();
    } catch (const EIniFileException&) {
        memRaised = true;
    }
    if (root) {
        ASSERT_EQ(::seteuid(0), 0);
    }
    EXPECT_EQ(message, "Unable to write to " + file);
    EXPECT_TRUE(memRaised);
    // The file keeps its original bytes after both failed writes.
    EXPECT_EQ(vt::test::ReadFileBytes(file), original);
    vt::scratch::RemoveFolder(ro);
}

TEST_F(IniDir, WriteSectionStringsSkipsLinesWithoutEquals)
{
    TMemIniFile ini("");
    // Lines without '=' are skipped; the rest split at the first '=' and are trimmed, so " = empty
    // name" keeps an empty name.
    WriteSectionStrings(ini, "S", {"a = 1", "just text", "b=2=3", " = empty name"});
    std::vector<std::string> s;
    ini.ReadSectionValues("S", s);
    EXPECT_EQ(s, (std::vector<std::string>{"a=1", "b=2=3", "=empty name"}));
}

TEST_F(IniDir, ParsersSurviveMalformedContent)
{
    using namespace std::string_literals;
    // Unclosed headers, NUL bytes, a 10 MiB line, a header of 100000 ']', bytes that are not valid
    // UTF-8 with runs of CR, and lines of only brackets or '='.
    const std::string inputs[] = {
        "[unclosed\nk=v\n"s,
        "\0\0[\0]\0=\0\n"s,
        std::string(10 * 1024 * 1024, 'a'),
        "[" + std::string(100000, ']') + "\n",
        "\xFF\xFE[S]\r\r\r\nk=\x80\n"s,
        "]\n[\n=\n==\n[=]\n"s,
    };
    int i = 0;
    for (const std::string& bytes : inputs) {
        const std::string file = Path(("bad" + std::to_string(i++) + ".ini").c_str());
        vt::test::WriteFileBytes(file, bytes);
        TMemIniFile mem(file);
        std::vector<std::string> sections;
        mem.ReadSections(sections);
        // These reads only have to finish; their results are not checked.
        for (const std::string& s : sections) mem.ReadString(s, "k", "");
        TIniFile ini(file);
        ini.ReadSections(sections);
        std::vector<std::string> values;
        for (const std::string& s : sections) ini.ReadSectionValues(s, values);
        // After any of these inputs, a write and its read-back must still work.
        EXPECT_NO_THROW(ini.WriteString("S", "k", "v"));
        EXPECT_EQ(ini.ReadString("S", "k", ""), "v");
    }
}

TEST_F(IniDir, MemIniFileReadsPastAByteOrderMarkAndKeepsIt)
{
    const std::string file = Path("Vantrel.ini");
    // The byte-order mark is not part of the first section name and is written back in front of
    // it.
    vt::test::WriteFileBytes(file, "\xEF\xBB\xBF[Data files]\r\nTubes.ini=a,b,c\r\n");
    TMemIniFile ini(file);
    std::vector<std::string> s;
    ini.ReadSections(s);
    EXPECT_EQ(s, (std::vector<std::string>{"Data files"}));
    EXPECT_EQ(ini.ReadString("Data files", "Tubes.ini", ""), "a,b,c");
    ini.UpdateFile();
    EXPECT_EQ(vt::test::ReadFileBytes(file), "\xEF\xBB\xBF[Data files]\r\nTubes.ini=a,b,c\r\n\r\n");
}

TEST_F(IniDir, LoneCarriageReturnsEndLinesInBothFamilies)
{
    const std::string file = Path("Mac.ini");
    // Lone CRs end lines in both classes; a CR pair leaves an empty line between the sections.
    const std::string lone = "[Copper]\rOD=6.35\r\r[Steel]\rOD=10\r";
    vt::test::WriteFileBytes(file, lone);
    {
        TIniFile ini(file);
        std::vector<std::string> s;
        ini.ReadSections(s);
        EXPECT_EQ(s, (std::vector<std::string>{"Copper", "Steel"}));
        EXPECT_EQ(ini.ReadString("Steel", "OD", ""), "10");
        ini.WriteString("Steel", "OD", "12");
        ini.EraseSection("Copper");
        // TIniFile edits in place and keeps the lone-CR breaks.
        EXPECT_EQ(vt::test::ReadFileBytes(file), "[Steel]\rOD=12\r");
    }
    vt::test::WriteFileBytes(file, lone);
    TMemIniFile mem(file);
    std::vector<std::string> s;
    mem.ReadSections(s);
    EXPECT_EQ(s, (std::vector<std::string>{"Copper", "Steel"}));
    EXPECT_EQ(mem.ReadString("Steel", "OD", ""), "10");
    mem.WriteString("Steel", "ID", "8");
    mem.UpdateFile();
    // The memory file adds ID=8 to [Steel] and ends each section with a blank line, using CR.
    EXPECT_EQ(vt::test::ReadFileBytes(file), "[Copper]\rOD=6.35\r\r[Steel]\rOD=10\rID=8\r\r");
}

// A memory file is written back with the break a key-by-key write would use: any CR LF makes
// it CR LF, not the first break of the file.
TEST_F(IniDir, MemIniFileWritesTheBreakOfTheProfileWrites)
{
    const std::string file = Path("Mixed.ini");
    // "\r\r\n" holds a CR LF, so CR LF is written; in the second case the first break is a lone
    // CR, yet LF is written; with only lone CRs, CR is written.
    const struct {
        const char* name;
        const char* before;
        const char* after;
    } cases[] = {
        {"a CR LF copy converted once more", "[A]\r\r\nk=1\r\r\n", "[A]\r\nk=1\r\nj=2\r\n\r\n"},
        {"a stray CR first, then LF", "[A]\rk=1\n", "[A]\nk=1\nj=2\n\n"},
        {"lone CRs only", "[A]\rk=1\r", "[A]\rk=1\rj=2\r\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vt::test::WriteFileBytes(file, c.before);
        TMemIniFile mem(file);
        mem.WriteString("A", "j", "2");
        mem.UpdateFile();
        EXPECT_EQ(vt::test::ReadFileBytes(file), c.after);
    }
}

TEST_F(IniDir, IniFileSectionValuesComeFromOneReading)
{
    const std::string file = Path("values.ini");
    vt::test::WriteFileBytes(file, "[S]\r\nk = first \r\nK=second\r\n; note\r\nbare\r\n=nameless\r\nlong=" +
                                       std::string(3000, 'v') + "\r\n[s]\r\nother=x\r\n");
    TIniFile ini(file);
    std::vector<std::string> values{"stale"};
    ini.ReadSectionValues("s", values);
    // As ReadSection lists the keys and ReadString reads each: first of a name, trimmed, cut.
    ASSERT_EQ(values.size(), 2u);
    // The later K=second repeats a name and is dropped; the comment, the bare line and the
    // nameless line are skipped.
    EXPECT_EQ(values[0], "k=first");
    EXPECT_EQ(values[1], "long=" + std::string(2047, 'v'));
    // A blank section name empties the list.
    ini.ReadSectionValues("  ", values);
    EXPECT_TRUE(values.empty());
}
