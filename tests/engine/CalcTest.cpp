#include "engine/MvMath.h"
#include "engine/MvRefrig.h"
#include "engine/VtCalc.h"
#include "tests/common/TestSupport.h"
#include "tests/engine/EngineFixtures.h"
#include "foundation/MvApplicationPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

using namespace engine;

namespace {

void WorkedExample()
{
    std::vector<std::string> work;
    ParseTubeTable(DefaultImperialOD, DefaultMetricNom, DefaultMetricOD, DefaultWallThickness, DefaultMetricID, work);
    Duty = 12;
    EvapTemp = 5;
    CondTemp = 47;
    Superheat = 7.5;
    Subcooling = 5;
    SuctionLength = LiquidLength = DischargeLength = 10;
    DtSuction = 1.1;
    DtLiquid = 0.6;
    DtDischarge = 1.1;
}

std::string Text(int line, bool metric)
{
    std::string t = "unchanged";
    FormatLineResult(line, metric, t);
    return t;
}

} // namespace

TEST(LineSizing, WorkedExample)
{
    TRefrigLib& lib = enginetest::UseFixtureLibrary();
    WorkedExample();
    std::int32_t s = -9, l = -9, d = -9;
    SizeAllLines(s, l, d);
    EXPECT_EQ(lib.GetError(), reNone);
    EXPECT_NEAR(Cycle.EvapPressure, 586, 1);
    EXPECT_NEAR(Cycle.CondPressure, 1819, 1);
    EXPECT_NEAR(MassFlow, 0.074986, 5e-6);
    EXPECT_NEAR(MassFlow * 3600 / Duty, 22.5, 0.05);
    EXPECT_NEAR(DischargeTemp, 85.55, 0.01);
    EXPECT_EQ(s, 4);
    EXPECT_EQ(l, 1);
    EXPECT_EQ(d, 3);
    EXPECT_EQ(Text(liSuction, true), "18 mm  3/4\"  1.0 °C  17.9 kPa  13.4 m/s");
    EXPECT_EQ(Text(liLiquid, true), "10 mm  3/8\"  0.5 °C  22.6 kPa  1.3 m/s");
    EXPECT_EQ(Text(liDischarge, true), "15 mm  5/8\"  0.4 °C  18.2 kPa  7.4 m/s");
    EXPECT_EQ(Text(liSuction, false), "18 mm  3/4\"  1.8 °F  2.6 Psi  2643 fpm");
    EXPECT_NEAR(LineResults[liSuction].TempPenalty, 0.99, 0.01);
    EXPECT_NEAR(LineResults[liLiquid].TempPenalty, 0.54, 0.01);
    EXPECT_NEAR(LineResults[liDischarge].TempPenalty, 0.43, 0.01);
}

TEST(LineSizing, ManualSizesAndOverloadedLines)
{
    enginetest::UseFixtureLibrary();
    WorkedExample();
    // The two smallest suction tubes choke: the drop reaches the saturation pressure.
    for (std::int32_t index : {0, 1}) {
        ApplyTubeSize(liSuction, index);
        EXPECT_EQ(LineResults[liSuction].TempPenalty, -1) << index;
        EXPECT_FALSE(IsLineResultValid(liSuction));
        EXPECT_EQ(Text(liSuction, true), "");
    }
    ApplyTubeSize(liSuction, 4);
    EXPECT_EQ(Text(liSuction, true), "18 mm  3/4\"  1.0 °C  17.9 kPa  13.4 m/s");

    // Index checks come before any array access.
    for (std::int32_t index : {-1, 14, 1000}) {
        ApplyTubeSize(liLiquid, index);
        EXPECT_EQ(LineResults[liLiquid].Nominal, 0) << index;
        EXPECT_EQ(LineResults[liLiquid].ImperialOD, "") << index;
        EXPECT_FALSE(IsLineResultValid(liLiquid)) << index;
        EXPECT_EQ(Text(liLiquid, true), "");
    }
    EXPECT_THROW(ApplyTubeSize(3, 0), std::out_of_range);
    EXPECT_THROW(CalcLineDt(14, 10, 30, 1e-5, 5, 1.1), std::out_of_range);
    StoreLineResult(liDischarge, TubeCount());
    EXPECT_EQ(LineResults[liDischarge].Nominal, 0);
    EXPECT_EQ(LineResults[liDischarge].TempPenalty, 0);

    // Nothing qualifies: the largest size is kept with its own (unusable) drop.
    Duty = 5000;
    SuctionLength = 100;
    std::int32_t s = 0, l = 0, d = 0;
    SizeAllLines(s, l, d);
    EXPECT_EQ(s, 13);
    EXPECT_EQ(LineResults[liSuction].Nominal, 105);
    EXPECT_EQ(LineResults[liSuction].TempPenalty, -1);
    EXPECT_FALSE(IsLineResultValid(liSuction));
}

