// Feeds arbitrary bytes to the refrigerant library as its data file. Any input must load (a
// damaged record is left out and named, never a crash), every listed name must be printable,
// and every listed record must select and give finite properties at the design state.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "tests/common/ScratchFolder.h"
#include "engine/MvRefrig.h"

namespace {
const std::filesystem::path& ScratchFile()
{
    static const std::filesystem::path file = (vt::scratch::ProcessFolder("vt-fuzz-rdf") / "ZavEro8.rdf");
    return file;
}

void Check(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::ofstream(ScratchFile(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    engine::TRefrigLib lib(ScratchFile());
    // R22 is always listed; where it is the file's only usable record is the built-in one.
    const bool builtInOnly = lib.RefrigerantNames.size() == 1 && lib.FilePositionOfListIndex(0) < 0;
    Check(lib.IndexOf("R22") >= 0, "R22 listed");
    Check((lib.Damage().empty() && !builtInOnly) == lib.DamageMessage().empty(),
          "a message for every damage or a file without a record, and only then");
    for (std::size_t i = 0; i < lib.RefrigerantNames.size(); ++i) {
        for (const unsigned char c : lib.RefrigerantNames[i]) Check(c >= 0x20 && c != 0x7f, "printable names");
        for (const unsigned char c : engine::DataFileText(lib.RefrigerantNames[i]))
            Check(c >= 0x20 && c != 0x7f, "printable names as text");
        lib.SelectByIndex(static_cast<std::int32_t>(i)); // a listed record must select
        const double te = std::fmax(lib.LowTemperature(), std::fmin(5.0, lib.HighTemperature()));
        const double values[] = {lib.DewPressure(te), lib.LiquidEnthalpy(te), lib.VapourEnthalpy(te),
                                 lib.LiquidVolume(te), lib.VapourVolume(te)};
        for (const double v : values) Check(std::isfinite(v), "finite properties of a listed record");
    }
    return 0;
}
