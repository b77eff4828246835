#include "engine/MvCommaList.h"
#include "engine/MvMath.h"
#include "engine/MvRefrig.h"
#include "foundation/MvNumConv.h"
#include "tests/common/TestSupport.h"
#include "tests/engine/EngineFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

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
    d.TTrip = -120;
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
    for (const char* key : {"ul", "uv", "CASNumber", "TCrit", "RNumber", "TTrip"})
        section = WithoutKey(section, key);
    TRefrigLib lib(WriteDataFile("data", section));
    lib.Select("Thin");
    EXPECT_EQ(lib.GetError(), reNone);
    EXPECT_EQ(lib.Data().ul, (std::array<double, 4>{}));
    EXPECT_EQ(lib.Data().CASNumber, "");
    EXPECT_EQ(lib.Data().TCrit, 96.1);
    EXPECT_EQ(lib.Data().RNumber, "R22");
    EXPECT_EQ(lib.Data().TTrip, -157.42);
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
    const auto file = WriteDataFile("data", RdfSection("RX1", OtherFluid()) + shortList + notNumber);
    TRefrigLib lib(file);
    lib.Select("RX1");
    const int index = lib.SelectedIndex();
    const double p = lib.DewPressure(0);
    lib.GetError();

    const struct {
        const char* name;
        const char* key;
    } cases[] = {{"Short", "key dp"}, {"Word", "key lh"}};
    for (const auto& c : cases) {
        try {
            lib.Select(c.name);
            ADD_FAILURE() << c.name << " was loaded";
        } catch (const ERefrigDataError& e) {
            // The text says where to look: file, refrigerant and key.
            const std::string text = e.what();
            EXPECT_NE(text.find(file.string()), std::string::npos) << text;
            EXPECT_NE(text.find(std::string(c.name) + ", " + c.key), std::string::npos) << text;
        }
        EXPECT_EQ(lib.DisplayName(), "RX1 (testane, C9)");
        EXPECT_EQ(lib.SelectedIndex(), index);
        EXPECT_EQ(lib.DewPressure(0), p);
    }
    EXPECT_EQ(lib.GetError(), reNone);
}

TEST(RefrigLib, ArithmeticFaultsRaiseInsteadOfReturningNaN)
{
    // Vapour enthalpy flat in T at a saturation temperature of 60 °C, not at the states a
    // record is checked at.
    TRefrigData flat = BuiltInRefrigerant();
    flat.sh = {flat.sh[0], 0, -flat.sh[0] / 60, 0, 0, 0};
    TRefrigData zero = BuiltInRefrigerant();
    zero.lv = {};
    TRefrigLib lib(WriteDataFile("data", RdfSection("Flat", flat) + RdfSection("Zero", zero)));
    for (double P : {0.0, -1.0, std::nan(""), HUGE_VAL})
        EXPECT_THROW(lib.DewTemperature(P), EMathError) << P;
    EXPECT_THROW(lib.DewPressure(-254.0905), EMathError);
    EXPECT_THROW(lib.DewPressure(-254.0906), EMathError); // overflows
    lib.Select("Flat");
    // Without a superheat term the enthalpy is flat in T: no slope to follow.
    EXPECT_THROW(lib.TemperatureFromEnthalpy(lib.DewPressure(60), 450000, 0), EMathError);
    // A zero liquid volume would divide by zero in every solve: such a record is not used.
    EXPECT_THROW(lib.Select("Zero"), ERefrigDataError);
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
    // A NUL byte ends the text (a damaged data file): the split ends instead of running on.
    CommaTextToStrings(std::string_view("1,2\0,3", 6), items);
    EXPECT_EQ(items, (std::vector<std::string>{"1", "2"}));
    CommaTextToStrings(std::string_view("\0\0", 2), items);
    EXPECT_TRUE(items.empty());
    EXPECT_THROW(ParseFloats(std::string_view("1,2\0,3", 6), v), EListError);
}

