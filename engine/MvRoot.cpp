/*
 * Finds where a function is zero by the secant method with Illinois halving: Solve calls Start to
 * evaluate two points, then repeats Round until the status leaves rsRunning. Every function value
 * passes CheckFinite and every division CheckedDiv, so a non-finite value or a zero slope raises
 * instead of returning a number.
 */
#include "engine/MvRoot.h"

#include "engine/MvMath.h"

#include <cmath>
#include <utility>

namespace engine {

TRoot::TRoot(TRootFunction Function, TRootFunction Derivative)
{
    SetFunction(std::move(Function), std::move(Derivative));
    // Defaults: at most 50 rounds, and a point counts as a root once its function value is below
    // 1e-6 in magnitude.
    SetLimits(50, 1e-6L);
}

void TRoot::SetFunction(TRootFunction Function, TRootFunction Derivative)
{
    FFunction = std::move(Function);
    FDerivative = std::move(Derivative);
}

void TRoot::SetLimits(std::int32_t MaxIterations, long double Tolerance)
{
    FMaxIterations = MaxIterations;
    FTolerance = Tolerance;
}

long double TRoot::NumericDerivative(long double x) const
{
    // Central difference over ±1e-6 around x.
    return (Eval(x + 1e-6L) - Eval(x - 1e-6L)) / 2e-6L;
}

long double TRoot::Eval(long double x) const
{
    return CheckFinite(FFunction(x), "TRoot: function value");
}

void TRoot::Start(long double X0, long double Step)
{
    FXa = X0;
    FFa = Eval(FXa);
    FXb = X0 + Step;
    FFb = Eval(FXb);
    FCounter = 0;
    FStatus = rsRunning;
}

void TRoot::Round()
{
    // Equal values at both points leave no secant to follow.
    const long double slope = CheckedDiv(FFa - FFb, FXa - FXb, "TRoot.Solve: slope");
    const long double xc = FXb - CheckedDiv(FFb, slope, "TRoot.Solve: zero slope");
    const long double fc = Eval(xc);
    // A sign change between b and the new point keeps them as the pair; otherwise the old end's
    // value is halved so the next secant leans toward it.
    if (FFb * fc < 0) {
        FXa = FXb;
        FFa = FFb;
    } else {
        FFa = FFa / 2; // Illinois halving, also for an exact hit
    }
    FXb = xc;
    FFb = fc;
    ++FCounter;
    // Checked before convergence, so a last round that meets the tolerance reports rsConverged
    // rather than rsLimit.
    if (FCounter >= FMaxIterations)
        FStatus = rsLimit;
    // Converged means the returned point itself meets the tolerance.
    if (std::fabs(FFb) < FTolerance)
        FStatus = rsConverged;
}

long double TRoot::Solve(long double X0, long double Step)
{
    Start(X0, Step);
    while (FStatus == rsRunning)
        Round();
    // The last point is returned whether the status is rsConverged or rsLimit.
    return FXb;
}

} // namespace engine
