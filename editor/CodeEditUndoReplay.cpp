// The editor control's undo and redo: whole groups, runs of like records and framed blocks are
// replayed from one list while their inverse is written into the other; records are replayed
// directly (never through the command pipeline) with notices held back until the end.
#include "editor/CodeEdit.h"

#include <algorithm>
#include <climits>

namespace {

int Length(std::string_view s)
{
    return static_cast<int>(std::min<std::size_t>(s.size(), INT_MAX - 1));
}

bool IsEndMarker(uint8_t Reason)
{
    return Reason == TCustomCodeEdit::crBlock1End || Reason == TCustomCodeEdit::crPasteEnd ||
           Reason == TCustomCodeEdit::crBlock2End || Reason == TCustomCodeEdit::crBlock3End;
}

bool IsBeginMarker(uint8_t Reason)
{
    return Reason == TCustomCodeEdit::crBlock1Begin || Reason == TCustomCodeEdit::crPasteBegin ||
           Reason == TCustomCodeEdit::crBlock2Begin || Reason == TCustomCodeEdit::crBlock3Begin;
}

// Whether the replay goes on with the newest record of List after Last was replayed.
bool ContinuesGroup(const TCodeEditUndoList& List, int Group, uint8_t Last, bool GroupUndo)
{
    const TCodeEditUndoItem* top = List.Top();
    if (!top) return false;
    if (top->GroupNumber == Group) return true;
    return GroupUndo && top->Reason == Last && Last != TCustomCodeEdit::crIndent && Last != TCustomCodeEdit::crUnindent;
}

class TLinesUpdate {
public:
    explicit TLinesUpdate(TCodeEditStringList& Lines) : FLines(Lines) { FLines.BeginUpdate(); }
    ~TLinesUpdate() { FLines.EndUpdate(); }
    TLinesUpdate(const TLinesUpdate&) = delete;
    TLinesUpdate& operator=(const TLinesUpdate&) = delete;

private:
    TCodeEditStringList& FLines;
};

} // namespace

// One replay: a paint lock, the caret free beyond the line's end, no trimming and no recording
// through the editing paths, and one change notice at the end.
class TCustomCodeEdit::TReplay {
public:
    explicit TReplay(TCustomCodeEdit& Edit) : FEdit(Edit), FPastEol(Edit.FOptions.Contains(eoScrollPastEol))
    {
        FEdit.IncPaintLock();
        if (FEdit.FReplaying++ == 0) FEdit.FReplayChanged = false;
        FEdit.FOptions += {eoScrollPastEol};
    }
    ~TReplay()
    {
        if (!FPastEol) FEdit.FOptions -= {eoScrollPastEol};
        if (--FEdit.FReplaying == 0) {
            FEdit.UpdateModifiedStatus();
            if (FEdit.FReplayChanged) {
                FEdit.FReplayChanged = false;
                FEdit.DoChange();
            }
        }
        FEdit.DecPaintLock();
    }
    TReplay(const TReplay&) = delete;
    TReplay& operator=(const TReplay&) = delete;

private:
    TCustomCodeEdit& FEdit;
    bool FPastEol;
};

bool TCustomCodeEdit::CanUndo() const
{
    return !ReadOnly() && FUndoList->HasItems();
}

bool TCustomCodeEdit::CanRedo() const
{
    return !ReadOnly() && FRedoList->HasItems();
}

void TCustomCodeEdit::Undo()
{
    if (ReadOnly() || !FUndoList->HasItems()) return;
    const TReplay replay(*this);
    // A group break goes over to the redo list with its number.
    if (FUndoList->LastReason() == crGroupBreak) {
        const auto item = FUndoList->Pop();
        const int open = FRedoList->OpenGroupNumber();
        FRedoList->SetOpenGroupNumber(item->GroupNumber);
        FRedoList->InsertGroupBreak();
        FRedoList->SetOpenGroupNumber(open);
    }
    if (!FUndoList->HasItems()) return;
    const uint8_t reason = FUndoList->LastReason();
    const int group = FUndoList->Top()->GroupNumber;
    // Everything written during this undo forms one redo group.
    const int open = FRedoList->OpenGroupNumber();
    FRedoList->SetOpenGroupNumber(group);
    const bool framed = IsEndMarker(reason);
    const bool groupUndo = FOptions.Contains(eoGroupUndo);
    uint8_t last;
    do {
        last = FUndoList->LastReason();
        UndoItem();
    } while (FUndoList->HasItems() && (framed ? FUndoList->LastReason() != reason - 1
                                              : ContinuesGroup(*FUndoList, group, last, groupUndo)));
    if (framed && FUndoList->LastReason() == reason - 1) UndoItem();
    FRedoList->SetOpenGroupNumber(open);
}

