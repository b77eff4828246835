// Routines of the editor's units: clamping, tab expansion, column conversion, scans, gradient.
#include "editor/CodeEditMiscProcs.h"

#include <QColor>
#include <QPainter>
#include <QRect>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

int ClampValue(int x, int Low, int High)
{
    if (x > High) x = High;
    // Raising to Low comes second, so Low wins when the range is empty: ClampValue(5, 10, 3) first
    // gives 3, then 10.
    if (x < Low) x = Low;
    return x;
}

void SwapInt(int& a, int& b)
{
    std::swap(a, b);
}

TBufferCoord MinBufferCoord(const TBufferCoord& a, const TBufferCoord& b)
{
    // Only a strictly earlier b is returned, so equal positions give a.
    if (b.Line < a.Line || (b.Line == a.Line && b.Char < a.Char)) return b;
    return a;
}

bool ScanForTab(std::string_view Line, int& CountBefore)
{
    // The check for empty comes first because an empty view may carry a null data pointer, and
    // memchr must not be given one.
    const void* tab = Line.empty() ? nullptr : std::memchr(Line.data(), '\t', Line.size());
    if (!tab) {
        // Saturates at INT_MAX, so a line longer than an int can hold does not wrap to a negative
        // count.
        CountBefore = static_cast<int>(std::min<std::size_t>(Line.size(), INT_MAX));
        return false;
    }
    CountBefore = static_cast<int>(static_cast<const char*>(tab) - Line.data());
    return true;
}

namespace {

// Next tab stop after 0-based column c; both expanders give the same stops, the fast one by masking.
inline int64_t NextStopPow2(int64_t c, int w) { return (c + w) & ~static_cast<int64_t>(w - 1); }
// Both give the same stops. With c = 5 and w = 4 the general form gives 5 + 4 - 1 = 8, and the
// mask form gives 9 & ~3 = 8. A tab at column 8 goes to 12.
inline int64_t NextStopGeneral(int64_t c, int w) { return c + w - (c % w); }

template <int64_t (*NextStop)(int64_t, int)>
std::string Expand(std::string_view Line, int TabWidth, bool& HasTabs)
{
    int before = 0;
    HasTabs = ScanForTab(Line, before);
    if (!HasTabs) return std::string(Line);
    // First pass sizes the result, second fills it.
    int64_t size = before;
    // The tab-free prefix takes one column per byte, so counting starts at before. For "ab\tc"
    // with width 4, before is 2, the tab moves it to 4 and 'c' to 5, so size is 5.
    for (std::size_t i = static_cast<std::size_t>(before); i < Line.size(); ++i)
        size = Line[i] == '\t' ? NextStop(size, TabWidth) : size + 1;
    // Prefilled with tabs, so the columns a tab skips already hold tab characters and the second
    // pass writes only the other bytes.
    std::string out(static_cast<std::size_t>(size), '\t');
    std::memcpy(out.data(), Line.data(), static_cast<std::size_t>(before));
    int64_t c = before;
    for (std::size_t i = static_cast<std::size_t>(before); i < Line.size(); ++i) {
        if (Line[i] == '\t') {
            c = NextStop(c, TabWidth); // the filler is already tab characters
        } else {
            // c stays below size, because this pass repeats the column steps of the sizing pass
            // exactly.
            out[static_cast<std::size_t>(c)] = Line[i];
            ++c;
        }
    }
    return out;
}

} // namespace

std::string ExpandTabsOneSpaceEx(std::string_view Line, int, bool& HasTabs)
{
    int before = 0;
    HasTabs = ScanForTab(Line, before);
    std::string out(Line);
    // The replacement starts at before, since no byte ahead of it is a tab; the result has exactly
    // the input's length.
    if (HasTabs) std::replace(out.begin() + before, out.end(), '\t', ' ');
    return out;
}

std::string ExpandTabsOneSpace(std::string_view Line, int TabWidth)
{
    bool hasTabs;
    return ExpandTabsOneSpaceEx(Line, TabWidth, hasTabs);
}

