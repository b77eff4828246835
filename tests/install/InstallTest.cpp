// The installation: its layout, and the installed program started from a prefix it cannot write,
// bringing a newer installed tube file into the user's copy once.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/common/ScratchFolder.h"
#include "tests/common/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// The account the program runs as where the tests run as root (who may write anywhere).
constexpr uid_t kNobody = 65534;

bool Root() { return ::geteuid() == 0; }

// A folder below /tmp that another account can reach; removed again with everything in it.
struct Scratch {
    fs::path dir;
    Scratch() : dir(vt::scratch::MakeFolder("vt-install-test")) { fs::permissions(dir, fs::perms(0755)); }
    ~Scratch() { vt::scratch::RemoveFolder(dir); }
};

void Install(const fs::path& prefix)
{
    const std::string cmd = std::string("\"") + VT_CMAKE_COMMAND + "\" --install \"" + VT_BINARY_DIR + "\" --prefix \"" +
                            prefix.string() + "\" > \"" + prefix.string() + ".log\" 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << vt::test::ReadFileBytes(prefix.string() + ".log");
}

// Installs as `cmake --install` does, by the build's install script, and returns the files the
// script recorded for install_manifest.txt (read from the script's own list: the manifest file in
// the build tree is shared by every install running at the same time).
std::set<std::string> InstallRecorded(const fs::path& prefix)
{
    const fs::path script = prefix.string() + ".cmake";
    const fs::path listed = prefix.string() + ".listed";
    vt::test::WriteFileBytes(script, "set(CMAKE_INSTALL_PREFIX \"" + prefix.string() + "\")\n"
                                     "include(\"" VT_BINARY_DIR "/cmake_install.cmake\")\n"
                                     "string(REPLACE \";\" \"\\n\" listed \"${CMAKE_INSTALL_MANIFEST_FILES}\")\n"
                                     "file(WRITE \"" + listed.string() + "\" \"${listed}\\n\")\n");
    const std::string cmd = std::string("\"") + VT_CMAKE_COMMAND + "\" -P \"" + script.string() + "\" > \"" +
                            prefix.string() + ".log\" 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << vt::test::ReadFileBytes(prefix.string() + ".log");
    std::set<std::string> files;
    std::istringstream in(fs::exists(listed) ? vt::test::ReadFileBytes(listed) : std::string());
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) files.insert(line);
    return files;
}

// Nobody may write the installation: folders r-x, data files r--, the program r-x.
void MakeReadOnly(const fs::path& prefix, bool readOnly)
{
    for (const auto& e : fs::recursive_directory_iterator(prefix)) {
        if (e.is_directory()) continue;
        const bool exe = (e.status().permissions() & fs::perms::owner_exec) != fs::perms::none;
        fs::permissions(e.path(), fs::perms(readOnly ? (exe ? 0555 : 0444) : (exe ? 0755 : 0644)));
    }
    for (const auto& e : fs::recursive_directory_iterator(prefix))
        if (e.is_directory()) fs::permissions(e.path(), fs::perms(readOnly ? 0555 : 0755));
    fs::permissions(prefix, fs::perms(readOnly ? 0555 : 0755));
}

void Own(const fs::path& dir)
{
    if (!Root()) return;
    ASSERT_EQ(::chown(dir.c_str(), kNobody, kNobody), 0);
    for (const auto& e : fs::recursive_directory_iterator(dir)) ASSERT_EQ(::lchown(e.path().c_str(), kNobody, kNobody), 0);
}

// The user's folders for the program's environment.
struct UserFolders {
    fs::path home, config, data, runtime;
    explicit UserFolders(const fs::path& base)
        : home(base / "home"), config(base / "config"), data(base / "data"), runtime(base / "runtime")
    {
        for (const fs::path& p : {home, config, data, runtime}) fs::create_directories(p);
        fs::permissions(runtime, fs::perms(0700));
    }
    fs::path ProgramDir() const { return data / "Morvane" / "Vantrel"; }
};

