/*
 * Builds refrigerant data files for the engine tests. Num and List render numbers, RdfSection
 * turns a record into one "[Name]" section of CRLF-ended key=value lines, and WriteDataFile writes
 * the built-in R22 record, then Extra, into a fresh folder. UseFixtureLibrary points the shared
 * data folder at that file and opens the process-wide library on it. Extra sections always follow
 * R22 in the file.
 */
#include "tests/engine/EngineFixtures.h"

#include "foundation/MvApplicationPath.h"
#include "tests/common/TestSupport.h"

#include <charconv>

namespace enginetest {

namespace {
std::string Num(double v)
{
    // Shortest round-trip text, "." whatever the locale.
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    // The text ends at r.ptr. 40 bytes hold the longest shortest form of any double, which is 24
    // characters.
    return std::string(buf, r.ptr);
}

template <std::size_t N>
std::string List(const std::array<double, N>& values)
{
    std::string s;
    for (std::size_t i = 0; i < N; ++i)
        s += (i ? "," : "") + Num(values[i]);
    return s;
}
} // namespace

std::string RdfSection(const std::string& Name, const engine::TRefrigData& d)
{
    std::string s = "[" + Name + "]\r\n";
    auto kv = [&s](const char* key, const std::string& value) { s += std::string(key) + "=" + value + "\r\n"; };
    kv("InternalNumber", std::to_string(d.InternalNumber));
    kv("RNumber", d.RNumber);
    kv("Formula", d.Formula);
    kv("ChemicalName", d.ChemicalName);
    kv("CASNumber", d.CASNumber);
    kv("RefTer", d.RefTer);
    kv("Components", std::to_string(d.Components));
    kv("RefState", d.RefState);
    kv("SourceFile", d.SourceFile);
    kv("FluidType", d.FluidType);
    kv("TCrit", Num(d.TCrit));
    kv("PCrit", Num(d.PCrit));
    kv("DCrit", Num(d.DCrit));
    kv("wm", Num(d.wm));
    kv("TTrip", Num(d.TTrip));
    kv("TBoil", Num(d.TBoil));
    kv("TMax", Num(d.TMax));
    kv("TMin", Num(d.TMin));
    kv("dp", List(d.dp));
    kv("bp", List(d.bp));
    kv("lh", List(d.lh));
    kv("th", List(d.th));
    kv("vh", List(d.vh));
    kv("sh", List(d.sh));
    kv("vv", List(d.vv));
    kv("sv", List(d.sv));
    kv("ic", List(d.ic));
    kv("sc", List(d.sc));
    kv("lv", List(d.lv));
    kv("cl", List(d.cl));
    kv("cv", List(d.cv));
    kv("ul", List(d.ul));
    kv("uv", List(d.uv));
    kv("kl", List(d.kl));
    kv("kv", List(d.kv));
    // The empty line ends the section, so text appended after it starts cleanly.
    return s + "\r\n";
}

std::filesystem::path WriteDataFile(const std::string& Folder, const std::string& Extra)
{
    const auto dir = vt::test::MakeTempDir(Folder);
    const auto file = dir / "ZavEro8.rdf";
    vt::test::WriteFileBytes(file, RdfSection("R22", engine::BuiltInRefrigerant()) + Extra);
    return file;
}

engine::TRefrigLib& UseFixtureLibrary(const std::string& Extra)
{
    const auto file = WriteDataFile("shared", Extra);
    SetSharedDataDir(file.parent_path().string());
    engine::TRefrigLib& lib = engine::RefrigLib();
    lib.Open(file);
    // Reading the error code clears it, so a caller starts from reNone rather than whatever
    // opening the file set.
    lib.GetError();
    return lib;
}

} // namespace enginetest
