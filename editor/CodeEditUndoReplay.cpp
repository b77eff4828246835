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

// A group break on top of From goes over to To with its number.
void MoveGroupBreak(TCodeEditUndoList& From, TCodeEditUndoList& To)
{
    if (From.LastReason() != crGroupBreak) return;
    const auto item = From.Pop();
    const int open = To.OpenGroupNumber();
    To.SetOpenGroupNumber(item->GroupNumber);
    To.InsertGroupBreak();
    To.SetOpenGroupNumber(open);
}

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
    Replay(false);
}

void TCustomCodeEdit::Redo()
{
    Replay(true);
}

void TCustomCodeEdit::UndoItem()
{
    ReplayItem(false);
}

void TCustomCodeEdit::RedoItem()
{
    ReplayItem(true);
}

void TCustomCodeEdit::Replay(bool Redoing)
{
    TCodeEditUndoList& source = Redoing ? *FRedoList : *FUndoList;
    TCodeEditUndoList& target = Redoing ? *FUndoList : *FRedoList;
    if (ReadOnly() || !source.HasItems()) return;
    const TReplay replay(*this);
    MoveGroupBreak(source, target);
    if (!source.HasItems()) return;
    const uint8_t reason = source.LastReason();
    const int group = source.Top()->GroupNumber;
    // Everything written during this replay forms one group of the other list.
    const int open = target.OpenGroupNumber();
    target.SetOpenGroupNumber(group);
    // A framed block runs from the marker on top to its partner: undo meets the end marker
    // first, redo the begin marker.
    const bool framed = Redoing ? IsBeginMarker(reason) : IsEndMarker(reason);
    const int partner = Redoing ? reason + 1 : reason - 1;
    const bool groupUndo = FOptions.Contains(eoGroupUndo);
    uint8_t last;
    do {
        last = source.LastReason();
        ReplayItem(Redoing);
    } while (source.HasItems() && (framed ? source.LastReason() != partner
                                          : ContinuesGroup(source, group, last, groupUndo)));
    if (framed && source.LastReason() == partner) ReplayItem(Redoing);
    target.SetOpenGroupNumber(open);
    // A typing run undone and redone keeps its boundary.
    if (Redoing) MoveGroupBreak(source, target);
}

void TCustomCodeEdit::ReplayItem(bool Redoing)
{
    TCodeEditUndoList& source = Redoing ? *FRedoList : *FUndoList;
    TCodeEditUndoList& target = Redoing ? *FUndoList : *FRedoList;
    std::unique_ptr<TCodeEditUndoItem> item = source.Pop();
    if (!item) return;
    SetActiveSelectionMode(item->SelectionMode);
    const TReplay replay(*this);
    // Nothing is recorded into the list replayed from.
    source.Lock();
    if (Redoing) FUndoList->SetRedoing(true);
    switch (item->Reason) {
    case crInsert:
    case crPaste:
    case crDragDropInsert:
        ReplaceSpan(*item, target, Redoing);
        break;
    case crDeleteSelBack:
    case crDeleteSel:
    case crDeleteBefore:
    case crDeleteAfter:
    case crDeleteAll:
        if (Redoing)
            DeleteRecorded(*item, target);
        else
            RestoreDeleted(*item, target);
        break;
    case crLineBreak:
        if (Redoing)
            RedoLineBreak(*item);
        else
            UndoLineBreak(*item);
        break;
    case crIndent:
        ReplayBlock(*item, target, Redoing);
        break;
    case crUnindent:
        ReplayBlock(*item, target, !Redoing);
        break;
    case crCaret:
        target.RecordChange(crCaret, CaretXY(), CaretXY(), "", FActiveSelectionMode);
        InternalCaretXY(item->StartPos);
        break;
    case crSelection:
        target.RecordChange(crSelection, FBlockBegin, FBlockEnd, "", FActiveSelectionMode);
        RestoreSelection(CaretXY(), item->StartPos, item->EndPos, item->SelectionMode);
        break;
    case crPadding:
        ReplayPadding(*item, target, Redoing);
        break;
    case crTrimmedSpaces:
        ReplayTrim(*item, target, !Redoing);
        break;
    default:
        if (IsBeginMarker(item->Reason) || IsEndMarker(item->Reason)) ReplayMarker(*item, target, Redoing);
        // Other reasons are dropped.
        break;
    }
    if (Redoing) FUndoList->SetRedoing(false);
    source.Unlock();
}

