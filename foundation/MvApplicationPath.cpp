#include "foundation/MvApplicationPath.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fcntl.h>
#include <unistd.h>

#include "foundation/MvRegistryTools.h"
#include "platform/Machine.h"

namespace fs = std::filesystem;

namespace {

std::optional<std::string>& AppDir()
{
    static std::optional<std::string> dir;
    return dir;
}

std::optional<std::string>& SharedDir()
{
    static std::optional<std::string> dir;
    return dir;
}

std::string WithSlash(std::string d)
{
    if (d.empty() || d.back() != '/') d += '/';
    return d;
}

// Kinds of data file the program keeps in its folder: INI files, letterhead, logo, help page.
bool IsDataFile(const fs::path& p)
{
    std::string ext = p.extension().string();
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const char* known : {".ini", ".txt", ".gif", ".jpg", ".jpeg", ".bmp", ".htm", ".html"})
        if (ext == known) return true;
    return false;
}

// Copies the data files installed beside the executable that the user folder lacks, and the
// help folder. Only data files: the executable's folder may be a shared one such as /usr/bin.
// Existing files are the user's and stay.
void Seed(const fs::path& from, const fs::path& to, bool inHelp)
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(from, ec)) {
        const fs::path target = to / entry.path().filename();
        if (entry.is_directory(ec)) {
            if (!inHelp && entry.path().filename() == "help") {
                fs::create_directories(target, ec);
                Seed(entry.path(), target, true);
            }
            continue;
        }
        if (!entry.is_regular_file(ec)) continue;
        if (!inHelp && !IsDataFile(entry.path())) continue;
        const auto perms = entry.status(ec).permissions();
        if ((perms & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) != fs::perms::none) continue;
        if (fs::exists(target, ec)) continue;
        // The copy keeps the installed file's time stamp: the data-file merge at start-up then
        // knows it as the same version. It is the user's to edit, even where the installed files
        // are read-only.
        if (fs::copy_file(entry.path(), target, ec)) {
            fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
            const auto stamp = fs::last_write_time(entry.path(), ec);
            if (!ec) fs::last_write_time(target, stamp, ec);
        }
    }
}

} // namespace

std::string ApplicationDirFor(const std::string& ExeDir)
{
    const std::string exeDir = WithSlash(ExeDir);
    if (::faccessat(AT_FDCWD, exeDir.c_str(), W_OK, AT_EACCESS) == 0) return exeDir;
    // Without a data folder of the user's own (also one below the data home that another account
    // made, or a link into a folder everyone may write in) the installed files are read where they are.
    const std::string userDir = platform::OwnSubFolder(platform::DataHome(), "Morvane/Vantrel/");
    if (userDir.empty()) return exeDir;
    std::error_code ec;
    fs::create_directories(userDir, ec);
    // Without a user folder the installed files can still be read where they are.
    if (!fs::is_directory(userDir, ec) || !platform::IsOwnFolder(userDir)) return exeDir;
    Seed(exeDir, userDir, false);
    return userDir;
}

const std::string& ApplicationDir()
{
    if (!AppDir()) AppDir() = ApplicationDirFor(platform::ExecutableDir());
    return *AppDir();
}

const std::string& SharedDataDir()
{
    if (!SharedDir()) SharedDir() = GetCommonFilesDir() + "Morvane/";
    return *SharedDir();
}

void SetApplicationDir(const std::string& Dir) { AppDir() = WithSlash(Dir); }
void SetSharedDataDir(const std::string& Dir) { SharedDir() = WithSlash(Dir); }

void InitApplicationPaths()
{
    SharedDir().reset();
    AppDir().reset();
    SharedDataDir();
    ApplicationDir();
}
