// Line store and undo list of the editor.
#include "editor/CodeEditTextBuffer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "platform/Profile.h"

namespace {

// Width of a line as the cache holds it, with its flags.
void MeasureLine(TCodeEditStringRec& rec, int tabWidth)
{
    // An empty line is measured without calling ExpandedLength: width 0, and it counts as
    // tab-free.
    if (rec.LineText.empty()) {
        rec.ExpandedWidth = 0;
        rec.LineFlags = {lfNoTabs};
        return;
    }
    bool hasTabs = false;
    // ExpandedLength reports through hasTabs whether a tab was seen. Assigning the whole flag set
    // drops lfLengthUnknown, so the line counts as measured from here on, which CheckInvariants
    // relies on.
    rec.ExpandedWidth = ExpandedLength(rec.LineText, tabWidth, hasTabs);
    rec.LineFlags = hasTabs ? TCodeEditLineFlags{lfTabs} : TCodeEditLineFlags{lfNoTabs};
}

// Maps the stored break format to the bytes written between lines. Any value other than LF or CR,
// kLineBreakCRLF included, gives CR LF.
std::string_view BreakOf(uint8_t format)
{
    switch (format) {
    case kLineBreakLF: return "\n";
    case kLineBreakCR: return "\r";
    default: return "\r\n";
    }
}

std::string ErrnoText()
{
    // Reads the current errno, so callers set errno to 0 just before the call that may fail;
    // otherwise an errno left over from earlier work would be reported.
    return errno != 0 ? std::string(". ") + std::strerror(errno) : std::string();
}

[[noreturn]] void CannotCreate(const std::string& FileName)
{
    throw EFileError("Cannot create file \"" + FileName + "\"" + ErrnoText());
}

} // namespace

// ---- TCodeEditStringList

TCodeEditStringList::TCodeEditStringList() : FConvertTabsProc(SelectTabExpanderEx(8)) {}

TCodeEditStringList::~TCodeEditStringList()
{
    // No change events from the destruction itself.
    OnChange = nullptr;
    OnChanging = nullptr;
}

// Always throws, so callers treat a bad index as leaving the method at once.
void TCodeEditStringList::ListIndexError(int Index)
{
    throw ECodeEditStringList("Invalid stringlist index " + std::to_string(Index));
}

// OnChanging fires when the outermost update opens and OnChange when it closes. Nested updates
// give one pair of events only.
void TCodeEditStringList::SetUpdateState(bool Updating)
{
    if (Updating) {
        if (OnChanging) OnChanging(this);
    } else {
        if (OnChange) OnChange(this);
    }
}

void TCodeEditStringList::BeginUpdate()
{
    // Only the step from 0 to 1 fires OnChanging. Assign runs Clear and AddStrings, each with its
    // own TUpdate, inside its own update, and listeners still see one OnChanging and one OnChange.
    if (FUpdateCount == 0) SetUpdateState(true);
    ++FUpdateCount;
}

void TCodeEditStringList::EndUpdate()
{
    // An EndUpdate with no matching BeginUpdate is ignored, so the count never goes below zero, as
    // CheckInvariants requires.
    if (FUpdateCount <= 0) return;
    if (--FUpdateCount == 0) SetUpdateState(false);
}

// Runs body inside one update; the update is closed also when body throws.
class TCodeEditStringList::TUpdate {
public:
    // The rethrow keeps BeginUpdate and EndUpdate paired when body throws, for example from
    // ListIndexError or a failed allocation, so OnChange still fires once.
    template <typename F>
    static void Run(TCodeEditStringList& list, F&& body)
    {
        list.BeginUpdate();
        try {
            body();
        } catch (...) {
            list.EndUpdate();
            throw;
        }
        list.EndUpdate();
    }
};

template <typename F>
void TCodeEditStringList::ForEachRecord(F&& f) const
{
    const std::size_t gap = FGapEnd - FGapStart;
    for (std::size_t s = 0; s < FGapStart; ++s) f(s, FList[s]);
    for (std::size_t s = FGapEnd; s < FList.size(); ++s) f(s - gap, FList[s]);
}

template <typename F>
void TCodeEditStringList::ForEachRecord(F&& f)
{
    const std::size_t gap = FGapEnd - FGapStart;
    // Same walk as the const twin, but f may change the records in place.
    for (std::size_t s = 0; s < FGapStart; ++s) f(s, FList[s]);
    for (std::size_t s = FGapEnd; s < FList.size(); ++s) f(s - gap, FList[s]);
}

template <typename F>
void TCodeEditStringList::ForEachSavedPiece(F&& f) const
{
    // An empty list is an empty file, whatever the break setting.
    if (Count() == 0) return;
    // Each line is followed by the break, except the last, which gets one only with
    // FAppendLineBreakAtEnd. Lines "a" and "b" with LF and no final break give "a\nb".
    const std::string_view br = BreakOf(FLineBreakFormat);
    const std::size_t last = static_cast<std::size_t>(Count()) - 1;
    ForEachRecord([&](std::size_t i, const TCodeEditStringRec& rec) {
        f(std::string_view(rec.LineText));
        if (i < last || FAppendLineBreakAtEnd) f(br);
    });
}

