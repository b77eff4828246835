#include "engine/MvCommaList.h"
#include "engine/MvMath.h"
#include "engine/MvRefrig.h"
#include "foundation/MvNumConv.h"
#include "tests/common/TestSupport.h"
#include "tests/engine/EngineFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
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

// A data file of exactly these bytes in a fresh folder.
std::filesystem::path WriteRaw(const std::string& bytes)
{
    const auto file = vt::test::MakeTempDir("data") / "ZavEro8.rdf";
    vt::test::WriteFileBytes(file, bytes);
    return file;
}

std::string WithoutKey(std::string section, const std::string& key)
{
    const auto at = section.find("\r\n" + key + "=");
    const auto end = section.find("\r\n", at + 2);
    section.erase(at, end - at);
    return section;
}

} // namespace

// Without a record to read, R22's built-in record is listed and selected, and the message names the
// file and says what is wrong with it.
TEST(RefrigLib, BuiltInR22WhenTheFileIsMissingOrHoldsNoRecord)
{
    const struct {
        const char* what;
        std::function<std::filesystem::path()> make;
        const char* says;
    } cases[] = {
        {"missing", [] { return vt::test::TempRoot() / "nowhere" / "ZavEro8.rdf"; }, " is missing."},
        {"a folder in its place",
         [] {
             const auto file = vt::test::MakeTempDir("data") / "ZavEro8.rdf";
             std::filesystem::create_directory(file);
             return file;
         },
         " cannot be read (Is a directory)."},
        {"empty", [] { return WriteRaw(""); }, " holds no refrigerant."},
        {"keys and comments only", [] { return WriteRaw("; refrigerants\r\nTCrit=96.1\r\n\r\n"); },
         " holds no refrigerant."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = c.make();
        TRefrigLib lib(file);
        EXPECT_EQ(lib.RefrigerantNames, (std::vector<std::string>{"R22"}));
        EXPECT_EQ(lib.SelectedIndex(), 0);
        EXPECT_EQ(lib.FilePositionOfListIndex(0), -1);
        EXPECT_EQ(lib.ListIndexOfFilePosition(-1), -1);
        EXPECT_EQ(lib.DamageMessage(), "The refrigerant data file " + file.string() + c.says +
                                           "\nR22 is computed with its built-in data.");
        EXPECT_EQ(lib.GetError(), reNotFound);
        EXPECT_EQ(lib.GetError(), reNone);
        EXPECT_EQ(lib.DisplayName(), "R22 (chlorodifluoromethane, CHClF2)");
        EXPECT_EQ(lib.GetChemicalName(), "chlorodifluoromethane");
        EXPECT_NEAR(lib.DewPressure(0), 499656.5, 0.1);
        EXPECT_NEAR(lib.SuperheatedEnthalpy(0, 0), 405042.8, 1e-6);
        EXPECT_DOUBLE_EQ(lib.LowTemperature(), -30.0);
        EXPECT_DOUBLE_EQ(lib.HighTemperature(), 0.8 * 96.1 + 0.2 * 60.0);
        EXPECT_EQ(lib.GetError(), reNone);
        lib.SelectByIndex(0); // the built-in record, as for a missing section
        EXPECT_EQ(lib.GetError(), reNotFound);
    }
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
        if (*c.key) { EXPECT_THROW(lib.Select("RBad"), ERefrigDataError); }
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

// Section names are UTF-8 where they are, Latin-1 otherwise (the data files are 8-bit text); only a
// control character damages one.
TEST(RefrigLib, NamesWithAControlCharacterAreDamagedOthersAreListedAsText)
{
    const std::string good = RdfSection("X", OtherFluid()).substr(3); // without "[X]"
    const struct {
        std::string name; // as the file spells it
        const char* text; // as listed and shown; null where it is damaged
        const char* shown; // in the message
    } cases[] = {
        {"R\xc3\xa9", "R\xc3\xa9", nullptr},                  // UTF-8 "Ré"
        {"R22-K\xe4lte", "R22-K\xc3\xa4lte", nullptr},          // Latin-1 "R22-Kälte"
        {"\xff\xfe", "\xc3\xbf\xc3\xbe", nullptr},            // Latin-1 "ÿþ"
        {"R\xc3", "R\xc3\x83", nullptr},                       // a cut UTF-8 sequence: Latin-1 "RÃ"
        {"R\xa0\xad", "R\xc2\xa0\xc2\xad", nullptr},          // Latin-1 no-break space, soft hyphen
        {"R\x01" "9", nullptr, "R\\x019"},
        {"R\x7f", nullptr, "R\\x7F"},
        {"R\xc2\x85", nullptr, "R\\xC2\\x85"},                  // UTF-8 of a C1 control
        {"R\x85x", nullptr, "R\\x85x"},                          // Latin-1 C1 control
    };
    std::string text;
    for (const auto& c : cases) text += "[" + c.name + "]" + good;
    TRefrigLib lib(WriteDataFile("data", text));
    std::vector<std::string> listed{"R22"}, damaged;
    for (const auto& c : cases) (c.text ? listed : damaged).push_back(c.name);
    EXPECT_EQ(lib.RefrigerantNames, listed);
    ASSERT_EQ(lib.Damage().size(), damaged.size());
    std::size_t k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.text) {
            EXPECT_EQ(DataFileText(c.name), c.text);
            // Selected by the file's own bytes, and found again by them.
            lib.Select(c.name);
            EXPECT_EQ(lib.SelectedIndex(), lib.IndexOf(c.name));
            EXPECT_TRUE(lib.SelectionFound());
            EXPECT_EQ(lib.Data().ChemicalName, "testane");
        } else {
            const TRefrigDamage& d = lib.Damage()[k++];
            EXPECT_EQ(d.Key, "");
            EXPECT_EQ(d.Reason, "the name is not printable text");
            EXPECT_EQ(d.Section, c.shown);
        }
    }
}