std::string ExpandTabsPow2Ex(std::string_view Line, int TabWidth, bool& HasTabs)
{
    return Expand<NextStopPow2>(Line, TabWidth, HasTabs);
}

std::string ExpandTabsPow2(std::string_view Line, int TabWidth)
{
    bool hasTabs;
    return ExpandTabsPow2Ex(Line, TabWidth, hasTabs);
}

std::string ExpandTabsGeneralEx(std::string_view Line, int TabWidth, bool& HasTabs)
{
    return Expand<NextStopGeneral>(Line, TabWidth, HasTabs);
}

std::string ExpandTabsGeneral(std::string_view Line, int TabWidth)
{
    bool hasTabs;
    return ExpandTabsGeneralEx(Line, TabWidth, hasTabs);
}

namespace {
bool IsPow2Width(int w)
{
    // w & (w - 1) clears the lowest set bit, so the result is zero only when a single bit is set.
    return w >= 2 && w <= 65536 && (w & (w - 1)) == 0;
}
} // namespace

TTabExpander SelectTabExpander(int TabWidth)
{
    // Zero and negative widths land here as well, so the general expander never computes c % 0.
    if (TabWidth < 2) return &ExpandTabsOneSpace;
    if (IsPow2Width(TabWidth)) return &ExpandTabsPow2;
    return &ExpandTabsGeneral;
}

TTabExpanderEx SelectTabExpanderEx(int TabWidth)
{
    if (TabWidth < 2) return &ExpandTabsOneSpaceEx;
    if (IsPow2Width(TabWidth)) return &ExpandTabsPow2Ex;
    return &ExpandTabsGeneralEx;
}

namespace {

// Width of Line from byte Before on (no tab before it), TabWidth at least 2. Lines of megabytes
// are measured on every change: sixteen (or eight) bytes are looked at together, and each tab in
// them found from a mask.
int64_t WidthFrom(std::string_view Line, std::size_t Before, int TabWidth)
{
    // Callers pass TabWidth of at least 2. Unlike IsPow2Width, this test has no upper bound of
    // 65536.
    const bool pow2 = (TabWidth & (TabWidth - 1)) == 0;
    // (c | (w - 1)) + 1 is the next multiple of w above c: with c = 5 and w = 4, 5 | 3 = 7, and 7
    // + 1 gives 8.
    auto stop = [&](int64_t c) { return pow2 ? (c | (TabWidth - 1)) + 1 : NextStopGeneral(c, TabWidth); };
    const std::size_t n = Line.size();
    int64_t c = static_cast<int64_t>(Before);
    std::size_t i = Before;
#if defined(__SSE2__)
    const __m128i tabs16 = _mm_set1_epi8('\t');
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Line.data() + i));
        // Bit k of the mask is set when byte k of the block is a tab.
        auto tabs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, tabs16)));
        if (!tabs) {
            c += 16;
            continue;
        }
        std::size_t next = i; // first byte not yet counted
        do {
            const std::size_t t = i + static_cast<std::size_t>(std::countr_zero(tabs));
            // The plain bytes between the last counted byte and this tab add one column each, then
            // the tab jumps to its stop. For tabs at block bytes 2 and 3 with width 4 and c = 0,
            // the first gives stop(2) = 4 and the second stop(4) = 8.
            c = stop(c + static_cast<int64_t>(t - next));
            next = t + 1;
            // Clears the lowest set bit, so the next round finds the following tab.
            tabs &= tabs - 1;
        } while (tabs);
        // Adds the plain bytes after the block's last tab.
        c += static_cast<int64_t>(i + 16 - next);
        // Returns early once the width saturates; ExpandedLength clamps to INT_MAX anyway.
        if (c >= INT_MAX) return INT_MAX;
    }
