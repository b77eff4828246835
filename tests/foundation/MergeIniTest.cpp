// The start-up merge of installed data files into the user's copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "foundation/MvIniFiles.h"
#include "foundation/MvMergeINI.h"
#include "platform/Profile.h"
#include "tests/common/ScratchFolder.h"
#include "tests/common/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Sets both the access and the modification time to whole seconds; the ASSERT ends only this
// helper, not the calling test.
void SetTime(const fs::path& p, long seconds)
{
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0) << p;
}

// Modification time in whole seconds, or -1 when the path cannot be stat'ed.
long TimeOf(const fs::path& p)
{
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mtim.tv_sec : -1;
}

// Each test gets its own temporary root holding a user folder, an installed folder and the
// program's own file, which lists the data files to merge.
class MergeIni : public ::testing::Test {
protected:
    void SetUp() override
    {
        Root = vt::test::MakeTempDir("merge");
        UserDir = Root / "user";
        InstallDir = Root / "install";
        fs::create_directories(UserDir);
        fs::create_directories(InstallDir);
        // An entry reads name=user folder,installed folder,description; as ReadList's tests show,
        // %ProgramDir% becomes the first folder handed to ReadList, %InstallDir% the second and
        // %SharedDataDir% the third.
        SetList("Tubes.ini=%ProgramDir%,%InstallDir%,Tube database\n");
    }

    void SetList(const std::string& entries)
    {
        // The whole program file is rewritten each time, so a later SetList replaces the earlier
        // list rather than adding to it.
        vt::test::WriteFileBytes(Root / "vantrel.ini", "; the program's own file\n[Data files]\n" + entries);
    }

