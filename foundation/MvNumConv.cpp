/*
 * Converts between text and numbers with '.' as the decimal separator. Parsing trims blanks,
 * checks the shape of the text itself, then hands it to std::from_chars. The throwing and Def
 * variants all go through the Try functions. FloatToStr rebuilds the digits of a 15-digit
 * scientific form as plain or E notation.
 */
#include "foundation/MvNumConv.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace {

std::string_view TrimSpace(std::string_view s)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Only digits, one ".", an exponent with optional sign: no "nan", "inf" or hexadecimal.
bool LooksDecimal(std::string_view s)
{
    // Takes a sign, integer digits, an optional fraction and an optional exponent. digits counts
    // both digit runs, so "." or "-." alone is refused.
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exp = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++exp;
        if (exp == 0) return false;
    }
    // Anything left over, as in "1.5x" or "1e5.0", means it is no number.
    return i == s.size();
}

} // namespace

bool TryStrToFloat(std::string_view s, double& v)
{
    s = TrimSpace(s);
    if (!LooksDecimal(s)) return false;
    std::string_view body = s;
    // from_chars takes no '+', so the sign is stripped here and put back at the end.
    bool negative = false;
    if (body.front() == '+' || body.front() == '-') {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    double r = 0.0;
    const auto res = std::from_chars(body.data(), body.data() + body.size(), r, std::chars_format::general);
    if (res.ptr != body.data() + body.size()) return false;
    // from_chars reports overflow and underflow alike. A negative exponent with some nonzero
    // mantissa digit marks underflow, so "1e-400" reads as 0 while "1e400" fails.
    if (res.ec == std::errc::result_out_of_range) {
        // Too small reads as zero; too large is an error.
        const std::size_t e = body.find_first_of("eE");
        const bool negExp = e != std::string_view::npos && e + 1 < body.size() && body[e + 1] == '-';
        bool nonZeroDigit = false;
        for (char c : body.substr(0, e)) nonZeroDigit |= (c >= '1' && c <= '9');
        if (!negExp || !nonZeroDigit) return false;
        r = 0.0;
    } else if (res.ec != std::errc()) {
        return false;
    }
    v = negative ? -r : r;
    return true;
}

double StrToFloat(std::string_view s)
{
    double v = 0.0;
    if (!TryStrToFloat(s, v)) throw EConvertError("'" + std::string(s) + "' is not a valid floating point value");
    return v;
}

double StrToFloatDef(std::string_view s, double defaultValue)
{
    double v = 0.0;
    return TryStrToFloat(s, v) ? v : defaultValue;
}

bool TryStrToInt(std::string_view s, int& v)
{
    s = TrimSpace(s);
    // A leading '+' is dropped because from_chars refuses it. "+-5" is then refused rather than
    // read as -5.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s.front() == '-') return false;
    }
    if (s.empty()) return false;
    int r = 0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), r, 10);
    // Text outside the range of int, such as "2147483648", fails here, and v stays untouched.
    if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return false;
    v = r;
    return true;
}

int StrToInt(std::string_view s)
{
    int v = 0;
    if (!TryStrToInt(s, v)) throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
    return v;
}

int StrToIntDef(std::string_view s, int defaultValue)
{
    int v = 0;
    return TryStrToInt(s, v) ? v : defaultValue;
}

std::string FloatToStr(double v)
{
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
    if (v == 0.0) return "0";
    // 15 significant digits in scientific form: d.dddddddddddddde[+-]xx
    char buf[64];
    // Precision 14 after the point gives 15 significant digits: 1234.5 becomes
    // "1.23450000000000e+03".
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    std::string out;
    if (sci.front() == '-') {
        out += '-';
        sci.remove_prefix(1);
    }
    const std::size_t e = sci.find('e');
    int exp = 0;
    // Skips a '+' that from_chars would refuse; for the example above exp is 3.
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exp);
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.') digits += c;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    // E notation has no '+' and no padding: 1e20 gives "1E20", 1.5e-6 gives "1.5E-6".
    if (exp < -4 || exp >= 15) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1, std::string::npos);
        }
        out += 'E';
        out += std::to_string(exp);
        return out;
    }
    // 0.00015 has digits "15" and exp -4, so three zeros follow "0.".
    if (exp < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exp - 1), '0');
        out += digits;
        return out;
    }
    const std::size_t intLen = static_cast<std::size_t>(exp) + 1;
    // With intLen 4, 1234.5 gives "1234.5"; 1200 has digits "12" and is padded to "1200".
    if (digits.size() <= intLen) {
        out += digits;
        out.append(intLen - digits.size(), '0');
    } else {
        out.append(digits, 0, intLen);
        out += '.';
        out.append(digits, intLen, std::string::npos);
    }
    return out;
}

std::string IntToStr(long long v) { return std::to_string(v); }