void TCustomCodeEdit::Redo()
{
    if (ReadOnly() || !FRedoList->HasItems()) return;
    const TReplay replay(*this);
    auto moveBreak = [this] {
        if (FRedoList->LastReason() != crGroupBreak) return;
        const auto item = FRedoList->Pop();
        const int open = FUndoList->OpenGroupNumber();
        FUndoList->SetOpenGroupNumber(item->GroupNumber);
        FUndoList->InsertGroupBreak();
        FUndoList->SetOpenGroupNumber(open);
    };
    moveBreak();
    if (!FRedoList->HasItems()) return;
    const uint8_t reason = FRedoList->LastReason();
    const int group = FRedoList->Top()->GroupNumber;
    const int open = FUndoList->OpenGroupNumber();
    FUndoList->SetOpenGroupNumber(group);
    const bool framed = IsBeginMarker(reason);
    const bool groupUndo = FOptions.Contains(eoGroupUndo);
    uint8_t last;
    do {
        last = FRedoList->LastReason();
        RedoItem();
    } while (FRedoList->HasItems() && (framed ? FRedoList->LastReason() != reason + 1
                                              : ContinuesGroup(*FRedoList, group, last, groupUndo)));
    if (framed && FRedoList->LastReason() == reason + 1) RedoItem();
    FUndoList->SetOpenGroupNumber(open);
    // A typing run undone and redone keeps its boundary.
    moveBreak();
}

void TCustomCodeEdit::UndoItem()
{
    std::unique_ptr<TCodeEditUndoItem> item = FUndoList->Pop();
    if (!item) return;
    SetActiveSelectionMode(item->SelectionMode);
    const TReplay replay(*this);
    // Nothing is recorded into the undo list while undoing.
    FUndoList->Lock();
    TCodeEditUndoList& redo = *FRedoList;
    switch (item->Reason) {
    case crInsert:
    case crPaste:
    case crDragDropInsert:
        ReplaceSpan(*item, redo, false);
        break;
    case crDeleteSelBack:
    case crDeleteSel:
    case crDeleteBefore:
    case crDeleteAfter:
    case crDeleteAll:
        RestoreDeleted(*item, redo);
        break;
    case crLineBreak:
        UndoLineBreak(*item);
        break;
    case crIndent:
        ReplayBlock(*item, redo, false);
        break;
    case crUnindent:
        ReplayBlock(*item, redo, true);
        break;
    case crCaret:
        redo.RecordChange(crCaret, CaretXY(), CaretXY(), "", FActiveSelectionMode);
        InternalCaretXY(item->StartPos);
        break;
    case crSelection:
        redo.RecordChange(crSelection, FBlockBegin, FBlockEnd, "", FActiveSelectionMode);
        RestoreSelection(CaretXY(), item->StartPos, item->EndPos, item->SelectionMode);
        break;
    case crPadding: {
        // The blanks before a typed character go; the caret returns beyond the line's end.
        const int y = item->StartPos.Line;
        std::string s = FLines->Get(y - 1);
        const std::size_t at = static_cast<std::size_t>(item->StartPos.Char - 1);
        if (at < s.size() && s.compare(at, item->ChangeText.size(), item->ChangeText) == 0) {
            s.erase(at, item->ChangeText.size());
            const TLinesUpdate update(*FLines);
            FLines->Put(y - 1, s);
        }
        redo.RecordChange(crPadding, item->StartPos, item->EndPos, item->ChangeText, item->SelectionMode);
        SetCaretXY(item->EndPos);
        break;
    }
    case crTrimmedSpaces:
        ReplayTrim(*item, redo, true);
        break;
    default:
        if (IsBeginMarker(item->Reason) || IsEndMarker(item->Reason)) ReplayMarker(*item, redo, false);
        // Other reasons are dropped.
        break;
    }
    FUndoList->Unlock();
}