// Shifts lines across the gap so that it starts before line Index, and keeps its size. Gap [3,6)
// and Index 1: slots 1..2 move to 4..5 and the gap becomes [1,4). Gap [3,6) and Index 5: slots
// 6..7 move to 3..4 and the gap becomes [5,8).
void TCodeEditStringList::MoveGap(std::size_t Index)
{
    if (Index == FGapStart) return;
    const std::size_t gap = FGapEnd - FGapStart;
    // With no free slots nothing has to move: the empty gap is placed at Index.
    if (gap == 0) {
        FGapStart = FGapEnd = Index;
        return;
    }
    if (Index < FGapStart)
        std::move_backward(FList.begin() + static_cast<std::ptrdiff_t>(Index),
                           FList.begin() + static_cast<std::ptrdiff_t>(FGapStart),
                           FList.begin() + static_cast<std::ptrdiff_t>(FGapEnd));
    else
        std::move(FList.begin() + static_cast<std::ptrdiff_t>(FGapEnd),
                  FList.begin() + static_cast<std::ptrdiff_t>(Index + gap),
                  FList.begin() + static_cast<std::ptrdiff_t>(FGapStart));
    // The moved-from slots that are now in the gap become default records again; the others
    // of the new gap were gap slots already.
    const std::size_t from = Index < FGapStart ? Index : std::max(FGapEnd, Index);
    // In the first example above, from 1 to 3 resets slots 1 and 2, while slot 3 was a gap slot
    // already. In the second, from 6 to 8 resets slots 6 and 7.
    const std::size_t to = Index < FGapStart ? std::min(FGapStart, Index + gap) : Index + gap;
    for (std::size_t s = from; s < to; ++s) FList[s] = TCodeEditStringRec{};
    FGapStart = Index;
    FGapEnd = Index + gap;
}

void TCodeEditStringList::Reallocate(std::size_t NewCapacity, std::size_t GapAt)
{
    const std::size_t count = static_cast<std::size_t>(Count());
    std::vector<TCodeEditStringRec> list;
    list.reserve(NewCapacity);
    ForEachRecord([&](std::size_t i, TCodeEditStringRec& rec) {
        if (i == GapAt) list.resize(list.size() + NewCapacity - count);
        list.push_back(std::move(rec));
    });
    // When the gap goes after the last line, no line index equals GapAt, so the loop never added
    // the free slots.
    if (GapAt == count) list.resize(NewCapacity);
    FList.swap(list);
    FGapStart = GapAt;
    FGapEnd = GapAt + NewCapacity - count;
}

void TCodeEditStringList::OpenGap(std::size_t Index, std::size_t N)
{
    // If the gap already has room for N lines, it only has to move.
    if (FGapEnd - FGapStart >= N) {
        MoveGap(Index);
        return;
    }
    const std::size_t cap = FList.size();
    const std::size_t need = static_cast<std::size_t>(Count()) + N;
    // Grows by at least 16 slots, or by a quarter once over 64, so repeated single inserts copy
    // the array only now and then. With 100 slots all used and N 1, need is 101 and the new
    // capacity is 125.
    Reallocate(std::max(need, cap + (cap > 64 ? cap / 4 : 16)), Index);
}

void TCodeEditStringList::SetCapacity(int NewCapacity)
{
    if (NewCapacity < Count()) throw EStringListError("Stringlist capacity cannot be smaller than count");
    if (NewCapacity == Capacity()) return;
    // The gap stays at its place; the array is rebuilt for a smaller capacity as well as for a
    // larger one.
    Reallocate(static_cast<std::size_t>(NewCapacity), FGapStart);
}

const std::string& TCodeEditStringList::Get(int Index) const
{
    static const std::string empty;
    // An index out of range yields a shared empty string instead of an exception, unlike Record.
    if (Index < 0 || Index >= Count()) return empty;
    return Rec(Index).LineText;
}

TObject* TCodeEditStringList::GetObject(int Index) const
{
    if (Index < 0 || Index >= Count()) return nullptr;
    return Rec(Index).LineObject;
}

const TCodeEditStringRec& TCodeEditStringList::Record(int Index) const
{
    if (Index < 0 || Index >= Count()) ListIndexError(Index);
    return Rec(Index);
}

void TCodeEditStringList::Put(int Index, std::string_view S)
{
    // Putting at Count() appends, so Put can also extend the list by one line.
    if (Index == Count()) {
        Add(S);
        return;
    }
    if (Index < 0 || Index >= Count()) ListIndexError(Index);
    // A line changed by a keystroke keeps its buffer, which has some room to grow: a line of
    // megabytes is then copied, not copied into fresh memory that must first be mapped.
    const std::size_t capacity = Rec(Index).LineText.capacity();
    // With a capacity of 100, a new text of 40 bytes gets a fresh buffer of 42 bytes (40 + 40/16),
    // while one of 60 is copied into the old buffer.
    const bool inPlace = S.size() <= capacity && S.size() >= capacity / 2;
    std::string text;
    if (!inPlace) {
        text.reserve(S.size() + S.size() / 16);
        text.assign(S.data(), S.size()); // S may be a view of this very line
    }
    TUpdate::Run(*this, [&] {
        // The line's width becomes unknown, so the cached longest line is dropped: the changed
        // line may now be longer, or may no longer be the longest.
        FLongestLineIndex = -1;
        TCodeEditStringRec& rec = Rec(Index);
        rec.LineFlags = {lfLengthUnknown};
        rec.ExpandedWidth = -1;
        if (inPlace)
            rec.LineText.assign(S.data(), S.size()); // copes with S viewing this line
        else
            rec.LineText.swap(text);
        if (OnLinesReplaced) OnLinesReplaced(this, Index, 1);
    });
}

