/*
 * Tests a settings store that maps registry-style key paths to INI files under a per-user config
 * folder, and the checks that decide whether a config or data folder belongs to the running user.
 * Plain tests cover path mapping, exact value round trips through the encoder, case-insensitive
 * lookup, removal and the mode of a new file. A fixture saves and restores HOME and the XDG
 * variables so tests can point the folders elsewhere. Root-only tests build folders and links
 * owned by uid 65534 to check that foreign or shared places are refused, writes are then dropped,
 * and the user's files stay untouched.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/Machine.h"
#include "platform/Mail.h"
#include "platform/Registry.h"
#include "tests/common/TestSupport.h"

using namespace platform;

TEST(Registry, KeyPathsMapToFilesBelowTheConfigFolder)
{
    // The expected config folder is the one under the test temp root, with a trailing slash, so
    // each key file below is compared as that folder plus a relative path.
    const std::string home = (vt::test::TempRoot() / "config").string() + "/";
    EXPECT_EQ(ConfigHome(), home);
    struct Case {
        const char* key;
        const char* file;
    } cases[] = {
        {"Software\\Morvane\\Vantrel", "Morvane/Vantrel.ini"},
        {"software\\Morvane\\Tool\\", "Morvane/Tool.ini"},
        {"Morvane\\..\\..\\etc", "Morvane/_/_/etc.ini"}, // never leaves the folder
        {"Software\\a/b", "a_b.ini"},
        {"", "settings.ini"},
    };
    // A leading "Software\" is dropped whatever its case, backslashes become folders, a trailing
    // separator is ignored, ".." and "/" become "_", and the empty key maps to settings.ini. For
    // example, "Software\\a/b" gives "a_b.ini". The key is streamed so a failure shows which case
    // broke.
    for (const Case& c : cases) EXPECT_EQ(RegistryKeyFile(c.key), home + c.file) << c.key;
}

TEST(Registry, ValuesRoundTripExactly)
{
    RegistryKey key("Software\\Morvane\\Vantrel");
    // Each value exercises the encoder: empty, edge spaces, line ends, quotes, a tab, a backslash,
    // an embedded NUL and control or high bytes. The NUL string is built with an explicit length
    // of 8 so it is not cut short at the NUL.
    const std::string values[] = {"plain", "", "  leading and trailing  ", "two\nlines\r\n", "\"quoted\"",
                                  "tab\there", "back\\slash", std::string("nul\0byte", 8), "\x01\x7F\xFF"};
    int i = 0;
    for (const std::string& v : values) {
        const std::string name = "v" + std::to_string(i++);
        ASSERT_TRUE(key.Write("File Properties", name, v));
        // Written under "File Properties" and read under the lower-case name, so section lookup
        // ignores case. "<missing>" equals none of the values, so a failed read cannot pass.
        EXPECT_EQ(key.Read("file properties", name).value_or("<missing>"), v) << name;
    }
    EXPECT_FALSE(key.Read("File Properties", "absent").has_value());
    // A second accessor on the same key sees the values.
    RegistryKey other("software\\morvane\\vantrel");
    // The key path and section differ only in case from the writer's, so both match
    // case-insensitively.
    EXPECT_EQ(other.Read("FILE PROPERTIES", "v0").value_or(""), "plain");
}

TEST(Registry, SectionsNamesAndRemoval)
{
    RegistryKey key("Software\\Morvane\\Vantrel");
    ASSERT_TRUE(key.Write("Settings", "dts", "1.1"));
    ASSERT_TRUE(key.Write("Report", "mX1", "6"));
    ASSERT_TRUE(key.Write("Settings", "dtl", "0.6"));
    // Sections and names come back in the order they were first written, not sorted.
    EXPECT_EQ(key.Sections(), (std::vector<std::string>{"Settings", "Report"}));
    EXPECT_EQ(key.Names("settings"), (std::vector<std::string>{"dts", "dtl"}));
    // The value name also matches case-insensitively: "DTS" removes "dts".
    ASSERT_TRUE(key.DeleteValue("Settings", "DTS"));
    EXPECT_EQ(key.Names("Settings"), (std::vector<std::string>{"dtl"}));
    ASSERT_TRUE(key.EraseSection("report"));
    EXPECT_EQ(key.Sections(), (std::vector<std::string>{"Settings"}));
}

TEST(Registry, EncodingIsPlainWhereThatIsExact)
{
    // A value that reads back unchanged stays bare, backslashes included. A leading space or a
    // newline forces quoting, with the newline written as \n.
    EXPECT_EQ(EncodeRegistryValue("Arial"), "Arial");
    EXPECT_EQ(EncodeRegistryValue("C:\\path"), "C:\\path");
    EXPECT_EQ(EncodeRegistryValue(" x"), "\" x\"");
    EXPECT_EQ(EncodeRegistryValue("a\nb"), "\"a\\nb\"");
    // Hand-edited files: a lone quote or a broken escape reads as written.
    EXPECT_EQ(DecodeRegistryValue("\""), "\"");
    EXPECT_EQ(DecodeRegistryValue("\"a\\x4\""), "ax4");
    EXPECT_EQ(DecodeRegistryValue("\"end\\\""), "end\\");
}

namespace {

// Sets the folders of the environment for one test and puts them back after it.
class HomeFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only variables that are set are recorded, so one that started unset is not recreated by
        // TearDown.
        for (const char* name : kNames)
            if (const char* v = std::getenv(name)) FSaved.emplace_back(name, v);
    }
    void TearDown() override
    {
        // Everything is unset first, so a variable a test set that was unset at the start ends up
        // unset again.
        for (const char* name : kNames) ::unsetenv(name);
        for (const auto& [name, value] : FSaved) ::setenv(name.c_str(), value.c_str(), 1);
    }
    static void Set(const char* name, const std::string& value)
    {
        // An empty value means "unset", so tests can remove a variable through the same call.
        if (value.empty())
            ::unsetenv(name);
        else
            ::setenv(name, value.c_str(), 1);
    }
    static constexpr const char* kNames[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"};

private:
    std::vector<std::pair<std::string, std::string>> FSaved;
};

} // namespace

TEST_F(HomeFolders, WithoutHomeTheAccountsOwnFolderIsTakenNeverASharedOne)
{
    for (const char* name : kNames) ::unsetenv(name);
    // With all three variables gone, the home folder is expected to come from the account entry of
    // the effective uid.
    const passwd* pw = ::getpwuid(::geteuid());
    ASSERT_NE(pw, nullptr);
    // A slash is appended unless the account's folder already ends in one.
    const std::string home = std::string(pw->pw_dir) + (std::string(pw->pw_dir).back() == '/' ? "" : "/");
    EXPECT_EQ(HomeFolder(), home);
    struct stat st{};
    // Config and data folders are only expected when that home is a directory owned by the
    // effective user; otherwise both are empty.
    const bool own = ::stat(pw->pw_dir, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
    EXPECT_EQ(ConfigHome(), own ? home + ".config/" : "");
    EXPECT_EQ(DataHome(), own ? home + ".local/share/" : "");
    // rfind with position 0 is a prefix test: the config folder must never start with /tmp/.
    EXPECT_NE(ConfigHome().rfind("/tmp/", 0), 0u);
}

TEST_F(HomeFolders, FoldersThatAreNotTheUsersOwnAreRefused)
{
    // Another account's folders (made here as root for the account "nobody").
    if (::geteuid() != 0) GTEST_SKIP() << "needs to make folders of another account";
    const std::filesystem::path root = vt::test::MakeTempDir("homes");
    const std::filesystem::path mine = root / "mine", theirs = root / "theirs", shared = root / "shared";
    std::filesystem::create_directories(mine);
    std::filesystem::create_directories(theirs);
    std::filesystem::create_directories(shared);
    // Owned by uid 65534, this folder belongs to another account.
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    // A folder everyone may write in, such as /tmp, where someone else made the folder first.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(::chown(shared.c_str(), 65534, 65534), 0);
    std::filesystem::create_directory_symlink(mine, root / "their-link");
    // lchown changes the link's owner, not its target's, so this link points at an own folder but
    // belongs to another account.
    ASSERT_EQ(::lchown((root / "their-link").c_str(), 65534, 65534), 0);
    std::filesystem::create_directory_symlink(mine, root / "my-link");
    const struct {
        const char* name;
        std::filesystem::path config;
        bool accepted;
    } cases[] = {
        {"own folder", mine, true},
        {"not yet made, below an own folder", mine / "a" / "b", true},
        {"own link to an own folder", root / "my-link", true},
        {"another account's folder", theirs, false},
        {"not yet made, in a shared folder", shared / ".config", false},
        {"another account's link to an own folder", root / "their-link", false},
        {"relative", "config", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Set("XDG_CONFIG_HOME", c.config.string());
        Set("XDG_DATA_HOME", c.config.string());
        EXPECT_EQ(IsOwnFolder(c.config.string()), c.accepted);
        // A relative path is not taken from the environment, so only IsOwnFolder is checked for
        // it.
        if (c.config.is_relative()) continue; // not taken from the environment at all
        EXPECT_EQ(ConfigHome(), c.accepted ? c.config.string() + "/" : "");
        EXPECT_EQ(DataHome(), c.accepted ? c.config.string() + "/" : "");
    }
    // No folder of one's own: settings are neither read from nor written to anywhere; the
    // program runs on without them.
    Set("XDG_CONFIG_HOME", shared / ".config");
    RegistryKey key("Software\\Morvane\\Vantrel");
    // With no accepted folder there is no file name. Write and EraseSection still report success
    // while Read finds nothing, and nothing is created in the shared folder.
    EXPECT_EQ(key.FileName(), "");
    EXPECT_TRUE(key.Write("Settings", "Duty", "12"));
    EXPECT_TRUE(key.EraseSection("Settings"));
    EXPECT_FALSE(key.Read("Settings", "Duty").has_value());
    EXPECT_TRUE(std::filesystem::is_empty(shared));
    // A home of another account counts as none.
    Set("XDG_CONFIG_HOME", "");
    Set("XDG_DATA_HOME", "");
    // HOME set to another account's folder, with no XDG values, also leaves both folders empty.
    Set("HOME", theirs.string());
    EXPECT_EQ(ConfigHome(), "");
    EXPECT_EQ(DataHome(), "");
}

TEST_F(HomeFolders, AFolderBelowTheRootThatIsNotTheUsersOwnIsRefused)
{
    // Folders and links of another account (uid 65534) can only be made as root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "making folders and links of another account (uid 65534) needs root; this process is not root";
    namespace fs = std::filesystem;
    const fs::path root = vt::test::MakeTempDir("below");
    // A file of the user's that a planted link points at.
    const fs::path victim = root / "notes.txt";
    vt::test::WriteFileBytes(victim, "the user's own text\n");
    // A folder that everyone may write in and only owners remove from, made by another account.
    const fs::path shared = root / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(::chown(shared.c_str(), 65534, 65534), 0);
    auto planted = [](const fs::path& link, const fs::path& to) {
        fs::create_symlink(to, link);
        // The link is handed to uid 65534 so it counts as planted by another account; false if
        // that failed.
        return ::lchown(link.c_str(), 65534, 65534) == 0;
    };
    const struct {
        const char* name;
        // Makes the Morvane folder below the (own) root; false when that failed.
        std::function<bool(const fs::path& morvane, const fs::path& sharedBelow)> make;
        bool accepted;
    } cases[] = {
        {"a link of the user's into a sticky folder of another account, holding a planted link",
         [&](const fs::path& morvane, const fs::path& sharedBelow) {
             fs::create_directory(sharedBelow);
             fs::create_directory_symlink(sharedBelow, morvane);
             // The sticky folder holds links to the user's file and its folder; a store that
             // followed them would write into notes.txt.
             return ::chown(sharedBelow.c_str(), 65534, 65534) == 0 && ::chmod(sharedBelow.c_str(), 01777) == 0 &&
                    planted(sharedBelow / "Vantrel.ini", victim) && planted(sharedBelow / "Mail", victim.parent_path());
         }, false},
        {"a folder of another account", [](const fs::path& morvane, const fs::path&) {
             fs::create_directory(morvane);
             return ::chown(morvane.c_str(), 65534, 65534) == 0;
         }, false},
        {"a link of the user's to a folder of the user's", [&](const fs::path& morvane, const fs::path&) {
             fs::create_directory(root / "elsewhere");
             fs::create_directory_symlink(root / "elsewhere", morvane);
             return true;
         }, true},
        {"not made yet", [](const fs::path&, const fs::path&) { return true; }, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path home = root / ("home" + std::to_string(n));
        // n gives each case a fresh home and a fresh folder in the shared area.
        const fs::path sharedBelow = shared / ("folder" + std::to_string(n++));
        fs::create_directories(home);
        ASSERT_TRUE(c.make(home / "Morvane", sharedBelow));
        Set("XDG_CONFIG_HOME", home.string());
        Set("XDG_DATA_HOME", home.string());
        EXPECT_EQ(OwnSubFolder(home.string(), "Morvane/"), c.accepted ? home.string() + "/Morvane/" : "");
        EXPECT_EQ(MailFolder(), c.accepted ? home.string() + "/Morvane/Mail/" : "");
        RegistryKey key("Software\\Morvane\\Vantrel");
        EXPECT_EQ(key.FileName(), c.accepted ? home.string() + "/Morvane/Vantrel.ini" : "");
        // Refused: the settings are dropped as without any folder of one's own.
        EXPECT_TRUE(key.Write("Settings", "Duty", "20"));
        EXPECT_EQ(key.Read("Settings", "Duty").value_or("none"), c.accepted ? "20" : "none");
        // No case may change the user's file through a planted link.
        EXPECT_EQ(vt::test::ReadFileBytes(victim), "the user's own text\n");
    }
    // The settings file itself may be a link of the user's: the folder it leads to counts.
    const struct {
        const char* name;
        fs::path to;
        bool accepted;
    } files[] = {
        {"a link of the user's to a file of the user's", victim, true},
        {"a link of the user's into a sticky folder of another account", shared / "settings.ini", false},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const fs::path home = root / ("home" + std::to_string(n++));
        fs::create_directories(home / "Morvane");
        // n keeps counting from the cases above, so these homes do not clash with theirs. The link
        // target need not exist; the folder it leads into decides acceptance.
        fs::create_symlink(f.to, home / "Morvane" / "Vantrel.ini");
        Set("XDG_CONFIG_HOME", home.string());
        EXPECT_EQ(RegistryKeyFile("Software\\Morvane\\Vantrel"), f.accepted ? home.string() + "/Morvane/Vantrel.ini" : "");
    }
}

TEST(Registry, ANewSettingsStoreIsTheUsersAlone)
{
    // With umask 022 a plain new file would be 0644, so 0600 shows the store sets the mode itself.
    // The old mask is kept to restore it.
    const mode_t mask = ::umask(022);
    RegistryKey key("Software\\Morvane\\Private");
    std::error_code ec;
    // Removes any earlier file so Write must create one; the error code keeps a missing file from
    // throwing.
    std::filesystem::remove(key.FileName(), ec);
    ASSERT_TRUE(key.Write("Settings", "Duty", "12"));
    struct stat st{};
    ASSERT_EQ(::stat(key.FileName().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ::umask(mask);
}
