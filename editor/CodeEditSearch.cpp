// The plain-text search engine: fold and delimiter tables, shift table, quick search.
#include "editor/CodeEditSearch.h"

#include <QChar>

namespace {

struct TCharTables {
    std::array<unsigned char, 256> Lower{};
    std::array<bool, 256> Delimiter{};
    TCharTables()
    {
        // Lines are 8-bit text read as Latin-1: classify and fold each byte as that character.
        for (int c = 0; c < 256; ++c) {
            const QChar ch = QChar::fromLatin1(static_cast<char>(c));
            const char16_t lower = ch.toLower().unicode();
            Lower[c] = lower < 256 ? static_cast<unsigned char>(lower) : static_cast<unsigned char>(c);
            Delimiter[c] = !ch.isLetterOrNumber() && c != '_';
        }
    }
};

const TCharTables& CharTables()
{
    static const TCharTables tables;
    return tables;
}

} // namespace

unsigned char TCodeEditSearch::FoldedChar(unsigned char C) { return CharTables().Lower[C]; }

bool TCodeEditSearch::IsDelimiter(unsigned char C) { return CharTables().Delimiter[C]; }

TCodeEditSearch::TCodeEditSearch()
{
    MakeTables(false);
    FDelimiter = CharTables().Delimiter;
}

void TCodeEditSearch::MakeTables(bool Sensitive)
{
    if (Sensitive == FCaseTableSensitive) return;
    FCaseTableSensitive = Sensitive;
    for (int c = 0; c < 256; ++c)
        FFold[c] = Sensitive ? static_cast<unsigned char>(c) : CharTables().Lower[c];
}

void TCodeEditSearch::SetPattern(const std::string& Value)
{
    if (Value != FPattern) {
        FPattern = Value;
        FShiftInitialized = false;
    }
    FCount = 0;
}

void TCodeEditSearch::SetOptions(TCodeSearchOptions Value)
{
    const bool sensitive = Value.Contains(soMatchCase);
    if (sensitive != FSensitive) {
        FSensitive = sensitive;
        MakeTables(sensitive);
        FShiftInitialized = false;
    }
    FWhole = Value.Contains(soWholeWord);
}

void TCodeEditSearch::InitShiftTable()
{
    FPatLen = static_cast<std::ptrdiff_t>(FPattern.size());
    if (FPatLen == 0) throw ECodeEditError("Pattern is empty");
    const auto pattern = reinterpret_cast<const unsigned char*>(FPattern.data());
    FShift.fill(static_cast<std::int32_t>(FPatLen + 1));
    for (std::ptrdiff_t i = 0; i < FPatLen; ++i) FShift[FFold[pattern[i]]] = static_cast<std::int32_t>(FPatLen - i);
    // Distance from the last character back to its previous occurrence (the pattern length
    // when it occurs once): after a failed window the matcher may skip that far.
    const unsigned char last = FFold[pattern[FPatLen - 1]];
    FLookAt = 1;
    while (FLookAt < FPatLen && FFold[pattern[FPatLen - 1 - FLookAt]] != last) ++FLookAt;
    // The table depends only on pattern and case mode, so it stays valid until one of them changes.
    FShiftInitialized = true;
}

bool TCodeEditSearch::TestWholeWord(std::size_t WindowStart, std::size_t WindowEnd) const
{
    const auto t = reinterpret_cast<const unsigned char*>(FText.data());
    if (WindowStart > 0 && !FDelimiter[t[WindowStart - 1]]) return false;
    return WindowEnd + 1 >= FText.size() || FDelimiter[t[WindowEnd + 1]];
}

int TCodeEditSearch::Next()
{
    const auto t = reinterpret_cast<const unsigned char*>(FText.data());
    const auto pattern = reinterpret_cast<const unsigned char*>(FPattern.data());
    const auto n = static_cast<std::ptrdiff_t>(FText.size());
    const unsigned char last = FFold[pattern[FPatLen - 1]];
    FRun += FPatLen; // hits never overlap
    while (FRun < n) {
        if (FFold[t[FRun]] == last) {
            const std::ptrdiff_t start = FRun - FPatLen + 1;
            std::ptrdiff_t j = FPatLen - 2;
            while (j >= 0 && FFold[t[start + j]] == FFold[pattern[j]]) --j;
            if (j < 0 && (!FWhole || TestWholeWord(static_cast<std::size_t>(start), static_cast<std::size_t>(FRun)))) {
                ++FCount;
                return static_cast<int>(start + 1);
            }
            FRun += FLookAt;
            if (FRun >= n) return 0;
            FRun += FShift[FFold[t[FRun]]] - 1;
        } else {
            // The shift comes from the character after the window; at the line's end there is
            // none, and no later window fits either.
            if (FRun + 1 >= n) return 0;
            FRun += FShift[FFold[t[FRun + 1]]];
        }
    }
    return 0;
}

int TCodeEditSearch::FindFirst(std::string_view Text)
{
    if (!FShiftInitialized) InitShiftTable();
    FText = Text;
    FRun = -1;
    if (static_cast<std::ptrdiff_t>(Text.size()) < FPatLen) return 0;
    return Next();
}

int TCodeEditSearch::FindAllIn(std::string_view Text)
{
    FResults.clear();
    for (int found = FindFirst(Text); found > 0; found = Next()) FResults.push_back(found);
    // The line may go away after the search.
    FText = {};
    return static_cast<int>(FResults.size());
}

int TCodeEditSearch::FindAll(const std::string& Line) { return FindAllIn(Line); }

int TCodeEditSearch::GetResult(int Index) const
{
    if (Index < 0 || Index >= static_cast<int>(FResults.size())) return 0;
    return FResults[static_cast<std::size_t>(Index)];
}

int TCodeEditSearch::GetLength(int) const { return static_cast<int>(FPattern.size()); }

std::string TCodeEditSearch::Replace(const std::string&, const std::string& AReplacement) { return AReplacement; }