void TCodeEditStringList::PutObject(int Index, TObject* AObject)
{
    if (Index < 0 || Index >= Count()) ListIndexError(Index);
    TUpdate::Run(*this, [&] { Rec(Index).LineObject = AObject; });
}

// Fires no events and opens no update: Add and Insert wrap it in both. The new record takes the
// first gap slot, and the gap shrinks by one.
void TCodeEditStringList::InsertItem(int Index, std::string_view S)
{
    TCodeEditStringRec rec;
    rec.LineText.assign(S.data(), S.size()); // before the array may move under S
    OpenGap(static_cast<std::size_t>(Index), 1);
    FList[FGapStart++] = std::move(rec);
    FLongestLineIndex = -1;
}

int TCodeEditStringList::Add(std::string_view S)
{
    // The new line's index is taken before the insert and returned.
    const int index = Count();
    TUpdate::Run(*this, [&] {
        InsertItem(index, S);
        if (OnLinesInserted) OnLinesInserted(this, index, 1);
    });
    return index;
}

void TCodeEditStringList::Insert(int Index, std::string_view S)
{
    // Index may equal Count(), which appends.
    if (Index < 0 || Index > Count()) ListIndexError(Index);
    TUpdate::Run(*this, [&] {
        InsertItem(Index, S);
        if (OnLinesInserted) OnLinesInserted(this, Index, 1);
    });
}

void TCodeEditStringList::AddStrings(const TCodeEditStringList& List)
{
    const int n = List.Count();
    if (n == 0) return;
    TUpdate::Run(*this, [&] {
        FLongestLineIndex = -1;
        const int first = Count();
        // After this, the gap sits after the last line, with room for all n lines.
        OpenGap(static_cast<std::size_t>(first), static_cast<std::size_t>(n));
        // List may be this list: its lines all lie before the gap, which is now at the end.
        for (int i = 0; i < n; ++i) {
            const TCodeEditStringRec& from = List.Rec(i);
            TCodeEditStringRec& rec = FList[FGapStart++];
            // The slot is reset before the copy, so the new line gets an unknown width and range;
            // only text and object come from List.
            rec = TCodeEditStringRec{};
            rec.LineText = from.LineText;
            rec.LineObject = from.LineObject;
        }
        if (OnLinesInserted) OnLinesInserted(this, first, n);
    });
}

void TCodeEditStringList::AddStrings(const std::vector<std::string>& List)
{
    if (List.empty()) return;
    TUpdate::Run(*this, [&] {
        FLongestLineIndex = -1;
        const int first = Count();
        // The gap is opened once for all lines of List, so the array grows at most once.
        OpenGap(static_cast<std::size_t>(first), List.size());
        for (const std::string& s : List) {
            TCodeEditStringRec& rec = FList[FGapStart++];
            rec = TCodeEditStringRec{};
            rec.LineText = s;
        }
        if (OnLinesInserted) OnLinesInserted(this, first, static_cast<int>(List.size()));
    });
}

void TCodeEditStringList::Assign(const TCodeEditStringList& Source)
{
    // Assigning a list to itself would clear the source before it is copied, so it does nothing.
    if (&Source == this) return;
    TUpdate::Run(*this, [&] {
        Clear();
        AddStrings(Source);
    });
}

void TCodeEditStringList::Assign(const std::vector<std::string>& Source)
{
    // Source is a vector here and cannot be this list, so there is no self check.
    TUpdate::Run(*this, [&] {
        Clear();
        AddStrings(Source);
    });
}

void TCodeEditStringList::Clear()
{
    if (Count() > 0) {
        TUpdate::Run(*this, [&] {
            // Swapping with an empty vector frees the array as well as the lines; the next insert
            // allocates again.
            std::vector<TCodeEditStringRec>().swap(FList);
            FGapStart = FGapEnd = 0;
            if (OnLinesCleared) OnLinesCleared(this);
        });
    }
    // The cache is reset even when the list was already empty.
    FLongestLineIndex = -1;
}

void TCodeEditStringList::Delete(int Index)
{
    if (Index < 0 || Index >= Count()) ListIndexError(Index);
    TUpdate::Run(*this, [&] {
        MoveGap(static_cast<std::size_t>(Index));
        // After MoveGap the line sits right at FGapEnd. Resetting it and widening the gap removes
        // it, and the gap holds only default records, as MoveGap needs.
        FList[FGapEnd++] = TCodeEditStringRec{};
        FLongestLineIndex = -1;
        if (OnLinesDeleted) OnLinesDeleted(this, Index, 1);
    });
}

void TCodeEditStringList::Exchange(int Index1, int Index2)
{
    if (Index1 < 0 || Index1 >= Count()) ListIndexError(Index1);
    if (Index2 < 0 || Index2 >= Count()) ListIndexError(Index2);
    // Records are swapped whole, so the cached widths move with their lines and no line has to be
    // measured again.
    std::swap(Rec(Index1), Rec(Index2));
    // Keep the cache on the first of the longest lines: a line as long moved up before it takes
    // its place; the longest moved down may now come after one as long.
    if (FLongestLineIndex >= 0 && Index1 != Index2) {
        const int lo = std::min(Index1, Index2), hi = std::max(Index1, Index2);
        const int32_t width = Rec(FLongestLineIndex == lo ? hi : FLongestLineIndex).ExpandedWidth;
        if (hi == FLongestLineIndex || (lo < FLongestLineIndex && Rec(lo).ExpandedWidth == width))
            FLongestLineIndex = lo;
        else if (lo == FLongestLineIndex)
            FLongestLineIndex = Rec(lo).ExpandedWidth == width ? lo : -1;
    }
}

