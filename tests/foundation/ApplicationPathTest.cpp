#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "foundation/MvApplicationPath.h"
#include "platform/Machine.h"
#include "tests/common/TestSupport.h"

TEST(ApplicationPath, FoldersFollowTheExecutable)
{
    const std::string bin = platform::ExecutableDir();
    // The test binary's folder is writable, so it is the program folder.
    EXPECT_EQ(ApplicationDir(), bin);
    const std::string parent = std::filesystem::path(bin).parent_path().parent_path().string();
    EXPECT_EQ(SharedDataDir(), parent + "/share/Morvane/");
}

TEST(ApplicationPath, SettersWin)
{
    SetApplicationDir("/opt/vantrel");
    SetSharedDataDir("/opt/share/Morvane/");
    EXPECT_EQ(ApplicationDir(), "/opt/vantrel/");
    EXPECT_EQ(SharedDataDir(), "/opt/share/Morvane/");
    InitApplicationPaths();
    EXPECT_EQ(ApplicationDir(), platform::ExecutableDir());
}

TEST(ApplicationPath, ReadOnlyInstallUsesASeededUserFolder)
{
    namespace fs = std::filesystem;
    std::string install = (fs::temp_directory_path() / "vt-install-XXXXXX").string();
    std::string dataHome = (fs::temp_directory_path() / "vt-datahome-XXXXXX").string();
    ASSERT_NE(mkdtemp(install.data()), nullptr);
    ASSERT_NE(mkdtemp(dataHome.data()), nullptr);
    vt::test::WriteFileBytes(install + "/Tubes.ini", "[Copper]\r\n");
    vt::test::WriteFileBytes(install + "/Limits.ini", "[Suction]\r\n");
    vt::test::WriteFileBytes(install + "/vantrel", "binary");
    fs::create_directories(install + "/help");
    vt::test::WriteFileBytes(install + "/help/Vantrel.htm", "<html>");
    fs::permissions(install + "/vantrel", fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    for (const char* f : {"/Tubes.ini", "/Limits.ini", "/help/Vantrel.htm"})
        fs::permissions(install + f, fs::perms(0644));
    fs::permissions(install + "/help", fs::perms(0755));
    fs::permissions(install, fs::perms(0555));
    // The user's own edited copy stays as it is.
    fs::create_directories(dataHome + "/Morvane/Vantrel");
    vt::test::WriteFileBytes(dataHome + "/Morvane/Vantrel/Limits.ini", "[Mine]\r\n");
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(dataHome.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown((dataHome + "/Morvane").c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown((dataHome + "/Morvane/Vantrel").c_str(), 65534, 65534), 0);
    }
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    if (root) {
        ASSERT_EQ(::seteuid(65534), 0);
    }
    const std::string dir = ApplicationDirFor(install);
    if (root) {
        ASSERT_EQ(::seteuid(0), 0);
    }
    EXPECT_EQ(dir, dataHome + "/Morvane/Vantrel/");
    EXPECT_EQ(vt::test::ReadFileBytes(dir + "Tubes.ini"), "[Copper]\r\n");
    EXPECT_EQ(vt::test::ReadFileBytes(dir + "Limits.ini"), "[Mine]\r\n");
    EXPECT_EQ(vt::test::ReadFileBytes(dir + "help/Vantrel.htm"), "<html>");
    EXPECT_FALSE(fs::exists(dir + "vantrel")) << "programs are not copied";
    fs::permissions(install, fs::perms(0755));
    fs::remove_all(install);
    fs::remove_all(dataHome);
}