// A line the profile rules pass over is damage here, named by its number; the records after it keep
// their names, and a header that lost its "[" still holds its place among the sections.
TEST(RefrigLib, ALineThatIsNoHeaderKeyOrCommentIsNamed)
{
    const std::string r22 = RdfSection("R22", BuiltInRefrigerant());
    const std::string rx1 = RdfSection("RX1", OtherFluid());
    const std::string rx2 = RdfSection("RX2", OtherFluid());
    const auto lost = [](std::string section) { return section.substr(1); }; // "[" gone
    const struct {
        const char* what;
        std::string text;
        std::int32_t line;
        const char* says;
        std::vector<std::string> names;
        std::int32_t rx2Place; // where the file puts RX2 among its sections
    } cases[] = {
        {"the first header lost its [", lost(rx1) + r22 + rx2, 1, "Line 1: \"RX1]\" is neither", {"R22", "RX2"}, 2},
        {"a later header lost its [", r22 + lost(rx1) + rx2, 38, "Line 38: \"RX1]\" is neither", {"R22", "RX2"}, 2},
        {"a key without its =", r22 + WithValue(rx1, "TBoil", "x").replace(rx1.find("TBoil="), 6, "TBoil ") + rx2,
         54, "Line 54: \"TBoil x\" is neither", {"R22", "RX1", "RX2"}, 2},
        {"a line of text after the last record", r22 + rx1 + rx2 + "end of file\r\n", 112,
         "Line 112: \"end of file\" is neither", {"R22", "RX1", "RX2"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = WriteRaw(c.text);
        TRefrigLib lib(file);
        EXPECT_EQ(lib.RefrigerantNames, c.names);
        ASSERT_EQ(lib.Damage().size(), 1u);
        EXPECT_TRUE(lib.Damage()[0].WholeLine);
        EXPECT_EQ(lib.Damage()[0].Line, c.line);
        const std::string text = lib.DamageMessage();
        EXPECT_EQ(text.rfind("The refrigerant data file " + file.string() + " is damaged:\n", 0), 0u) << text;
        EXPECT_NE(text.find(std::string(c.says) + " a section header, a key nor a comment."), std::string::npos)
            << text;
        EXPECT_NE(text.find("The lines named are skipped."), std::string::npos) << text;
        EXPECT_EQ(lib.FilePositionOfListIndex(lib.IndexOf("RX2")), c.rx2Place);
        lib.Select("RX2");
        EXPECT_EQ(lib.Data().ChemicalName, "testane");
    }
}

// Only the first section of a name is read (the profile rules); a later one, a corrected record
// appended under the same name, say, is named by its line instead of being passed over unsaid.
TEST(RefrigLib, ASecondSectionOfANameIsNamed)
{
    TRefrigData corrected = OtherFluid();
    corrected.ChemicalName = "corrected testane";
    const std::string r22 = RdfSection("R22", BuiltInRefrigerant());
    const std::string rx1 = RdfSection("RX1", OtherFluid());
    const std::string rx2 = RdfSection("RX2", OtherFluid());
    const struct {
        const char* what;
        std::string text;
        const char* says;
    } cases[] = {
        {"the same spelling", r22 + rx1 + rx2 + RdfSection("RX1", corrected),
         "Line 112: \"[RX1]\" repeats the section of line 38, which is the one read."},
        {"another case", r22 + rx1 + RdfSection("rx1", corrected) + rx2,
         "Line 75: \"[rx1]\" repeats the section of line 38, which is the one read."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = WriteRaw(c.text);
        TRefrigLib lib(file);
        EXPECT_EQ(lib.RefrigerantNames, (std::vector<std::string>{"R22", "RX1", "RX2"}));
        ASSERT_EQ(lib.Damage().size(), 1u);
        EXPECT_TRUE(lib.Damage()[0].WholeLine);
        const std::string text = lib.DamageMessage();
        EXPECT_EQ(text.rfind("The refrigerant data file " + file.string() + " is damaged:\n", 0), 0u) << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        // The places stay those the profile rules give: the second section is none.
        EXPECT_EQ(lib.FilePositionOfListIndex(lib.IndexOf("RX2")), 2);
        lib.Select("RX1");
        EXPECT_EQ(lib.Data().ChemicalName, "testane");
    }
}

// Where the stored name stands in the list, and what is said where it is not.
TEST(RefrigLib, AChoiceIsFoundByItsNameWhereverItStands)
{
    const std::string damagedRx3 = WithValue(RdfSection("RX3", OtherFluid()), "TCrit", "nan");
    const std::string others = RdfSection("RX1", OtherFluid()) + RdfSection("R\xe4", OtherFluid()) + damagedRx3;
    TRefrigLib withR22(WriteDataFile("data", others));
    TRefrigLib withoutR22(WriteRaw(others));
    ASSERT_EQ(withR22.RefrigerantNames, (std::vector<std::string>{"R22", "RX1", "R\xe4"}));
    ASSERT_EQ(withoutR22.RefrigerantNames, (std::vector<std::string>{"RX1", "R\xe4", "R22"}));
    const std::string used = "; R22 is used.";
    const std::string builtIn = "; R22 is computed with its built-in data.";
    const struct {
        TRefrigLib& lib;
        std::string name;
        const char* found; // the list entry it gives
        std::string note;  // after the name and " is not in " and the file
    } cases[] = {
        {withR22, "rx1", "RX1", ""},
        {withR22, "R\xe4", "R\xe4", ""},
        {withR22, "R\xc4", "R22", "R\xc3\x84 is not in" + used}, // only ASCII letters fold
        {withR22, "R410A", "R22", "R410A is not in" + used},
        {withR22, "RX3", "R22", ""}, // the damage message names it
        {withR22, "r22", "R22", ""},
        {withoutR22, "RX1", "RX1", ""},
        {withoutR22, "R410A", "R22", "R410A is not in" + builtIn},
        {withoutR22, "RX3", "R22", "R22 is computed with its built-in data."},
        {withoutR22, "R22", "R22", "R22 is not in" + builtIn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string note = "stale";
        const std::int32_t index = c.lib.IndexOfChoice(c.name, note);
        ASSERT_GE(index, 0);
        EXPECT_EQ(c.lib.RefrigerantNames.at(static_cast<std::size_t>(index)), c.found);
        std::string expected = c.note;
        const std::size_t at = expected.find(" is not in");
        if (at != std::string::npos) expected.insert(at + 10, " " + c.lib.DataFile().string());
        EXPECT_EQ(note, expected);
    }
    // Where the message says it already, R22's note is not said again.
    TRefrigLib missing(vt::test::TempRoot() / "nowhere" / "ZavEro8.rdf");
    std::string note = "stale";
    EXPECT_EQ(missing.IndexOfChoice("R22", note), 0);
    EXPECT_EQ(note, "");
    EXPECT_EQ(missing.IndexOfChoice("R410A", note), 0);
    EXPECT_EQ(note, "R410A is not in " + missing.DataFile().string() + used);
}

// A stored name is matched as the list shows it: the settings keep the bytes the file had when the
// choice was made, and the file may since have been saved in the other encoding.
TEST(RefrigLib, AStoredNameIsMatchedAsTheListShowsIt)
{
    const std::string damagedD = WithValue(RdfSection("D\xe4", OtherFluid()), "TCrit", "nan");
    TRefrigLib lib(WriteDataFile("data", RdfSection("R\xe4", OtherFluid()) +           // Latin-1 "Rä"
                                             RdfSection("K\xc3\xa4lte", OtherFluid()) + // UTF-8 "Kälte"
                                             RdfSection("Q\xe4", OtherFluid()) +           // "Qä" twice, as
                                             RdfSection("Q\xc3\xa4", OtherFluid()) +      // the list shows them
                                             damagedD));
    ASSERT_EQ(lib.RefrigerantNames,
              (std::vector<std::string>{"R22", "R\xe4", "K\xc3\xa4lte", "Q\xe4", "Q\xc3\xa4"}));
    const std::string used = "; R22 is used.";
    const struct {
        std::string stored;
        const char* found;
        std::string note; // after the name and " is not in" the file
    } cases[] = {
        {"R\xc3\xa4", "R\xe4", ""},          // stored as UTF-8, the file in Latin-1
        {"r\xc3\xa4", "R\xe4", ""},
        {"K\xe4lte", "K\xc3\xa4lte", ""},    // stored in Latin-1, the file in UTF-8
        {"k\xe4LTE", "K\xc3\xa4lte", ""},
        {"K\xc3\xa4lte", "K\xc3\xa4lte", ""},
        {"K\xc4lte", "R22", "K\xc3\x84lte is not in" + used}, // only ASCII letters fold
        {"R\xc3\x84", "R22", "R\xc3\x84 is not in" + used},
        {"Q\xe4", "Q\xe4", ""},               // where the bytes match, those bytes win
        {"Q\xc3\xa4", "Q\xc3\xa4", ""},
        {"D\xc3\xa4", "R22", ""},             // damaged: the damage message names it
        {"K\xe4lt", "R22", "K\xc3\xa4lt is not in" + used},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        std::string note = "stale";
        const std::int32_t index = lib.IndexOfChoice(c.stored, note);
        ASSERT_GE(index, 0);
        EXPECT_EQ(lib.RefrigerantNames.at(static_cast<std::size_t>(index)), c.found);
        std::string expected = c.note;
        const std::size_t at = expected.find(" is not in");
        if (at != std::string::npos) expected.insert(at + 10, " " + lib.DataFile().string());
        EXPECT_EQ(note, expected);
    }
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
