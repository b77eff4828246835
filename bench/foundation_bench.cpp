// Costs of the INI readers on the shipped refrigerant file, and of the number conversions
// and the checked formatter that every displayed value goes through.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <time.h>
#include <unistd.h>

#include "bench/BenchSupport.h"
#include "foundation/MvFormat.h"
#include "foundation/MvIniFiles.h"
#include "foundation/MvMergeINI.h"
#include "foundation/MvNumConv.h"
#include "platform/Profile.h"

namespace {
const std::string kRdf = std::string(VT_DATA_DIR) + "/ZavEro8.rdf";

std::string ScratchCopy()
{
    static const std::string file = [] {
        const std::string f = benchsupport::ScratchFolder() + "/ZavEro8.rdf";
        std::filesystem::copy_file(kRdf, f);
        return f;
    }();
    return file;
}

// Waits until the file's last change is more than two seconds old: until then the readers check
// their copy against the file's bytes on each use (a change within the step of a coarse file
// clock leaves the times as they were), and the benchmarks measure the reads of a settled file.
void WaitUntilSettled(const std::string& file)
{
    struct stat st{};
    if (::stat(file.c_str(), &st) != 0) return;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const auto age = std::chrono::seconds(now.tv_sec - st.st_ctim.tv_sec) +
                     std::chrono::nanoseconds(now.tv_nsec - st.st_ctim.tv_nsec);
    if (age < std::chrono::milliseconds(2100)) std::this_thread::sleep_for(std::chrono::milliseconds(2100) - age);
}

std::string LastSection()
{
    TIniFile ini(kRdf);
    std::vector<std::string> s;
    ini.ReadSections(s);
    return s.empty() ? std::string("R22") : s.back();
}
} // namespace

// One key of the last refrigerant, read through the file as the property library does.
static void BM_IniFileReadString(benchmark::State& state)
{
    TIniFile ini(kRdf);
    const std::string section = LastSection();
    for (auto _ : state) benchmark::DoNotOptimize(ini.ReadString(section, "lv", ""));
}
BENCHMARK(BM_IniFileReadString);