void TCodeEditStringList::InsertEmptyLines(int Index, int NumLines)
{
    // The index is checked before NumLines, so a bad index throws even for zero lines.
    if (Index < 0 || Index > Count()) ListIndexError(Index);
    if (NumLines <= 0) return;
    TUpdate::Run(*this, [&] {
        OpenGap(static_cast<std::size_t>(Index), static_cast<std::size_t>(NumLines));
        // Gap slots are default records already.
        FGapStart += static_cast<std::size_t>(NumLines);
        FLongestLineIndex = -1;
        if (OnLinesInserted) OnLinesInserted(this, Index, NumLines);
    });
}

void TCodeEditStringList::DeleteLineRange(int Index, int NumLines)
{
    // Zero or fewer lines return before the index is checked.
    if (NumLines <= 0) return;
    if (Index < 0 || Index >= Count()) ListIndexError(Index);
    // The count is clipped to the lines from Index to the end: with 10 lines, Index 8 and NumLines
    // 5, two lines go.
    NumLines = std::min(NumLines, Count() - Index);
    MoveGap(static_cast<std::size_t>(Index));
    for (int i = 0; i < NumLines; ++i) FList[FGapEnd++] = TCodeEditStringRec{};
    FLongestLineIndex = -1;
    if (OnLinesDeleted) OnLinesDeleted(this, Index, NumLines);
}

// Always joins lines with CR LF and puts none after the last, whatever FLineBreakFormat says. For
// "a" and "bc", size is 7, the text is built as "a\r\nbc\r\n", and the resize cuts it to 5 bytes.
std::string TCodeEditStringList::GetTextStr() const
{
    if (Count() == 0) return std::string();
    std::size_t size = 0;
    ForEachRecord([&](std::size_t, const TCodeEditStringRec& rec) { size += rec.LineText.size() + 2; });
    std::string text;
    text.reserve(size);
    ForEachRecord([&](std::size_t, const TCodeEditStringRec& rec) {
        text += rec.LineText;
        text += "\r\n";
    });
    text.resize(size - 2);
    return text;
}

namespace {

// Slack kept in front of the lines after a load: the caret starts at the top, and the first
// lines typed there must not copy the whole array.
std::size_t LoadSlack(std::size_t lines) { return lines == 0 ? 0 : 64 + lines / 8; }

// Splits Data into records after Lead default records: a line runs to the next CR or LF; then one
// CR and one LF are taken. Longest gets the first longest line (-1 for none), counted from Lead.
void ParseLines(std::string_view Data, bool TrailingBreakAddsLine, int TabWidth,
                std::vector<TCodeEditStringRec>& Lines, std::size_t& Lead, int& Longest, bool& SawCR, bool& SawLF)
{
    SawCR = SawLF = false;
    Longest = -1;
    Lead = 0;
    // Empty data gives no records, a lead of 0 and no longest line.
    if (Data.empty()) return;
    const char* p = Data.data();
    const char* const end = p + Data.size();

    // Reserve for the lines: the count of the commoner break is near the line count.
    std::size_t breaks = 0;
    // Counts LF bytes, and CR bytes only if there are none. For "a\rb\rc" that gives 2 breaks, 3
    // lines and a lead of 64.
    for (const char* q = p; (q = static_cast<const char*>(std::memchr(q, '\n', static_cast<std::size_t>(end - q))));
         ++q)
        ++breaks;
    if (breaks == 0)
        for (const char* q = p; (q = static_cast<const char*>(std::memchr(q, '\r', static_cast<std::size_t>(end - q))));
             ++q)
            ++breaks;
    Lead = LoadSlack(breaks + 1);
    // The 2 extra slots hold the last line without a break and a possible empty line after a final
    // break.
    Lines.reserve(Lead + breaks + 2);
    // These Lead default records become the gap that LoadLines leaves before the first line.
    Lines.resize(Lead);

    // The next CR and the next LF are looked up again only once passed, so a file of lone CRs
    // (or lone LFs) is still read in one pass.
    auto find = [end](const char* from, char ch) {
        const void* hit = std::memchr(from, ch, static_cast<std::size_t>(end - from));
        return hit ? static_cast<const char*>(hit) : end;
    };
    const char* nextCR = find(p, '\r');
    const char* nextLF = find(p, '\n');
    int32_t longestWidth = -1;
    while (p < end) {
        if (nextCR < p) nextCR = find(p, '\r');
        if (nextLF < p) nextLF = find(p, '\n');
        // A line ends at the nearer of the next CR and the next LF, or at the end. "a\r\nb" gives
        // "a" and "b". "a\n\rb" gives "a", "" and "b", since only CR followed by LF counts as one
        // break.
        const char* e = std::min(nextCR, nextLF);
        TCodeEditStringRec& rec = Lines.emplace_back();
        rec.LineText.assign(p, static_cast<std::size_t>(e - p));
        MeasureLine(rec, TabWidth);
        // The strict comparison keeps the first of several equally wide lines, as CheckInvariants
        // requires.
        if (rec.ExpandedWidth > longestWidth) {
            longestWidth = rec.ExpandedWidth;
            Longest = static_cast<int>(Lines.size() - Lead) - 1;
        }
        p = e;
        if (p < end && *p == '\r') {
            ++p;
            SawCR = true;
        }
        if (p < end && *p == '\n') {
            ++p;
            SawLF = true;
        }
    }
    // A final break can add an empty last line. "a\n" gives "a" and "" when TrailingBreakAddsLine
    // is set, and only "a" otherwise.
    if (TrailingBreakAddsLine && (end[-1] == '\r' || end[-1] == '\n')) {
        TCodeEditStringRec& rec = Lines.emplace_back();
        MeasureLine(rec, TabWidth);
        if (Longest < 0) Longest = static_cast<int>(Lines.size() - Lead) - 1;
    }
}

} // namespace