    // A user file and an installed file with different time stamps (the installed one newer).
    void Pair(const std::string& name, const std::string& user, const std::string& installed)
    {
        vt::test::WriteFileBytes(UserDir / name, user);
        vt::test::WriteFileBytes(InstallDir / name, installed);
        // The installed copy is made newer on purpose: with equal stamps the pair counts as
        // already dealt with and nothing is merged.
        SetTime(UserDir / name, 1'600'000'000);
        SetTime(InstallDir / name, 1'700'000'000);
    }

    // One start of the program.
    void Start()
    {
        // Each Start builds a new merger, but every one shares Record, so what earlier Starts
        // recorded as dealt with carries over. The decision stores each question and hands out the
        // queued answers in order; once they run out it answers decide later.
        TIniFileMerger merger(
            [this](const TMergeQuestion& q) {
                Questions.push_back(q);
                return Next < Answers.size() ? Answers[Next++] : crDecideLater;
            },
            Record);
        // The folders end in a slash because placeholders are replaced as plain prefixes;
        // "%InstallDir%extra/" only becomes ".../extra/" that way.
        merger.ReadList((Root / "vantrel.ini").string(),
                        {UserDir.string() + "/", InstallDir.string() + "/", (Root / "share").string() + "/"});
        // Execute works on the lists that ReadList filled, so it must come after it.
        merger.Execute();
    }

    std::string User(const std::string& name = "Tubes.ini") const { return vt::test::ReadFileBytes(UserDir / name); }
    std::string UserValue(const std::string& section, const std::string& key, const std::string& name = "Tubes.ini")
    {
        return TIniFile((UserDir / name).string()).ReadString(section, key, "<none>");
    }
    bool Recorded(const std::string& name = "Tubes.ini")
    {
        // The record is keyed by the installed file's full path; any non-empty value there counts
        // as dealt with.
        return !Record.ReadString(InstalledRecordSection, (InstallDir / name).string(), "").empty();
    }
    // Another round from scratch: nothing recorded, nothing asked, these answers to come.
    void Afresh(std::vector<int> answers)
    {
        // Only the merge's memory is reset; the files themselves are left for Pair to rewrite.
        Record.Clear();
        Questions.clear();
        Next = 0;
        Answers = std::move(answers);
    }

    fs::path Root, UserDir, InstallDir;
    TMemIniFile Record{""};
    std::vector<int> Answers;
    // Index of the next queued answer; Afresh and the tests that start over set it back to 0.
    std::size_t Next = 0;
    std::vector<TMergeQuestion> Questions;
};

} // namespace

// With equal stamps, even a differing value and a section only the installed file has bring no
// question and no change, yet the installed file is recorded.
TEST_F(MergeIni, EqualTimeStampsMeanDealtWithAndTheUserFileStaysAsItIs)
{
    Pair("Tubes.ini", "[A]\r\nk=mine\r\n", "[A]\r\nk=theirs\r\n[B]\r\nx=1\r\n");
    SetTime(InstallDir / "Tubes.ini", 1'600'000'000);
    Start();
    EXPECT_TRUE(Questions.empty());
    EXPECT_EQ(User(), "[A]\r\nk=mine\r\n");
    EXPECT_TRUE(Recorded());
}

TEST_F(MergeIni, ANewSectionIsAddedSilentlyAndOnlyTheChangedOneIsAsked)
{
    // The answer decides the changed section; the new one comes either way.
    struct Case {
        int answer;
        const char* valueOfA;
    } cases[] = {{crUseInstallData, "2"}, {crKeepYourData, "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Afresh({c.answer});
        // B matches apart from the user's comment, so it is not asked about; C exists only in the
        // installed file and is added without a question.
        Pair("Tubes.ini", "[A]\r\nk=1\r\n[B]\r\n; my note\r\nx=1\r\n", "[A]\r\nk=2\r\n[C]\r\nz=3\r\n[B]\r\nx=1\r\n");
        Start();
        ASSERT_EQ(Questions.size(), 1u);
        EXPECT_EQ(Questions[0].Section, "A");
        EXPECT_EQ(Questions[0].UserFile, (UserDir / "Tubes.ini").string());
        // The question carries each side's section as its own lines, header included, with no line
        // breaks.
        EXPECT_EQ(Questions[0].UserLines, (std::vector<std::string>{"[A]", "k=1"}));
        EXPECT_EQ(Questions[0].InstallLines, (std::vector<std::string>{"[A]", "k=2"}));
        EXPECT_EQ(UserValue("A", "k"), c.valueOfA);
        EXPECT_EQ(UserValue("C", "z"), "3");
        EXPECT_EQ(UserValue("B", "x"), "1");
        // B is never replaced, so the user's comment in it survives whatever the answer is.
        EXPECT_NE(User().find("; my note"), std::string::npos) << "the user's other lines stay";
        EXPECT_TRUE(Recorded());
    }
}

// Only the first differing section is asked about; after Accept All, B and C are replaced
// silently, and D is left as it is because values that differ only in letter case are equal.
TEST_F(MergeIni, AcceptAllReplacesEveryFurtherDifferingSectionWithoutAsking)
{
    Answers = {crAcceptAll};
    Pair("Tubes.ini", "[A]\nk=1\n[B]\nk=1\n[C]\nk=1\n[D]\nk=same\n", "[A]\nk=2\n[B]\nk=2\n[C]\nk=2\n[D]\nk=SAME\n");
    Start();
    ASSERT_EQ(Questions.size(), 1u);
    EXPECT_EQ(Questions[0].Section, "A");
    for (const char* s : {"A", "B", "C"}) EXPECT_EQ(UserValue(s, "k"), "2") << s;
    EXPECT_EQ(UserValue("D", "k"), "same") << "a section that does not differ is not replaced";
    EXPECT_TRUE(Recorded());
}

TEST_F(MergeIni, WhatMakesASectionDiffer)
{
    struct Case {
        const char* user;
        const char* installed;
        bool asked;
    } cases[] = {
        {"k=Abc", "k=aBC", false},            // letter case is no difference
        {"k=1\nmine=2", "k=1", false},         // keys only the user has do not count
        {"K = 1", "k=1", false},               // key names without regard to case, values trimmed
        {"k=1", "k=1\nnew=2", true},           // a key the user lacks
        {"k=1", "k=2", true},                  // another value
        {"k=", "k=0", true},
        {"k=1\nk=2", "k=1", false},            // the first of repeated keys answers
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " / " + c.installed);
        // The answer given does not matter here; only the number of questions shows whether the
        // section counted as differing.
        Afresh({crKeepYourData});
        Pair("Tubes.ini", std::string("[S]\n") + c.user + "\n", std::string("[S]\n") + c.installed + "\n");
        Start();
        EXPECT_EQ(Questions.size(), c.asked ? 1u : 0u);
    }
}

// The installed file has N before A and Z after it, so the case shows where the merge stops: keep,
// install and accept all go on to Z and record the file, while decide later and any unknown code
// leave A alone, keep only N and record nothing.
TEST_F(MergeIni, EachAnswerAndWhatFollowsIt)
{
    // The changed section A comes first, the new section Z after it.
    struct Case {
        int answer;
        const char* valueOfA;
        bool laterSectionAdded;
        bool recorded;
    } cases[] = {
        {crKeepYourData, "1", true, true},   {crUseInstallData, "2", true, true},
        {crAcceptAll, "2", true, true},      {crDecideLater, "1", false, false},
        {7, "1", false, false},              {-1, "1", false, false}, // anything else: decide later
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Afresh({c.answer});
        Pair("Tubes.ini", "[A]\nk=1\n", "[N]\nn=1\n[A]\nk=2\n[Z]\nz=1\n");
        Start();
        EXPECT_EQ(UserValue("A", "k"), c.valueOfA);
        EXPECT_EQ(UserValue("N", "n"), "1") << "a section added before the answer stays";
        EXPECT_EQ(UserValue("Z", "z") == "1", c.laterSectionAdded);
        EXPECT_EQ(Recorded(), c.recorded);
    }
}

TEST_F(MergeIni, DecideLaterStopsThatFileOnlyAndTheQuestionComesBackAtTheNextStart)
{
    // Two entries, so the test can show that a decision on one file does not touch the other.
    SetList("Tubes.ini=%ProgramDir%,%InstallDir%,Tubes\nOther.ini=%ProgramDir%,%InstallDir%,Other\n");
    Pair("Tubes.ini", "[A]\nk=1\n", "[A]\nk=2\n[Late]\nx=1\n");
    Pair("Other.ini", "[O]\nk=1\n", "[O]\nk=2\n[New]\nn=1\n");
    // The entries are dealt with from the last to the first.
    Answers = {crKeepYourData, crDecideLater};
    Start();
    ASSERT_EQ(Questions.size(), 2u);
    EXPECT_EQ(Questions[0].UserFile, (UserDir / "Other.ini").string());
    EXPECT_EQ(Questions[1].UserFile, (UserDir / "Tubes.ini").string());
    EXPECT_EQ(UserValue("New", "n", "Other.ini"), "1");
    EXPECT_TRUE(Recorded("Other.ini"));
    EXPECT_EQ(UserValue("A", "k"), "1");
    // Late comes after A in the installed file, so stopping at A means it is never added.
    EXPECT_EQ(UserValue("Late", "x"), "<none>");
    EXPECT_FALSE(Recorded());

    // Next start: only the put-off file asks again.
    Questions.clear();
    Next = 0;
    Answers = {crUseInstallData};
    Start();
    ASSERT_EQ(Questions.size(), 1u);
    EXPECT_EQ(Questions[0].UserFile, (UserDir / "Tubes.ini").string());
    EXPECT_EQ(UserValue("A", "k"), "2");
    EXPECT_EQ(UserValue("Late", "x"), "1");
    EXPECT_TRUE(Recorded());
}

TEST_F(MergeIni, NoDecisionMeansDecideLater)
{
    Pair("Tubes.ini", "[A]\nk=1\n", "[A]\nk=2\n");
    // No decision at all acts like a decision of decide later: nothing changes and nothing is
    // recorded.
    TIniFileMerger merger(nullptr, Record);
    merger.ReadList((Root / "vantrel.ini").string(), {UserDir.string() + "/", InstallDir.string() + "/", "/"});
    merger.Execute();
    EXPECT_EQ(UserValue("A", "k"), "1");
    EXPECT_FALSE(Recorded());
}

TEST_F(MergeIni, EveryStartBacksUpEachExistingUserFileFirst)
{
    Answers = {crUseInstallData};
    Pair("Tubes.ini", "[A]\r\nk=1\r\n", "[A]\r\nk=2\r\n");
    Start();
    // The backup takes the file's name with .bak in place of .ini, and it holds the bytes from
    // before the merge.
    EXPECT_EQ(vt::test::ReadFileBytes(UserDir / "Tubes.bak"), "[A]\r\nk=1\r\n") << "the copy is made before the merge";
    EXPECT_EQ(UserValue("A", "k"), "2");
    // Nothing left to merge, and still the backup of what the user has now.
    vt::test::WriteFileBytes(UserDir / "Tubes.ini", "[A]\r\nk=3\r\n");
    Start();
    EXPECT_EQ(vt::test::ReadFileBytes(UserDir / "Tubes.bak"), "[A]\r\nk=3\r\n");
    EXPECT_EQ(Questions.size(), 1u);
}

// With no user file there is nothing to ask: the installed bytes are copied, and the copy's
// modification time is set to the installed file's.
TEST_F(MergeIni, OnlyTheInstalledFileIsCopiedToTheUserFolderWithItsTimeStamp)
{
    vt::test::WriteFileBytes(InstallDir / "Tubes.ini", "[A]\r\nk=2\r\n");
    SetTime(InstallDir / "Tubes.ini", 1'700'000'000);
    Start();
    EXPECT_EQ(User(), "[A]\r\nk=2\r\n");
    EXPECT_EQ(TimeOf(UserDir / "Tubes.ini"), 1'700'000'000);
    EXPECT_FALSE(fs::exists(UserDir / "Tubes.bak")) << "there was nothing to back up";
    EXPECT_TRUE(Recorded());
    EXPECT_TRUE(Questions.empty());
}

// A recorded installed file is compared by its stamp. Keeping the user's value must not bring the
// same question back at later starts, but new content with a new time must be asked again; the
// second queued answer then installs the new value.
TEST_F(MergeIni, ARecordedInstalledFileCountsAsGoneUntilItChanges)
{
    Answers = {crKeepYourData, crUseInstallData};
    Pair("Tubes.ini", "[A]\nk=1\n", "[A]\nk=2\n");
    Start();
    ASSERT_EQ(Questions.size(), 1u);
    // The user kept their value; the same installed file must not ask again.
    Start();
    Start();
    EXPECT_EQ(Questions.size(), 1u);
    EXPECT_EQ(UserValue("A", "k"), "1");
    // An update delivers another version: it is dealt with again.
    vt::test::WriteFileBytes(InstallDir / "Tubes.ini", "[A]\nk=5\n");
    SetTime(InstallDir / "Tubes.ini", 1'700'000'500);
    Start();
    ASSERT_EQ(Questions.size(), 2u);
    EXPECT_EQ(UserValue("A", "k"), "5");
}

TEST_F(MergeIni, ACopyThatFailsIsNotRecorded)
{
    // Without the user folder the copy has nowhere to go; leaving the file unrecorded is what lets
    // the next start try again.
    fs::remove(UserDir);
    vt::test::WriteFileBytes(InstallDir / "Tubes.ini", "[A]\nk=2\n");
    Start();
    EXPECT_FALSE(Recorded());
    // Once the folder is there, the next start copies it.
    fs::create_directories(UserDir);
    Start();
    EXPECT_EQ(User(), "[A]\nk=2\n");
    EXPECT_TRUE(Recorded());
}

// Other.ini differs only by a new section, so it is merged without a question; Tubes.ini is
// stopped before anything is asked, which is why Questions stays empty.
TEST_F(MergeIni, AFailedBackupStopsThatFilesMergeOnly)
{
    SetList("Tubes.ini=%ProgramDir%,%InstallDir%,Tubes\nOther.ini=%ProgramDir%,%InstallDir%,Other\n");
    Pair("Tubes.ini", "[A]\nk=1\n", "[A]\nk=2\n[New]\nn=1\n");
    Pair("Other.ini", "[O]\nk=1\n", "[O]\nk=1\n[New]\nn=1\n");
    // Something that is no file sits where the backup goes.
    fs::create_directories(UserDir / "Tubes.bak" / "x");
    Answers = {crUseInstallData};
    Start();
    EXPECT_TRUE(Questions.empty());
    EXPECT_EQ(User(), "[A]\nk=1\n");
    EXPECT_FALSE(Recorded());
    EXPECT_EQ(UserValue("New", "n", "Other.ini"), "1");
    EXPECT_TRUE(Recorded("Other.ini"));
}

// A hard link gives the user file's contents a second name. If the merge wrote through the old
// file, the link would show the new text; the test requires that the user's path now names a
// different file.
TEST_F(MergeIni, TheUserFileIsReplacedWholeNeverWrittenInPlace)
{
    Answers = {crUseInstallData};
    Pair("Tubes.ini", "[A]\nk=1\n", "[New]\nn=1\n[A]\nk=2\n");
    // A second name for the old file's contents: an in-place write would change it too.
    ASSERT_EQ(::link((UserDir / "Tubes.ini").c_str(), (Root / "old-link").c_str()), 0);
    Start();
    EXPECT_EQ(vt::test::ReadFileBytes(Root / "old-link"), "[A]\nk=1\n");
    EXPECT_EQ(UserValue("A", "k"), "2");
    EXPECT_EQ(UserValue("New", "n"), "1");
    // No scratch copy is left behind in the user's folder.
    std::vector<std::string> names;
    // Only the backup and the user file may remain afterwards, which rules out any leftover
    // scratch copy.
    for (const auto& e : fs::directory_iterator(UserDir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Tubes.bak", "Tubes.ini"}));
}

TEST_F(MergeIni, AUserFileThatCannotBeWrittenIsLeftAloneAndNothingIsAsked)
{
    // Run as another user where the tests run as root (who may write anything).
    const bool root = ::geteuid() == 0;
    const std::string scratch = vt::scratch::MakeFolder("vt-merge-ro").string();
    // The scratch folder must be searchable by the other user for it to reach the files inside.
    fs::permissions(scratch, fs::perms(0755));
    UserDir = fs::path(scratch) / "user";
    InstallDir = fs::path(scratch) / "install";
    fs::create_directories(UserDir);
    fs::create_directories(InstallDir);
    Pair("Tubes.ini", "[A]\nk=1\n", "[A]\nk=2\n[New]\nn=1\n");
    fs::permissions(UserDir / "Tubes.ini", fs::perms(0444));
    Answers = {crUseInstallData};
    TIniFileMerger merger(
        [this](const TMergeQuestion& q) {
            Questions.push_back(q);
            // Every question would get the install answer; the test requires that none is asked at
            // all.
            return Answers[0];
        },
        Record);
    merger.ReadList((Root / "vantrel.ini").string(), {UserDir.string() + "/", InstallDir.string() + "/", "/"});
    if (root) {
        // The folder is theirs (the backup may be written), the file is not.
        ASSERT_EQ(::chown(UserDir.c_str(), 65534, 65534), 0);
        fs::permissions(UserDir / "Tubes.ini", fs::perms(0644));
        // Only the effective id changes, so seteuid(0) can restore root after Execute.
        ASSERT_EQ(::seteuid(65534), 0);
    }
    merger.Execute();
    if (root) {
        // Root is restored before the checks read the files and the scratch folder is removed.
        ASSERT_EQ(::seteuid(0), 0);
    }
    EXPECT_TRUE(Questions.empty());
    EXPECT_EQ(User(), "[A]\nk=1\n");
    EXPECT_FALSE(Recorded());
    vt::scratch::RemoveFolder(scratch);
}

// Only three entries survive: one without a description, one with an empty description, a relative
// or empty folder, a name with a folder part and a line without an equals sign are all dropped.
TEST_F(MergeIni, TheListOfDataFiles)
{
    SetList("Tubes.ini=%ProgramDir%,%InstallDir%,Tube database\n"
            "Two.ini=%ProgramDir%,%InstallDir%\n"
            "One.ini=%ProgramDir%\n"
            "Trailing.ini=%ProgramDir%,%InstallDir%,\n"
            "Relative.ini=data/,%InstallDir%,x\n"
            "Empty.ini=,%InstallDir%,x\n"
            "../Up.ini=%ProgramDir%,%InstallDir%,x\n"
            "sub/Down.ini=%ProgramDir%,%InstallDir%,x\n"
            "Absolute.ini = /opt/a , /opt/b/ , plain folders, more\n"
            "Shared.ini=%SharedDataDir%,%InstallDir%extra/,Shared\n"
            "no equals sign here\n");
    TIniFileMerger merger(nullptr, Record);
    // The three vectors run in parallel, one index per kept entry, in the order of the list.
    merger.ReadList((Root / "vantrel.ini").string(), {"/home/u/data/", "/opt/vt/bin/", "/opt/vt/share/Morvane/"});
    // For Absolute.ini the spaces are trimmed and a missing slash is added before the name; its
    // description stops at the next comma.
    EXPECT_EQ(merger.UserFiles, (std::vector<std::string>{"/home/u/data/Tubes.ini", "/opt/a/Absolute.ini",
                                                         "/opt/vt/share/Morvane/Shared.ini"}));
    EXPECT_EQ(merger.InstalledFiles, (std::vector<std::string>{"/opt/vt/bin/Tubes.ini", "/opt/b/Absolute.ini",
                                                              "/opt/vt/bin/extra/Shared.ini"}));
    EXPECT_EQ(merger.Descriptions, (std::vector<std::string>{"Tube database", "plain folders", "Shared"}));
}

TEST_F(MergeIni, NothingToDoWithoutTheProgramFileOrItsSection)
{
    Pair("Tubes.ini", "[A]\nk=1\n", "[A]\nk=2\n");
    // The cast lets the list hold a null pointer as the case with no program file at all.
    for (const char* text : {static_cast<const char*>(nullptr), "[Other]\nTubes.ini=a,b,c\n", "[Data files]\n"}) {
        fs::remove(Root / "vantrel.ini");
        if (text) vt::test::WriteFileBytes(Root / "vantrel.ini", text);
        TIniFileMerger merger(nullptr, Record);
        // The missing program file, a missing [Data files] section and an empty one all leave the
        // lists empty, so Execute has nothing to do.
        merger.ReadList((Root / "vantrel.ini").string(), {"/", "/", "/"});
        EXPECT_TRUE(merger.UserFiles.empty());
        merger.Execute();
    }
    EXPECT_EQ(User(), "[A]\nk=1\n");
}

TEST_F(MergeIni, TheSameFileInBothPlacesIsLeftAlone)
{
    // A build tree or a copy the user may write: the program folder is the installed one.
    SetList("Tubes.ini=%InstallDir%,%InstallDir%,Tubes\n");
    vt::test::WriteFileBytes(InstallDir / "Tubes.ini", "[A]\nk=1\n");
    Start();
    EXPECT_TRUE(Questions.empty());
    EXPECT_EQ(vt::test::ReadFileBytes(InstallDir / "Tubes.ini"), "[A]\nk=1\n");
}

// The stamp depends on the bytes as well as on the time: the same size and time with other
// contents gives another stamp. A missing path and a folder give no stamp.
TEST(MergeIniStamp, ChangesWithContentOrTime)
{
    const fs::path dir = vt::test::MakeTempDir("stamp");
    const fs::path f = dir / "Tubes.ini";
    vt::test::WriteFileBytes(f, "[A]\nk=1\n");
    SetTime(f, 1'700'000'000);
    const std::optional<std::string> first = InstalledFileStamp(f.string());
    ASSERT_TRUE(first);
    EXPECT_EQ(InstalledFileStamp(f.string()), first);
    // Same size and time, other bytes.
    vt::test::WriteFileBytes(f, "[A]\nk=2\n");
    SetTime(f, 1'700'000'000);
    EXPECT_NE(InstalledFileStamp(f.string()), first);
    vt::test::WriteFileBytes(f, "[A]\nk=1\n");
    SetTime(f, 1'700'000'001);
    EXPECT_NE(InstalledFileStamp(f.string()), first);
    EXPECT_FALSE(InstalledFileStamp((dir / "missing.ini").string()));
    EXPECT_FALSE(InstalledFileStamp(dir.string()));
}

TEST_F(MergeIni, AShareableTemporaryFolderThatAnotherLocksDoesNotHoldUpTheMerge)
{
    // Any user may lock a folder that everyone may read, such as /tmp.
    const fs::path shared = Root / "shared-tmp";
    fs::create_directories(shared);
    const char* const before = std::getenv("TMPDIR");
    const std::string oldTmp = before ? before : "";
    setenv("TMPDIR", shared.c_str(), 1);
    Answers = {crUseInstallData};
    Pair("Tubes.ini", "[A]\nk=1\n", "[New]\nn=1\n[A]\nk=2\n");
    {
        // The helper holds a lock on the shared folder for up to 20 seconds; if Release reports a
        // failure, the message says the merge waited for that lock.
        vt::test::ForeignFolderLock other(shared, std::chrono::milliseconds(20000));
        Start();
        EXPECT_TRUE(other.Release()) << "the merge waited for the other's lock";
    }
    // TMPDIR is put back as it was, or removed if it was not set before.
    if (before)
        setenv("TMPDIR", oldTmp.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_EQ(Questions.size(), 1u);
    EXPECT_EQ(UserValue("A", "k"), "2");
    EXPECT_EQ(UserValue("New", "n"), "1");
    EXPECT_TRUE(Recorded());
    // The merge must have cleared whatever it put in the shared folder.
    EXPECT_TRUE(fs::is_empty(shared));
}

namespace {

// Names in the folder, hidden ones included, sorted.
std::vector<std::string> Names(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A child that an alarm ends after five seconds: a hang fails the test instead of holding it up.
template <class F>
int InChild(F body)
{
    // RunInChild returns the child's wait status, so callers check WIFEXITED and WEXITSTATUS.
    return vt::test::RunInChild(body, 5);
}

} // namespace

// In every case the user's header spelling stays ("[b]" matches "[B]"), the user's own lines in
// the replaced section go (the comment, x=9), and the replaced section always ends with a line
// break.
TEST_F(MergeIni, UseInstallDataWritesTheInstalledLinesWhereTheSectionWas)
{
    // The order of the sections is the order of the tube-set picker: the replaced one keeps its
    // place, its header and the blank line that sets it off; a new one comes at the end.
    const struct {
        const char* name;
        const char* user;
        const char* installed;
        const char* merged;
    } cases[] = {
        {"first of three", "[A]\r\nk=1\r\n; mine\r\n\r\n[B]\r\nk=1\r\n\r\n[C]\r\nk=1\r\n", "[A]\r\nk=2\r\nn=3\r\n",
         "[A]\r\nk=2\r\nn=3\r\n\r\n[B]\r\nk=1\r\n\r\n[C]\r\nk=1\r\n"},
        {"middle of three", "[A]\nk=1\n\n[B]\nk=1\nx=9\n\n[C]\nk=1\n", "[b]\nk=2\n[N]\nn=1\n",
         "[A]\nk=1\n\n[B]\nk=2\n\n[C]\nk=1\n\n[N]\nn=1\n"},
        {"last, without a final line break", "[A]\nk=1\n[B]\nk=1\n[C]\nk=1", "[C]\nk=2\n",
         "[A]\nk=1\n[B]\nk=1\n[C]\nk=2\n"},
        {"a header alone at the end", "[A]\nk=1\n[C]", "[C]\nk=2\n", "[A]\nk=1\n[C]\nk=2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Afresh({crUseInstallData});
        Pair("Tubes.ini", c.user, c.installed);
        Start();
        EXPECT_EQ(Questions.size(), 1u);
        EXPECT_EQ(User(), c.merged);
        EXPECT_TRUE(Recorded());
    }
}

// Each case writes the key with ProfileWriteString first and then requires the merge to give the
// same bytes. The cases pin down which line break the added lines use, whether a blank line comes
// before a new header, and that a key for an existing empty section goes under that header.
TEST_F(MergeIni, InstalledLinesGoWhereAKeyByKeyWritePutsThem)
{
    // The installed section "[S]" with "k=v" merged into the user's text, and the same key
    // written into the same text key by key: both give these bytes.
    const struct {
        const char* name;
        const char* user;
        const char* result;
    } cases[] = {
        {"empty file", "", "[S]\r\nk=v\r\n"},
        {"byte-order mark alone", "\xEF\xBB\xBF", "\xEF\xBB\xBF[S]\r\nk=v\r\n"},
        {"last line ended", "[A]\nk=1\n", "[A]\nk=1\n\n[S]\nk=v\n"},
        {"last line not ended", "[A]\nk=1", "[A]\nk=1\n\n[S]\nk=v\n"},
        {"blank line at the end", "[A]\nk=1\n\n", "[A]\nk=1\n\n[S]\nk=v\n"},
        {"blanks without a break at the end", "[A]\nk=1\n \t", "[A]\nk=1\n \t\n[S]\nk=v\n"},
        {"CR LF file", "[A]\r\nk=1\r\n", "[A]\r\nk=1\r\n\r\n[S]\r\nk=v\r\n"},
        {"CR file", "[A]\rk=1", "[A]\rk=1\r\r[S]\rk=v\r"},
        {"any CR LF counts, not the first break", "[A]\nk=1\r\n", "[A]\nk=1\r\n\r\n[S]\r\nk=v\r\n"},
        {"a CR LF copy converted once more", "[A]\r\r\nk=1\r\r\n", "[A]\r\r\nk=1\r\r\n[S]\r\nk=v\r\n"},
        {"a stray CR in an LF file", "[A]\rx\nk=1\n", "[A]\rx\nk=1\n\n[S]\nk=v\n"},
        {"an LF after lone CRs", "[A]\rk=1\rj=2\n", "[A]\rk=1\rj=2\n\n[S]\nk=v\n"},
        {"empty section, header not ended", "[A]\nk=1\n[s]", "[A]\nk=1\n[s]\nk=v\n"},
        {"empty section before another", "[S]\n\n[B]\nb=1\n", "[S]\nk=v\n\n[B]\nb=1\n"},
        {"empty section, CR LF and a blank line", "[S]\r\n\r\n", "[S]\r\nk=v\r\n\r\n"},
    };
    const fs::path written = Root / "written.ini";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vt::test::WriteFileBytes(written, c.user);
        ASSERT_TRUE(platform::ProfileWriteString(written.string(), "S", "k", "v"));
        EXPECT_EQ(vt::test::ReadFileBytes(written), c.result);
        Afresh({crUseInstallData});
        // The installed file always uses LF; the lines written take their breaks from the user's
        // text, not from it.
        Pair("Tubes.ini", c.user, "[S]\nk=v\n");
        Start();
        EXPECT_EQ(User(), c.result);
    }
}

// Another process replaces the user file during the first question. The merge must keep that save:
// a change elsewhere is kept with a single question; a change in the asked section asks again and
// takes the second answer; a section that now matches the installed one needs no answer.
TEST_F(MergeIni, WhatAnotherInstanceSavesWhileAQuestionIsOpenIsKept)
{
    // The other program saves the user's file (the editor's whole-file save) from a process of its
    // own while this merge waits for an answer.
    const struct {
        const char* name;
        const char* savedMeanwhile;
        std::vector<int> answers;
        std::size_t questions;
        const char* merged;
    } cases[] = {
        {"another section changed: asked once", "[A]\nk=1\n[B]\nmine=5\n", {crUseInstallData}, 1,
         "[A]\nk=2\n[B]\nmine=5\n\n[New]\nn=1\n"},
        {"the asked section changed: asked again", "[A]\nk=7\n[B]\nb=1\n", {crUseInstallData, crKeepYourData}, 2,
         "[A]\nk=7\n[B]\nb=1\n\n[New]\nn=1\n"},
        {"the asked section now as installed: nothing left to ask", "[A]\nk=2\n[B]\nb=1\n", {crKeepYourData}, 1,
         "[A]\nk=2\n[B]\nb=1\n\n[New]\nn=1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pair("Tubes.ini", "[A]\nk=1\n[B]\nb=1\n", "[A]\nk=2\n[New]\nn=1\n");
        Afresh(c.answers);
        bool saved = false;
        const fs::path user = UserDir / "Tubes.ini";
        TIniFileMerger merger(
            [&](const TMergeQuestion& q) {
                Questions.push_back(q);
                if (!saved) {
                    saved = true;
                    // The save runs in a child process so that it truly comes from another
                    // process; _exit(1) turns a failed save into an exit status the parent checks.
                    const int status = InChild([&] {
                        if (!platform::WriteFileAtomic(user.string(), c.savedMeanwhile)) ::_exit(1);
                    });
                    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                }
                // Asking again in the second case takes the second queued answer, keep, so the 7
                // that was saved in the meantime stays.
                return Next < Answers.size() ? Answers[Next++] : crDecideLater;
            },
            Record);
        merger.ReadList((Root / "vantrel.ini").string(),
                        {UserDir.string() + "/", InstallDir.string() + "/", (Root / "share").string() + "/"});
        merger.Execute();
        EXPECT_EQ(Questions.size(), c.questions);
        EXPECT_EQ(User(), c.merged);
        EXPECT_TRUE(Recorded());
    }
}

TEST_F(MergeIni, AMergeKilledWhileAQuestionIsOpenLeavesNothingBehind)
{
    Pair("Tubes.ini", "[A]\nk=1\n", "[New]\nn=1\n[A]\nk=2\n");
    // The child ends itself inside the decision, as if the program were killed with the question
    // open.
    const int status = InChild([this] {
        TIniFileMerger merger([](const TMergeQuestion&) -> int { ::_exit(9); }, Record);
        merger.ReadList((Root / "vantrel.ini").string(), {UserDir.string() + "/", InstallDir.string() + "/", "/"});
        merger.Execute();
    });
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 9) << "the question was asked";
    // New comes before A in the installed file, yet the user file is unchanged: nothing reaches it
    // before the answer, and no scratch copy is left.
    EXPECT_EQ(Names(UserDir), (std::vector<std::string>{"Tubes.bak", "Tubes.ini"}));
    EXPECT_EQ(User(), "[A]\nk=1\n");
}

TEST_F(MergeIni, ScratchCopiesThatEarlierVersionsLeftAreRemoved)
{
    // The contents are the same, so nothing is asked; the start only backs up and cleans up.
    Pair("Tubes.ini", "[A]\nk=1\n", "[A]\nk=1\n");
    // Only the first two names are removed; too long, other characters, another file's name and no
    // leading dot all stay.
    for (const char* name : {".Tubes.ini.merge-Ab3xY9", ".Tubes.ini.merge-000000", ".Tubes.ini.merge-toolong",
                             ".Tubes.ini.merge-ab_cd!", ".Other.ini.merge-Ab3xY9", "Tubes.ini.merge-Ab3xY9"})
        vt::test::WriteFileBytes(UserDir / name, "[A]\nk=1\n");
    // Only regular files of our own pattern go; a folder of that name is not ours to remove.
    fs::create_directories(UserDir / ".Tubes.ini.merge-dir123");
    Start();
    EXPECT_EQ(Names(UserDir), (std::vector<std::string>{".Other.ini.merge-Ab3xY9", ".Tubes.ini.merge-ab_cd!",
                                                        ".Tubes.ini.merge-dir123", ".Tubes.ini.merge-toolong",
                                                        "Tubes.bak", "Tubes.ini", "Tubes.ini.merge-Ab3xY9"}));
}

TEST_F(MergeIni, CopiesKeepWhoElseMayReadTheirSource)
{
    // The backup of a private tube file is private too; a copy the user owns stays writable for them.
    const struct {
        // The mode of the user file to back up.
        mode_t source;
        mode_t oldBackup; // 0: none yet
        mode_t backup;
    } cases[] = {
        {0600, 0, 0600}, {0640, 0, 0640}, {0644, 0, 0644}, {0600, 0644, 0600}, {0400, 0, 0600}, {0604, 0666, 0604},
    };
    // The umask is fixed so the expected modes do not depend on the environment running the tests.
    const mode_t mask = ::umask(022);
    // The backup keeps the source's group and other bits, the owner always gets read and write
    // (0400 gives 0600), and an older backup's mode never carries over.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + " " + std::to_string(c.oldBackup));
        Afresh({crKeepYourData});
        std::error_code ec;
        // The error code keeps remove from throwing when no backup exists yet.
        fs::remove(UserDir / "Tubes.bak", ec);
        Pair("Tubes.ini", "[A]\nk=1\n", "[A]\nk=2\n");
        if (c.oldBackup) {
            vt::test::WriteFileBytes(UserDir / "Tubes.bak", "old");
            ::chmod((UserDir / "Tubes.bak").c_str(), c.oldBackup);
        }
        ::chmod((UserDir / "Tubes.ini").c_str(), c.source);
        Start();
        struct stat st{};
        ASSERT_EQ(::stat((UserDir / "Tubes.bak").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.backup);
        EXPECT_EQ(vt::test::ReadFileBytes(UserDir / "Tubes.bak"), "[A]\nk=1\n");
        ::chmod((UserDir / "Tubes.ini").c_str(), 0644);
    }
    // A user file copied from a read-only installed one: the user's to edit, others as installed.
    fs::remove(UserDir / "Tubes.ini");
    fs::remove(UserDir / "Tubes.bak");
    Afresh({});
    vt::test::WriteFileBytes(InstallDir / "Tubes.ini", "[A]\nk=1\n");
    ::chmod((InstallDir / "Tubes.ini").c_str(), 0440);
    // A read-only installed file (0440) gives a user copy of 0640: the owner may write it, the
    // group keeps its read.
    Start();
    struct stat st{};
    ASSERT_EQ(::stat((UserDir / "Tubes.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ::umask(mask);
}
