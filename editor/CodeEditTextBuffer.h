#pragma once
// The editor's text: the line store (8-bit lines with their highlighter range state and cached
// tab-expanded width, loaded and saved with CR LF, LF or CR line breaks) and the undo list with
// groups, group breaks, a size limit and the saved-state mark.
#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/CodeEditMiscProcs.h"
#include "editor/CodeEditTypes.h"

namespace platform {
struct KnownFile;
enum class DiskState;
} // namespace platform

enum TCodeEditLineFlag : uint8_t { lfTabs, lfNoTabs, lfLengthUnknown };
using TCodeEditLineFlags = TSet<TCodeEditLineFlag, uint8_t>;

// One line.
struct TCodeEditStringRec {
    std::string LineText;
    TObject* LineObject = nullptr; // not owned
    TCodeRangeState EndRange = kRangeUnknown;
    int32_t ExpandedWidth = -1;
    TCodeEditLineFlags LineFlags{lfLengthUnknown};
};

// Line-break conventions of LineBreakFormat.
inline constexpr uint8_t kLineBreakCRLF = 0;
inline constexpr uint8_t kLineBreakLF = 1;
inline constexpr uint8_t kLineBreakCR = 2;

using TStringListChangeEvent = std::function<void(TObject* Sender, int Index, int Count)>;

class TCodeEditStringList : public TObject {
public:
    TCodeEditStringList();
    ~TCodeEditStringList() override;
    TCodeEditStringList(const TCodeEditStringList&) = delete;
    TCodeEditStringList& operator=(const TCodeEditStringList&) = delete;

    int Count() const { return static_cast<int>(FList.size() - (FGapEnd - FGapStart)); }
    // Records allocated. Below Count raises EStringListError; otherwise exactly N are allocated.
    int Capacity() const { return static_cast<int>(FList.size()); }
    void SetCapacity(int NewCapacity);

    // The text of line Index; an empty string outside 0..Count-1.
    const std::string& Get(int Index) const;
    const std::string& operator[](int Index) const { return Get(Index); }
    // nullptr outside the range.
    TObject* GetObject(int Index) const;
    // Index = Count appends; otherwise Index must lie in 0..Count-1.
    void Put(int Index, std::string_view S);
    void PutObject(int Index, TObject* AObject);
    // Appends; returns the new index.
    int Add(std::string_view S);
    // Appends every line of List with its object, then one OnLinesInserted.
    void AddStrings(const TCodeEditStringList& List);
    void AddStrings(const std::vector<std::string>& List);
    // Clear and AddStrings in one update.
    void Assign(const TCodeEditStringList& Source);
    void Assign(const std::vector<std::string>& Source);
    void Clear();
    void Delete(int Index);
    void Exchange(int Index1, int Index2);
    // Index in 0..Count.
    void Insert(int Index, std::string_view S);
    // NumLines empty lines at Index (0..Count), moved in one step; then OnLinesInserted(Index, NumLines).
    void InsertEmptyLines(int Index, int NumLines);
    // NumLines lines from Index (0..Count-1), clipped to the end; then OnLinesDeleted(Index, NumLines).
    void DeleteLineRange(int Index, int NumLines);

    // Nested updates: OnChanging before the first change, OnChange after the last.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    // All lines joined by CR LF.
    std::string GetTextStr() const;
    // Replaces the lines: they end at CR LF, CR or LF; a break at the very end adds no empty line.
    // LineBreakFormat is kept.
    void SetTextStr(std::string_view Value);

    // Whole file or stream, split by the line-break rules; LineBreakFormat records the breaks seen.
    // One update with OnLinesCleared (when lines were there) and one OnLinesInserted(0, Count).
    void LoadFromFile(const std::string& FileName);
    // The same; Known records the file as it was read, for a later SaveToFileIf.
    void LoadFromFile(const std::string& FileName, platform::KnownFile& Known);
    void LoadFromStream(std::istream& Stream);
    void LoadFromBytes(std::string_view Data);
    // Each line with the break of LineBreakFormat, the last one without when AppendLineBreakAtEnd
    // is false. SaveToFile replaces the file atomically; a failure raises EFileError and leaves the
    // old file whole.
    void SaveToFile(const std::string& FileName) const;
    // SaveToFile, provided the file is still as Known records it, checked under the writers' lock
    // right before the file is replaced (a Known that records nothing writes unasked); Known then
    // records what was written. False, with nothing written, when the file changed or went;
    // State says which.
    bool SaveToFileIf(const std::string& FileName, platform::KnownFile& Known, platform::DiskState& State) const;
    void SaveToStream(std::ostream& Stream) const;
    std::string SaveToBytes() const;