void TCustomCodeEdit::RedoItem()
{
    std::unique_ptr<TCodeEditUndoItem> item = FRedoList->Pop();
    if (!item) return;
    SetActiveSelectionMode(item->SelectionMode);
    const TReplay replay(*this);
    FRedoList->Lock();
    FUndoList->SetRedoing(true);
    TCodeEditUndoList& undo = *FUndoList;
    switch (item->Reason) {
    case crInsert:
    case crPaste:
    case crDragDropInsert:
        ReplaceSpan(*item, undo, true);
        break;
    case crDeleteSelBack:
    case crDeleteSel:
    case crDeleteBefore:
    case crDeleteAfter:
    case crDeleteAll:
        DeleteRecorded(*item, undo);
        break;
    case crLineBreak:
        RedoLineBreak(*item);
        break;
    case crIndent:
        ReplayBlock(*item, undo, true);
        break;
    case crUnindent:
        ReplayBlock(*item, undo, false);
        break;
    case crCaret:
        undo.RecordChange(crCaret, CaretXY(), CaretXY(), "", FActiveSelectionMode);
        InternalCaretXY(item->StartPos);
        break;
    case crSelection:
        undo.RecordChange(crSelection, FBlockBegin, FBlockEnd, "", FActiveSelectionMode);
        RestoreSelection(CaretXY(), item->StartPos, item->EndPos, item->SelectionMode);
        break;
    case crPadding: {
        const int y = item->StartPos.Line;
        std::string s = FLines->Get(y - 1);
        const std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(item->StartPos.Char - 1), s.size());
        s.insert(at, item->ChangeText);
        {
            const TLinesUpdate update(*FLines);
            FLines->Put(y - 1, s);
        }
        undo.RecordChange(crPadding, item->StartPos, item->EndPos, item->ChangeText, item->SelectionMode);
        SetCaretXY(BufferCoord(static_cast<int>(at) + 1 + Length(item->ChangeText), y));
        break;
    }
    case crTrimmedSpaces:
        ReplayTrim(*item, undo, false);
        break;
    default:
        if (IsBeginMarker(item->Reason) || IsEndMarker(item->Reason)) ReplayMarker(*item, undo, true);
        break;
    }
    FUndoList->SetRedoing(false);
    FRedoList->Unlock();
}

// Records 0, 1, 2 hold the span of the new text and the text it replaced; replaying swaps them.
void TCustomCodeEdit::ReplaceSpan(const TCodeEditUndoItem& Item, TCodeEditUndoList& Target, bool Redoing)
{
    RestoreSelection(Item.StartPos, Item.StartPos, Item.EndPos, Item.SelectionMode);
    const std::string replaced = SelText();
    SetSelTextPrimitive(Item.SelectionMode, Item.ChangeText, false);
    const TBufferCoord end = FInsertEnd;
    Target.RecordChange(Item.Reason, Item.StartPos, end, replaced, Item.SelectionMode);
    if (!Redoing)
        SetCaretXY(Item.StartPos);
    else if (Item.Reason == crDragDropInsert)
        RestoreSelection(Item.StartPos, Item.StartPos, end, Item.SelectionMode);
    else
        SetCaretXY(end);
    EnsureCursorPosVisible();
}

