/*
 * Tests the Illinois root finder TRoot and the pipe-flow helpers next to it. The root tests drive
 * a solver through single Round calls or a whole Solve. They then read back the estimate, the
 * retained point and its stored value, the round count, and the Status that tells how a solve
 * ended. The friction tests give FrictionFactor cases on each side of its regime limits and check
 * both the factor it returns and the FlowRegime it writes. PressureDrop, ReynoldsNumber and
 * RoughFriction are checked against hand-worked numbers and for EMathError on zero or NaN input.
 */
#include "engine/MvFlow.h"
#include "engine/MvMath.h"
#include "engine/MvRoot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace engine;

TEST(RootFinder, IllinoisRoundsOnSquareRootOfTwo)
{
    // f(0) = -2 and f(2) = 2, so the first secant estimate is 0 - (-2)·(2 - 0)/(2 - (-2)) = 1, and
    // the second, between (1, -1) and (2, 2), is 1 + 1·1/3 = 4/3.
    TRoot root([](long double x) { return x * x - 2; });
    root.Start(0, 2);
    root.Round();
    // Estimate 1 changes sign against f(2) = 2: 2 becomes the retained point with its value.
    EXPECT_DOUBLE_EQ(static_cast<double>(root.Estimate()), 1.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(root.RetainedPoint()), 2.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(root.RetainedValue()), 2.0);
    // f(4/3) = 16/9 - 2 = -2/9 has the same sign as f(1) = -1, which is why no sign change is seen
    // on this round.
    root.Round();
    // 4/3 does not change sign: the retained point stays, its stored value is halved.
    EXPECT_NEAR(static_cast<double>(root.Estimate()), 4.0 / 3.0, 1e-15);
    EXPECT_DOUBLE_EQ(static_cast<double>(root.RetainedPoint()), 2.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(root.RetainedValue()), 1.0);
    EXPECT_EQ(root.Iterations(), 2);
}

TEST(RootFinder, ExactHitKeepsRetainedPointAndConverges)
{
    // A straight line, so the first secant estimate on [0, 2] is the root 1 itself, with f(1) = 0
    // exactly.
    TRoot root([](long double x) { return x - 1; });
    const long double x = root.Solve(0, 2);
    EXPECT_EQ(root.Status(), TRoot::rsConverged);
    EXPECT_EQ(static_cast<double>(x), 1.0);
    // A zero value counts as no sign change against f(2) = 1, so the retained point 0 stays and
    // its value f(0) = -1 is halved to -0.5.
    EXPECT_EQ(static_cast<double>(root.RetainedPoint()), 0.0);
    EXPECT_EQ(static_cast<double>(root.RetainedValue()), -0.5);
}

TEST(RootFinder, StatusTellsHowTheSolveEnded)
{
    TRoot root([](long double x) { return x * x - 2; });
    // One round with a zero tolerance cannot converge, so the solve stops on the round limit after
    // exactly one iteration.
    root.SetLimits(1, 0);
    root.Solve(0, 2);
    EXPECT_EQ(root.Status(), TRoot::rsLimit);
    EXPECT_EQ(root.Iterations(), 1);

    root.SetLimits(50, 1e-12L);
    const long double x = root.Solve(0, 2);
    EXPECT_EQ(root.Status(), TRoot::rsConverged);
    EXPECT_LT(std::fabs(static_cast<double>(x * x - 2)), 1e-12);

    // Converged on the last allowed round: 4 wins over 8.
    const int rounds = root.Iterations();
    root.SetLimits(rounds, 1e-12L);
    root.Solve(0, 2);
    EXPECT_EQ(root.Status(), TRoot::rsConverged);
}

TEST(RootFinder, ZeroSlopeAndNonFiniteValuesRaise)
{
    // A constant function gives equal values at both points, so the secant step would divide by
    // zero; the solver raises instead.
    TRoot flat([](long double) { return 1.0L; });
    EXPECT_THROW(flat.Solve(0, 1), EMathError);
    TRoot square([](long double x) { return x * x - 2; });
    EXPECT_THROW(square.Solve(1, 0), EMathError); // both points the same
    // sqrt(-4) is NaN, a non-finite value that the solver refuses.
    TRoot nan([](long double x) { return std::sqrt(x); });
    EXPECT_THROW(nan.Solve(-4, 1), EMathError);
}

TEST(RootFinder, MissingDerivativeIsTheCentralDifference)
{
    // The central difference of x³ at 2 comes close to 3·2² = 12; the tolerance allows for the
    // error of the difference step.
    TRoot root([](long double x) { return x * x * x; });
    EXPECT_NEAR(static_cast<double>(root.Derivative(2)), 12.0, 1e-6);
    TRoot given([](long double x) { return x; }, [](long double) { return 42.0L; });
    EXPECT_EQ(static_cast<double>(given.Derivative(0)), 42.0);
    // A copy differentiates its own function, also after the original is gone.
    auto original = std::make_unique<TRoot>([](long double x) { return x * x; });
    const TRoot copy = *original;
    original.reset();
    EXPECT_NEAR(static_cast<double>(copy.Derivative(3)), 6.0, 1e-6);
}

