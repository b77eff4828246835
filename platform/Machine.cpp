/*
 * Answers questions about the machine and the account: where the running executable is, the home
 * folder, per-user folders that only this account owns, a few named machine values, the account's
 * full name and a file type's description. HomeFolder feeds OwnUserFolder, which checks ownership
 * with IsOwnFolder; OwnSubFolder extends an owned root one component at a time with
 * IsNoForeignFolder. MachineValue uses an installed provider when there is one, else the two
 * built-in answers.
 */
#include "platform/Machine.h"

#include <QMimeDatabase>
#include <QMimeType>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/Profile.h"

namespace platform {
namespace {
MachineValueProvider g_provider;

constexpr std::string_view kNtKey = "Software\\Microsoft\\Windows NT\\CurrentVersion";
constexpr std::string_view kWinKey = "Software\\Microsoft\\Windows\\CurrentVersion";

// Answers only two key and name pairs, compared with SameTextAscii; anything else is nullopt.
std::optional<std::string> BuiltInValue(std::string_view keyPath, std::string_view name)
{
    if (SameTextAscii(keyPath, kNtKey) && SameTextAscii(name, "RegisteredOwner")) return AccountFullName();
    if (SameTextAscii(keyPath, kWinKey) && SameTextAscii(name, "CommonFilesDir")) {
        std::filesystem::path bin(ExecutableDir());
        // ExecutableDir ends in '/', so the first parent_path only drops the empty last part:
        // /opt/app/bin/ gives /opt/app/share.
        return (bin.parent_path().parent_path() / "share").lexically_normal().string();
    }
    return std::nullopt;
}
} // namespace

std::string ExecutablePath()
{
    std::error_code ec;
    std::string path = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    // Empty when the link cannot be read.
    if (ec) return {};
    // An executable replaced while it runs (an update, a rebuild) is shown with this mark; the
    // program's name is still the one without it, where its files and settings are.
    static constexpr std::string_view kDeleted = " (deleted)";
    struct stat st{};
    // The mark is stripped only when the marked path itself does not exist, so a file really named
    // that way keeps its name.
    if (path.size() > kDeleted.size() && path.ends_with(kDeleted) && ::lstat(path.c_str(), &st) != 0)
        path.resize(path.size() - kDeleted.size());
    return path;
}

std::string ExecutableDir()
{
    // An empty ExecutablePath gives an empty parent, so the result is then "/".
    std::string dir = std::filesystem::path(ExecutablePath()).parent_path().string();
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

std::string HomeFolder()
{
    std::string dir;
    // HOME is used only when it is an absolute path.
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        dir = home;
    } else {
        // Without HOME the account's own entry; never a shared folder such as /tmp, where any
        // other account could have made the folders first.
        long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
        // sysconf may give -1 when there is no limit; 16384 bytes is used then.
        if (size < 1024) size = 16384;
        std::vector<char> buf(static_cast<std::size_t>(size));
        passwd pw{};
        passwd* found = nullptr;
        if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
            found->pw_dir[0] == '/')
            dir = found->pw_dir;
    }
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

bool IsOwnFolder(const std::string& dir)
{
    // Empty or relative paths are never counted as own.
    if (dir.empty() || dir.front() != '/') return false;
    const uid_t me = ::geteuid();
    std::filesystem::path p = std::filesystem::path(dir).lexically_normal();
    // Drops a trailing slash: /a/b/ becomes /a/b, so lstat sees the folder itself.
    if (p.filename().empty()) p = p.parent_path();
    // Walks up through parts that do not exist yet, so a path still to be made counts as own when
    // its nearest existing ancestor is a folder owned by the effective user.
    for (;;) {
        struct stat lst{};
        if (::lstat(p.c_str(), &lst) == 0) {
            // A link counts only when it is ours as well as the folder it leads to.
            struct stat st{};
            if (S_ISLNK(lst.st_mode) && (lst.st_uid != me || ::stat(p.c_str(), &st) != 0)) return false;
            if (!S_ISLNK(lst.st_mode)) st = lst;
            return S_ISDIR(st.st_mode) && st.st_uid == me;
        }
        // Any error other than ENOENT, or reaching the root with nothing found, answers false.
        if (errno != ENOENT || p == p.parent_path()) return false;
        p = p.parent_path();
    }
}

std::string OwnUserFolder(const char* envName, std::string_view underHome)
{
    std::string dir;
    if (const char* env = std::getenv(envName); env && env[0] == '/') {
        dir = env;
    } else {
        const std::string home = HomeFolder();
        if (home.empty()) return {};
        dir = home;
        dir += underHome;
    }
    // dir is never empty here: env starts with '/' or home was non-empty.
    if (dir.back() != '/') dir += '/';
    return IsOwnFolder(dir) ? dir : std::string();
}

bool IsNoForeignFolder(const std::string& dir)
{
    if (IsOwnFolder(dir)) return true;
    std::string p = dir;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    struct stat st{};
    // An existing entry that is not a folder, or a path through one (ENOTDIR), is true here; only
    // an existing folder not owned gives false.
    if (::stat(p.c_str(), &st) == 0) return !S_ISDIR(st.st_mode);
    return errno == ENOTDIR;
}

std::string OwnSubFolder(const std::string& root, std::string_view sub)
{
    if (root.empty() || !IsOwnFolder(root)) return {};
    std::string dir = root;
    if (dir.back() != '/') dir += '/';
    // Each prefix is checked in turn: sub app/data on root R/ checks R/app/ and then R/app/data/.
    // An empty sub gives root itself.
    while (!sub.empty()) {
        const std::size_t slash = sub.find('/');
        dir += sub.substr(0, slash);
        dir += '/';
        sub = slash == std::string_view::npos ? std::string_view() : sub.substr(slash + 1);
        if (!IsNoForeignFolder(dir)) return {};
    }
    return dir;
}

std::string DataHome() { return OwnUserFolder("XDG_DATA_HOME", ".local/share"); }

std::optional<std::string> MachineValue(std::string_view keyPath, std::string_view name)
{
    // An installed provider replaces the built-in answers entirely, nullopt included.
    if (g_provider) return g_provider(keyPath, name);
    return BuiltInValue(keyPath, name);
}

void SetMachineValueProvider(MachineValueProvider provider) { g_provider = std::move(provider); }

std::string AccountFullName()
{
    const uid_t uid = ::getuid();
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size < 1024) size = 16384;
    std::vector<char> buf(static_cast<std::size_t>(size));
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found) {
        std::string gecos = found->pw_gecos ? found->pw_gecos : "";
        // The GECOS field up to its first comma, trimmed: "Full Name,Room,," gives "Full Name".
        // Then the login name, then USER, else empty.
        gecos = std::string(TrimBlanks(gecos.substr(0, gecos.find(','))));
        if (!gecos.empty()) return gecos;
        if (found->pw_name && found->pw_name[0]) return found->pw_name;
    }
    const char* user = std::getenv("USER");
    return user ? user : "";
}

std::string FileTypeDescription(std::string_view extension)
{
    if (extension.empty()) return {};
    std::string name = "file";
    // ".ini" and "ini" both become file.ini, so the lookup goes by file name alone.
    if (extension.front() != '.') name += '.';
    name += extension;
    const QMimeDatabase db;
    const QList<QMimeType> types = db.mimeTypesForFileName(QString::fromStdString(name));
    if (types.isEmpty()) return {};
    // The comment of the first matching type; empty when no type matches.
    return types.front().comment().toStdString();
}

} // namespace platform
