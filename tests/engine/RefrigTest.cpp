#include "engine/MvCommaList.h"
#include "engine/MvMath.h"
#include "engine/MvRefrig.h"
#include "foundation/MvNumConv.h"
#include "tests/common/TestSupport.h"
#include "tests/engine/EngineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace engine;
using enginetest::RdfSection;
using enginetest::WriteDataFile;

namespace {

// A second refrigerant that differs from R22 in every place the tests look at.
TRefrigData OtherFluid()
{
    TRefrigData d = BuiltInRefrigerant();
    d.RNumber = "RX1";
    d.ChemicalName = "testane";
    d.Formula = "C9";
    d.CASNumber = "1-2-3";
    d.TMin = -300;
    d.TCrit = 100;
    d.TMax = 50;
    d.dp = {21.0, -2000.0, 250.0};
    d.bp = {21.1, -2000.0, 250.0};
    return d;
}

std::string WithoutKey(std::string section, const std::string& key)
{
    const auto at = section.find("\r\n" + key + "=");
    const auto end = section.find("\r\n", at + 2);
    section.erase(at, end - at);
    return section;
}

} // namespace

TEST(RefrigLib, BuiltInR22WhenTheFileIsMissing)
{
    TRefrigLib lib(vt::test::TempRoot() / "nowhere" / "ZavEro8.rdf");
    EXPECT_TRUE(lib.RefrigerantNames.empty());
    EXPECT_EQ(lib.SelectedIndex(), -1);
    EXPECT_EQ(lib.GetError(), reNotFound);
    EXPECT_EQ(lib.GetError(), reNone);
    EXPECT_EQ(lib.DisplayName(), "R22 (chlorodifluoromethane, CHClF2)");
    EXPECT_EQ(lib.GetChemicalName(), "chlorodifluoromethane");
    EXPECT_NEAR(lib.DewPressure(0), 499656.5, 0.1);
    EXPECT_NEAR(lib.SuperheatedEnthalpy(0, 0), 405042.8, 1e-6);
    EXPECT_DOUBLE_EQ(lib.LowTemperature(), -30.0);
    EXPECT_DOUBLE_EQ(lib.HighTemperature(), 0.8 * 96.1 + 0.2 * 60.0);
    EXPECT_EQ(lib.GetError(), reNone);
}

TEST(RefrigLib, SaturationInversesAgree)
{
    TRefrigLib lib(WriteDataFile("data"));
    EXPECT_EQ(lib.GetError(), reNone);
    for (double T : {-40.0, -10.0, 0.0, 25.0, 55.0}) {
        const double P = lib.DewPressure(T);
        EXPECT_NEAR(lib.DewTemperature(P), T, 1e-9) << T;
        EXPECT_EQ(lib.BubbleTemperature(P), lib.DewTemperature(P)) << T;
        EXPECT_DOUBLE_EQ(lib.SuperheatedEnthalpy(T, T), lib.VapourEnthalpy(T) + lib.Data().vh[4]);
        EXPECT_DOUBLE_EQ(lib.SuperheatedVolume(P, T), lib.VapourVolume(lib.DewTemperature(P)));
    }
    // Superheated vapour: its temperature is solved back from its enthalpy.
    for (double T : {50.0, 70.0, 110.0}) {
        const double P = lib.DewPressure(40);
        const double h = lib.SuperheatedEnthalpy(40, T);
        EXPECT_NEAR(lib.TemperatureFromEnthalpy(P, h, 0), T, 1e-3) << T;
        EXPECT_EQ(lib.Root().Status(), TRoot::rsConverged);
    }
    EXPECT_EQ(lib.GetError(), reNone);
}

TEST(RefrigLib, ErrorCodesAtTheSaturationBoundary)
{
    TRefrigLib lib(WriteDataFile("data"));
    lib.GetError();
    struct Case {
        double below;
        std::uint16_t code;
    };
    const Case cases[] = {{1e-6, reBelowSaturation}, {1e-10, reNone}, {0.0, reNone}, {-5.0, reNone}};
    const double Te = 5.0;
    const double Pe = lib.DewPressure(Te);
    const double Tsat = lib.DewTemperature(Pe);
    for (const Case& c : cases) {
        lib.SuperheatedEnthalpy(Te, Te - c.below);
        EXPECT_EQ(lib.GetError(), c.code) << "enthalpy, below " << c.below;
        lib.SuperheatedVolume(Pe, Tsat - c.below);
        EXPECT_EQ(lib.GetError(), c.code) << "volume, below " << c.below;
        lib.CompressionWork(Te, 45, Te - c.below);
        EXPECT_EQ(lib.GetError(), c.code) << "suction, below " << c.below;
    }
    lib.CompressionWork(20, 20 - 1e-6, 25);
    EXPECT_EQ(lib.GetError(), reCondBelowEvap);
    // A later code overwrites an earlier one; a selection does not clear it.
    lib.CompressionWork(20, 10, 15);
    EXPECT_EQ(lib.RefrigerantErrorCode(), reBelowSaturation);
    lib.Select("R22");
    EXPECT_EQ(lib.GetError(), reBelowSaturation);
}

