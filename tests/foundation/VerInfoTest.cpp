#include <gtest/gtest.h>

#include "foundation/MvVerInfo.h"
#include "platform/Machine.h"

TEST(VerInfo, RunningProgram)
{
    const TVerInfoRes info(platform::ExecutablePath());
    EXPECT_EQ(info.FileVersion(), "1.0.0.0");
    EXPECT_EQ(info.ProductName(), "Vantrel");
    std::string v;
    info.GetVersionString(viCompanyName, v);
    EXPECT_EQ(v, "Morvane");
    info.GetVersionString(viLegalTrademarks, v);
    EXPECT_EQ(v, "") << "a missing key is empty, no error";
    EXPECT_TRUE(info.Flags().empty());
    EXPECT_EQ(GetProductVersionText(), "Vantrel 1.0.0.0");
    std::string t;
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
    r.fileFlagsMask = 0x2B;
    r.strings["ProductName"] = "Tool";
    platform::RegisterVersionRecord("/opt/tool/Tool.exe", r);
    const TVerInfoRes info("/opt/tool/Tool.exe");
    EXPECT_EQ(info.FileVersion(), "2.3.4.5");
    EXPECT_EQ(info.Flags(), (std::vector<std::string>{"Pre-release", "Private build", "Special build", "Debug"}));
    std::string t;
    GetProductVersionText("/opt/tool/Tool.exe", t);
    EXPECT_EQ(t, "Tool 2.3.4.5");
    platform::RegisterVersionRecord("/opt/tool/Tool.exe", std::nullopt);
    EXPECT_THROW(TVerInfoRes("/opt/tool/Tool.exe"), ENoVerInfoError);
    EXPECT_STREQ(VerInfoKeyName(viComments), "Comments");
}