// Undo of a deletion: the text goes back where it was; the caret and selection as before.
void TCustomCodeEdit::RestoreDeleted(const TCodeEditUndoItem& Item, TCodeEditUndoList& Target)
{
    const TBufferCoord start = Item.StartPos, end = Item.EndPos;
    {
        const TLinesUpdate update(*FLines);
        if (Item.SelectionMode == smColumn) {
            // The block's left edge: its column is the smaller of the two corners' columns.
            const int column = std::min(ColumnOf(start), ColumnOf(end));
            const int top = std::min(start.Line, end.Line);
            SetCaretXY(BufferCoord(CharAtColumn(top, column), top));
            if (!Item.ChangeText.empty()) InsertColumn(Item.ChangeText, column, false);
        } else {
            SetCaretXY(MinBufferCoord(start, end));
            if (!Item.ChangeText.empty()) {
                if (Item.SelectionMode == smLine)
                    InsertLines(Item.ChangeText);
                else
                    InsertNormal(Item.ChangeText);
            }
        }
    }
    switch (Item.Reason) {
    case crDeleteBefore: SetCaretXY(end); break;
    case crDeleteAfter: SetCaretXY(start); break;
    case crDeleteSelBack: RestoreSelection(start, end, start, Item.SelectionMode); break;
    default: RestoreSelection(end, start, end, Item.SelectionMode); break;
    }
    Target.RecordChange(Item.Reason, start, end, "", Item.SelectionMode);
    if (Item.Reason == crDeleteAll) SetCaretXY(BufferCoord(1, 1));
    EnsureCursorPosVisible();
}

// Redo of a deletion.
void TCustomCodeEdit::DeleteRecorded(const TCodeEditUndoItem& Item, TCodeEditUndoList& Target)
{
    RestoreSelection(Item.StartPos, Item.StartPos, Item.EndPos, Item.SelectionMode);
    Target.RecordChange(Item.Reason, Item.StartPos, Item.EndPos, SelText(), Item.SelectionMode);
    SetSelTextPrimitive(Item.SelectionMode, "", false);
    SetCaretXY(Item.StartPos);
    EnsureCursorPosVisible();
}

// A line break's record holds the text that moved down; undo joins the lines again. The redo
// record also carries the new line as it was, so that redo restores it without the command.
void TCustomCodeEdit::UndoLineBreak(const TCodeEditUndoItem& Item)
{
    const int y = Item.StartPos.Line;
    std::string moved;
    {
        const TLinesUpdate update(*FLines);
        if (y < FLines->Count()) {
            moved = FLines->Get(y);
            FLines->Put(y - 1, FLines->Get(y - 1) + Item.ChangeText);
            FLines->DeleteLineRange(y, 1);
            DoLinesDeleted(y, 1);
        }
    }
    FRedoList->RecordChange(crLineBreak, Item.StartPos, Item.EndPos, Item.ChangeText + "\r\n" + moved, Item.SelectionMode);
    SetCaretXY(Item.StartPos);
    EnsureCursorPosVisible();
}

void TCustomCodeEdit::RedoLineBreak(const TCodeEditUndoItem& Item)
{
    const std::string& text = Item.ChangeText;
    const std::size_t split = text.find("\r\n");
    const std::string right = split == std::string::npos ? text : text.substr(0, split);
    const std::string moved = split == std::string::npos ? std::string() : text.substr(split + 2);
    const int y = Item.StartPos.Line;
    {
        const TLinesUpdate update(*FLines);
        const std::string line = FLines->Get(y - 1);
        const std::size_t keep = line.size() >= right.size() ? line.size() - right.size() : 0;
        FLines->Put(y - 1, line.substr(0, keep));
        FLines->Insert(y, moved);
        DoLinesInserted(keep == 0 ? y : y + 1, 1);
    }
    FUndoList->RecordChange(crLineBreak, Item.StartPos, Item.EndPos, right, Item.SelectionMode);
    SetCaretXY(Item.EndPos);
    EnsureCursorPosVisible();
}