#endif
    // Restricted to little-endian so that byte k of the memory lands in bits 8k to 8k+7 of w,
    // which the division by 8 below depends on.
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t kLow = 0x7F7F7F7F7F7F7F7FULL, kTabs = 0x0909090909090909ULL;
        for (; i + 8 <= n; i += 8) {
            uint64_t w;
            std::memcpy(&w, Line.data() + i, 8);
            // Each tab byte becomes zero in x.
            const uint64_t x = w ^ kTabs;
            // 0x80 in each byte of x that is zero, that is each tab.
            uint64_t tabs = ~(((x & kLow) + kLow) | x | kLow);
            if (!tabs) {
                c += 8;
                continue;
            }
            std::size_t next = i; // first byte not yet counted
            do {
                // The marker is bit 7 of its byte, so dividing the trailing zero count by 8 gives
                // the byte's index.
                const std::size_t t = i + static_cast<std::size_t>(std::countr_zero(tabs) / 8);
                c = stop(c + static_cast<int64_t>(t - next));
                next = t + 1;
                tabs &= tabs - 1;
            } while (tabs);
            c += static_cast<int64_t>(i + 8 - next);
            if (c >= INT_MAX) return INT_MAX;
        }
    }
    // The bytes left over from the wider blocks are counted one at a time.
    for (; i < n; ++i) c = Line[i] == '\t' ? stop(c) : c + 1;
    return c;
}

} // namespace

int ExpandedLength(std::string_view Line, int TabWidth, bool& HasTabs)
{
    int before = 0;
    HasTabs = ScanForTab(Line, before);
    // Below width 2 a tab expands to a single column, so the byte length is the expanded length.
    if (!HasTabs || TabWidth < 2) return static_cast<int>(std::min<std::size_t>(Line.size(), INT_MAX));
    return static_cast<int>(std::min<int64_t>(WidthFrom(Line, static_cast<std::size_t>(before), TabWidth), INT_MAX));
}

int ExpandedLength(std::string_view Line, int TabWidth)
{
    bool hasTabs;
    return ExpandedLength(Line, TabWidth, hasTabs);
}

int CharIndexToColumn(int Index, int TabWidth, std::string_view Line)
{
    // Index 1, 0 and negative values all map to column 1.
    if (Index < 2) return 1;
    int before = 0;
    // An index inside the tab-free prefix keeps its number. For "ab\tc", Index 3 gives Index - 1 =
    // 2, which is at most before = 2, so the result is 3.
    if (TabWidth < 2 || !ScanForTab(Line, before) || Index - 1 <= before) return Index;
    int64_t c = before;
    const int64_t len = static_cast<int64_t>(Line.size());
    // Walks the characters ahead of Index. Positions past the line's end (i >= len) add one column
    // each.
    for (int64_t i = before; i < Index - 1; ++i) {
        if (i < len && Line[static_cast<std::size_t>(i)] == '\t')
            c = (c + TabWidth) - ((c + TabWidth) % TabWidth);
        else
            ++c;
        if (c >= INT_MAX) return INT_MAX;
    }
    // c counts 0-based columns, so adding 1 gives the 1-based column. For "ab\tc" with width 4 and
    // Index 4, the tab moves c from 2 to 4, and the result is 5.
    return static_cast<int>(c + 1);
}

TCodeCharSet MakeCharSet(std::string_view Chars)
{
    TCodeCharSet set;
    // The cast to unsigned char maps bytes 128 to 255 to bits 128 to 255 instead of negative
    // positions.
    for (char ch : Chars) set.set(static_cast<unsigned char>(ch));
    return set;
}

int ScanForCharInSet(std::string_view Line, int Start, const TCodeCharSet& Set)
{
    const int64_t len = static_cast<int64_t>(Line.size());
    if (Start < 1 || Start > len) return 0;
    for (int64_t i = Start - 1; i < len; ++i)
        if (Set.test(static_cast<unsigned char>(Line[static_cast<std::size_t>(i)]))) return static_cast<int>(i + 1);
    return 0;
}

int ScanBackForCharInSet(std::string_view Line, int Start, const TCodeCharSet& Set)
{
    // A Start beyond the end begins at the last character, and a Start below 1 gives 0 without
    // scanning.
    int64_t i = std::min<int64_t>(Start, static_cast<int64_t>(Line.size()));
    for (; i >= 1; --i)
        if (Set.test(static_cast<unsigned char>(Line[static_cast<std::size_t>(i - 1)]))) return static_cast<int>(i);
    return 0;
}

int ScanForLeadByte(std::string_view, int)
{
    return 0;
}

