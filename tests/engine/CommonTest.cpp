#include "engine/MvMath.h"
#include "engine/MvRefrig.h"
#include "engine/VtCalc.h"
#include "engine/VtCommon.h"
#include "tests/engine/EngineFixtures.h"

#include <gtest/gtest.h>

#include <memory>

using namespace engine;

TEST(SelectionEngine, CreateKeepsTheLibrarySelection)
{
    TRefrigData other = BuiltInRefrigerant();
    other.RNumber = "RX1";
    TRefrigLib& lib = enginetest::UseFixtureLibrary(enginetest::RdfSection("RX1", other));
    lib.Select("RX1");
    TVantrel v(lib);
    EXPECT_EQ(lib.Data().RNumber, "RX1");
    EXPECT_EQ(lib.SelectedIndex(), 1);
    EXPECT_EQ(v.Duty, 12);
    EXPECT_EQ(v.EvapTemp, 5);
    EXPECT_EQ(v.CondTemp, 45);
    EXPECT_EQ(v.Efficiency, 0.72);
}

TEST(SelectionEngine, MatchesTheMainEngineOnTheSameConditions)
{
    TRefrigLib& lib = enginetest::UseFixtureLibrary();
    TVantrel v(lib);
    v.SetConditions(12, 5, 47, 7.5, 5, 10, 10, 10);
    EXPECT_NEAR(v.MassFlow, 0.074986, 5e-6);
    EXPECT_NEAR(v.DischargeTemp, 85.55, 0.01);
    // Size 4 has another nominal size but the same bore as the tube file's 18 mm.
    EXPECT_NEAR(v.SetSuctionSize(4), 0.99, 0.01);
    EXPECT_NEAR(v.SuctionDrop, 17.9, 0.05);
    EXPECT_NEAR(v.SuctionVelocity, 13.4, 0.05);
    EXPECT_NEAR(v.SetLiquidSize(1), 0.54, 0.01);
    EXPECT_NEAR(v.SetDischargeSize(3), 0.43, 0.01);
    EXPECT_THROW(v.SetSuctionSize(14), std::out_of_range);
    EXPECT_EQ(StdTubeMetricNom[4], 20);
    EXPECT_EQ(StdTubeMetricNom[11], 80);
}

TEST(SelectionEngine, BlendGlideDoesNotEnterTheLineDrop)
{
    // A blend's bubble curve lies below its dew curve: the line's dT must come from the dew
    // curve alone, as in the main engine, or every size fails on the glide.
    TRefrigData blend = BuiltInRefrigerant();
    blend.RNumber = "RX2";
    blend.bp[0] += 0.2; // bubble pressure 22 % above dew pressure: several kelvin of glide
    TRefrigLib& lib = enginetest::UseFixtureLibrary(enginetest::RdfSection("RX2", blend));
    lib.Select("RX2");
    ASSERT_GT(lib.DewTemperature(500000) - lib.BubbleTemperature(500000), 3.0);
    TVantrel v(lib);
    v.SetConditions(12, 5, 47, 7.5, 5, 10, 10, 10);
    EXPECT_NEAR(v.SetSuctionSize(4), 0.99, 0.01);
    EXPECT_NEAR(v.SetLiquidSize(1), 0.54, 0.01);
    EXPECT_NEAR(v.SetDischargeSize(3), 0.43, 0.01);
}

