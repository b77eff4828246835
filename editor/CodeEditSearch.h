#pragma once
// The plain-text search engine of the editor: a quick-search matcher (the shift is taken from the
// character after the window) over a 256-entry shift table, with a case-folding table and a
// whole-word test, finding every hit of a pattern in one line.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/CodeEditMiscClasses.h"

class TCodeEditSearch : public TCodeEditSearchCustom {
public:
    // Folds case and matches anywhere until SetOptions says otherwise.
    TCodeEditSearch();

    std::string GetPattern() const override { return FPattern; }
    // A different pattern invalidates the shift table; the hit counter restarts at 0 either way.
    void SetPattern(const std::string& Value) override;
    // Every hit is as long as the pattern.
    int GetLength(int Index) const override;
    // 1-based column of hit Index; 0 outside 0..GetResultCount()-1.
    int GetResult(int Index) const override;
    int GetResultCount() const override { return static_cast<int>(FResults.size()); }
    // soMatchCase and soWholeWord; the other options belong to the editor's search and replace.
    void SetOptions(TCodeSearchOptions Value) override;
    // Every hit of the pattern in Line, left to right, never overlapping. An empty pattern raises
    // ECodeEditError "Pattern is empty".
    int FindAll(const std::string& Line) override;
    // The replacement as given.
    std::string Replace(const std::string& AOccurrence, const std::string& AReplacement) override;

    // Same as FindAll for text that is not held in a string.
    int FindAllIn(std::string_view Text);
    // Hits found since the pattern was last set.
    int HitCount() const { return FCount; }
    bool Sensitive() const { return FSensitive; }
    bool Whole() const { return FWhole; }

    // The character classes the engine works with: the comparison code of a byte when case is
    // folded, and whether a byte ends a word (anything but letters, digits and "_").
    static unsigned char FoldedChar(unsigned char C);
    static bool IsDelimiter(unsigned char C);

private:
    void MakeTables(bool Sensitive);
    void InitShiftTable();
    // 1-based column of the first hit in Text, 0 when there is none.
    int FindFirst(std::string_view Text);
    // Next hit after the previous one, 0 when there is none.
    int Next();
    bool TestWholeWord(std::size_t WindowStart, std::size_t WindowEnd) const;

    bool FCaseTableSensitive = true; // the mode the fold table was built for
    std::array<unsigned char, 256> FFold{};
    std::array<bool, 256> FDelimiter{};
    // The line being searched and the position of the window's last character in it (one before
    // the text while no window is placed).
    std::string_view FText;
    std::ptrdiff_t FRun = -1;
    std::string FPattern;
    int FCount = 0;
    std::ptrdiff_t FPatLen = 0;
    std::ptrdiff_t FLookAt = 0;
    std::array<std::int32_t, 256> FShift{};
    bool FSensitive = false;
    bool FWhole = false;
    std::vector<std::int32_t> FResults;
    bool FShiftInitialized = false;
};