TEST(RefrigLib, MalformedR22SectionStillCreatesTheLibrary)
{
    std::string bad = RdfSection("R22", OtherFluid());
    bad.replace(bad.find("dp="), 3, "dp=1,2\r\nxx=");
    const auto file = vt::test::MakeTempDir("data") / "ZavEro8.rdf";
    vt::test::WriteFileBytes(file, bad + RdfSection("RX1", OtherFluid()));
    std::unique_ptr<TRefrigLib> lib;
    ASSERT_NO_THROW(lib = std::make_unique<TRefrigLib>(file));
    // R22 stays in the list: it stands for the built-in record, as for a missing section.
    EXPECT_EQ(lib->RefrigerantNames, (std::vector<std::string>{"R22", "RX1"}));
    EXPECT_EQ(lib->SelectedIndex(), 0);
    EXPECT_EQ(lib->GetError(), reNotFound);
    EXPECT_EQ(lib->DisplayName(), "R22 (chlorodifluoromethane, CHClF2)");
    EXPECT_NEAR(lib->DewPressure(0), 499656.5, 0.1);
    lib->Select("RX1");
    EXPECT_EQ(lib->SelectedIndex(), 1);
    EXPECT_NO_THROW(lib->Select("R22"));
    EXPECT_EQ(lib->DisplayName(), "R22 (chlorodifluoromethane, CHClF2)");
    EXPECT_EQ(lib->Data().dp, BuiltInRefrigerant().dp);
    EXPECT_FALSE(lib->SelectionFound());
}

namespace {
std::string WithValue(std::string section, const std::string& key, const std::string& value)
{
    const auto at = section.find("\r\n" + key + "=") + 2;
    section.replace(at, section.find("\r\n", at) - at, key + "=" + value);
    return section;
}

struct DamageCase {
    const char* what;
    std::string section; // named "RBad"
    const char* key;
    const char* reason; // part of the text
};

std::vector<DamageCase> DamageCases()
{
    const std::string good = RdfSection("RBad", OtherFluid());
    return {
        {"nan in a list", WithValue(good, "lh", "nan,1169.513,1.346602,0.01149432"), "lh", "'nan' is not a finite"},
        {"inf scalar", WithValue(good, "TCrit", "inf"), "TCrit", "'inf' is not a finite"},
        {"-inf in a list", WithValue(good, "vv", "-11.92,2418.9,-inf,0,0,0"), "vv", "'-inf' is not a finite"},
        {"overflowing number", WithValue(good, "dp", "21.0,1e309,250.0"), "dp", "'1e309' is not a finite"},
        {"1e308 that overflows the saturation volume", WithValue(good, "vv", "-11.92094,1e308,1,0,0,0"), "vv",
         "cannot be evaluated"},
        {"1e308 in the exponent's temperature term",
         WithValue(good, "ic", "1.135672,1e308,0,0,0,0,0,-0.0004593027"), "ic", "cannot be evaluated"},
        {"1e308 as the vapour enthalpy", WithValue(good, "vh", "1e308,373.4119,-1.685585,-0.01689365,154002.2"),
         "vh", "heat of evaporation"},
        {"1e308 as the liquid viscosity", WithValue(good, "ul", "1e308,0,0,0"), "ul", "not physical"},
        {"highest temperature beyond any fluid", WithValue(good, "TCrit", "1e308"), "TCrit", "not physical"},
        {"no usable range", WithValue(good, "TMin", "1e308"), "TMin", "no temperature is usable"},
        {"list too short", WithValue(good, "sc", "1,2"), "sc", "holds 2 numbers where 4 are needed"},
        {"integer that is not one", WithValue(good, "InternalNumber", "x1"), "InternalNumber", "'x1' is not"},
        {"missing saturation fit", WithoutKey(good, "dp"), "dp", "missing, so"},
        {"missing liquid volume", WithoutKey(good, "lv"), "lv", "missing, so"},
        {"missing superheat enthalpy", WithoutKey(good, "sh"), "sh", "missing, so"},
        {"section without keys", "[RBad]\r\n\r\n", "", "holds no keys"},
    };
}
} // namespace

TEST(RefrigLib, DamagedRecordsAreNamedOnceAndLeftOut)
{
    for (const DamageCase& c : DamageCases()) {
        SCOPED_TRACE(c.what);
        const auto file = WriteDataFile("data", RdfSection("RX1", OtherFluid()) + c.section +
                                                    RdfSection("RX2", OtherFluid()));
        TRefrigLib lib(file);
        EXPECT_EQ(lib.RefrigerantNames, (std::vector<std::string>{"R22", "RX1", "RX2"}));
        ASSERT_EQ(lib.Damage().size(), 1u);
        EXPECT_EQ(lib.Damage()[0].Section, "RBad");
        EXPECT_EQ(lib.Damage()[0].Key, c.key);
        EXPECT_NE(lib.Damage()[0].Reason.find(c.reason), std::string::npos) << lib.Damage()[0].Reason;
        const std::string text = lib.DamageMessage();
        EXPECT_NE(text.find(file.string()), std::string::npos) << text;
        EXPECT_NE(text.find(*c.key ? std::string("RBad, key ") + c.key + ":" : "\"RBad\""), std::string::npos)
            << text;
        EXPECT_NE(text.find("left out of the list"), std::string::npos) << text;
        // Asked for by name, it is refused and the refrigerant before stays.
        lib.Select("RX2");
        if (*c.key) EXPECT_THROW(lib.Select("RBad"), ERefrigDataError);
        EXPECT_EQ(lib.SelectedIndex(), 2);
    }
}