void TCodeEditStringList::LoadLines(std::string_view Data, bool TrailingBreakAddsLine, bool& SawCR, bool& SawLF)
{
    // Built aside first: Data may be a view of our own lines, and a failure leaves them as they were.
    std::vector<TCodeEditStringRec> lines;
    std::size_t lead = 0;
    int longest = -1;
    ParseLines(Data, TrailingBreakAddsLine, FTabWidth, lines, lead, longest, SawCR, SawLF);
    TUpdate::Run(*this, [&] {
        // Clear fires OnLinesCleared before OnLinesInserted; both fall inside one update, so
        // OnChange fires once.
        Clear();
        FList.swap(lines);
        FGapStart = 0;
        // The array now holds lead default slots and then the lines, so the gap is [0, lead).
        FGapEnd = lead;
        // Every width is known now: so is the longest line.
        FLongestLineIndex = longest;
        if (Count() > 0 && OnLinesInserted) OnLinesInserted(this, 0, Count());
    });
}

void TCodeEditStringList::LoadFromBytes(std::string_view Data)
{
    bool sawCR = false, sawLF = false;
    // With FAppendLineBreakAtEnd, a final break is the one that saving writes back. Without it,
    // the break becomes an empty last line, and saving writes that line without a break. Either
    // way "a\n" saves as "a\n".
    LoadLines(Data, !FAppendLineBreakAtEnd, sawCR, sawLF);
    // Only CR or only LF picks that format. Mixed breaks, CR LF pairs and text with no break at
    // all give CR LF.
    if (sawCR && !sawLF)
        FLineBreakFormat = kLineBreakCR;
    else if (sawLF && !sawCR)
        FLineBreakFormat = kLineBreakLF;
    else
        FLineBreakFormat = kLineBreakCRLF;
}

void TCodeEditStringList::LoadFromStream(std::istream& Stream)
{
    Stream.clear();
    // Rewinds so that the whole stream is read, even if it was read before.
    Stream.seekg(0);
    if (!Stream) Stream.clear(); // not seekable: read from where it stands
    std::ostringstream data;
    // Inserting an empty stream buffer would set failbit on data, so an empty stream is not copied
    // at all.
    if (Stream.peek() != std::char_traits<char>::eof()) data << Stream.rdbuf();
    LoadFromBytes(data.view());
}

void TCodeEditStringList::LoadFromFile(const std::string& FileName)
{
    std::string data;
    // Cleared so that ErrnoText reports only an errno set by the read.
    errno = 0;
    if (!platform::ReadFileBytes(FileName, data))
        throw EFileError("Cannot open file \"" + FileName + "\"" + ErrnoText());
    LoadFromBytes(data);
}

void TCodeEditStringList::LoadFromFile(const std::string& FileName, platform::KnownFile& Known)
{
    errno = 0;
    std::string data;
    platform::KnownFile read;
    if (!platform::ReadKnownFile(FileName, data, read))
        throw EFileError("Cannot open file \"" + FileName + "\"" + ErrnoText());
    LoadFromBytes(data);
    // Known is updated only after the load succeeded; if the read or the load throws, it keeps its
    // old value.
    Known = read;
}

void TCodeEditStringList::SetTextStr(std::string_view Value)
{
    bool sawCR, sawLF;
    // Unlike a load, a final break adds no empty line, and the break format stays as it was.
    LoadLines(Value, false, sawCR, sawLF);
}

std::string TCodeEditStringList::SaveToBytes() const
{
    std::size_t size = 0;
    // A first pass sums the piece sizes, so out is allocated only once.
    ForEachSavedPiece([&size](std::string_view piece) { size += piece.size(); });
    std::string out;
    out.reserve(size);
    ForEachSavedPiece([&out](std::string_view piece) { out.append(piece); });
    return out;
}

void TCodeEditStringList::SaveToStream(std::ostream& Stream) const
{
    // The whole text is built first; any write failure is reported as EFileError.
    const std::string bytes = SaveToBytes();
    Stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!Stream) throw EFileError("Stream write error");
}

void TCodeEditStringList::SaveToFile(const std::string& FileName) const
{
    const std::string bytes = SaveToBytes();
    // Cleared so that ErrnoText in CannotCreate reports only this write.
    errno = 0;
    // A temporary file is renamed over the old one: a failure leaves the old file whole.
    if (!platform::WriteFileAtomic(FileName, bytes)) CannotCreate(FileName);
}

