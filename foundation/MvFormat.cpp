/*
 * Expands printf-style formats whose text comes from data. It walks the format once, copies each
 * conversion's flags, width and precision into a small printf spec, takes the next argument and
 * checks its kind, and appends the result. `CLocaleScope` keeps numbers locale-neutral for the
 * whole call. Any mismatch, missing argument or malformed conversion throws `EFormatError` that
 * quotes the format.
 */
#include "foundation/MvFormat.h"

#include <clocale>
#include <cstdio>
#include <locale.h>

namespace mvformat {
namespace {

// printf in the "C" locale for this thread only, so the decimal separator is always ".".
class CLocaleScope {
public:
    CLocaleScope()
    {
        // Created once and shared by every call. `uselocale` changes only the calling thread, so
        // other threads keep their locale.
        static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        old_ = uselocale(c);
    }
    ~CLocaleScope() { uselocale(old_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t old_;
};

[[noreturn]] void Fail(const std::string& what, std::string_view fmt)
{
    throw EFormatError("Format '" + std::string(fmt) + "' invalid or incompatible with argument: " + what);
}

template <class T>
void Append(std::string& out, const std::string& spec, T value)
{
    char buf[512];
    // `snprintf` returns the full length it needed. When that is 512 or more, the text is
    // formatted again into a buffer of exactly that size plus the NUL.
    int n = std::snprintf(buf, sizeof buf, spec.c_str(), value);
    if (n < 0) return;
    if (static_cast<std::size_t>(n) < sizeof buf) {
        out.append(buf, static_cast<std::size_t>(n));
        return;
    }
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), spec.c_str(), value);
    out.append(big.data(), static_cast<std::size_t>(n));
}

// %s by hand, so that NUL bytes of 8-bit data are kept.
void AppendString(std::string& out, const std::string& spec, std::string_view s)
{
    // Index 0 is the '%'. Flags, width and precision are parsed again here because printf's %s
    // would stop at an embedded NUL. Example: spec "%-8.3" with "abcdef" gives "abc" followed by
    // five spaces. The '0' flag still pads with spaces.
    std::size_t i = 1;
    bool left = false;
    while (i < spec.size() && std::string_view("-+ #0").find(spec[i]) != std::string_view::npos) left |= spec[i++] == '-';
    std::size_t width = 0;
    while (i < spec.size() && spec[i] >= '0' && spec[i] <= '9') width = width * 10 + static_cast<std::size_t>(spec[i++] - '0');
    if (i < spec.size() && spec[i] == '.') {
        ++i;
        std::size_t prec = 0;
        while (i < spec.size() && spec[i] >= '0' && spec[i] <= '9') prec = prec * 10 + static_cast<std::size_t>(spec[i++] - '0');
        if (s.size() > prec) s = s.substr(0, prec);
    }
    const std::size_t pad = width > s.size() ? width - s.size() : 0;
    if (!left) out.append(pad, ' ');
    out.append(s);
    if (left) out.append(pad, ' ');
}

// Widths and precisions beyond this are certainly a broken format, not a wish.
constexpr long kMaxWidth = 4096;

} // namespace

std::string FormatArgs(std::string_view fmt, const FmtArg* args, std::size_t count)
{
    CLocaleScope cLocale;
    std::string out;
    std::size_t next = 0;
    // Arguments are used strictly left to right, including those taken by '*'. Each is used at
    // most once.
    auto take = [&](const char* what) -> const FmtArg& {
        if (next >= count) Fail(std::string("missing argument for ") + what, fmt);
        return args[next++];
    };
    auto takeInt = [&](const char* what) -> long long {
        const FmtArg& a = take(what);
        if (a.kind == FmtArg::Int) return a.i;
        if (a.kind == FmtArg::UInt) return static_cast<long long>(a.u);
        Fail(std::string("integer expected for ") + what, fmt);
    };

    std::size_t i = 0;
    while (i < fmt.size()) {
        const char c = fmt[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        ++i;
        if (i < fmt.size() && fmt[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        std::string spec = "%";
        while (i < fmt.size() && (fmt[i] == '-' || fmt[i] == '+' || fmt[i] == ' ' || fmt[i] == '#' || fmt[i] == '0'))
            spec += fmt[i++];
        auto number = [&](const char* what) {
            if (i < fmt.size() && fmt[i] == '*') {
                ++i;
                long long w = takeInt(what);
                // A negative '*' width is kept as "-n", which printf and `AppendString` both read
                // as the '-' flag plus width n.
                if (w > kMaxWidth || w < -kMaxWidth) Fail(std::string(what) + " out of range", fmt);
                spec += std::to_string(w);
                return;
            }
            long w = 0;
            while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
                w = w * 10 + (fmt[i] - '0');
                if (w > kMaxWidth) Fail(std::string(what) + " out of range", fmt);
                spec += fmt[i++];
            }
        };
        number("width");
        if (i < fmt.size() && fmt[i] == '.') {
            spec += fmt[i++];
            if (i < fmt.size() && fmt[i] == '*') {
                ++i;
                long long p = takeInt("precision");
                if (p > kMaxWidth) Fail("precision out of range", fmt);
                spec += std::to_string(p < 0 ? 0 : p);
                // Example: "%.*f" with -1 first becomes "%.0", and cutting two characters leaves
                // "%". That drops both the '.' and the "0".
                if (p < 0) spec.resize(spec.size() - 2); // a negative precision is as if none was given
            } else {
                number("precision");
            }
        }
        // Length modifiers carry no meaning here: every argument is checked by its kind.
        while (i < fmt.size() && (fmt[i] == 'l' || fmt[i] == 'h' || fmt[i] == 'L')) ++i;
        if (i >= fmt.size()) Fail("incomplete conversion", fmt);
        const char conv = fmt[i++];
        // Conversion letters are not case-sensitive ("%S", "%D" in row definitions); the case
        // still picks upper-case hex digits and exponents for X, E, G and F.
        const char lower = (conv >= 'A' && conv <= 'Z') ? static_cast<char>(conv - 'A' + 'a') : conv;
        switch (lower) {
        case 'd':
        case 'i': {
            const FmtArg& a = take("%d");
            // Integer arguments are always widened to long long, so the "ll" modifier is added
            // here rather than taken from the format.
            if (a.kind == FmtArg::Int) Append(out, spec + "lld", a.i);
            else if (a.kind == FmtArg::UInt) Append(out, spec + "llu", a.u);
            else Fail("integer expected for %" + std::string(1, conv), fmt);
            break;
        }
        case 'u':
        case 'x': {
            const FmtArg& a = take("%u");
            unsigned long long u;
            if (a.kind == FmtArg::Int) u = static_cast<unsigned long long>(a.i);
            else if (a.kind == FmtArg::UInt) u = a.u;
            else Fail("integer expected for %" + std::string(1, conv), fmt);
            // For 'x' and 'X' the original letter is kept so that case picks the hex digits. "%U"
            // is written as "llu".
            Append(out, spec + "ll" + (lower == 'u' ? 'u' : conv), u);
            break;
        }
        case 'c': {
            const FmtArg& a = take("%c");
            if (a.kind != FmtArg::Int && a.kind != FmtArg::UInt) Fail("integer expected for %c", fmt);
            Append(out, spec + "c", static_cast<int>(a.kind == FmtArg::Int ? a.i : static_cast<long long>(a.u)));
            break;
        }
        case 'e':
        case 'f':
        case 'g': {
            const FmtArg& a = take("%f");
            double d;
            if (a.kind == FmtArg::Float) d = a.f;
            else if (a.kind == FmtArg::Int) d = static_cast<double>(a.i);
            else if (a.kind == FmtArg::UInt) d = static_cast<double>(a.u);
            else Fail("number expected for %" + std::string(1, conv), fmt);
            // Integer arguments are converted to double first, so "%f" with 3 gives "3.000000".
            Append(out, spec + conv, d);
            break;
        }
        case 's': {
            const FmtArg& a = take("%s");
            if (a.kind != FmtArg::Str) Fail("string expected for %s", fmt);
            AppendString(out, spec, a.s);
            break;
        }
        default: Fail(std::string("unknown conversion %") + conv, fmt);
        }
    }
    return out;
}

} // namespace mvformat

std::string FormatList(std::string_view fmt, const std::vector<mvformat::FmtArg>& args)
{
    return mvformat::FormatArgs(fmt, args.data(), args.size());
}