TEST(LineSizing, LargerTargetNeverSelectsALargerSize)
{
    enginetest::UseFixtureLibrary();
    WorkedExample();
    std::int32_t previous = 99;
    for (double target : {0.3, 0.6, 1.1, 1.5, 3.0, 10.0}) {
        DtSuction = target;
        std::int32_t s = 0, l = 0, d = 0;
        SizeAllLines(s, l, d);
        EXPECT_LE(s, previous) << target;
        const double dt = LineResults[liSuction].TempPenalty;
        if (s < TubeCount() - 1) {
            EXPECT_GT(dt, 0);
            EXPECT_LE(dt, target);
        }
        previous = s;
    }
}

TEST(LineSizing, SolveStartsFromAClearedErrorCode)
{
    TRefrigLib& lib = enginetest::UseFixtureLibrary();
    WorkedExample();
    std::int32_t s = 0, l = 0, d = 0;
    lib.SuperheatedEnthalpy(5, 0); // a stale code from some earlier step
    ASSERT_EQ(lib.RefrigerantErrorCode(), reBelowSaturation);
    SizeAllLines(s, l, d);
    EXPECT_EQ(lib.GetError(), reNone);

    // A refrigerant that is not in the file stays visible through every solve.
    lib.Select("R999");
    SizeAllLines(s, l, d);
    EXPECT_EQ(lib.GetError(), reNotFound);
    SizeAllLines(s, l, d);
    EXPECT_EQ(lib.GetError(), reNotFound);
    lib.Select("R22");
    SizeAllLines(s, l, d);
    EXPECT_EQ(lib.GetError(), reNone);
}

TEST(LineSizing, NonFiniteCycleValuesRaise)
{
    // A liquid volume that is zero at the worked example's liquid temperature, 42 °C, and
    // sound where a record is checked on loading (every step exact in binary).
    TRefrigData broken = BuiltInRefrigerant();
    broken.lv = {1764.0 / 65536, -84.0 / 65536, 1.0 / 65536, 0};
    TRefrigLib& lib = enginetest::UseFixtureLibrary(enginetest::RdfSection("NoVolume", broken));
    WorkedExample();
    std::int32_t s = 0, l = 0, d = 0;
    SizeAllLines(s, l, d);
    const double massFlow = MassFlow;
    const std::array<TDataRec, 3> results = LineResults;
    lib.Select("NoVolume");
    ASSERT_EQ(lib.LiquidVolume(CondTemp - Subcooling), 0.0);
    EXPECT_THROW(SizeAllLines(s, l, d), EMathError);
    EXPECT_EQ(MassFlow, massFlow);
    for (int line = 0; line < 3; ++line) {
        EXPECT_EQ(LineResults[line].TempPenalty, results[line].TempPenalty);
        EXPECT_EQ(LineResults[line].Velocity, results[line].Velocity);
    }
    lib.Select("R22");
    EvapTemp = -254.0905;
    EXPECT_THROW(CalcCycle(), EMathError);
    EvapTemp = 5;
    Superheat = 0;
    CondTemp = 5;
    Subcooling = 0;
    // Equal suction and liquid enthalpy is impossible with these fits; a zero duty is fine.
    Duty = 0;
    EXPECT_NO_THROW(CalcCycle());
    EXPECT_EQ(MassFlow, 0);
}