bool TCodeEditStringList::SaveToFileIf(const std::string& FileName, platform::KnownFile& Known,
                                       platform::DiskState& State) const
{
    // The bytes of SaveToBytes, handed over in pieces of about a megabyte: a big text is not put
    // together whole first (for 100 MB that took as long as writing it).
    const platform::ByteSource bytes = [this](const std::function<bool(std::string_view)>& put) {
        constexpr std::size_t kPiece = std::size_t{1} << 20;
        std::string buffer;
        buffer.reserve(kPiece);
        bool ok = true;
        ForEachSavedPiece([&](std::string_view piece) {
            // Once put has failed, the remaining pieces are skipped and the source returns false.
            if (!ok) return;
            // A buffer holding 1,048,000 bytes plus a piece of 1,000 would exceed 1,048,576, so
            // the buffer goes first.
            if (buffer.size() + piece.size() > kPiece) {
                ok = buffer.empty() || put(buffer);
                buffer.clear();
            }
            if (!ok) return;
            // A line as long as a piece goes as it is.
            if (piece.size() >= kPiece)
                ok = put(piece);
            else
                buffer.append(piece);
        });
        // The last, partly filled buffer goes at the end; an empty one is not handed over.
        return ok && (buffer.empty() || put(buffer));
    };
    errno = 0;
    // Changed returns false, Failed throws EFileError through CannotCreate, which never returns,
    // and Replaced returns true.
    switch (platform::ReplaceKnownFile(FileName, Known, bytes, &State)) {
    case platform::ReplaceOutcome::Changed: return false;
    case platform::ReplaceOutcome::Failed: CannotCreate(FileName);
    case platform::ReplaceOutcome::Replaced: break;
    }
    return true;
}

TCodeRangeState TCodeEditStringList::LineRange(int Index) const
{
    // An index out of range gives range 0 instead of an exception.
    if (Index < 0 || Index >= Count()) return 0;
    return Rec(Index).EndRange;
}

void TCodeEditStringList::SetLineRange(int Index, TCodeRangeState Value)
{
    if (Index < 0 || Index >= Count()) ListIndexError(Index);
    TUpdate::Run(*this, [&] { Rec(Index).EndRange = Value; });
}

void TCodeEditStringList::ExpandLine(int Index)
{
    // Calls Rec directly, so Index must be valid; ExpandedLineLength checks it before calling.
    MeasureLine(Rec(Index), FTabWidth);
}

std::string TCodeEditStringList::ExpandedLine(int Index)
{
    if (Index < 0 || Index >= Count()) return std::string();
    TCodeEditStringRec& rec = Rec(Index);
    // A line known to be tab-free is returned as it is. An unmeasured line is expanded and
    // measured from the result.
    if (rec.LineFlags.Contains(lfNoTabs)) return rec.LineText;
    bool hasTabs = false;
    std::string expanded = FConvertTabsProc(rec.LineText, FTabWidth, hasTabs);
    if (rec.LineText.empty()) {
        rec.ExpandedWidth = 0;
        rec.LineFlags = {lfNoTabs};
    } else {
        // The width is clamped to INT32_MAX so that a huge line cannot overflow the cached field.
        rec.ExpandedWidth = static_cast<int32_t>(std::min<std::size_t>(expanded.size(), INT32_MAX));
        rec.LineFlags = hasTabs ? TCodeEditLineFlags{lfTabs} : TCodeEditLineFlags{lfNoTabs};
    }
    return expanded;
}

int TCodeEditStringList::ExpandedLineLength(int Index)
{
    if (Index < 0 || Index >= Count()) return 0;
    TCodeEditStringRec& rec = Rec(Index);
    // A line is measured only on the first request after it changed.
    if (rec.LineFlags.Contains(lfLengthUnknown)) ExpandLine(Index);
    return rec.ExpandedWidth;
}

int TCodeEditStringList::MaxExpandedLength()
{
    // Only lines whose width is unknown are measured. The strict comparison keeps the first of
    // equal widths, so the result is the first longest line.
    if (FLongestLineIndex < 0 && Count() > 0) {
        // From the cached widths; only lines whose width is unknown are measured.
        int32_t best = -1;
        std::size_t bestIndex = 0;
        const int tabWidth = FTabWidth;
        ForEachRecord([&](std::size_t i, TCodeEditStringRec& rec) {
            if (rec.LineFlags.Contains(lfLengthUnknown)) MeasureLine(rec, tabWidth);
            if (rec.ExpandedWidth > best) {
                best = rec.ExpandedWidth;
                bestIndex = i;
            }
        });
        FLongestLineIndex = static_cast<int>(bestIndex);
    }
    // After the scan the cache is below 0 only for an empty list, which reports 0.
    if (FLongestLineIndex < 0) return 0;
    return Rec(FLongestLineIndex).ExpandedWidth;
}

void TCodeEditStringList::SetTabWidth(int Value)
{
    if (Value == FTabWidth) return;
    FTabWidth = Value;
    // Tab stops changed, so every cached width is wrong. Removing lfNoTabs keeps ExpandedLine from
    // returning a line unexpanded before it is measured again.
    FConvertTabsProc = SelectTabExpanderEx(Value);
    FLongestLineIndex = -1;
    ForEachRecord([](std::size_t, TCodeEditStringRec& rec) {
        rec.ExpandedWidth = -1;
        rec.LineFlags.Exclude(lfNoTabs).Include(lfLengthUnknown);
    });
}