TEST(Friction, RegimeBoundaries)
{
    struct Case {
        double guess, roughness, diameter, re;
        FlowRegime regime;
    };
    // Re just below 2300 is laminar; at 2300 a zero roughness is smooth and any other roughness is
    // transitional; Re at or below zero is no flow; a zero guess at Re 1e6 with relative roughness
    // 0.01 is fully rough.
    const Case cases[] = {
        {0.013, 1.5e-6, 0.01, 2299.999, frLaminar},
        {0.013, 0.0, 0.01, 2300.0, frSmooth},
        {0.013, 1.5e-6, 0.01, 2300.0, frTransitional},
        {0.013, 1.5e-6, 0.01, 0.0, frNoFlow},
        {0.013, 1.5e-6, 0.01, -10.0, frNoFlow},
        {0.0, 1e-4, 0.01, 1e6, frRough},
    };
    for (const Case& c : cases) {
        // Preset to 99, which is none of the regimes, so each case shows that FrictionFactor wrote
        // the regime.
        FlowRegime regime = 99;
        const double f = FrictionFactor(c.guess, c.roughness, c.diameter, c.re, regime);
        EXPECT_EQ(regime, c.regime) << "Re " << c.re;
        EXPECT_TRUE(std::isfinite(f));
        if (c.regime == frLaminar) {
            EXPECT_DOUBLE_EQ(f, 64.0 / c.re);
        }
        if (c.regime == frNoFlow) {
            // No flow hands back the caller's guess unchanged.
            EXPECT_EQ(f, c.guess);
        }
        if (c.regime == frRough) {
            EXPECT_DOUBLE_EQ(f, RoughFriction(c.roughness / c.diameter));
        }
    }
}

TEST(Friction, SmoothAndColebrookSolveTheirLaws)
{
    FlowRegime regime = 0;
    // Zero roughness at Re 1e5 takes the smooth-pipe law.
    const double smooth = FrictionFactor(0.0, 0.0, 0.01, 1e5, regime);
    EXPECT_NEAR(smooth, 0.0180, 0.0002);
    // With x = 1/√f the smooth law reads x = 2·log10(Re/x) - 0.8, since Re·√f = Re/x.
    const double xs = 1 / std::sqrt(smooth);
    EXPECT_NEAR(xs, 2 * std::log10(1e5 / xs) - 0.8, 1e-5);

    const double r = 1e-4, re = 1e5;
    // Relative roughness is r = 1e-4 (5e-6 over a diameter of 0.05); the check below is the
    // Colebrook equation written in x = 1/√f.
    const double f = FrictionFactor(0.013, r * 0.05, 0.05, re, regime);
    EXPECT_EQ(regime, frTransitional);
    const double x = 1 / std::sqrt(f);
    EXPECT_NEAR(x, -2 * std::log10(r / 3.71 + 2.51 * x / re), 1e-5);
}

TEST(Friction, FullyRoughJustAboveTheLimit)
{
    const double r = 1e-3;
    const double f0 = RoughFriction(r);
    // The fully rough limit is Re·√f0·r = 200, so this Re puts the product exactly on 200; the
    // factors 1.000001 and 0.999999 step just over and just under it.
    const double reAt200 = 200 / (std::sqrt(f0) * r);
    FlowRegime regime = 0;
    EXPECT_DOUBLE_EQ(FrictionFactor(0.0, r, 1.0, reAt200 * 1.000001, regime), f0);
    EXPECT_EQ(regime, frRough);
    FrictionFactor(0.0, r, 1.0, reAt200 * 0.999999, regime);
    EXPECT_EQ(regime, frTransitional);
}

TEST(Friction, PressureDropAndArithmeticFaults)
{
    // A zero last argument gives a zero drop; otherwise the expected value is
    // 0.5·1000·0.02·2²/0.01 = 4000.
    EXPECT_EQ(PressureDrop(1000, 0.02, 2, 0), 0.0);
    EXPECT_DOUBLE_EQ(PressureDrop(1000, 0.02, 2, 0.01), 0.5 * 1000 * 0.02 * 4 / 0.01);
    // 1000·2·0.01/1e-3 = 20000.
    EXPECT_DOUBLE_EQ(ReynoldsNumber(1000, 2, 0.01, 1e-3), 20000);
    FlowRegime regime = 0;
    // A zero in the divisor place, a zero relative roughness, a zero diameter and a NaN Reynolds
    // number each raise EMathError.
    EXPECT_THROW(ReynoldsNumber(1000, 2, 0.01, 0), EMathError);
    EXPECT_THROW(RoughFriction(0), EMathError);
    EXPECT_THROW(FrictionFactor(0.013, 1.5e-6, 0.0, 1e5, regime), EMathError);
    EXPECT_THROW(FrictionFactor(0.013, 1.5e-6, 0.01, std::nan(""), regime), EMathError);
}
