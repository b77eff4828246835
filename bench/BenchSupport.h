#pragma once
// What the benchmarks share: a scratch folder for their files and settings, the big INI texts of
// the editor benchmarks, the program folders of the whole-program ones, and a main under an
// application object.
#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <unistd.h>

#include "tests/common/ScratchFolder.h"

namespace benchsupport {

// A fresh folder of this process, removed when it ends.
inline const std::string& ScratchFolder()
{
    static const std::string dir = vt::scratch::ProcessFolder("vantrel-bench").string();
    return dir;
}

// Tube sets: a section every 10 lines, the others a list of sizes with a comment; 200 000 lines
// make about 10 MB.
inline std::string TubeSetIniText(int Lines)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(Lines) * 52);
    int set = 0;
    for (int line = 0; line < Lines; ++line) {
        if (line % 10 == 0) {
            text += "[Tube set " + std::to_string(++set) + "]\r\n";
            continue;
        }
        text += "MetricOD" + std::to_string(line % 7) + "=6.350,9.525,12.700,15.875,19.050 ; size " +
                std::to_string(line) + "\r\n";
    }
    return text;
}

// 200 000 lines of tube sets written to Name in the scratch folder; the file's path.
inline std::string WriteTubeSetIniFile(const std::string& Name)
{
    const std::string path = ScratchFolder() + "/" + Name;
    std::ofstream(path, std::ios::binary) << TubeSetIniText(200000);
    return path;
}

// Tube-database-like lines: a section every 25 lines, keys with lists of sizes, a tabbed comment
// closing each set; 200 000 lines make about 10 MB.
inline std::string KeyedIniText(int Lines)
{
    std::string t;
    t.reserve(11 * 1024 * 1024);
    char line[128];
    for (int i = 0; i < Lines; ++i) {
        if (i % 25 == 0) {
            std::snprintf(line, sizeof line, "[Tube set %06d copper ACR hard drawn, metric sizes]", i / 25);
        } else if (i % 25 == 24) {
            std::snprintf(line, sizeof line, ";\tcomment %06d: wall thickness from the maker's table", i);
        } else {
            std::snprintf(line, sizeof line, "Key%06d=1/4,3/8,1/2,5/8,3/4,7/8,1-1/8,1-3/8,1-5/8", i);
        }
        t += line;
        t += "\r\n";
    }
    return t;
}

// The settings of the process go to the scratch folder, not the user's; offscreen windows.
inline void UseScratchHome()
{
    const std::string& root = ScratchFolder();
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    setenv("XDG_DATA_HOME", root.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// A whole program's folders in the scratch folder: home, config, data and the program folder
// "bin" with copies of the shipped DataFiles; the environment points at them. The root.
inline std::filesystem::path UseProgramFolders(std::initializer_list<const char*> DataFiles)
{
    const std::filesystem::path root = ScratchFolder();
    for (const char* sub : {"home", "config", "data", "bin"}) std::filesystem::create_directories(root / sub);
    for (const char* f : DataFiles) std::filesystem::copy_file(std::filesystem::path(VT_DATA_DIR) / f, root / "bin" / f);
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return root;
}

// The benchmarks run under an application object of type TApp, with the scratch home and
// numbers written with a "." decimal.
template <class TApp>
int RunBenchmarks(int argc, char** argv)
{
    UseScratchHome();
    TApp app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace benchsupport
