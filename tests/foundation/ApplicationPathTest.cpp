/*
 * Checks how the program picks its working folder and its shared data folder. Normally both follow
 * the executable's folder, and setters override them until InitApplicationPaths derives them
 * again. When the install folder is read-only, ApplicationDirFor makes a per-user folder below
 * XDG_DATA_HOME and seeds it with copies of the install's data files, keeping copies the user
 * already has, keeping time stamps and making the copies writable. It falls back to the install
 * folder when no user folder can be made or the one found is not the user's own. When run as root,
 * the tests drop to account 65534 around each call, since root may write anywhere.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "foundation/MvApplicationPath.h"
#include "platform/Machine.h"
#include "tests/common/ScratchFolder.h"
#include "tests/common/TestSupport.h"

TEST(ApplicationPath, FoldersFollowTheExecutable)
{
    const std::string bin = platform::ExecutableDir();
    // The test binary's folder is writable, so it is the program folder.
    EXPECT_EQ(ApplicationDir(), bin);
    // Two parent_path calls climb to the grandparent because the folder ends in a slash: "/x/bin/"
    // first loses the slash as "/x/bin", then gives "/x".
    const std::string parent = std::filesystem::path(bin).parent_path().parent_path().string();
    EXPECT_EQ(SharedDataDir(), parent + "/share/Morvane/");
}

TEST(ApplicationPath, SettersWin)
{
    // The setter adds the trailing slash the given path lacked.
    SetApplicationDir("/opt/vantrel");
    SetSharedDataDir("/opt/share/Morvane/");
    EXPECT_EQ(ApplicationDir(), "/opt/vantrel/");
    EXPECT_EQ(SharedDataDir(), "/opt/share/Morvane/");
    // InitApplicationPaths drops the set values and derives the folders from the executable again.
    InitApplicationPaths();
    EXPECT_EQ(ApplicationDir(), platform::ExecutableDir());
}

TEST(ApplicationPath, ReadOnlyInstallUsesASeededUserFolder)
{
    namespace fs = std::filesystem;
    const std::string install = vt::scratch::MakeFolder("vt-install").string();
    const std::string dataHome = vt::scratch::MakeFolder("vt-datahome").string();
    vt::test::WriteFileBytes(install + "/Tubes.ini", "[Copper]\r\n");
    vt::test::WriteFileBytes(install + "/Limits.ini", "[Suction]\r\n");
    vt::test::WriteFileBytes(install + "/vantrel", "binary");
    fs::create_directories(install + "/help");
    vt::test::WriteFileBytes(install + "/help/Vantrel.htm", "<html>");
    // The program file gets execute bits, the data files plain 0644, like a real install.
    fs::permissions(install + "/vantrel", fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    for (const char* f : {"/Tubes.ini", "/Limits.ini", "/help/Vantrel.htm"})
        fs::permissions(install + f, fs::perms(0644));
    fs::permissions(install + "/help", fs::perms(0755));
    // The install folder is made 0555 last, after its contents are written, so ApplicationDirFor
    // finds it unwritable.
    fs::permissions(install, fs::perms(0555));
    // The user's own edited copy stays as it is.
    fs::create_directories(dataHome + "/Morvane/Vantrel");
    vt::test::WriteFileBytes(dataHome + "/Morvane/Vantrel/Limits.ini", "[Mine]\r\n");
    // As root the folder modes would not block writes, so the data folders are handed to account
    // 65534 and the call runs under that effective uid.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(dataHome.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown((dataHome + "/Morvane").c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown((dataHome + "/Morvane/Vantrel").c_str(), 65534, 65534), 0);
    }
    // XDG_DATA_HOME points the per-user folder into the scratch folder instead of the real home.
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    if (root) {
        ASSERT_EQ(::seteuid(65534), 0);
    }
    const std::string dir = ApplicationDirFor(install);
    if (root) {
        // The effective uid goes back to 0 before the checks, so a failed EXPECT cannot leave
        // later tests running as account 65534.
        ASSERT_EQ(::seteuid(0), 0);
    }
    EXPECT_EQ(dir, dataHome + "/Morvane/Vantrel/");
    EXPECT_EQ(vt::test::ReadFileBytes(dir + "Tubes.ini"), "[Copper]\r\n");
    // Limits.ini already existed in the user folder, so seeding left it alone while Tubes.ini,
    // which was missing there, was copied.
    EXPECT_EQ(vt::test::ReadFileBytes(dir + "Limits.ini"), "[Mine]\r\n");
    EXPECT_EQ(vt::test::ReadFileBytes(dir + "help/Vantrel.htm"), "<html>");
    EXPECT_FALSE(fs::exists(dir + "vantrel")) << "programs are not copied";
    vt::scratch::RemoveFolder(install);
    vt::scratch::RemoveFolder(dataHome);
}

namespace {
// A read-only install folder; removed again by the destructor.
struct ReadOnlyInstall {
    std::string dir;
    // Files are written first and folders locked afterwards; 0555 still lets a folder be listed,
    // so the recursive walk goes on below a folder it has just locked.
    explicit ReadOnlyInstall(const std::vector<std::pair<std::string, std::string>>& files)
    {
        namespace fs = std::filesystem;
        dir = vt::scratch::MakeFolder("vt-install").string();
        for (const auto& [name, bytes] : files) {
            fs::create_directories(fs::path(dir + "/" + name).parent_path());
            vt::test::WriteFileBytes(dir + "/" + name, bytes);
            fs::permissions(dir + "/" + name, fs::perms(0644));
        }
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_directory()) fs::permissions(e.path(), fs::perms(0555));
        fs::permissions(dir, fs::perms(0555));
    }
    // The destructor removes the folder even when an ASSERT ends the test early.
    ~ReadOnlyInstall() { vt::scratch::RemoveFolder(dir); }
};

// A scratch folder outside the test's private root, so that another user can reach it.
struct ScratchDir {
    std::string dir;
    // 0755 lets account 65534 enter a folder made by root.
    ScratchDir() : dir(vt::scratch::MakeFolder("vt-scratch").string())
    {
        std::filesystem::permissions(dir, std::filesystem::perms(0755));
    }
    ~ScratchDir() { vt::scratch::RemoveFolder(dir); }
};

// ApplicationDirFor as an unprivileged user (the tests may run as root, who may write anywhere).
std::string ApplicationDirAsUser(const std::string& exeDir, const std::string& dataHome)
{
    const bool root = ::geteuid() == 0;
    if (root) {
        namespace fs = std::filesystem;
        std::error_code ec;
        // Everything below the data home, then the data home itself, is handed to account 65534 so
        // that it owns what it writes in; the error_code keeps a missing or non-folder data home
        // from throwing and chown results are ignored.
        for (const auto& e : fs::recursive_directory_iterator(dataHome, ec)) (void)::chown(e.path().c_str(), 65534, 65534);
        (void)::chown(dataHome.c_str(), 65534, 65534);
        // A failed seteuid throws, since going on would run the call as root.
        if (::seteuid(65534) != 0) throw std::runtime_error("seteuid");
    }
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    const std::string dir = ApplicationDirFor(exeDir);
    // The uid is restored before returning; a failure throws rather than leaving the process as
    // account 65534.
    if (root && ::seteuid(0) != 0) throw std::runtime_error("seteuid back");
    return dir;
}
} // namespace

TEST(ApplicationPath, SeedingCopiesOnlyDataFiles)
{
    // The executable may sit in a shared folder such as /usr/bin: only its data files are copied.
    const ReadOnlyInstall install({{"Tubes.ini", "[Copper]"},
                                   {"Vantrel.ini", "[Data files]"},
                                   {"letterhead.txt", "Morvane"},
                                   {"reportlogo.gif", "GIF89a"},
                                   {"README", "other program's notes"},
                                   {"libother.so.1", "\x7F" "ELF"},
                                   {"other.conf", "x=1"},
                                   {"help/Vantrel.htm", "<html>"},
                                   {"help/picture.png", "png"},
                                   {"locale/de.qm", "qm"}});
    const ScratchDir dataHome;
    const std::string dir = ApplicationDirAsUser(install.dir, dataHome.dir);
    ASSERT_EQ(dir, dataHome.dir + "/Morvane/Vantrel/");
    // In this set, the .ini, .txt and .gif files at the top and everything under help are copied;
    // README, the shared library, the .conf file and the locale folder are not.
    struct Case {
        const char* name;
        bool copied;
    } cases[] = {
        {"Tubes.ini", true},         {"Vantrel.ini", true},     {"letterhead.txt", true},
        {"reportlogo.gif", true},    {"help/Vantrel.htm", true}, {"help/picture.png", true},
        {"README", false},           {"libother.so.1", false},  {"other.conf", false},
        {"locale", false},
    };
    // exists also covers folders, so the locale entry checks that the folder itself was not made.
    for (const Case& c : cases) EXPECT_EQ(std::filesystem::exists(dir + c.name), c.copied) << c.name;
}

TEST(ApplicationPath, WithoutAUserFolderTheInstallIsReadInPlace)
{
    const ReadOnlyInstall install(std::vector<std::pair<std::string, std::string>>{{"Tubes.ini", "[Copper]"}});
    // XDG_DATA_HOME names a plain file: no folder can be made below it.
    const ScratchDir blocked;
    vt::test::WriteFileBytes(blocked.dir + "/file", "x");
    const std::string dir = ApplicationDirAsUser(install.dir, blocked.dir + "/file");
    // The install folder is used directly, with a slash added, and its files are read where they
    // are.
    EXPECT_EQ(dir, install.dir + "/");
    EXPECT_EQ(vt::test::ReadFileBytes(dir + "Tubes.ini"), "[Copper]");
}

TEST(ApplicationPath, SeededCopiesKeepTheInstalledTimeStampsAndAreTheUsersToEdit)
{
    // The start-up merge knows an untouched copy by its time stamp; the installed files may be
    // read-only, the user's copies must not be.
    const ReadOnlyInstall install({{"Tubes.ini", "[Copper]"}, {"help/Vantrel.htm", "<html>"}});
    for (const char* f : {"/Tubes.ini", "/help/Vantrel.htm"}) {
        // utimensat takes the access time, then the modification time; only the modification time,
        // nanoseconds included, must survive the copy.
        const struct timespec times[2] = {{1'600'000'000, 123}, {1'600'000'000, 456}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (install.dir + f).c_str(), times, 0), 0);
        // The installed files are made read-only so that the 0644 checked below cannot have come
        // from them.
        std::filesystem::permissions(install.dir + f, std::filesystem::perms(0444));
    }
    const ScratchDir dataHome;
    const std::string dir = ApplicationDirAsUser(install.dir, dataHome.dir);
    for (const char* f : {"Tubes.ini", "help/Vantrel.htm"}) {
        struct stat st{};
        ASSERT_EQ(::stat((dir + f).c_str(), &st), 0) << f;
        EXPECT_EQ(st.st_mtim.tv_sec, 1'600'000'000) << f;
        EXPECT_EQ(st.st_mtim.tv_nsec, 456) << f;
        // Masking with 0777 keeps only the permission bits and drops the file-type bits of
        // st_mode.
        EXPECT_EQ(st.st_mode & 0777, 0644u) << f;
    }
}

TEST(ApplicationPath, AUserFolderThatIsNotTheUsersOwnIsNotSeeded)
{
    // Acting as the account 65534 with folders of another one (root) needs root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as uid 65534 among folders of another account needs root; this process is not root";
    namespace fs = std::filesystem;
    const ReadOnlyInstall install(std::vector<std::pair<std::string, std::string>>{{"Tubes.ini", "[Copper]"}});
    const ScratchDir scratch;
    // A folder everyone may write in and only owners remove from (as /tmp), of another account.
    const fs::path shared = scratch.dir + "/shared";
    fs::create_directory(shared);
    // The leading 1 is the sticky bit; the folder belongs to root, the account the process runs as
    // here.
    fs::permissions(shared, fs::perms(01777));
    // In the middle case the folder is made while still root, so it belongs to an account other
    // than 65534 and is not seeded.
    const struct {
        const char* name;
        // Makes the Morvane folder below the data root; false when that failed.
        std::function<bool(const fs::path& morvane, const fs::path& sharedBelow)> make;
        bool seeded;
    } cases[] = {
        {"a link of the user's into a sticky folder of another account",
         [](const fs::path& morvane, const fs::path& sharedBelow) {
             fs::create_directories(sharedBelow / "Vantrel");
             // lchown changes the link itself, not its target, so the link is the user's while the
             // folder it leads to stays root's.
             fs::create_directory_symlink(sharedBelow, morvane);
             return ::lchown(morvane.c_str(), 65534, 65534) == 0;
         }, false},
        {"a folder of another account",
         [](const fs::path& morvane, const fs::path&) { return fs::create_directory(morvane); }, false},
        {"a link of the user's to a folder of the user's",
         [](const fs::path& morvane, const fs::path&) {
             fs::create_directory(morvane.parent_path() / "elsewhere");
             fs::create_directory_symlink(morvane.parent_path() / "elsewhere", morvane);
             // Both the target folder and the link are given to account 65534, so following the
             // link ends in the user's own folder, which is seeded.
             return ::chown((morvane.parent_path() / "elsewhere").c_str(), 65534, 65534) == 0 &&
                    ::lchown(morvane.c_str(), 65534, 65534) == 0;
         }, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh data home numbered by n, and n++ below gives each its own shared
        // subfolder, so one case's folders cannot affect the next.
        const fs::path dataHome = scratch.dir + "/data" + std::to_string(n);
        fs::create_directory(dataHome);
        ASSERT_EQ(::chown(dataHome.c_str(), 65534, 65534), 0);
        ASSERT_TRUE(c.make(dataHome / "Morvane", shared / ("folder" + std::to_string(n++))));
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        ASSERT_EQ(::seteuid(65534), 0);
        const std::string dir = ApplicationDirFor(install.dir);
        ASSERT_EQ(::seteuid(0), 0);
        // Unseeded cases fall back to the install folder with a trailing slash; seeded ones use
        // the per-user folder.
        EXPECT_EQ(dir, c.seeded ? dataHome.string() + "/Morvane/Vantrel/" : install.dir + "/");
        EXPECT_EQ(fs::exists(dataHome / "Morvane" / "Vantrel" / "Tubes.ini"), c.seeded);
    }
}
