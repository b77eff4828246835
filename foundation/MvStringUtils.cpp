/*
 * Text and number helpers that work only on their arguments, except ReadTextFileLines, which reads
 * a file. CleanNumberText splits typed number text at its first slash and tidies each side with
 * CleanOneNumber, whose passes run in a fixed order, each relying on the one before.
 * ParseNumberPair reads such a pair; the decimals routines pick printf precision.
 */
#include "foundation/MvStringUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "foundation/MvFormat.h"
#include "foundation/MvNumConv.h"
#include "platform/Profile.h"

using platform::TrimBlanks;

namespace {

// Drops every leading byte up to the space, control characters included; the unsigned cast keeps
// bytes above 127 from counting as blanks.
std::string_view TrimLeft(std::string_view s)
{
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    return s;
}

// The rules for one number (no "/" in it).
std::string CleanOneNumber(std::string s)
{
    if (s.empty()) return "0";
    for (char& c : s)
        if (c == 'e') c = 'E';
    std::string t;
    bool seenE = false;
    for (char c : s) {
        if (c == 'E') {
            if (seenE) continue;
            seenE = true;
        }
        t += c;
    }
    s.clear();
    for (char c : t) {
        // A minus survives only at the start or right after the E: "--5" becomes "-5", "5-3"
        // becomes "53".
        if (c == '-' && !(s.empty() || s.back() == 'E')) continue;
        s += c;
    }
    if (s == "-") return "0";
    if (!s.empty() && s.front() == 'E') s.insert(s.begin(), '1');
    t.clear();
    bool seenDot = false;
    seenE = false;
    for (char c : s) {
        if (c == 'E') seenE = true;
        if (c == '.') {
            // Only the first dot counts, and none in the exponent: "1.2.3E4.5" becomes "1.23E45".
            if (seenDot || seenE) continue;
            seenDot = true;
        }
        t += c;
    }
    s = t;
    const std::size_t e = s.find('E');
    if (e != std::string::npos) {
        const std::string exp = s.substr(e + 1);
        long v = 0;
        const char* b = exp.data();
        const char* end = exp.data() + exp.size();
        if (b != end && (*b == '-' || *b == '+')) ++b; // "1e+400" is as far out as "1e400"
        const auto r = std::from_chars(b, end, v);
        const bool whole = b != end && r.ptr == end;
        // An all-digit exponent beyond 300, or too long for a long, is cut to its first two
        // characters, sign included: "1E400" becomes "1E40", "1E+400" becomes "1E+4".
        if (whole && (r.ec == std::errc::result_out_of_range || v > 300)) s = s.substr(0, e + 1) + exp.substr(0, 2);
    }
    return s;
}

} // namespace

std::string RemoveSpaces(std::string_view S)
{
    std::string out;
    out.reserve(S.size());
    for (char c : S)
        if (c != ' ') out += c;
    return out;
}

int DecimalsFromFormat(std::string_view Format)
{
    const std::size_t dot = Format.find('.');
    // Reads one digit only, so "%0.12f" gives 1.
    if (dot == std::string_view::npos || dot + 1 >= Format.size()) return 0;
    const char c = Format[dot + 1];
    return (c >= '0' && c <= '9') ? c - '0' : 0;
}

int DecimalsForSignificant(int Digits, int MaxDecimals, double Value)
{
    MaxDecimals = std::clamp(MaxDecimals, 0, 300);
    // The length of the integer part is taken without the sign: -0.00123 needs as many
    // decimals as 0.00123.
    const std::string t = Format("%0.*f", MaxDecimals, std::fabs(Value));
    const std::size_t dot = t.find('.');
    const int intLen = dot == std::string::npos ? static_cast<int>(t.size()) : static_cast<int>(dot);
    int result;
    // Below 10 as rounded, Digits is not used: two decimals past the first non-zero one. For
    // 0.00123 the first non-zero is at index 4, giving 5; 5.123 gives 3; no non-zero decimal keeps
    // 3.
    if (intLen == 1) {
        result = 3;
        for (std::size_t i = 2; i < t.size(); ++i)
            if (t[i] != '0') {
                result = static_cast<int>(i) + 1;
                break;
            }
    } else {
        // Digits 4 and 123.456 give 1 decimal; 12345 gives 0.
        result = std::max(Digits - intLen, 0);
    }
    return std::min(result, MaxDecimals);
}