int ScanBackForLeadByte(std::string_view, int)
{
    return 0;
}

const char* EndOfLine(const char* p)
{
    while (*p != '\0' && *p != '\n' && *p != '\r') ++p;
    // Returns p itself when it already points at a zero, LF or CR; the loop reads on until it
    // meets one.
    return p;
}

int CharClassFromType(uint16_t TypeFlags)
{
    constexpr uint16_t kSymbol = 8, kKatakana = 16, kHiragana = 32, kHalfWidth = 64, kFullWidth = 128,
                       kIdeograph = 256, kLexical = 1024, kAlpha = 32768;
    // Only the symbol flag standing alone gives 9; combined with a width flag it is handled by the
    // branches below.
    if (TypeFlags == kSymbol) return 9;
    if (TypeFlags & kHalfWidth) {
        // The tests run in order, so a flag set holding both symbol and katakana bits gives 2, not
        // 3.
        if (TypeFlags == kHalfWidth || TypeFlags == (kHalfWidth | kAlpha)) return 1;
        if (TypeFlags & (kSymbol | kLexical)) return 2;
        if (TypeFlags & kKatakana) return 3;
        return 0;
    }
    if (TypeFlags & kFullWidth) {
        if (TypeFlags == kFullWidth || TypeFlags == (kFullWidth | kAlpha)) return 4;
        if (TypeFlags & (kSymbol | kLexical)) return 5;
        if (TypeFlags & kKatakana) return 6;
        if (TypeFlags & kHiragana) return 7;
        // A full-width set that matches none of these falls through to 0.
        if (TypeFlags & kIdeograph) return 8;
    }
    return 0;
}

int MulDiv(int a, int b, int c)
{
    if (c == 0) return -1;
    // The product is taken in 64 bits, so no pair of ints overflows it.
    const int64_t p = static_cast<int64_t>(a) * b;
    // With halves rounded away from zero, MulDiv(5, 1, 2) turns q = 2, r = 1 into 3, and
    // MulDiv(-5, 1, 2) turns -2 into -3.
    int64_t q = p / c;
    const int64_t r = p % c;
    // Round halves away from zero.
    if (2 * (r < 0 ? -r : r) >= (c < 0 ? -static_cast<int64_t>(c) : c)) q += ((p < 0) != (c < 0)) ? -1 : 1;
    if (q > INT_MAX || q < INT_MIN) return -1;
    return static_cast<int>(q);
}

void GradientFill(QPainter& Canvas, TColor StartColor, TColor EndColor, int Steps, const QRect& Rect, bool Horizontal)
{
    // Keeping at least 2 steps means the divisor Steps - 1 below is never zero.
    Steps = ClampValue(Steps, 2, 256);
    const TColor s = ColorToRGB(StartColor), e = ColorToRGB(EndColor);
    const int r0 = GetRValue(s), g0 = GetGValue(s), b0 = GetBValue(s);
    const int dr = GetRValue(e) - r0, dg = GetGValue(e) - g0, db = GetBValue(e) - b0;
    const int extent = Horizontal ? Rect.width() : Rect.height();
    for (int i = 0; i < Steps; ++i) {
        // Band edges are rounded shares of extent. For extent 10 and 3 steps the edges are 0, 3, 7
        // and 10, giving bands of 3, 4 and 3 pixels.
        const int from = MulDiv(i, extent, Steps), to = MulDiv(i + 1, extent, Steps);
        // Skips empty bands, which occur when extent is smaller than Steps or not positive.
        if (to <= from) continue;
        // Band i is i/(Steps-1) of the way from start to end, so the first band is StartColor and
        // the last is EndColor exactly.
        const QColor colour(r0 + MulDiv(i, dr, Steps - 1), g0 + MulDiv(i, dg, Steps - 1), b0 + MulDiv(i, db, Steps - 1));
        const QRect band = Horizontal ? QRect(Rect.left() + from, Rect.top(), to - from, Rect.height())
                                      : QRect(Rect.left(), Rect.top() + from, Rect.width(), to - from);
        Canvas.fillRect(band, colour);
    }
}