TEST(LineLimits, PairsAreCheckedInclusivelyAndSkippedWhenZero)
{
    LimitTable = {{{0, 1.1, 0, 45, 3.5, 20}, {0, 0.6, 0, 45, 0, 0}, {0.2, 1.1, 10, 45, 2.5, 30}}};
    struct Case {
        int line;
        double dt, dp, v;
        bool dtBad, dpBad, vBad;
    };
    const Case cases[] = {
        {liSuction, 1.1, 45, 20, false, false, false},
        {liSuction, 1.1001, 45.1, 20.1, true, true, true},
        {liSuction, 0.5, 10, 3.49, false, false, true},
        {liLiquid, 0.3, 10, 100, false, false, false}, // velocity pair 0/0 skipped
        {liDischarge, 0.1, 9.9, 2.5, true, true, false},
        {liDischarge, -1, 0, 0, true, true, true},
    };
    for (const Case& c : cases) {
        LineResults[c.line] = TDataRec{15, "5/8", c.v, c.dp, c.dt};
        bool dtBad = !c.dtBad, dpBad = !c.dpBad, vBad = !c.vBad;
        CheckLineLimits(c.line, dtBad, dpBad, vBad);
        EXPECT_EQ(dtBad, c.dtBad) << c.line << " dt " << c.dt;
        EXPECT_EQ(dpBad, c.dpBad) << c.line << " dp " << c.dp;
        EXPECT_EQ(vBad, c.vBad) << c.line << " v " << c.v;
    }
}

// Broken coefficient lists must end a solve with an exception, never with NaN or infinity in the
// results, and the previous results stay as they were.
TEST(LineSizing, BrokenFitsRaiseAndKeepThePreviousResults)
{
    struct Case {
        const char* name;
        void (*spoil)(TRefrigData&);
        bool refused; // already when selected
    };
    const Case cases[] = {
        {"NoDewFit", [](TRefrigData& d) { d.dp = {}; }, true},
        {"NoVapourEnthalpy", [](TRefrigData& d) { d.vh = {}; d.sh = {}; }, true},
        {"NoVapourVolume", [](TRefrigData& d) { d.vv = {}; }, true},
        {"NoLiquidVolume", [](TRefrigData& d) { d.lv = {}; }, true},
        {"NoExponent", [](TRefrigData& d) { d.ic = {}; }, true},
        {"AllZero", [](TRefrigData& d) {
             const TRefrigData keep = d;
             d = TRefrigData{};
             d.RNumber = keep.RNumber;
         }, true},
        // The superheat correction turns over below the discharge enthalpy of a real compressor:
        // no root to find.
        {"Turning", [](TRefrigData& d) { d.sh = {0.003, -2e-5, 0, 0, 0, 0}; }, false},
    };
    std::string extra;
    for (const Case& c : cases) {
        TRefrigData d = BuiltInRefrigerant();
        c.spoil(d);
        extra += enginetest::RdfSection(c.name, d);
    }
    TRefrigLib& lib = enginetest::UseFixtureLibrary(extra);
    for (const Case& c : cases) {
        lib.Select("R22");
        WorkedExample();
        std::int32_t s = 0, l = 0, d = 0;
        SizeAllLines(s, l, d);
        const double massFlow = MassFlow, dischargeTemp = DischargeTemp;
        const std::array<TDataRec, 3> results = LineResults;
        if (c.refused) {
            // The refrigerant before stays, and so do its results.
            EXPECT_THROW(lib.Select(c.name), ERefrigDataError) << c.name;
            EXPECT_EQ(lib.DisplayName(), "R22 (chlorodifluoromethane, CHClF2)") << c.name;
            EXPECT_NO_THROW(SizeAllLines(s, l, d)) << c.name;
        } else {
            lib.Select(c.name);
            ASSERT_EQ(lib.GetError(), reNone) << c.name;
            EXPECT_THROW(SizeAllLines(s, l, d), EMathError) << c.name;
        }
        EXPECT_EQ(MassFlow, massFlow) << c.name;
        EXPECT_EQ(DischargeTemp, dischargeTemp) << c.name;
        for (int line = 0; line < 3; ++line) {
            EXPECT_EQ(LineResults[line].TempPenalty, results[line].TempPenalty) << c.name;
            EXPECT_EQ(LineResults[line].Velocity, results[line].Velocity) << c.name;
        }
    }
}

