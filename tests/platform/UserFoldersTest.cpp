// The test processes' own folders: every per-user folder a test may write lies below the
// process's scratch tree, whatever the environment of the user who runs the tests holds.
#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/common/TestSupport.h"

namespace fs = std::filesystem;

namespace {

bool Below(const std::string& path, const fs::path& root)
{
    const std::string r = root.string() + "/";
    return path.rfind(r, 0) == 0;
}

// The per-user folders as the desktop of a typical user sets them.
const char* const kUserVariables[] = {"HOME",           "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                      "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"};

} // namespace

TEST(UserFolders, EveryPerUserFolderLiesBelowTheScratchTree)
{
    // A user whose desktop names every folder: none of it may stay in force.
    const fs::path user = vt::test::MakeTempDir("the-users-own");
    for (const char* name : kUserVariables) {
        const fs::path dir = user / name;
        fs::create_directories(dir);
        setenv(name, dir.c_str(), 1);
    }
    const fs::path scratch = vt::test::MakeTempDir("scratch");
    vt::test::PointUserFoldersAt(scratch);

    for (const char* name : kUserVariables) {
        SCOPED_TRACE(name);
        const char* value = std::getenv(name);
        ASSERT_NE(value, nullptr);
        EXPECT_TRUE(Below(value, scratch)) << value;
        EXPECT_TRUE(fs::is_directory(value));
    }
    const struct {
        const char* name;
        QStandardPaths::StandardLocation location;
    } locations[] = {
        {"cache (mailed pages)", QStandardPaths::GenericCacheLocation},
        {"application cache", QStandardPaths::CacheLocation},
        {"data", QStandardPaths::GenericDataLocation},
        {"config", QStandardPaths::GenericConfigLocation},
        {"runtime", QStandardPaths::RuntimeLocation},
        {"temporary files", QStandardPaths::TempLocation},
        {"home", QStandardPaths::HomeLocation},
    };
    for (const auto& l : locations) {
        SCOPED_TRACE(l.name);
        const std::string path = QStandardPaths::writableLocation(l.location).toStdString();
        EXPECT_TRUE(Below(path, scratch)) << path;
    }
    EXPECT_TRUE(Below(QDir::tempPath().toStdString(), scratch));
    EXPECT_TRUE(Below(fs::temp_directory_path().string(), scratch));

    vt::test::PointUserFoldersAt(vt::test::TempRoot());
}

TEST(UserFolders, TheProcessStartsWithItsOwnFolders)
{
    for (const char* name : kUserVariables) {
        SCOPED_TRACE(name);
        const char* value = std::getenv(name);
        ASSERT_NE(value, nullptr);
        EXPECT_TRUE(Below(value, vt::test::TempRoot())) << value;
    }
}