    // Highlighter state at the end of line Index: 0 outside the range; writing needs 0..Count-1
    // and fires no line event.
    TCodeRangeState LineRange(int Index) const;
    void SetLineRange(int Index, TCodeRangeState Value);
    // The line with tabs expanded (empty outside the range); refreshes the width cache.
    std::string ExpandedLine(int Index);
    // 0 outside the range.
    int ExpandedLineLength(int Index);
    // Width of the longest expanded line (0 for an empty list), from the cached widths.
    int MaxExpandedLength();
    int LongestLineIndex() const { return FLongestLineIndex; }

    int TabWidth() const { return FTabWidth; }
    // A change marks every line's width unknown.
    void SetTabWidth(int Value);

    uint8_t LineBreakFormat() const { return FLineBreakFormat; }
    void SetLineBreakFormat(uint8_t Value) { FLineBreakFormat = Value; }
    bool AppendLineBreakAtEnd() const { return FAppendLineBreakAtEnd; }
    void SetAppendLineBreakAtEnd(bool Value) { FAppendLineBreakAtEnd = Value; }

    const TCodeEditStringRec& Record(int Index) const;

    // Throws std::logic_error naming the first broken rule of the store.
    void CheckInvariants() const;

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;
    TNotifyEvent OnLinesCleared;
    TStringListChangeEvent OnLinesDeleted;
    TStringListChangeEvent OnLinesInserted;
    TStringListChangeEvent OnLinesReplaced;

private:
    class TUpdate;
    [[noreturn]] static void ListIndexError(int Index);
    void SetUpdateState(bool Updating);
    std::size_t Slot(int Index) const
    {
        const auto i = static_cast<std::size_t>(Index);
        return i < FGapStart ? i : i + (FGapEnd - FGapStart);
    }
    TCodeEditStringRec& Rec(int Index) { return FList[Slot(Index)]; }
    const TCodeEditStringRec& Rec(int Index) const { return FList[Slot(Index)]; }
    // Calls F(index, record) for every line in order.
    template <typename F>
    void ForEachRecord(F&& f) const;
    template <typename F>
    void ForEachRecord(F&& f);
    // Calls F(bytes) for each piece of what a save writes, in order: a line's text, its break.
    template <typename F>
    void ForEachSavedPiece(F&& f) const;
    // Moves the gap to line Index, moving only the records between its old and new place.
    void MoveGap(std::size_t Index);
    // Puts the gap at line Index with room for at least N records, growing the array if needed.
    void OpenGap(std::size_t Index, std::size_t N);
    // Moves the records to an array of exactly NewCapacity slots with the gap at line GapAt.
    void Reallocate(std::size_t NewCapacity, std::size_t GapAt);
    void InsertItem(int Index, std::string_view S);
    void ExpandLine(int Index);
    // Replaces the lines by those of Data, inside one update.
    void LoadLines(std::string_view Data, bool TrailingBreakAddsLine, bool& SawCR, bool& SawLF);

    // Every slot of the array: the lines in order with a gap of unused slots [FGapStart, FGapEnd)
    // where the last insert or delete happened, so that the next one near it moves no other
    // record. Gap slots hold default records without text.
    std::vector<TCodeEditStringRec> FList;
    std::size_t FGapStart = 0;
    std::size_t FGapEnd = 0;
    int FUpdateCount = 0;
    uint8_t FLineBreakFormat = kLineBreakCRLF;
    bool FAppendLineBreakAtEnd = false;
    TTabExpanderEx FConvertTabsProc;
    int FLongestLineIndex = -1;
    int FTabWidth = 8;
};

// One update bracket of a line store for a scope: repaints are collected and issued once.
class TCodeEditLinesUpdate {
public:
    explicit TCodeEditLinesUpdate(TCodeEditStringList& Lines) : FLines(Lines) { FLines.BeginUpdate(); }
    ~TCodeEditLinesUpdate() { FLines.EndUpdate(); }
    TCodeEditLinesUpdate(const TCodeEditLinesUpdate&) = delete;
    TCodeEditLinesUpdate& operator=(const TCodeEditLinesUpdate&) = delete;

private:
    TCodeEditStringList& FLines;
};