TEST(LineSizing, ZeroViscosityFitsSolveWithTheFallBackAndSaySo)
{
    TRefrigData d = BuiltInRefrigerant();
    d.ul = {};
    d.uv = {};
    TRefrigLib& lib = enginetest::UseFixtureLibrary(enginetest::RdfSection("NoViscosity", d));
    lib.Select("NoViscosity");
    WorkedExample();
    std::int32_t s = 0, l = 0, dd = 0;
    SizeAllLines(s, l, dd);
    EXPECT_EQ(lib.GetError(), reViscosityFit);
    EXPECT_EQ(Cycle.LiquidViscosity, lib.LiquidViscosity(CondTemp - Subcooling));
    EXPECT_GT(Cycle.SuctionViscosity, 0);
    // The fall-back fits are R22's own, so the worked example's sizes come out.
    EXPECT_EQ(s, 4);
    EXPECT_EQ(l, 1);
    EXPECT_EQ(dd, 3);
}

namespace {

// The shipped data file, all of its refrigerants.
TRefrigLib& UseShippedLibrary()
{
    const auto file = vt::test::SourceDataDir() / "ZavEro8.rdf";
    SetSharedDataDir(file.parent_path().string());
    TRefrigLib& lib = RefrigLib();
    lib.Open(file);
    lib.GetError();
    return lib;
}

struct Inputs {
    const char* refrigerant;
    double duty, evap, cond, superheat, subcooling, suction, liquid, discharge;
};

void Use(TRefrigLib& lib, const Inputs& in)
{
    WorkedExample();
    lib.Select(in.refrigerant);
    Duty = in.duty;
    EvapTemp = in.evap;
    CondTemp = in.cond;
    Superheat = in.superheat;
    Subcooling = in.subcooling;
    SuctionLength = in.suction;
    LiquidLength = in.liquid;
    DischargeLength = in.discharge;
}

// Saturation temperature at the end of a line with a usable result.
double EndTemperature(int line)
{
    const double tsat = line == liSuction ? EvapTemp : CondTemp;
    return tsat - LineResults[static_cast<std::size_t>(line)].TempPenalty;
}

} // namespace