TEST(SelectionEngine, CheckTexts)
{
    struct Case {
        const char* name;
        std::int32_t index;
        double dt, maxDt, drop, velocity, minVelocity;
        const char* text;
    };
    const Case cases[] = {
        {"Suction", 2, 0.5, 1.1, 1.0, 5.0, 1.0, ""},
        {"Suction", 2, -1, 1.1, 1.0, 5.0, 1.0, "Suction line not suitable: dt out of range"},
        {"Suction", 2, 1e-13, 1.1, 1.0, 5.0, 1.0, "Suction line not suitable: dt out of range"},
        {"Liquid", 2, 0.61, 0.6, 1.0, 5.0, 0.0, "Liquid line not suitable: dt out of range"},
        {"Discharge", 2, 0.5, 1.1, 0.0, 5.0, 0.0, "Discharge line not suitable: dP out of range"},
        {"Suction", 2, 0.5, 1.1, 1.0, 0.99, 1.0, "Suction line not suitable: dV out of range"},
        {"Liquid", 2, 0.5, 0.6, 1.0, 0.99, 0.0, ""},
        {"Liquid", -1, 0.5, 0.6, 1.0, 0.99, 0.0, "Liquid line not selected"},
    };
    for (const Case& c : cases) {
        std::string text = "stale";
        TVantrel::LineCheckText(c.name, c.index, c.dt, c.maxDt, c.drop, c.velocity, c.minVelocity, text);
        EXPECT_EQ(text, c.text) << c.name << " dt " << c.dt << " v " << c.velocity;
    }
}

TEST(SelectionEngine, PerMetreSuctionList)
{
    TRefrigLib& lib = enginetest::UseFixtureLibrary();
    TVantrel v(lib);
    v.SetConditions(12, 5, 45, 7.5, 5, 1, 1, 1);
    std::string text;
    // At 12 kW the two smallest sizes fail on their temperature drop, not on velocity.
    for (std::int32_t i : {0, 1}) {
        v.SetSuctionSize(i);
        v.SuctionCheckText(text);
        EXPECT_EQ(text, "Suction line not suitable: dt out of range") << i;
    }
    v.SetSuctionSize(3);
    v.SuctionCheckText(text);
    EXPECT_EQ(text, "");
    // Largest sizes are too slow for the suction line.
    v.SetSuctionSize(13);
    EXPECT_LT(v.SuctionVelocity, 1.0);
    v.SuctionCheckText(text);
    EXPECT_EQ(text, "Suction line not suitable: dV out of range");

    // A pressure drop beyond the saturation pressure gives −1.
    v.SetConditions(5000, 5, 45, 7.5, 5, 1, 1000, 1);
    EXPECT_EQ(v.SetSuctionSize(0), -1);
    v.SuctionCheckText(text);
    EXPECT_EQ(text, "Suction line not suitable: dt out of range");
}

TEST(SelectionEngine, TemperatureAfterTheDropComesFromTheDewFit)
{
    TRefrigData mixed = BuiltInRefrigerant();
    mixed.bp = {21.45, -2103.23, 254.0905};
    TRefrigLib& lib = enginetest::UseFixtureLibrary(enginetest::RdfSection("Mix", mixed));
    lib.Select("Mix");
    TVantrel v(lib);
    v.SetConditions(12, 5, 45, 7.5, 5, 1, 1, 1);
    const double dt = v.SetLiquidSize(2);
    const double P = lib.DewPressure(45) * 0.001;
    EXPECT_DOUBLE_EQ(dt, 45 - lib.DewTemperature((P - v.LiquidDrop) * 1000));
}

namespace {
// R22 with a superheat correction that turns over: vapour enthalpies beyond its peak cannot be
// reached, so the discharge state of a high lift cannot be solved (at 5/40 °C and above).
TRefrigData TurningSuperheat()
{
    TRefrigData d = BuiltInRefrigerant();
    d.sh = {0.003, -2e-5, 0, 0, 0, 0};
    return d;
}
} // namespace

