// A folder of the fuzz run's own for the file a target writes, removed when the run ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzzsupport {

// The path of `name` in that folder (made once per process; "tag" tells the runs apart in /tmp).
inline std::filesystem::path ScratchPath(const char* tag, const char* name)
{
    static const std::filesystem::path dir = [tag] {
        std::string d = (std::filesystem::temp_directory_path() / (std::string("vt-fuzz-") + tag + "-XXXXXX")).string();
        if (!mkdtemp(d.data())) return std::filesystem::temp_directory_path();
        static std::string toRemove;
        toRemove = d;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(toRemove, ec);
        });
        return std::filesystem::path(d);
    }();
    return dir / name;
}

} // namespace fuzzsupport