TEST(RefrigLib, DamagedR22FallsBackToTheBuiltInRecord)
{
    for (const DamageCase& c : DamageCases()) {
        SCOPED_TRACE(c.what);
        std::string section = c.section;
        section.replace(section.find("[RBad]"), 6, "[R22]");
        const auto file = vt::test::MakeTempDir("data") / "ZavEro8.rdf";
        vt::test::WriteFileBytes(file, RdfSection("RX1", OtherFluid()) + section);
        TRefrigLib lib(file);
        EXPECT_EQ(lib.RefrigerantNames, (std::vector<std::string>{"RX1", "R22"}));
        ASSERT_EQ(lib.Damage().size(), 1u);
        EXPECT_EQ(lib.Damage()[0].Key, c.key);
        EXPECT_NE(lib.DamageMessage().find("R22 is computed with its built-in data"), std::string::npos);
        EXPECT_EQ(lib.DamageMessage().find("left out"), std::string::npos);
        lib.SelectByIndex(0);
        lib.SelectByIndex(1);
        EXPECT_EQ(lib.SelectedIndex(), 1);
        EXPECT_EQ(lib.GetError(), reNotFound);
        EXPECT_EQ(lib.DisplayName(), "R22 (chlorodifluoromethane, CHClF2)");
        EXPECT_EQ(lib.Data().vv, BuiltInRefrigerant().vv);
        EXPECT_GT(lib.CompressionWork(5, 47, 12.5), 0);
    }
}

TEST(RefrigLib, OnlyPrintableNamesAreListed)
{
    const std::string good = RdfSection("X", OtherFluid()).substr(3); // without "[X]"
    const std::string named[] = {"[R\x01" "9]", "[\xff\xfe]", "[R\xc3]", "[R\x7f]", "[R\xc2\x85]"};
    std::string text = RdfSection("R\xc3\xa9", OtherFluid()); // UTF-8 "Ré"
    for (const std::string& n : named) text += n + good;
    const auto file = WriteDataFile("data", text);
    TRefrigLib lib(file);
    EXPECT_EQ(lib.RefrigerantNames, (std::vector<std::string>{"R22", "R\xc3\xa9"}));
    ASSERT_EQ(lib.Damage().size(), std::size(named));
    for (const TRefrigDamage& d : lib.Damage()) {
        EXPECT_EQ(d.Key, "");
        EXPECT_EQ(d.Reason, "the name is not printable text");
    }
    // The message shows every byte as printable text.
    EXPECT_EQ(lib.Damage()[0].Section, "R\\x019");
    EXPECT_EQ(lib.Damage()[1].Section, "\\xFF\\xFE");
}

TEST(RefrigLib, NoiseIsReportedWithoutListingIt)
{
    // Megabytes of noise before two good records: noise sections never reach the list, and the
    // message stays a few lines long.
    std::mt19937 random(29);
    std::string noise(3 << 20, '\0');
    for (char& ch : noise) ch = static_cast<char>(random() & 0xff);
    const auto file = vt::test::MakeTempDir("data") / "ZavEro8.rdf";
    vt::test::WriteFileBytes(file, noise + "\r\n" + RdfSection("R22", BuiltInRefrigerant()) +
                                       RdfSection("RX1", OtherFluid()));
    TRefrigLib lib(file);
    EXPECT_EQ(lib.RefrigerantNames, (std::vector<std::string>{"R22", "RX1"}));
    EXPECT_GT(lib.Damage().size(), 10u);
    EXPECT_EQ(lib.GetError(), reNone);
    const std::string text = lib.DamageMessage();
    EXPECT_LT(std::count(text.begin(), text.end(), '\n'), 12) << text;
    EXPECT_NE(text.find("more damaged sections"), std::string::npos) << text;
    for (unsigned char ch : text) EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7f)) << int(ch);
}

TEST(RefrigLib, TheShippedFileHasNoDamage)
{
    TRefrigLib lib(vt::test::SourceDataDir() / "ZavEro8.rdf");
    EXPECT_TRUE(lib.Damage().empty()) << lib.DamageMessage();
    EXPECT_EQ(lib.DamageMessage(), "");
    EXPECT_EQ(lib.RefrigerantNames.size(), 13u);
}