TEST(RefrigLib, CompressionWorkIsTheIsentropicWorkOfTheFits)
{
    TRefrigLib lib(WriteDataFile("data"));
    const double Te = 5, Tc = 45, Ts = 12.5;
    const double k = lib.IsentropicExponent(Te, Ts - Te, Tc - Te);
    const double v = lib.SuperheatedVolume(lib.DewPressure(Te), Ts);
    const double w = lib.CompressionWork(Te, Tc, Ts);
    EXPECT_DOUBLE_EQ(w, IsentropicWork(k, lib.DewPressure(Te), v, lib.DewPressure(Tc)));
    EXPECT_GT(w, 20000);
    EXPECT_LT(w, 40000);
    EXPECT_THROW(IsentropicWork(1.0, 1e5, 0.05, 2e5), EMathError);
    EXPECT_THROW(IsentropicWork(1.1, 0.0, 0.05, 2e5), EMathError);
}

TEST(RefrigLib, LoadsSectionsByNameAndIndex)
{
    const auto file = WriteDataFile("data", RdfSection("RX1", OtherFluid()));
    TRefrigLib lib(file);
    ASSERT_EQ(lib.RefrigerantNames, (std::vector<std::string>{"R22", "RX1"}));
    EXPECT_EQ(lib.SelectedIndex(), 0);
    // Every field of the file arrives in the record.
    const TRefrigData& r22 = BuiltInRefrigerant();
    EXPECT_EQ(lib.Data().RefTer, r22.RefTer);
    EXPECT_EQ(lib.Data().kv, r22.kv);
    EXPECT_EQ(lib.Data().ic, r22.ic);

    lib.Select("rx1");
    EXPECT_EQ(lib.SelectedIndex(), 1);
    EXPECT_EQ(lib.DisplayName(), "RX1 (testane, C9)");
    EXPECT_EQ(lib.Data().CASNumber, "1-2-3");
    EXPECT_DOUBLE_EQ(lib.LowTemperature(), -273.0);
    EXPECT_DOUBLE_EQ(lib.HighTemperature(), 0.8 * 100 + 0.2 * 50);
    EXPECT_NE(lib.BubbleTemperature(1e5), lib.DewTemperature(1e5));

    lib.SelectByIndex(0);
    EXPECT_EQ(lib.Data().RNumber, "R22");
    EXPECT_THROW(lib.SelectByIndex(2), std::out_of_range);
    EXPECT_THROW(lib.SelectByIndex(-1), std::out_of_range);
    EXPECT_EQ(lib.SelectedIndex(), 0);

    lib.GetError();
    lib.Select("R999");
    EXPECT_EQ(lib.GetError(), reNotFound);
    EXPECT_EQ(lib.SelectedIndex(), -1);
    EXPECT_EQ(lib.DisplayName(), "R22 (chlorodifluoromethane, CHClF2)");
    EXPECT_NEAR(lib.DewPressure(0), 499656.5, 0.1);
}

TEST(RefrigLib, MissingKeysTakeTheirDefaults)
{
    std::string section = RdfSection("Thin", OtherFluid());
    for (const char* key : {"ul", "uv", "CASNumber", "TCrit", "RNumber"})
        section = WithoutKey(section, key);
    TRefrigLib lib(WriteDataFile("data", section));
    lib.Select("Thin");
    EXPECT_EQ(lib.GetError(), reNone);
    EXPECT_EQ(lib.Data().ul, (std::array<double, 4>{}));
    EXPECT_EQ(lib.Data().CASNumber, "");
    EXPECT_EQ(lib.Data().TCrit, 96.1);
    EXPECT_EQ(lib.Data().RNumber, "R22");
    // Zero viscosity fits fall back to the constant ones and say so.
    const double T = 10;
    const auto& fl = FallbackLiquidViscosity;
    EXPECT_DOUBLE_EQ(lib.LiquidViscosity(T), (fl[0] + T * (fl[1] + T * (fl[2] + T * fl[3]))) * 1e-6);
    EXPECT_EQ(lib.GetError(), reViscosityFit);
    EXPECT_GT(lib.VapourViscosity(T), 0);
    EXPECT_EQ(lib.GetError(), reViscosityFit);
}

