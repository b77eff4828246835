/*
 * Checks the version-info reader on the running test executable, on files with no record, on
 * records registered through platform::RegisterVersionRecord, and on deliberately damaged records.
 * For failures, it checks which exception type is thrown and its message text. Registered records
 * are looked up by path, so each test that registers one removes it again with std::nullopt.
 */
#include <gtest/gtest.h>

#include "foundation/MvVerInfo.h"
#include "platform/Machine.h"

TEST(VerInfo, RunningProgram)
{
    // The test executable's own version resource supplies these expected values.
    const TVerInfoRes info(platform::ExecutablePath());
    EXPECT_EQ(info.FileVersion(), "1.0.0.0");
    EXPECT_EQ(info.ProductName(), "Vantrel");
    std::string v;
    info.GetVersionString(viCompanyName, v);
    EXPECT_EQ(v, "Morvane");
    info.GetVersionString(viLegalTrademarks, v);
    // An absent key gives an empty string rather than throwing.
    EXPECT_EQ(v, "") << "a missing key is empty, no error";
    EXPECT_TRUE(info.Flags().empty());
    EXPECT_EQ(GetProductVersionText(), "Vantrel 1.0.0.0");
    std::string t;
    // An empty file name reads the running executable.
    GetFileVersionText("", t);
    EXPECT_EQ(t, "1.0.0.0");
}

TEST(VerInfo, OtherFilesHaveNone)
{
    for (const char* file : {"/bin/sh", "/no/such/file.exe"}) {
        try {
            TVerInfoRes info(file);
            FAIL() << file;
        } catch (const ENoVerInfoError& e) {
            // A plain file without a record and a nonexistent path both give the same
            // ENoVerInfoError.
            EXPECT_STREQ(e.what(), "No Version Info Available.");
        }
        std::string t;
        EXPECT_THROW(GetProductVersionText(file, t), EVerInfoError);
    }
}

TEST(VerInfo, RecordFieldsAndFlags)
{
    platform::VersionRecord r;
    r.major = 2;
    r.minor = 3;
    r.release = 4;
    r.build = 5;
    r.fileFlags = 1 | 2 | 8 | 32 | 4; // 4 is outside the mask below
    // Flags names only bits inside the mask: 0x2B is 1|2|8|32, so bit 4 is dropped and four names
    // remain.
    r.fileFlagsMask = 0x2B;
    r.strings["ProductName"] = "Tool";
    platform::RegisterVersionRecord("/opt/tool/Tool.exe", r);
    const TVerInfoRes info("/opt/tool/Tool.exe");
    EXPECT_EQ(info.FileVersion(), "2.3.4.5");
    EXPECT_EQ(info.Flags(), (std::vector<std::string>{"Pre-release", "Private build", "Special build", "Debug"}));
    std::string t;
    GetProductVersionText("/opt/tool/Tool.exe", t);
    EXPECT_EQ(t, "Tool 2.3.4.5");
    // Registering std::nullopt removes the record, so construction throws again.
    platform::RegisterVersionRecord("/opt/tool/Tool.exe", std::nullopt);
    EXPECT_THROW(TVerInfoRes("/opt/tool/Tool.exe"), ENoVerInfoError);
    EXPECT_STREQ(VerInfoKeyName(viComments), "Comments");
}

TEST(VerInfo, DamagedRecordsRaiseTheirTexts)
{
    struct Case {
        const char* name;
        void (*damage)(platform::VersionRecord&);
        const char* text;
        // Selects which catch clause the case must end up in.
        bool fixedInfoError;
    } cases[] = {
        {"block unreadable", [](platform::VersionRecord& r) { r.blockReadable = false; }, "Cannot obtain version info.",
         false},
        {"no translation", [](platform::VersionRecord& r) { r.hasTranslation = false; }, "No language info.", false},
        {"short fixed info", [](platform::VersionRecord& r) { r.fixedInfoLength = 51; }, "No fixed file info", true},
        // Checked in reading order: the first missing part is the one reported.
        {"everything missing",
         [](platform::VersionRecord& r) {
             r.blockReadable = false;
             r.hasTranslation = false;
             r.fixedInfoLength = 0;
         },
         "Cannot obtain version info.", false},
    };
    const std::string file = "/opt/tool/Damaged.exe";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::VersionRecord r;
        c.damage(r);
        platform::RegisterVersionRecord(file, r);
        try {
            TVerInfoRes info(file);
            ADD_FAILURE() << "no exception";
        } catch (const eNoFixeVerInfo& e) {
            EXPECT_TRUE(c.fixedInfoError);
            EXPECT_STREQ(e.what(), c.text);
        } catch (const EVerInfoError& e) {
            EXPECT_FALSE(c.fixedInfoError);
            EXPECT_FALSE(dynamic_cast<const ENoVerInfoError*>(&e)) << "not the missing-resource error";
            EXPECT_STREQ(e.what(), c.text);
        }
        std::string t = "stale";
        EXPECT_THROW(GetFileVersionText(file, t), EVerInfoError);
        // A failed read leaves the output string untouched.
        EXPECT_EQ(t, "stale");
    }
    // Removes the record so later tests find none at this path.
    platform::RegisterVersionRecord(file, std::nullopt);
}