void TCodeEditStringList::CheckInvariants() const
{
    auto fail = [](const std::string& what) { throw std::logic_error("line store: " + what); };
    if (FGapStart > FGapEnd || FGapEnd > FList.size()) fail("gap outside the array");
    if (FList.size() > static_cast<std::size_t>(INT_MAX)) fail("count beyond int");
    // Gap slots must equal a default record, which MoveGap, Delete and InsertEmptyLines rely on
    // when they turn slots into lines.
    for (std::size_t s = FGapStart; s < FGapEnd; ++s) {
        const TCodeEditStringRec& rec = FList[s];
        if (!rec.LineText.empty() || rec.LineObject || rec.EndRange != kRangeUnknown || rec.ExpandedWidth != -1 ||
            !(rec.LineFlags == TCodeEditLineFlags{lfLengthUnknown}))
            fail("gap slot " + std::to_string(s) + " is not a default record");
    }
    if (FUpdateCount < 0) fail("negative update count");
    if (FConvertTabsProc != SelectTabExpanderEx(FTabWidth)) fail("tab expander not the one for the tab width");
    if (FLongestLineIndex < -1 || FLongestLineIndex >= Count()) fail("longest line index out of range");
    for (int i = 0; i < Count(); ++i) {
        const TCodeEditStringRec& rec = Rec(i);
        const std::string at = " at line " + std::to_string(i);
        if (rec.LineFlags.Contains(lfLengthUnknown)) {
            if (rec.LineFlags.Contains(lfNoTabs)) fail("unknown width flagged tab-free" + at);
            // A cached longest line implies that every width is known.
            if (FLongestLineIndex >= 0) fail("longest line cached while a width is unknown" + at);
            continue;
        }
        const bool hasTab = rec.LineText.find('\t') != std::string::npos;
        if (rec.LineFlags.Contains(lfTabs) == rec.LineFlags.Contains(lfNoTabs)) fail("tab flags inconsistent" + at);
        if (rec.LineFlags.Contains(lfTabs) != hasTab) fail("tab flag does not match the text" + at);
        if (rec.ExpandedWidth != ExpandedLength(rec.LineText, FTabWidth)) fail("cached width wrong" + at);
    }
    if (FLongestLineIndex >= 0) {
        const int32_t w = Rec(FLongestLineIndex).ExpandedWidth;
        for (int i = 0; i < Count(); ++i) {
            const int32_t other = Rec(i).ExpandedWidth;
            // The cached line must be at least as wide as each line, and no line before it may be
            // as wide.
            if (other > w || (other == w && i < FLongestLineIndex)) fail("longest line is not the first longest");
        }
    }
}

// ---- TCodeEditUndoItem

void TCodeEditUndoItem::Assign(const TCodeEditUndoItem& Source)
{
    Reason = Source.Reason;
    SelectionMode = Source.SelectionMode;
    StartPos = Source.StartPos;
    EndPos = Source.EndPos;
    ChangeText = Source.ChangeText;
    GroupNumber = Source.GroupNumber;
}

// ---- TCodeEditUndoList

TCodeEditUndoList::TCodeEditUndoList() = default;
TCodeEditUndoList::~TCodeEditUndoList() = default;

void TCodeEditUndoList::AdvanceNextGroupNumber()
{
    // Wraps from INT32_MAX to INT32_MIN and skips 0, since 0 means no open group and stands for
    // the empty list in NewestChangeGroup. So -1 is followed by 1.
    FNextGroupNumber = FNextGroupNumber == INT32_MAX ? INT32_MIN : FNextGroupNumber + 1;
    if (FNextGroupNumber == 0) FNextGroupNumber = 1;
}

void TCodeEditUndoList::RecordChange(uint8_t AReason, const TBufferCoord& AStart, const TBufferCoord& AEnd,
                                     std::string_view ChangeText, TCodeSelectionMode SelMode)
{
    // While the list is locked, changes are not recorded.
    if (FLockCount > 0) return;
    auto item = std::make_unique<TCodeEditUndoItem>();
    item->Reason = AReason;
    item->SelectionMode = SelMode;
    item->StartPos = AStart;
    item->EndPos = AEnd;
    item->ChangeText.assign(ChangeText.data(), ChangeText.size());
    // Inside an open group every change takes the group's number, so undo treats them as one.
    if (FOpenGroupNumber != 0) {
        item->GroupNumber = FOpenGroupNumber;
    } else {
        item->GroupNumber = FNextGroupNumber;
        // Outside a group, each change gets its own number, and the counter moves on.
        if (FGroupDepth == 0) AdvanceNextGroupNumber();
    }
    Push(std::move(item));
}

void TCodeEditUndoList::OpenGroup()
{
    ++FGroupDepth;
    // A nested OpenGroup sets the same number again, since FNextGroupNumber advances only when the
    // outermost group closes.
    FOpenGroupNumber = FNextGroupNumber;
}

void TCodeEditUndoList::CloseGroup()
{
    if (FGroupDepth <= 0) return;
    if (--FGroupDepth > 0) return;
    const int closed = FOpenGroupNumber;
    FOpenGroupNumber = 0;
    AdvanceNextGroupNumber();
    // OnItemAdded fires again only when the newest item belongs to the group just closed; a group
    // that recorded nothing fires nothing.
    if (!FItems.empty() && FItems.back()->GroupNumber == closed && OnItemAdded) OnItemAdded(this);
}

void TCodeEditUndoList::ApplyLimit()
{
    // With a limit of 3 and items of groups 1, 1, 2, 3, both items of group 1 go and 2 remain.
    while (static_cast<int>(FItems.size()) > FMaxItems) {
        // Whole groups go, oldest first: an undo never restores half a change.
        const int group = FItems.front()->GroupNumber;
        while (!FItems.empty() && FItems.front()->GroupNumber == group) FItems.pop_front();
        FItemsDropped = true;
        // The empty list can no longer stand for a state saved before these changes.
        if (FSavedGroupNumber == 0) FSavedGroupNumber = -1;
        // If the newest group alone was over the limit, the list is now empty, and the rest of
        // that group is refused in Push.
        if (FItems.empty()) {
            FDroppingGroup = true;
            FDroppedGroupNumber = group;
        }
    }
}