TEST(SelectionEngine, OpensForARefrigerantThatFailsAtTheStartingConditions)
{
    TRefrigLib& lib = enginetest::UseFixtureLibrary(enginetest::RdfSection("Turn", TurningSuperheat()));
    lib.Select("Turn");
    std::unique_ptr<TVantrel> v;
    ASSERT_NO_THROW(v = std::make_unique<TVantrel>(lib));
    EXPECT_EQ(v->MassFlow, 0);
    EXPECT_EQ(lib.GetError(), reNone);
    EXPECT_EQ(lib.Data().RNumber, "R22");
    EXPECT_EQ(lib.SelectedIndex(), 1);
    // Before any conditions stand there is nothing to size.
    EXPECT_THROW(v->SetSuctionSize(3), EMathError);
    EXPECT_EQ(v->SuctionIndex, -1);

    v->SetConditions(12, 5, 30, 7.5, 5, 1, 1, 1);
    EXPECT_GT(v->MassFlow, 0);
    EXPECT_GT(v->DischargeTemp, 30);
}

TEST(SelectionEngine, FailedStepsLeaveThePreviousStateWhole)
{
    TRefrigLib& lib = enginetest::UseFixtureLibrary(enginetest::RdfSection("Turn", TurningSuperheat()));
    lib.Select("Turn");
    TVantrel v(lib);
    v.SetConditions(12, 5, 30, 7.5, 5, 1, 1, 1);
    const double dt = v.SetSuctionSize(3);
    const TVantrel before = v;

    EXPECT_THROW(v.SetConditions(20, 5, 45, 7.5, 5, 2, 2, 2), EMathError);
    EXPECT_EQ(v.Duty, before.Duty);
    EXPECT_EQ(v.CondTemp, before.CondTemp);
    EXPECT_EQ(v.CondPressure, before.CondPressure);
    EXPECT_EQ(v.MassFlow, before.MassFlow);
    EXPECT_EQ(v.SuctionEnthalpy, before.SuctionEnthalpy);
    EXPECT_EQ(v.DischargeTemp, before.DischargeTemp);
    EXPECT_EQ(v.DischargeDensity, before.DischargeDensity);
    EXPECT_EQ(v.SuctionLength, before.SuctionLength);

    for (std::int32_t bad : {-1, 14}) {
        EXPECT_THROW(v.SetSuctionSize(bad), std::out_of_range) << bad;
        EXPECT_EQ(v.SuctionIndex, 3);
        EXPECT_EQ(v.SuctionDt, dt);
        EXPECT_EQ(v.SuctionDrop, before.SuctionDrop);
        EXPECT_EQ(v.SuctionVelocity, before.SuctionVelocity);
    }
}

// A size whose end lies below the triple point is not listed, even where its drop per metre
// would read as a small temperature drop.
TEST(SelectionEngine, NoSizeEndingBelowTheTriplePointIsSuitable)
{
    // R22 whose triple point lies half a kelvin below the evaporating temperature.
    TRefrigData d = BuiltInRefrigerant();
    d.RNumber = "RX3";
    d.TTrip = -30.5;
    TRefrigLib& lib = enginetest::UseFixtureLibrary(enginetest::RdfSection("RX3", d));
    lib.Select("RX3");
    TVantrel v(lib);
    struct Case {
        double duty;
        std::int32_t index; // ends between 0.5 and 1.1 K below -30 °C
    };
    for (const Case& c : {Case{5, 3}, Case{10, 4}}) {
        SCOPED_TRACE(c.duty);
        v.SetConditions(c.duty, -30, 45, 7.5, 5, 1, 1, 1);
        for (std::int32_t i = 0; i < StdTubeCount; ++i) {
            const double dt = v.SetSuctionSize(i);
            std::string text;
            v.SuctionCheckText(text);
            if (text.empty()) {
                EXPECT_GE(-30 - dt, d.TTrip) << i;
            }
            if (i == c.index) {
                EXPECT_EQ(dt, -1);
                EXPECT_EQ(text, "Suction line not suitable: dt out of range");
                // Its drop per metre is below the 1.1 K that the check lets through.
                const double P = lib.DewPressure(-30) * 0.001;
                EXPECT_LT(-30 - lib.DewTemperature((P - v.SuctionDrop) * 1000), 1.1);
            }
        }
    }
}
