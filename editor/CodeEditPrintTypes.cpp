// Roman numerals and wrap positions for editor printing.
#include "editor/CodeEditPrintTypes.h"

std::string RomanNumeral(int value)
{
    static constexpr struct {
        int value;
        const char* text;
    } steps[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
                 {40, "XL"},  {10, "X"},   {9, "IX"},   {5, "V"},    {4, "IV"},   {1, "I"}};
    std::string result;
    for (const auto& step : steps) {
        while (value >= step.value) {
            result += step.text;
            value -= step.value;
        }
    }
    return result;
}

bool FindWrapPositions(std::string_view Line, const TCodeCharSet& BreakChars, int MaxCol, TWrapPosList& List)
{
    if (MaxCol < 1) MaxCol = 1;
    const int len = static_cast<int>(Line.size());
    if (len <= MaxCol) return true;
    auto blank = [&](int i) { return Line[static_cast<std::size_t>(i - 1)] == ' ' || Line[static_cast<std::size_t>(i - 1)] == '\t'; };
    const std::size_t firstNew = List.size();
    bool usedBreakChar = false;
    int rowStart = 0; // characters before the current row
    int pending = 0;  // last break character seen (1-based), 0 = none
    for (int i = 1; i <= len; ++i) {
        const bool isBreak = BreakChars.test(static_cast<unsigned char>(Line[static_cast<std::size_t>(i - 1)]));
        if (i - rowStart > MaxCol) {
            // Character i no longer fits the row. A blank break there ends the row with the
            // blanks that follow it (the drawing clips them), so no row is blank or starts with
            // one. Otherwise the row ends at the last break character inside it (a visible one
            // past the limit would be clipped), else hard at its full width.
            int cut = i - 1;
            if (isBreak && blank(i)) {
                cut = i;
                while (cut < len && blank(cut + 1)) ++cut;
                usedBreakChar = true;
            } else if (pending > rowStart) {
                cut = pending;
                usedBreakChar = true;
            }
            if (cut >= len) break;
            List.push_back(cut);
            rowStart = cut;
            if (len - rowStart <= MaxCol) break;
        }
        if (isBreak) pending = i;
    }
    if (!usedBreakChar) List.resize(firstNew);
    return usedBreakChar;
}