std::string SignificantFormatStr(int Digits, int MaxDecimals, double Value)
{
    return "%0." + std::to_string(DecimalsForSignificant(Digits, MaxDecimals, Value)) + "f";
}

void ExtractDelimitedField(int N, char Delim, std::string_view S, std::string& Field)
{
    Field.clear();
    S = TrimBlanks(S);
    for (int i = 1; i <= N; ++i) {
        const std::size_t d = S.find(Delim);
        // Running out of delimiters before field N leaves Field empty.
        if (d == std::string_view::npos) {
            if (i == N) Field = std::string(S);
            return;
        }
        if (i == N) {
            // A field before a delimiter keeps its trailing blanks: field 2 of " a , b ,c" at ','
            // is "b ".
            Field = std::string(S.substr(0, d));
            return;
        }
        S = TrimLeft(S.substr(d + 1));
    }
}

void SplitToStrings(std::string_view S, char Delim, std::vector<std::string>& Strings)
{
    Strings.clear();
    S = TrimBlanks(S);
    for (std::size_t d = S.find(Delim); d != std::string_view::npos; d = S.find(Delim)) {
        Strings.emplace_back(S.substr(0, d));
        // An empty field between delimiters is kept, but a trailing delimiter adds none: "a,,b,"
        // gives "a", "", "b".
        S = TrimBlanks(S.substr(d + 1));
    }
    if (!S.empty()) Strings.emplace_back(S);
}

void SplitToArray(std::string_view S, char Delim, std::vector<std::string>& Items)
{
    SplitToStrings(S, Delim, Items);
}

std::string CleanNumberText(std::string_view S)
{
    std::string s = RemoveSpaces(S);
    const std::size_t slash = s.find('/');
    if (slash == std::string::npos) return CleanOneNumber(s);
    std::string after;
    // Later slashes are dropped: "1/2/3" becomes "1/23".
    for (char c : s.substr(slash + 1))
        if (c != '/') after += c;
    return CleanOneNumber(s.substr(0, slash)) + "/" + CleanOneNumber(after);
}

bool ParseNumberPair(std::string_view S, double& A, double& B)
{
    const std::size_t slash = S.find('/');
    if (slash == std::string_view::npos) {
        A = StrToFloat(S);
        return false;
    }
    const double a = StrToFloat(S.substr(0, slash));
    const double b = StrToFloat(S.substr(slash + 1));
    // Both sides convert before either output is set, so a throw leaves A as it was.
    A = a;
    B = b;
    return true;
}

void ReadTextFileLines(const std::string& FileName, std::vector<std::string>& Lines)
{
    std::error_code ec;
    // A missing file, or one whose existence cannot be checked, returns with Lines untouched.
    if (!std::filesystem::exists(FileName, ec)) return;
    std::string text;
    if (!platform::ReadFileBytes(FileName, text)) throw std::runtime_error("Cannot read file " + FileName);
    // Lines end where every other reader of the program ends them: at CR LF, a lone LF or a lone
    // CR, so no line keeps a CR whatever mix of breaks an editor or a conversion left. CR CR LF is
    // a line and then an empty one, as the INI File Editor shows such a file.
    std::size_t n = 0, pos = 0;
    while (pos < text.size()) {
        std::size_t breakLen = 0;
        const std::size_t end = platform::NextLineBreak(text, pos, breakLen);
        std::string line = text.substr(pos, end - pos);
        // Entries are overwritten, never removed, so a longer Lines keeps its old tail.
        if (n < Lines.size())
            Lines[n] = std::move(line);
        else
            Lines.push_back(std::move(line));
        ++n;
        pos = end + breakLen;
    }
}