// Trailing white space trimmed from a run of lines: the tails go back on undo and away on redo.
void TCustomCodeEdit::ReplayTrim(const TCodeEditUndoItem& Item, TCodeEditUndoList& Target, bool Restore)
{
    const std::string& text = Item.ChangeText;
    const TLinesUpdate update(*FLines);
    int y = Item.StartPos.Line;
    std::size_t start = 0;
    for (;;) {
        const std::size_t stop = text.find("\r\n", start);
        const std::string_view tail = std::string_view(text).substr(start, stop == std::string::npos ? std::string::npos : stop - start);
        if (!tail.empty() && y >= 1 && y <= FLines->Count()) {
            std::string s = FLines->Get(y - 1);
            if (Restore) {
                FLines->Put(y - 1, s + std::string(tail));
            } else if (s.size() >= tail.size() && std::string_view(s).substr(s.size() - tail.size()) == tail) {
                s.resize(s.size() - tail.size());
                FLines->Put(y - 1, s);
            }
        }
        if (stop == std::string::npos) break;
        start = stop + 2;
        ++y;
    }
    Target.RecordChange(crTrimmedSpaces, Item.StartPos, Item.EndPos, text, Item.SelectionMode);
}

// Block indent (6) and unindent (7) carry their pieces, one per line; Insert puts them back in.
void TCustomCodeEdit::ReplayBlock(const TCodeEditUndoItem& Item, TCodeEditUndoList& Target, bool Insert)
{
    const int first = std::min(Item.StartPos.Line, Item.EndPos.Line);
    const int column = BlockColumn(Item.StartPos, Item.EndPos, Item.SelectionMode);
    if (Insert)
        InsertBlockPieces(first, column, Item.ChangeText);
    else
        RemoveBlockPieces(first, column, Item.ChangeText);
    Target.RecordChange(Item.Reason, Item.StartPos, Item.EndPos, Item.ChangeText, Item.SelectionMode);
    // The record holds the block as it was before the command.
    const bool undoing = &Target == FRedoList;
    if (undoing) {
        RestoreSelection(Item.EndPos, Item.StartPos, Item.EndPos, Item.SelectionMode);
    } else {
        const bool inserted = Item.Reason == crIndent;
        const TBufferCoord b = BlockShifted(Item.StartPos, first, Item.ChangeText, inserted, Item.SelectionMode);
        const TBufferCoord e = BlockShifted(Item.EndPos, first, Item.ChangeText, inserted, Item.SelectionMode);
        RestoreSelection(e, b, e, Item.SelectionMode);
    }
}

// Markers move between the lists so that a framed block is replayed whole both ways; the paste
// frame also holds the caret before (begin) and after (end) the paste.
void TCustomCodeEdit::ReplayMarker(const TCodeEditUndoItem& Item, TCodeEditUndoList& Target, bool Redoing)
{
    Target.RecordChange(Item.Reason, Item.StartPos, Item.EndPos, "", Item.SelectionMode);
    const uint8_t last = Redoing ? crPasteEnd : crPasteBegin;
    if (Item.Reason == last && Item.StartPos == Item.EndPos) SetCaretXY(Item.StartPos);
}

void TCustomCodeEdit::RestoreSelection(const TBufferCoord& Caret, const TBufferCoord& Anchor, const TBufferCoord& End,
                                       TCodeSelectionMode Mode)
{
    const TCodeSelectionMode chosen = FSelectionMode;
    FSelectionMode = Mode;
    SetCaretAndSelection(Caret, Anchor, End);
    FSelectionMode = chosen;
    SetActiveSelectionMode(Mode);
}

void TCustomCodeEdit::ClearUndo()
{
    FUndoList->Clear();
    FRedoList->Clear();
}

void TCustomCodeEdit::LockUndo()
{
    FUndoList->Lock();
    FRedoList->Lock();
}

void TCustomCodeEdit::UnlockUndo()
{
    FUndoList->Unlock();
    FRedoList->Unlock();
}

void TCustomCodeEdit::SetModified(bool Value)
{
    if (FModified == Value) return;
    if (!Value) {
        // A save ends the typing run: what follows is undone separately.
        if (FOptions.Contains(eoGroupUndo) && FUndoList->HasItems()) FUndoList->InsertGroupBreak();
        FUndoList->SetSavedStateMark(true);
    } else {
        FUndoList->SetSavedStateMark(false);
    }
    StoreModified(Value);
}

void TCustomCodeEdit::UpdateModifiedStatus()
{
    StoreModified(!FUndoList->SavedStateMark());
}

void TCustomCodeEdit::StoreModified(bool Value)
{
    if (FModified == Value) return;
    FModified = Value;
    StatusChanged({scModified});
}
