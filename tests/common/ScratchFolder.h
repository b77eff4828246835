#pragma once
// A fresh folder of a process's own in the temporary folder, for the tests, the fuzz targets and
// the benchmarks alike. Header only: fuzz targets and benchmarks link no test library.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace vt::scratch {

// A new empty folder "<prefix>-XXXXXX" in the temporary folder, only the user's; a process that
// cannot make one has nowhere to work and ends here, saying why.
inline std::filesystem::path MakeFolder(const std::string& prefix)
{
    std::error_code ec;
    std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    if (ec) tmp = "/tmp";
    std::string dir = (tmp / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(dir.data())) {
        std::fprintf(stderr, "cannot make a scratch folder in %s: %s\n", tmp.c_str(), std::strerror(errno));
        std::abort();
    }
    return dir;
}

// Removes the folder and all in it, read-only folders a test left behind included.
inline void RemoveFolder(const std::filesystem::path& dir)
{
    std::error_code ec;
    if (dir.empty()) return;
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ec);
    std::filesystem::remove_all(dir, ec);
}

// The folder of this process (made on the first call, with the first call's prefix), removed
// when the process ends through exit; a forked child that exits leaves it to its parent.
inline const std::filesystem::path& ProcessFolder(const std::string& prefix)
{
    static const std::filesystem::path dir = [&prefix] {
        static std::filesystem::path made = MakeFolder(prefix);
        static const pid_t owner = ::getpid();
        std::atexit([] {
            if (::getpid() == owner) RemoveFolder(made);
        });
        return made;
    }();
    return dir;
}

} // namespace vt::scratch
