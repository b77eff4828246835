// The INI File Editor window with a 100 MB file of 2 000 000 lines: opening it, and saving it
// after one typed character (the save checks first that nobody changed the file meanwhile),
// beside writing the same bytes with fsync and a rename, which a save cannot undercut.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "bench/BenchSupport.h"
#include "inipad/MvIniPad.h"
#include "platform/Profile.h"

namespace {

const std::string& BigFile()
{
    static const std::string name = [] {
        const std::string path = benchsupport::ScratchFolder() + "/big100.ini";
        const std::string tenth = benchsupport::KeyedIniText(200000);
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 10; ++i) out << tenth;
        return path;
    }();
    return name;
}

void BM_IniPadOpen100MB(benchmark::State& state)
{
    const std::string& file = BigFile();
    auto form = std::make_unique<TIniPadForm>();
    for (auto _ : state) {
        form->OpenFile(file);
        benchmark::DoNotOptimize(form->CodeEdit1->Lines().Count());
    }
    if (form->CodeEdit1->Lines().Count() != 2000001) state.SkipWithError("the file did not load whole");
}
BENCHMARK(BM_IniPadOpen100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_IniPadSave100MB(benchmark::State& state)
{
    const std::string& file = BigFile();
    auto form = std::make_unique<TIniPadForm>();
    form->OpenFile(file);
    for (auto _ : state) {
        form->CodeEdit1->CommandProcessor(ecChar, 'x', nullptr);
        form->FileSave1Execute();
    }
    if (form->Modified()) state.SkipWithError("the file was not saved");
}
BENCHMARK(BM_IniPadSave100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The first save after opening a file that nobody wrote for a while: the usual case, where the
// file's status alone tells that it is as it was read.
void BM_IniPadSaveAfterOpen100MB(benchmark::State& state)
{
    const std::string& file = BigFile();
    auto form = std::make_unique<TIniPadForm>();
    for (auto _ : state) {
        state.PauseTiming();
        // Past the step of the file system's clock since the last write.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        form->OpenFile(file);
        state.ResumeTiming();
        form->CodeEdit1->CommandProcessor(ecChar, 'x', nullptr);
        form->FileSave1Execute();
    }
    if (form->Modified()) state.SkipWithError("the file was not saved");
}
BENCHMARK(BM_IniPadSaveAfterOpen100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// What any save of these bytes costs at the least: the same bytes written with fsync and a rename.
void BM_WriteBytes100MB(benchmark::State& state)
{
    const std::string& file = BigFile();
    std::string bytes;
    if (!platform::ReadFileBytes(file, bytes)) state.SkipWithError("the file could not be read");
    for (auto _ : state) {
        bytes[0] = bytes[0] == 'x' ? '[' : 'x';
        if (!platform::WriteFileAtomic(file, bytes)) {
            state.SkipWithError("the file could not be written");
            break;
        }
    }
}
BENCHMARK(BM_WriteBytes100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return benchsupport::RunBenchmarks<QApplication>(argc, argv);
}