// Starts the installed program offscreen as the user, waits until its start-up has passed the
// data-file merge (the limit file it writes when missing appears), and ends it.
void StartOnce(const fs::path& exe, const UserFolders& user, const fs::path& log)
{
    const fs::path limits = user.ProgramDir() / "Limits.ini";
    std::error_code ec;
    fs::remove(limits, ec);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        if (Root() && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(126);
        ::setenv("HOME", user.home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", user.config.c_str(), 1);
        ::setenv("XDG_DATA_HOME", user.data.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", user.runtime.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool started = false;
    int status = 0;
    bool ended = false;
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::exists(limits, ec)) {
            started = true;
            break;
        }
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(started) << "the program did not get past the merge (a question shown?); its output:\n"
                         << vt::test::ReadFileBytes(log);
}

std::string Slurp(const fs::path& p)
{
    std::error_code ec;
    return fs::exists(p, ec) ? vt::test::ReadFileBytes(p) : std::string("<missing>");
}

} // namespace

TEST(Installation, LaysOutTheProgramItsDataAndADesktopEntry)
{
    const Scratch scratch;
    const fs::path prefix = scratch.dir / "prefix";
    Install(prefix);
    struct Case {
        const char* path;
        bool executable;
    } cases[] = {
        {"bin/vantrel", true},
        {"bin/vantrel.ini", false},
        {"bin/Tubes.ini", false},
        {"bin/help/Vantrel.htm", false},
        {"share/Morvane/ZavEro8.rdf", false},
        {"share/applications/vantrel.desktop", false},
        {"share/icons/hicolor/scalable/apps/vantrel.svg", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const fs::path p = prefix / c.path;
        ASSERT_TRUE(fs::is_regular_file(p));
        EXPECT_EQ((fs::status(p).permissions() & fs::perms::owner_exec) != fs::perms::none, c.executable);
    }
    // Every program-folder data file of the source is installed beside the program, and nothing else.
    for (const auto& e : fs::recursive_directory_iterator(vt::test::SourceDataDir())) {
        if (e.is_directory()) continue;
        const fs::path rel = fs::relative(e.path(), vt::test::SourceDataDir());
        if (rel == "ZavEro8.rdf" || rel.filename().string().rfind("README", 0) == 0) {
            EXPECT_FALSE(fs::exists(prefix / "bin" / rel)) << rel;
            continue;
        }
        EXPECT_EQ(vt::test::ReadFileBytes(prefix / "bin" / rel), vt::test::ReadFileBytes(e.path())) << rel;
    }
    EXPECT_FALSE(fs::exists(prefix / "bin" / "ZavEro8.rdf"));
    EXPECT_FALSE(fs::exists(prefix / "bin" / "Limits.ini")) << "the program writes it for each user";
    EXPECT_EQ(vt::test::ReadFileBytes(prefix / "share/Morvane/ZavEro8.rdf"),
              vt::test::ReadFileBytes(vt::test::SourceDataDir() / "ZavEro8.rdf"));
    // The desktop entry names the installed program and icon of this prefix.
    const std::string entry = vt::test::ReadFileBytes(prefix / "share/applications/vantrel.desktop");
    EXPECT_NE(entry.find("\nExec=\"" + (prefix / "bin/vantrel").string() + "\"\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nIcon=" + (prefix / "share/icons/hicolor/scalable/apps/vantrel.svg").string() + "\n"),
              std::string::npos)
        << entry;
    EXPECT_EQ(entry.find('@'), std::string::npos) << "no placeholder left: " << entry;
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
    // The program's own file lists the tube file for the start-up merge.
    const std::string ini = vt::test::ReadFileBytes(prefix / "bin/vantrel.ini");
    EXPECT_NE(ini.find("[Data files]"), std::string::npos);
    EXPECT_NE(ini.find("\nTubes.ini=%ProgramDir%,%InstallDir%,"), std::string::npos);
}

TEST(Installation, EveryInstalledFileIsListedForItsRemoval)
{
    // The README's removal advice deletes what install_manifest.txt lists: a file left out of
    // it would stay behind.
    const Scratch scratch;
    const fs::path prefix = scratch.dir / "prefix";
    const std::set<std::string> listed = InstallRecorded(prefix);
    std::set<std::string> installed;
    for (const auto& e : fs::recursive_directory_iterator(prefix))
        if (!e.is_directory()) installed.insert(e.path().string());
    for (const std::string& f : installed) EXPECT_TRUE(listed.count(f)) << "not listed: " << f;
    for (const std::string& f : listed) EXPECT_TRUE(installed.count(f)) << "listed, not installed: " << f;
    EXPECT_TRUE(listed.count((prefix / "share/applications/vantrel.desktop").string()));
}

TEST(Installation, ANewerInstalledTubeFileReachesTheUsersCopyOnce)
{
    const Scratch scratch;
    const fs::path prefix = scratch.dir / "prefix";
    Install(prefix);
    MakeReadOnly(prefix, true);
    const UserFolders user(scratch.dir / "user");
    Own(scratch.dir / "user");
    const fs::path log = scratch.dir / "program.log";
    const fs::path exe = prefix / "bin" / "vantrel";
    const fs::path installedTubes = prefix / "bin" / "Tubes.ini";
    const fs::path userTubes = user.ProgramDir() / "Tubes.ini";
    const std::string shipped = vt::test::ReadFileBytes(installedTubes);

    // First start: the user folder gets its copy.
    StartOnce(exe, user, log);
    ASSERT_EQ(Slurp(userTubes), shipped);
    // The copy is the user's to edit (the program's tube editor writes it).
    EXPECT_NE(fs::status(userTubes).permissions() & fs::perms::owner_write, fs::perms::none);

    // The user adds a set of their own; an update then delivers a newer file with one more set.
    const std::string edited = shipped + "\r\n[My Own Set]\r\nImperialOD=1/2\r\nMetricNom=12\r\n";
    vt::test::WriteFileBytes(userTubes, edited);
    const std::string newSet = "[Thin Wall Copper]\r\nImperialOD=1/4,3/8\r\nMetricNom=6,10\r\nMetricOD=6.350,9.525\r\n"
                               "WallThickness=0.50,0.50\r\nMetricID=5.350,8.525\r\n";
    MakeReadOnly(prefix, false);
    vt::test::WriteFileBytes(installedTubes, shipped + "\r\n" + newSet);
    const auto later = fs::last_write_time(installedTubes) + std::chrono::seconds(60);
    fs::last_write_time(installedTubes, later);
    MakeReadOnly(prefix, true);

    // Second start: the new set is added without a question, the user's value stays.
    StartOnce(exe, user, log);
    const std::string merged = Slurp(userTubes);
    EXPECT_NE(merged.find("[Thin Wall Copper]"), std::string::npos) << merged;
    EXPECT_NE(merged.find("MetricID=5.350,8.525"), std::string::npos) << merged;
    EXPECT_EQ(merged.rfind(edited, 0), 0u) << "the user's lines stay as they were: " << merged;
    EXPECT_EQ(Slurp(user.ProgramDir() / "Tubes.bak"), edited) << "the backup is made before the merge";
    const std::string settings = Slurp(user.config / "Morvane" / "vantrel.ini");
    EXPECT_NE(settings.find("[Installed data files]"), std::string::npos) << settings;
    EXPECT_NE(settings.find(installedTubes.string()), std::string::npos) << settings;

    // The user removes the new set again: the same installed file does not bring it back.
    vt::test::WriteFileBytes(userTubes, edited);
    StartOnce(exe, user, log);
    EXPECT_EQ(Slurp(userTubes), edited);
    // The installation itself was never written.
    EXPECT_EQ(vt::test::ReadFileBytes(installedTubes), shipped + "\r\n" + newSet);
}
