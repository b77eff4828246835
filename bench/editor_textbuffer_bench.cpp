// The editor's line store on a 10 MB INI file of 200 000 CR LF lines: loading it from disk,
// saving it (atomically), the longest expanded line, and a line inserted at the top; and a line
// inserted at the top of a 100 MB file of 2 000 000 lines, the first one right after loading.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "editor/CodeEditTextBuffer.h"
#include "platform/Profile.h"

namespace {

constexpr int kLines = 200000;

// Tube-database-like text: a section every 25 lines, keys with lists of sizes, a few tabs.
const std::string& IniText()
{
    static const std::string text = benchsupport::KeyedIniText(kLines);
    return text;
}

const std::string& IniFile()
{
    static const std::string file = [] {
        const std::string f = benchsupport::ScratchFolder() + "/Tubes.ini";
        if (!platform::WriteFileAtomic(f, IniText())) std::abort();
        return f;
    }();
    return file;
}

void Describe(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(IniText().size()));
    state.counters["lines"] = kLines;
}

} // namespace

// Open the file: read from disk, split into lines, widths measured on the way.
static void BM_LoadFromFile10MB(benchmark::State& state)
{
    const std::string& file = IniFile();
    for (auto _ : state) {
        TCodeEditStringList list;
        list.LoadFromFile(file);
        benchmark::DoNotOptimize(list.Count());
    }
    Describe(state);
}
BENCHMARK(BM_LoadFromFile10MB)->Unit(benchmark::kMillisecond);

// Loading again into a store that holds the file: the old lines are released first.
static void BM_ReloadFromFile10MB(benchmark::State& state)
{
    const std::string& file = IniFile();
    TCodeEditStringList list;
    list.LoadFromFile(file);
    for (auto _ : state) {
        list.LoadFromFile(file);
        benchmark::DoNotOptimize(list.Count());
    }
    Describe(state);
}
BENCHMARK(BM_ReloadFromFile10MB)->Unit(benchmark::kMillisecond);

// Save to disk: build the bytes, write a temporary file, flush it to the disk, rename.
static void BM_SaveToFile10MB(benchmark::State& state)
{
    TCodeEditStringList list;
    list.LoadFromFile(IniFile());
    const std::string target = benchsupport::ScratchFolder() + "/Saved.ini";
    for (auto _ : state) list.SaveToFile(target);
    Describe(state);
}
BENCHMARK(BM_SaveToFile10MB)->Unit(benchmark::kMillisecond);

// The bytes of a save without the disk.
static void BM_SaveToBytes10MB(benchmark::State& state)
{
    TCodeEditStringList list;
    list.LoadFromFile(IniFile());
    for (auto _ : state) benchmark::DoNotOptimize(list.SaveToBytes());
    Describe(state);
}
BENCHMARK(BM_SaveToBytes10MB)->Unit(benchmark::kMillisecond);

// After an edit the longest line is found again from the cached widths of all lines.
static void BM_MaxExpandedLengthAfterEdit(benchmark::State& state)
{
    TCodeEditStringList list;
    list.LoadFromFile(IniFile());
    const std::string line = list.Get(kLines / 2);
    for (auto _ : state) {
        state.PauseTiming();
        list.Put(kLines / 2, line); // forgets the longest line
        state.ResumeTiming();
        benchmark::DoNotOptimize(list.MaxExpandedLength());
    }
}
BENCHMARK(BM_MaxExpandedLengthAfterEdit)->Unit(benchmark::kMillisecond);

// After a change of tab width every line is measured again from its text.
static void BM_MaxExpandedLengthAfterTabWidth(benchmark::State& state)
{
    TCodeEditStringList list;
    list.LoadFromFile(IniFile());
    int width = 8;
    for (auto _ : state) {
        state.PauseTiming();
        width = width == 8 ? 4 : 8;
        list.SetTabWidth(width);
        state.ResumeTiming();
        benchmark::DoNotOptimize(list.MaxExpandedLength());
    }
}
BENCHMARK(BM_MaxExpandedLengthAfterTabWidth)->Unit(benchmark::kMillisecond);

// Enter at the top of a loaded list, again and again: one line in and out.
static void EnterAtTop(benchmark::State& state, TCodeEditStringList& list)
{
    for (auto _ : state) {
        list.InsertEmptyLines(0, 1);
        list.DeleteLineRange(0, 1);
    }
}

// Enter at the top of the file.
static void BM_InsertLineAtTop(benchmark::State& state)
{
    TCodeEditStringList list;
    list.LoadFromFile(IniFile());
    EnterAtTop(state, list);
}
BENCHMARK(BM_InsertLineAtTop)->Unit(benchmark::kMicrosecond);

const std::string& HugeIniText()
{
    static const std::string text = benchsupport::KeyedIniText(2000000);
    return text;
}

// Enter at the top of 2 000 000 lines, again and again.
static void BM_InsertLineAtTop2M(benchmark::State& state)
{
    TCodeEditStringList list;
    list.LoadFromBytes(HugeIniText());
    EnterAtTop(state, list);
}
BENCHMARK(BM_InsertLineAtTop2M)->Unit(benchmark::kMicrosecond);

// The first Edit of a list that has just loaded 2 000 000 lines (the load not timed).
template <typename F>
static void FirstEditAfterLoad2M(benchmark::State& state, F Edit)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<TCodeEditStringList>();
        list->LoadFromBytes(HugeIniText());
        state.ResumeTiming();
        Edit(*list);
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
}

// The first line inserted at the top right after loading.
static void BM_FirstInsertAfterLoad2M(benchmark::State& state)
{
    FirstEditAfterLoad2M(state, [](TCodeEditStringList& list) { list.Insert(0, ""); });
}
BENCHMARK(BM_FirstInsertAfterLoad2M)->Unit(benchmark::kMicrosecond)->Iterations(8);

// The first line deleted at the top right after loading.
static void BM_FirstDeleteAfterLoad2M(benchmark::State& state)
{
    FirstEditAfterLoad2M(state, [](TCodeEditStringList& list) { list.Delete(1); });
}
BENCHMARK(BM_FirstDeleteAfterLoad2M)->Unit(benchmark::kMicrosecond)->Iterations(8);

BENCHMARK_MAIN();
