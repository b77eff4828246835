/*
 * Computes the Darcy friction factor and the frictional pressure gradient of round-pipe flow.
 * FrictionFactor picks the regime from the Reynolds number and the relative roughness, then hands
 * off to the laminar, smooth, rough or Colebrook formula. The iterative ones work on x = 1/√f and
 * turn x back into f through InverseSquare. Every division and logarithm goes through the MvMath
 * checks, so bad input throws EMathError rather than returning NaN.
 */
#include "engine/MvFlow.h"

#include "engine/MvMath.h"

#include <cmath>

namespace engine {

namespace {
// After this many rounds the last iterate is returned as it stands, with no error raised.
constexpr int kMaxRounds = 21;
constexpr double kStepTolerance = 1e-6;

double InverseSquare(double x, const char* where)
{
    return CheckedDiv(1.0, x * x, where);
}
} // namespace

double ReynoldsNumber(double Density, double Velocity, double Diameter, double Viscosity)
{
    return CheckedDiv(Density * Velocity * Diameter, Viscosity, "ReynoldsNumber");
}

double LaminarFriction(double Re)
{
    return CheckedDiv(64.0, Re, "LaminarFriction");
}

double RoughFriction(double RelRoughness)
{
    const double d = 1.14 - 2.0 * CheckedLog10(RelRoughness, "RoughFriction");
    return InverseSquare(d, "RoughFriction");
}

double ColebrookFriction(double Guess, double RelRoughness, double Re)
{
    double x = CheckedDiv(1.0, std::sqrt(CheckFinite(Guess, "ColebrookFriction")), "ColebrookFriction");
    for (int round = 0; round < kMaxRounds; ++round) {
        const double next =
            -2.0 * CheckedLog10(RelRoughness / 3.71 + CheckedDiv(2.51 * x, Re, "ColebrookFriction"),
                                "ColebrookFriction");
        const double change = std::fabs(next - x);
        x = next;
        if (change <= kStepTolerance)
            break;
    }
    return InverseSquare(x, "ColebrookFriction");
}

double SmoothFriction(double Guess, double Re)
{
    // A zero guess starts at x = 7, which is f = 1/49 ≈ 0.0204.
    double x = Guess == 0.0 ? 7.0
                            : CheckedDiv(1.0, std::sqrt(CheckFinite(Guess, "SmoothFriction")), "SmoothFriction");
    for (int round = 0; round < kMaxRounds; ++round) {
        const double next = 2.0 * CheckedLog10(CheckedDiv(Re, x, "SmoothFriction"), "SmoothFriction") - 0.8;
        const double change = std::fabs(next - x);
        x = next;
        if (change <= kStepTolerance)
            break;
    }
    return InverseSquare(x, "SmoothFriction");
}

double FrictionFactor(double Guess, double Roughness, double Diameter, double Re, FlowRegime& Regime)
{
    // Re of zero or below counts as no flow and returns the guess unchanged; for example, Re =
    // 1000 gives 64/1000 = 0.064.
    if (Re < 2300.0) {
        if (Re > 0.0) {
            Regime = frLaminar;
            return LaminarFriction(Re);
        }
        Regime = frNoFlow;
        return Guess;
    }
    CheckFinite(Re, "FrictionFactor");
    if (Roughness == 0.0) {
        Regime = frSmooth;
        return SmoothFriction(Guess, Re);
    }
    const double r = CheckedDiv(Roughness, Diameter, "FrictionFactor");
    if (Guess == 0.0)
        Guess = RoughFriction(r);
    // Fully rough test on √f·Re·ε/D: with f = 0.02, Re = 1e5 and r = 0.02, 0.1414·1e5·0.02 ≈ 283 >
    // 200, so the flow is rough.
    if (std::sqrt(Guess) * Re * r > 200.0) {
        Regime = frRough;
        return RoughFriction(r);
    }
    Regime = frTransitional;
    return ColebrookFriction(Guess, r, Re);
}

double PressureDrop(double Density, double Friction, double Velocity, double Diameter)
{
    if (Diameter == 0.0)
        return 0.0;
    return CheckFinite(0.5 * Density * Friction * Velocity * Velocity / Diameter, "PressureDrop");
}

} // namespace engine