// The blanks before a character typed beyond the line's end: undo takes them out and puts the
// caret back beyond the end; redo puts them in again.
void TCustomCodeEdit::ReplayPadding(const TCodeEditUndoItem& Item, TCodeEditUndoList& Target, bool Redoing)
{
    const int y = Item.StartPos.Line;
    std::string s = FLines->Get(y - 1);
    const std::size_t at = static_cast<std::size_t>(Item.StartPos.Char - 1);
    if (Redoing) {
        const std::size_t put = std::min(at, s.size());
        s.insert(put, Item.ChangeText);
        {
            const TCodeEditLinesUpdate update(*FLines);
            FLines->Put(y - 1, s);
        }
        Target.RecordChange(crPadding, Item.StartPos, Item.EndPos, Item.ChangeText, Item.SelectionMode);
        SetCaretXY(BufferCoord(static_cast<int>(put) + 1 + Length(Item.ChangeText), y));
        return;
    }
    if (at < s.size() && s.compare(at, Item.ChangeText.size(), Item.ChangeText) == 0) {
        s.erase(at, Item.ChangeText.size());
        const TCodeEditLinesUpdate update(*FLines);
        FLines->Put(y - 1, s);
    }
    Target.RecordChange(crPadding, Item.StartPos, Item.EndPos, Item.ChangeText, Item.SelectionMode);
    SetCaretXY(Item.EndPos);
}

// Records 0, 1, 2 hold the span of the new text and the text it replaced; replaying swaps them.
void TCustomCodeEdit::ReplaceSpan(const TCodeEditUndoItem& Item, TCodeEditUndoList& Target, bool Redoing)
{
    RestoreSelection(Item.StartPos, Item.StartPos, Item.EndPos, Item.SelectionMode);
    const std::string replaced = SelTextAsDeleted();
    const TBufferCoord from = BlockBegin(), to = BlockEnd();
    const std::string& text = Item.ChangeText;
    const std::vector<std::string_view> pieces = SplitTextLines(text);
    TBufferCoord end;
    if (Item.SelectionMode == smNormal && to.Line > from.Line &&
        static_cast<int>(pieces.size()) == to.Line - from.Line + 1) {
        // As many lines as the span: the lines are rewritten in place, so that marks on them
        // stay (the undo of a replace-all over many lines).
        const std::string head = FLines->Get(from.Line - 1).substr(0, static_cast<std::size_t>(from.Char - 1));
        const std::string& lastLine = FLines->Get(to.Line - 1);
        const std::string tail = static_cast<std::size_t>(to.Char - 1) < lastLine.size() ? lastLine.substr(static_cast<std::size_t>(to.Char - 1)) : "";
        const TCodeEditLinesUpdate update(*FLines);
        for (int y = from.Line; y <= to.Line; ++y) {
            std::string line(pieces[static_cast<std::size_t>(y - from.Line)]);
            if (y == from.Line) line = head + line;
            if (y == to.Line) {
                end = BufferCoord(Length(line) + 1, y);
                line += tail;
            }
            FLines->Put(y - 1, line);
        }
        CollapseSelection();
    } else {
        SetSelTextPrimitive(Item.SelectionMode, text, false);
        end = FInsertEnd;
    }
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
        const TCodeEditLinesUpdate update(*FLines);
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
    Target.RecordChange(Item.Reason, Item.StartPos, Item.EndPos, SelTextAsDeleted(), Item.SelectionMode);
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
        const TCodeEditLinesUpdate update(*FLines);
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
        const TCodeEditLinesUpdate update(*FLines);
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
    const TCodeEditLinesUpdate update(*FLines);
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