// A line without a usable size says why: its pressure drop uses up the line's pressure, or its
// end lies below the refrigerant's triple point, where no fluid can flow.
TEST(LineSizing, LinesWithoutAUsableSizeAndTheirCause)
{
    TRefrigLib& lib = UseShippedLibrary();
    struct Case {
        const char* name;
        Inputs in;
        std::array<TLineCause, 3> causes;
    };
    const Case cases[] = {
        {"defaults", {"R22", 12, 5, 47, 7.5, 5, 10, 10, 1}, {lcNone, lcNone, lcNone}},
        {"R22 5000 kW, 1500 m lines", {"R22", 5000, 5, 60, 7.5, 5, 1500, 1500, 1500},
         {lcPressureUsedUp, lcNone, lcPressureUsedUp}},
        {"R744 suction ending at -102.8 \u00b0C", {"R744", 1949.324, -50, 9.7, 5.4, 0.4, 174.7, 164.8, 300},
         {lcBelowTriplePoint, lcNone, lcNone}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Use(lib, c.in);
        std::int32_t index[3] = {-9, -9, -9};
        SizeAllLines(index[0], index[1], index[2]);
        for (int line = 0; line < 3; ++line) {
            SCOPED_TRACE(line);
            const TLineFault f = ExplainLineResult(line);
            EXPECT_EQ(f.Cause, c.causes[line]);
            EXPECT_EQ(IsLineResultValid(line), c.causes[line] == lcNone);
            if (c.causes[line] == lcNone) {
                EXPECT_GE(EndTemperature(line), lib.Data().TTrip);
                continue;
            }
            // The largest size was tried, and its own figures are kept.
            EXPECT_EQ(index[line], TubeCount() - 1);
            EXPECT_EQ(LineResults[line].ImperialOD, "4-1/8");
            EXPECT_EQ(LineResults[line].TempPenalty, -1);
            EXPECT_EQ(f.Length, line == liSuction ? SuctionLength : line == liLiquid ? LiquidLength : DischargeLength);
            EXPECT_EQ(f.PressureDrop, LineResults[line].PressureDrop);
            EXPECT_DOUBLE_EQ(f.LinePressure, lib.DewPressure(line == liSuction ? EvapTemp : CondTemp) * 0.001);
            EXPECT_EQ(f.TripleTemp, lib.Data().TTrip);
            if (f.Cause == lcPressureUsedUp) {
                EXPECT_GE(f.PressureDrop, f.LinePressure);
            }
        }
    }
    // The figures of the R744 suction line.
    const TLineFault f = ExplainLineResult(liSuction);
    EXPECT_NEAR(f.EndTemp, -102.8, 0.05);
    EXPECT_EQ(f.TripleTemp, -56.558);
    EXPECT_NEAR(f.LinePressure, 683.6, 0.05);
    EXPECT_NEAR(f.PressureDrop, 642.0, 0.05);
}

// The search for the smallest size within the target passes over sizes whose end lies below the
// triple point: a larger one may be usable.
TEST(LineSizing, TheSearchPassesOverSizesEndingBelowTheTriplePoint)
{
    TRefrigLib& lib = UseShippedLibrary();
    struct Case {
        double length, target;
        std::int32_t expected;
    };
    // R744 at -50 °C, 5 m of suction: sizes 9 and 10 end below -56.558 °C, the ones below them
    // lose the whole pressure. A target wider than the 6.6 K down to the triple point would have
    // taken size 9 (35.6 K) as its answer.
    const Case cases[] = {{5, 1.1, 13}, {5, 40, 11}, {20, 40, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        SCOPED_TRACE(c.target);
        Use(lib, {"R744", 1949.324, -50, 9.7, 5.4, 0.4, c.length, 164.8, 300});
        DtSuction = c.target;
        std::int32_t s = 0, l = 0, d = 0;
        SizeAllLines(s, l, d);
        EXPECT_EQ(s, c.expected);
        ASSERT_TRUE(IsLineResultValid(liSuction));
        EXPECT_GE(EndTemperature(liSuction), lib.Data().TTrip);
        EXPECT_LE(LineResults[liSuction].TempPenalty, c.target);
        // Every smaller size has no usable result there or lies beyond the target; some of them
        // end below the triple point.
        int belowTriple = 0;
        for (std::int32_t i = 0; i < s; ++i) {
            ApplyTubeSize(liSuction, i);
            EXPECT_TRUE(!IsLineResultValid(liSuction) || LineResults[liSuction].TempPenalty > c.target) << i;
            if (ExplainLineResult(liSuction).Cause == lcBelowTriplePoint) ++belowTriple;
        }
        EXPECT_GT(belowTriple, 0);
    }
}

// A set whose last size is not its widest: where the last gives no result at all, a usable
// size of the set is kept rather than none.
TEST(LineSizing, AnUnusableLastSizeGivesWayToAUsableOne)
{
    UseShippedLibrary();
    Use(RefrigLib(), {"R22", 5000, 5, 60, 7.5, 5, 1500, 1500, 1500});
    std::vector<std::string> work;
    ParseTubeTable("4-1/8,1/4", "105,6", "104.775,6.35", "2.79,0.71", "99.195,4.93", work);
    std::int32_t s = 0, l = 0, d = 0;
    SizeAllLines(s, l, d);
    // The liquid line's 4-1/8" loses 1494 kPa of its 2429: usable, though beyond the target.
    EXPECT_EQ(l, 0);
    EXPECT_TRUE(IsLineResultValid(liLiquid));
    EXPECT_NEAR(LineResults[liLiquid].TempPenalty, 39.2, 0.05);
    EXPECT_NEAR(LineResults[liLiquid].PressureDrop, 1493.9, 0.05);
    EXPECT_EQ(LineResults[liLiquid].ImperialOD, "4-1/8");
    // Neither size serves the suction line: the last one is kept with its figures.
    EXPECT_EQ(s, 1);
    EXPECT_EQ(ExplainLineResult(liSuction).Cause, lcPressureUsedUp);
    EXPECT_EQ(LineResults[liSuction].ImperialOD, "1/4");
}

// Random solves over every refrigerant of the shipped file: no usable result ends below the
// triple point, and where no size is usable the cause is one of the two.
TEST(LineSizing, RandomSolvesNeverEndBelowTheTriplePoint)
{
    TRefrigLib& lib = UseShippedLibrary();
    const std::vector<std::string> names = lib.RefrigerantNames;
    ASSERT_EQ(names.size(), 13u);
    std::mt19937 random(36);
    const auto uniform = [&random](double lo, double hi) { return std::uniform_real_distribution<>(lo, hi)(random); };
    int solves = 0, failed = 0, usable = 0, usedUp = 0, belowTriple = 0, solvesBelowTriple = 0;
    for (int k = 0; k < 2000; ++k) {
        const std::string& name = names[static_cast<std::size_t>(random() % names.size())];
        lib.Select(name);
        // Within the entry grid's ranges and the refrigerant's usable range, as the solve allows.
        const double low = std::max(-60.0, lib.MinTemperature()), high = std::min(80.0, lib.HighTemperature());
        const double evap = uniform(low, std::min(20.0, high - 1));
        const double cond = uniform(std::max(-15.0, evap + 0.5), high);
        Use(lib, {name.c_str(), uniform(0.1, 5000), evap, cond, uniform(0, 20), uniform(0, 20), uniform(0.1, 1500),
                  uniform(0.1, 1500), uniform(0.1, 1500)});
        std::int32_t s = 0, l = 0, d = 0;
        try {
            SizeAllLines(s, l, d);
        } catch (const EMathError&) {
            ++failed;
            continue;
        }
        ++solves;
        const int belowBefore = belowTriple;
        for (int line = 0; line < 3; ++line) {
            const TLineFault f = ExplainLineResult(line);
            switch (f.Cause) {
            case lcNone:
                ++usable;
                EXPECT_GE(EndTemperature(line), lib.Data().TTrip) << name << " line " << line << " draw " << k;
                break;
            case lcPressureUsedUp: ++usedUp; break;
            case lcBelowTriplePoint:
                ++belowTriple;
                EXPECT_LT(f.EndTemp, f.TripleTemp) << name << " line " << line << " draw " << k;
                break;
            default: ADD_FAILURE() << name << " line " << line << " cause " << f.Cause;
            }
        }
        if (belowTriple > belowBefore) ++solvesBelowTriple;
    }
    std::printf("%d solves (%d could not be computed): %d lines with a usable size, %d whose drop uses up "
                "the pressure, %d ending below the triple point (in %d solves)\n",
                solves, failed, usable, usedUp, belowTriple, solvesBelowTriple);
    // The draw reaches both causes.
    EXPECT_GT(usedUp, 0);
    EXPECT_GT(belowTriple, 0);
}