void TCodeEditUndoList::Push(std::unique_ptr<TCodeEditUndoItem> Item)
{
    if (!Item) return;
    // Read before the limit may free the item.
    const uint8_t reason = Item->Reason;
    // The first item with another group number ends the dropping.
    if (FDroppingGroup && Item->GroupNumber != FDroppedGroupNumber) FDroppingGroup = false;
    if (FDroppingGroup) {
        Item.reset(); // the rest of a group that did not fit
        FItemsDropped = true;
        if (FSavedGroupNumber == 0) FSavedGroupNumber = -1;
    } else {
        FItems.push_back(std::move(Item));
        ApplyLimit();
    }
    // Fires also for an item that was dropped, but never for a group break.
    if (reason != crGroupBreak && OnItemAdded) OnItemAdded(this);
}

std::unique_ptr<TCodeEditUndoItem> TCodeEditUndoList::Pop()
{
    if (FItems.empty()) return nullptr;
    // Ownership passes to the caller; the saved mark is not touched.
    std::unique_ptr<TCodeEditUndoItem> item = std::move(FItems.back());
    FItems.pop_back();
    return item;
}

const TCodeEditUndoItem* TCodeEditUndoList::Top() const
{
    return FItems.empty() ? nullptr : FItems.back().get();
}

const TCodeEditUndoItem& TCodeEditUndoList::Item(int Index) const
{
    if (Index < 0 || Index >= ItemCount()) throw std::out_of_range("undo item index " + std::to_string(Index));
    return *FItems[static_cast<std::size_t>(Index)];
}

void TCodeEditUndoList::Clear()
{
    // Group numbering and the saved mark are kept.
    FItems.clear();
    FItemsDropped = false;
    FDroppingGroup = false;
}

void TCodeEditUndoList::SetMaxItems(int Value)
{
    // A negative limit counts as 0, and then every pushed item is dropped at once.
    Value = std::max(Value, 0);
    if (Value == FMaxItems) return;
    FMaxItems = Value;
    ApplyLimit();
}

uint8_t TCodeEditUndoList::LastReason() const
{
    return FItems.empty() ? crNothing : FItems.back()->Reason;
}

void TCodeEditUndoList::InsertGroupBreak()
{
    // Consecutive breaks collapse into one.
    if (LastReason() == crGroupBreak) return;
    auto item = std::make_unique<TCodeEditUndoItem>();
    item->Reason = crGroupBreak;
    item->StartPos = BufferCoord(0, 0);
    item->EndPos = BufferCoord(0, 0);
    item->SelectionMode = smNormal;
    // Inside a group the break carries the group's number; outside one it carries 0.
    item->GroupNumber = FOpenGroupNumber;
    Push(std::move(item));
}

int TCodeEditUndoList::NewestChangeGroup() const
{
    // A group break outside a group carries number 0, the number of the empty list: it must not
    // make a text saved after a break look unmodified once the changes before it are undone.
    for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
        if ((*it)->Reason != crGroupBreak) return (*it)->GroupNumber;
    return 0;
}

bool TCodeEditUndoList::SavedStateMark() const
{
    // Saved at group 5, a change in group 6 makes this false; undoing it with Pop brings group 5
    // back on top, and this is true again.
    return NewestChangeGroup() == FSavedGroupNumber;
}

void TCodeEditUndoList::SetSavedStateMark(bool Value)
{
    // Clearing drops the mark only if it matches the current state, so a mark set for another
    // state is left alone.
    if (Value)
        FSavedGroupNumber = NewestChangeGroup();
    else if (NewestChangeGroup() == FSavedGroupNumber)
        FSavedGroupNumber = -1;
}

void TCodeEditUndoList::Assign(const TCodeEditUndoList& Source)
{
    if (&Source == this) return;
    // Each item is copied into a new object, so the two lists share no items.
    std::deque<std::unique_ptr<TCodeEditUndoItem>> items;
    for (const auto& src : Source.FItems) {
        auto item = std::make_unique<TCodeEditUndoItem>();
        item->Assign(*src);
        items.push_back(std::move(item));
    }
    FItems.swap(items);
    FOpenGroupNumber = Source.FOpenGroupNumber;
    FGroupDepth = Source.FGroupDepth;
    FItemsDropped = Source.FItemsDropped;
    FLockCount = Source.FLockCount;
    FMaxItems = Source.FMaxItems;
    FNextGroupNumber = Source.FNextGroupNumber;
    FRedoing = Source.FRedoing;
    FDroppingGroup = Source.FDroppingGroup;
    FDroppedGroupNumber = Source.FDroppedGroupNumber;
}

void TCodeEditUndoList::CheckInvariants() const
{
    auto fail = [](const std::string& what) { throw std::logic_error("undo list: " + what); };
    if (FMaxItems < 0) fail("negative limit");
    // ApplyLimit runs after each push and each change of the limit, so the count never stays above
    // it.
    if (static_cast<int>(FItems.size()) > FMaxItems) fail("more items than the limit");
    if (FNextGroupNumber == 0) fail("next group number is 0");
    if (FGroupDepth < 0) fail("negative group depth");
    if (FLockCount < 0) fail("negative lock count");
    // OpenGroup always sets a number, and FNextGroupNumber is never 0.
    if (FGroupDepth > 0 && FOpenGroupNumber == 0) fail("group open without a number");
    for (const auto& item : FItems) {
        if (!item) fail("empty item");
        // crNothing is what LastReason returns for an empty list, so it must not be stored in an
        // item.
        if (item->Reason == crNothing) fail("stored the empty-list reason");
    }
}