static void BM_IniFileReadSections(benchmark::State& state)
{
    TIniFile ini(kRdf);
    std::vector<std::string> s;
    for (auto _ : state) {
        ini.ReadSections(s);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_IniFileReadSections);

// An atomic key write (temporary file, fsync, rename).
static void BM_IniFileWriteString(benchmark::State& state)
{
    TIniFile ini(ScratchCopy());
    const std::string section = LastSection();
    int i = 0;
    for (auto _ : state) ini.WriteString(section, "TMin", std::to_string(i++ % 50));
}
BENCHMARK(BM_IniFileWriteString);

// A file of many sections: listing them must stay linear in their number.
std::string ManySectionsFile(int sections)
{
    const std::string file = benchsupport::ScratchFolder() + "/many" + std::to_string(sections) + ".ini";
    if (!std::filesystem::exists(file)) {
        std::string text;
        for (int i = 0; i < sections; ++i) text += "[Set " + std::to_string(i) + "]\r\nOD=6.35\r\nID=4.57\r\n";
        if (!platform::WriteFileAtomic(file, text)) std::abort();
        WaitUntilSettled(file);
    }
    return file;
}

static void BM_IniFileReadManySections(benchmark::State& state)
{
    TIniFile ini(ManySectionsFile(static_cast<int>(state.range(0))));
    std::vector<std::string> s;
    for (auto _ : state) {
        ini.ReadSections(s);
        benchmark::DoNotOptimize(s.data());
    }
    if (s.size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("wrong section count");
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_IniFileReadManySections)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// A tube file of `sets` sets split into lines as the readers split it, its lines ended by LF
// (0), CR LF (1) or a lone CR (2): each kind must cost about what the others cost, in time linear
// in the file's size.
static void BM_SplitTubeSetLines(benchmark::State& state)
{
    const char* const breaks[] = {"\n", "\r\n", "\r"};
    const std::string lb = breaks[state.range(1)];
    const char* const body[] = {"ImperialOD=1/4,3/8,1/2,5/8,3/4,7/8,1-1/8,1-3/8,1-5/8",
                                "MetricNom=6,10,12,15,18,22,28,35,42",
                                "MetricOD=6.350,9.525,12.700,15.875,19.050,22.225,28.575,34.925,41.275",
                                "WallThickness=0.71,0.71,0.76,0.81,0.89,1.02,1.02,1.22,1.40",
                                "MetricID=4.930,8.105,11.180,14.255,17.270,20.185,26.535,32.485,38.475", ""};
    std::string text;
    for (int64_t i = 0; i < state.range(0); ++i) {
        text.append("[Tube set ").append(std::to_string(i)).append("]").append(lb);
        for (const char* line : body) text.append(line).append(lb);
    }
    std::size_t lines = 0;
    for (auto _ : state) {
        lines = platform::ProfileSplitLines(text).size();
        benchmark::DoNotOptimize(lines);
    }
    if (lines != static_cast<std::size_t>(state.range(0)) * 7) state.SkipWithError("wrong line count");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_SplitTubeSetLines)
    ->ArgsProduct({{2000, 20000}, {0, 1, 2}})
    ->ArgNames({"sets", "break"})
    ->Unit(benchmark::kMillisecond);

// The keys of one section of many keys.
static void BM_IniFileReadManyKeys(benchmark::State& state)
{
    static std::string file;
    const int keys = static_cast<int>(state.range(0));
    file = ManySectionsFile(1) + ".keys" + std::to_string(keys);
    if (!std::filesystem::exists(file)) {
        std::string text = "[Tubes]\r\n";
        for (int i = 0; i < keys; ++i) text += "Size " + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
        if (!platform::WriteFileAtomic(file, text)) std::abort();
        WaitUntilSettled(file);
    }
    TIniFile ini(file);
    std::vector<std::string> s;
    for (auto _ : state) {
        ini.ReadSection("Tubes", s);
        benchmark::DoNotOptimize(s.data());
    }
    if (s.size() != static_cast<std::size_t>(keys)) state.SkipWithError("wrong key count");
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_IniFileReadManyKeys)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

static void BM_MemIniFileLoad(benchmark::State& state)
{
    for (auto _ : state) {
        TMemIniFile ini(kRdf);
        benchmark::DoNotOptimize(ini.Sections().Count());
    }
}
BENCHMARK(BM_MemIniFileLoad);

static void BM_MemIniFileLookup(benchmark::State& state)
{
    TMemIniFile ini(kRdf);
    const std::string section = LastSection();
    for (auto _ : state) benchmark::DoNotOptimize(ini.ReadString(section, "lv", ""));
}
BENCHMARK(BM_MemIniFileLookup);

static void BM_StrToFloat(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(StrToFloat(" -1.3777825162e-05 "));
}
BENCHMARK(BM_StrToFloat);

static void BM_FloatToStr(benchmark::State& state)
{
    double v = 1234.5678;
    for (auto _ : state) benchmark::DoNotOptimize(FloatToStr(v));
}
BENCHMARK(BM_FloatToStr);

static void BM_Format(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(Format("mr=%0.1f kg/kWh  Td=%0.1f", 21.04, 65.96));
}
BENCHMARK(BM_Format);

// The start-up merge of an installation whose tube file was dealt with before: the backup of the
// user's copy, the installed file's stamp and the record look-up (what every start costs).
static void BM_StartUpMergeNothingNew(benchmark::State& state)
{
    const std::filesystem::path dir = std::filesystem::path(ScratchCopy()).parent_path();
    const std::filesystem::path user = dir / "user", installed = dir / "installed";
    std::filesystem::create_directories(user);
    std::filesystem::create_directories(installed);
    std::string tubes;
    platform::ReadFileBytes(std::string(VT_DATA_DIR) + "/Tubes.ini", tubes);
    platform::WriteFileAtomic((user / "Tubes.ini").string(), tubes);
    platform::WriteFileAtomic((installed / "Tubes.ini").string(), tubes);
    std::string list;
    platform::ReadFileBytes(std::string(VT_DATA_DIR) + "/vantrel.ini", list);
    platform::WriteFileAtomic((dir / "vantrel.ini").string(), list);
    TMemIniFile record("");
    const TMergeFolders folders{user.string() + "/", installed.string() + "/", dir.string() + "/"};
    {
        TIniFileMerger first(nullptr, record);
        first.ReadList((dir / "vantrel.ini").string(), folders);
        first.Execute();
    }
    for (auto _ : state) {
        TIniFileMerger merger(nullptr, record);
        merger.ReadList((dir / "vantrel.ini").string(), folders);
        merger.Execute();
    }
}
BENCHMARK(BM_StartUpMergeNothingNew)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The start-up merge of an update that brings `n` tube sets the user's file lacks: the backup,
// the installed file's stamp, the merge and the one write of the result.
static void BM_StartUpMergeNewSets(benchmark::State& state)
{
    const std::filesystem::path dir = std::filesystem::path(ScratchCopy()).parent_path() / "new-sets";
    const std::filesystem::path user = dir / "user", installed = dir / "installed";
    std::filesystem::create_directories(user);
    std::filesystem::create_directories(installed);
    std::string tubes;
    platform::ReadFileBytes(std::string(VT_DATA_DIR) + "/Tubes.ini", tubes);
    std::string update = tubes;
    const std::size_t body = tubes.find('\n') + 1;
    for (int64_t i = 0; i < state.range(0); ++i) update += "\r\n[Tube set " + std::to_string(i) + "]\r\n" + tubes.substr(body);
    platform::WriteFileAtomic((installed / "Tubes.ini").string(), update);
    std::string list;
    platform::ReadFileBytes(std::string(VT_DATA_DIR) + "/vantrel.ini", list);
    platform::WriteFileAtomic((dir / "vantrel.ini").string(), list);
    const TMergeFolders folders{user.string() + "/", installed.string() + "/", dir.string() + "/"};
    for (auto _ : state) {
        state.PauseTiming();
        platform::WriteFileAtomic((user / "Tubes.ini").string(), tubes);
        TMemIniFile record("");
        state.ResumeTiming();
        TIniFileMerger merger(nullptr, record);
        merger.ReadList((dir / "vantrel.ini").string(), folders);
        merger.Execute();
    }
    std::string merged;
    platform::ReadFileBytes((user / "Tubes.ini").string(), merged);
    state.counters["bytes"] = static_cast<double>(merged.size());
}
BENCHMARK(BM_StartUpMergeNewSets)->Arg(500)->Arg(2000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
