#pragma once
// Checked arithmetic for the engine. Floating point does not trap here, so every place where a
// division by zero, a logarithm of a non-positive number or a non-finite result could arise
// checks explicitly and throws EMathError instead of handing NaN or infinity to the caller.
#include <cmath>
#include <stdexcept>
#include <string>

namespace engine {

class EMathError : public std::runtime_error {
public:
    explicit EMathError(const std::string& msg) : std::runtime_error(msg) {}
};

[[noreturn]] void RaiseZeroDivide(const char* where);
[[noreturn]] void RaiseInvalidOp(const char* where);

template <typename T>
inline T CheckFinite(T x, const char* where)
{
    if (!std::isfinite(x))
        RaiseInvalidOp(where);
    return x;
}

template <typename T>
inline T CheckedDiv(T a, T b, const char* where)
{
    if (b == T(0))
        RaiseZeroDivide(where);
    return CheckFinite(a / b, where);
}

template <typename T>
inline T CheckedLn(T x, const char* where)
{
    if (!(x > T(0)) || !std::isfinite(x))
        RaiseInvalidOp(where);
    return std::log(x);
}

template <typename T>
inline T CheckedLog10(T x, const char* where)
{
    if (!(x > T(0)) || !std::isfinite(x))
        RaiseInvalidOp(where);
    return std::log10(x);
}

} // namespace engine