// Reasons stored by the undo list itself: 20 is what LastReason gives for an empty list (never
// stored), 21 marks a group break.
inline constexpr uint8_t crNothing = 20;
inline constexpr uint8_t crGroupBreak = 21;

class TCodeEditUndoItem : public TPersistent {
public:
    void Assign(const TCodeEditUndoItem& Source);

    uint8_t Reason = 0;
    TCodeSelectionMode SelectionMode = smNormal;
    TBufferCoord StartPos;
    TBufferCoord EndPos;
    std::string ChangeText;
    int32_t GroupNumber = 0;
};

class TCodeEditUndoList : public TPersistent {
public:
    TCodeEditUndoList();
    ~TCodeEditUndoList() override;
    TCodeEditUndoList(const TCodeEditUndoList&) = delete;
    TCodeEditUndoList& operator=(const TCodeEditUndoList&) = delete;

    // Nothing while locked. Inside a group the item gets the open group's number, otherwise a
    // new one.
    void RecordChange(uint8_t AReason, const TBufferCoord& AStart, const TBufferCoord& AEnd,
                      std::string_view ChangeText, TCodeSelectionMode SelMode);
    void OpenGroup();
    // At the outermost close the next change gets a new number; OnItemAdded fires when the group
    // holds the newest item.
    void CloseGroup();
    // Appends and applies the size limit, which drops whole groups, oldest first. nullptr is ignored.
    void Push(std::unique_ptr<TCodeEditUndoItem> Item);
    // The newest item, now the caller's; nullptr when empty.
    std::unique_ptr<TCodeEditUndoItem> Pop();
    const TCodeEditUndoItem* Top() const;
    bool HasItems() const { return !FItems.empty(); }
    int ItemCount() const { return static_cast<int>(FItems.size()); }
    // 0 is the oldest.
    const TCodeEditUndoItem& Item(int Index) const;
    void Clear();
    void Lock() { ++FLockCount; }
    void Unlock()
    {
        if (FLockCount > 0) --FLockCount;
    }
    int LockCount() const { return FLockCount; }

    int MaxItems() const { return FMaxItems; }
    // Negative values become 0; the limit applies at once.
    void SetMaxItems(int Value);
    bool ItemsDropped() const { return FItemsDropped; }

    // The newest item's reason; crNothing when empty.
    uint8_t LastReason() const;
    // Adds a crGroupBreak item unless the newest item is one.
    void InsertGroupBreak();

    // True when the group of the newest change (group breaks skipped; 0 when there is none) is
    // the one marked as saved.
    bool SavedStateMark() const;
    void SetSavedStateMark(bool Value);

    int OpenGroupNumber() const { return FOpenGroupNumber; }
    void SetOpenGroupNumber(int Value) { FOpenGroupNumber = Value; }
    int GroupDepth() const { return FGroupDepth; }
    int NextGroupNumber() const { return FNextGroupNumber; }
    int SavedGroupNumber() const { return FSavedGroupNumber; }
    bool Redoing() const { return FRedoing; }
    void SetRedoing(bool Value) { FRedoing = Value; }

    // Copies every item and all counters and flags except the saved-state mark.
    void Assign(const TCodeEditUndoList& Source);

    // Throws std::logic_error naming the first broken rule of the list.
    void CheckInvariants() const;

    TNotifyEvent OnItemAdded;

private:
    void ApplyLimit();
    void AdvanceNextGroupNumber();
    // Group of the newest item that is not a group break; 0 when there is none.
    int NewestChangeGroup() const;

    int FOpenGroupNumber = 0;
    int FGroupDepth = 0;
    bool FItemsDropped = false;
    std::deque<std::unique_ptr<TCodeEditUndoItem>> FItems;
    int FLockCount = 0;
    int FMaxItems = 1024;
    int FNextGroupNumber = 1;
    int FSavedGroupNumber = 0;
    bool FRedoing = false;
    // The newest group went at the limit: later items of it go too, so no half group remains.
    bool FDroppingGroup = false;
    int FDroppedGroupNumber = 0;
};
