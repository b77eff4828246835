#pragma once
// printf-style formatting for format strings that come from data (row definitions, column
// formats, unit tables). Every argument is checked against its conversion, so a bad format
// raises EFormatError instead of reading the wrong type:
//   %d %i %u %x %X %c  integer arguments
//   %e %E %f %g %G     floating arguments (an integer argument is converted)
//   %s                 string arguments
//   %%                 a percent sign
// Conversion letters are not case-sensitive ("%S" is "%s", "%D" is "%d"); %X, %E, %G and %F
// write upper-case hex digits, exponent letters and INF/NAN as printf does.
// Flags "-+ #0", width, precision and "*" (taken from an integer argument) as in printf.
// The decimal separator is always ".".
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

class EFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace mvformat {

struct FmtArg {
    enum Kind { Int, UInt, Float, Str } kind = Int;
    long long i = 0;
    unsigned long long u = 0;
    double f = 0.0;
    std::string_view s;
};

template <class T>
FmtArg MakeArg(const T& v)
{
    using D = std::decay_t<T>;
    FmtArg a;
    if constexpr (std::is_same_v<D, bool>) {
        a.kind = FmtArg::Int;
        a.i = v ? 1 : 0;
    } else if constexpr (std::is_integral_v<D> && std::is_signed_v<D>) {
        a.kind = FmtArg::Int;
        a.i = static_cast<long long>(v);
    } else if constexpr (std::is_integral_v<D> && std::is_unsigned_v<D>) {
        a.kind = FmtArg::UInt;
        a.u = static_cast<unsigned long long>(v);
    } else if constexpr (std::is_enum_v<D>) {
        a.kind = FmtArg::Int;
        a.i = static_cast<long long>(v);
    } else if constexpr (std::is_floating_point_v<D>) {
        a.kind = FmtArg::Float;
        a.f = static_cast<double>(v);
    } else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) {
        a.kind = FmtArg::Str;
        a.s = std::string_view(v);
    } else if constexpr (std::is_array_v<T> && std::is_same_v<std::remove_cv_t<std::remove_extent_t<T>>, char>) {
        a.kind = FmtArg::Str;
        a.s = std::string_view(v);
    } else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
        a.kind = FmtArg::Str;
        a.s = v ? std::string_view(v) : std::string_view();
    } else {
        static_assert(sizeof(T) == 0, "Format: unsupported argument type");
    }
    return a;
}

std::string FormatArgs(std::string_view fmt, const FmtArg* args, std::size_t count);

} // namespace mvformat

template <class... A>
std::string Format(std::string_view fmt, const A&... args)
{
    if constexpr (sizeof...(A) == 0) {
        return mvformat::FormatArgs(fmt, nullptr, 0);
    } else {
        const mvformat::FmtArg list[] = {mvformat::MakeArg(args)...};
        return mvformat::FormatArgs(fmt, list, sizeof...(A));
    }
}

// The format with an argument list built at run time.
std::string FormatList(std::string_view fmt, const std::vector<mvformat::FmtArg>& args);
