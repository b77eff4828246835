// The INI File Editor window with a 100 MB file of 2 000 000 lines: opening it, and saving it
// after one typed character (the save checks first that nobody changed the file meanwhile).
#include <benchmark/benchmark.h>

#include <QApplication>

#include <fstream>
#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "inipad/MvIniPad.h"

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

} // namespace

int main(int argc, char** argv)
{
    return benchsupport::RunBenchmarks<QApplication>(argc, argv);
}