TEST(RefrigLib, MalformedSectionLeavesThePreviousRefrigerant)
{
    std::string shortList = RdfSection("Short", OtherFluid());
    shortList.replace(shortList.find("dp="), 3, "dp=1,2\r\nxx=");
    std::string notNumber = RdfSection("Word", OtherFluid());
    notNumber.replace(notNumber.find("lh="), 3, "lh=1,2,abc,4\r\nxx=");
    TRefrigLib lib(WriteDataFile("data", RdfSection("RX1", OtherFluid()) + shortList + notNumber));
    lib.Select("RX1");
    const int index = lib.SelectedIndex();
    const double p = lib.DewPressure(0);
    lib.GetError();

    EXPECT_THROW(lib.Select("Short"), EListError);
    EXPECT_EQ(lib.DisplayName(), "RX1 (testane, C9)");
    EXPECT_EQ(lib.SelectedIndex(), index);
    EXPECT_EQ(lib.DewPressure(0), p);

    EXPECT_THROW(lib.Select("Word"), EConvertError);
    EXPECT_EQ(lib.DisplayName(), "RX1 (testane, C9)");
    EXPECT_EQ(lib.SelectedIndex(), index);
    EXPECT_EQ(lib.GetError(), reNone);
}

TEST(RefrigLib, ArithmeticFaultsRaiseInsteadOfReturningNaN)
{
    TRefrigData zero = BuiltInRefrigerant();
    zero.sh = {};
    zero.lv = {};
    TRefrigLib lib(WriteDataFile("data", RdfSection("Zero", zero)));
    for (double P : {0.0, -1.0, std::nan(""), HUGE_VAL})
        EXPECT_THROW(lib.DewTemperature(P), EMathError) << P;
    EXPECT_THROW(lib.DewPressure(-254.0905), EMathError);
    EXPECT_THROW(lib.DewPressure(-254.0906), EMathError); // overflows
    lib.Select("Zero");
    // Without a superheat term the enthalpy is flat in T: no slope to follow.
    EXPECT_THROW(lib.TemperatureFromEnthalpy(lib.DewPressure(40), 450000, 0), EMathError);
    EXPECT_EQ(lib.LiquidVolume(20), 0.0);
}

TEST(CommaList, ParseFloats)
{
    std::array<double, 3> v{};
    ParseFloats("1.5, -2e3 ,\"3\"", v);
    EXPECT_EQ(v, (std::array<double, 3>{1.5, -2000, 3}));
    ParseFloats("4 5 6 7 8", v);
    EXPECT_EQ(v, (std::array<double, 3>{4, 5, 6}));
    try {
        ParseFloats("1,2", v);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (2)");
    }
    EXPECT_THROW(ParseFloats("1,,3", v), EConvertError);
    EXPECT_THROW(ParseFloats("1,2,", v), EConvertError);
    EXPECT_THROW(ParseFloats("1,2,x", v), EConvertError);

    std::vector<std::string> items;
    CommaTextToStrings("a, \"b c\",,d,", items);
    EXPECT_EQ(items, (std::vector<std::string>{"a", "b c", "", "d", ""}));
}

TEST(RefrigLib, MalformedR22SectionStillCreatesTheLibrary)
{
    std::string bad = RdfSection("R22", OtherFluid());
    bad.replace(bad.find("dp="), 3, "dp=1,2\r\nxx=");
    const auto file = vt::test::MakeTempDir("data") / "ZavEro8.rdf";
    vt::test::WriteFileBytes(file, bad + RdfSection("RX1", OtherFluid()));
    std::unique_ptr<TRefrigLib> lib;
    ASSERT_NO_THROW(lib = std::make_unique<TRefrigLib>(file));
    EXPECT_EQ(lib->RefrigerantNames, (std::vector<std::string>{"R22", "RX1"}));
    EXPECT_EQ(lib->SelectedIndex(), -1);
    EXPECT_EQ(lib->DisplayName(), "R22 (chlorodifluoromethane, CHClF2)");
    EXPECT_NEAR(lib->DewPressure(0), 499656.5, 0.1);
    lib->Select("RX1");
    EXPECT_EQ(lib->SelectedIndex(), 1);
    EXPECT_THROW(lib->Select("R22"), EListError);
    EXPECT_EQ(lib->DisplayName(), "RX1 (testane, C9)");
}
