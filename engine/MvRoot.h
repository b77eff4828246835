#pragma once
// Root of a function of one variable by false position with the Illinois halving.
#include <cstdint>
#include <functional>

namespace engine {

using TRootFunction = std::function<long double(long double)>;

class TRoot {
public:
    enum : std::uint8_t { rsRunning = 0, rsConverged = 4, rsLimit = 8 };

    TRoot(TRootFunction Function, TRootFunction Derivative = nullptr);

    // An empty derivative is replaced by the central difference of the function.
    void SetFunction(TRootFunction Function, TRootFunction Derivative = nullptr);
    void SetLimits(std::int32_t MaxIterations, long double Tolerance);

    // Throws EMathError on a zero slope or a non-finite function value.
    long double Solve(long double X0, long double Step);

    long double NumericDerivative(long double x) const;
    long double Derivative(long double x) const { return FDerivative ? FDerivative(x) : NumericDerivative(x); }

    std::uint8_t Status() const { return FStatus; }
    std::int32_t Iterations() const { return FCounter; }
    std::int32_t MaxIterations() const { return FMaxIterations; }
    long double Tolerance() const { return FTolerance; }

    // State after the last round, for callers that inspect the bracket.
    long double RetainedPoint() const { return FXa; }
    long double RetainedValue() const { return FFa; }
    long double Estimate() const { return FXb; }
    long double EstimateValue() const { return FFb; }

    // Runs one round; Solve calls it until the status is no longer rsRunning.
    void Start(long double X0, long double Step);
    void Round();

private:
    long double Eval(long double x) const;

    TRootFunction FFunction;
    // Empty stands for NumericDerivative of this instance (no captured pointer, so copies stay sound).
    TRootFunction FDerivative;
    long double FTolerance = 1e-6L;
    std::int32_t FMaxIterations = 50;
    std::int32_t FCounter = 0;
    std::uint8_t FStatus = rsRunning;
    long double FXa = 0, FFa = 0, FXb = 0, FFb = 0;
};

} // namespace engine
