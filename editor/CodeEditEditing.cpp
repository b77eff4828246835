// The editor control's editing commands and their undo records: typing and input-method text,
// deletions, line breaks, tabs, block indent and unindent, case changes, the selection-text
// setter and its primitive (normal, column and line insertion), the clipboard commands, and the
// bookkeeping of added records (modified state, redo list, change notice).
#include "editor/CodeEdit.h"

#include <algorithm>
#include <climits>

namespace {

// Clamps the size to INT_MAX - 1, so that Length(s) + 1, the one-based position just past a line's
// end used throughout, still fits in an int.
int Length(std::string_view s)
{
    return static_cast<int>(std::min<std::size_t>(s.size(), INT_MAX - 1));
}

// Only a space and a tab count as blank; other control characters do not, so they are never
// trimmed, skipped by smart tabs or taken as indentation.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// True for an empty view as well, since all_of holds on an empty range.
bool AllBlank(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), IsBlank);
}

} // namespace

// Splits at CR, LF or CRLF, with CRLF taken as one break, so n breaks give n + 1 pieces and the
// result is never empty. For example "a\r\nb\n" gives "a", "b", "". The pieces are views into
// Text, so Text must outlive them.
std::vector<std::string_view> TCustomCodeEdit::SplitTextLines(std::string_view Text)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] != '\r' && Text[i] != '\n') continue;
        pieces.push_back(Text.substr(start, i - start));
        // A CR directly followed by LF is one break; the LF is skipped so it does not yield an
        // extra empty piece.
        if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // The text after the last break; it is empty when Text is empty or ends with a break, and
    // callers use that empty last piece.
    pieces.push_back(Text.substr(start));
    return pieces;
}

namespace {

// Joins with CRLF, n pieces giving n - 1 breaks. Empty pieces keep their place, so splitting the
// result again puts piece i back on line first + i; block indent and trim records depend on this.
std::string JoinPieces(const std::vector<std::string>& Pieces)
{
    std::string text;
    for (std::size_t i = 0; i < Pieces.size(); ++i) {
        if (i > 0) text += "\r\n";
        text += Pieces[i];
    }
    return text;
}

// Case of 8-bit (Latin-1) characters; characters without a partner keep theirs.
char UpperOf(char ch)
{
    // Works on the unsigned value so bytes above 127 compare as 0xE0..0xFE instead of as negative
    // chars; those bytes and a–z move down by 32, except 0xF7, which is returned unchanged.
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<char>(c - 32);
    return ch;
}

char LowerOf(char ch)
{
    const auto c = static_cast<unsigned char>(ch);
    // Mirror of UpperOf: A–Z and 0xC0..0xDE except 0xD7 move up by 32, so for the mapped ranges
    // UpperOf(LowerOf(c)) == c.
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<char>(c + 32);
    return ch;
}

// An option switched on for a while (the caret beyond a line's end during a command).
class TOptionOn {
public:
    // The option's prior state is read before it is switched on, so the destructor removes it only
    // if it was off to begin with; with On false nothing is changed while the guard lives.
    TOptionOn(TCodeEditorOptions& Options, TCodeEditorOption Option, bool On = true)
        : FOptions(Options), FOption(Option), FWas(Options.Contains(Option))
    {
        if (On) FOptions += {FOption};
    }
    ~TOptionOn()
    {
        if (!FWas) FOptions -= {FOption};
    }
    TOptionOn(const TOptionOn&) = delete;
    TOptionOn& operator=(const TOptionOn&) = delete;

private:
    TCodeEditorOptions& FOptions;
    TCodeEditorOption FOption;
    // Whether the option was already set when the guard was made; a set option is left set on
    // destruction.
    bool FWas;
};

} // namespace

// =============================================================================================
// Command guard, undo blocks and records
// =============================================================================================

TCustomCodeEdit::TCommandGuard::TCommandGuard(TCustomCodeEdit& Edit, bool UndoBlock)
    : FEdit(Edit), FUndoBlock(UndoBlock)
{
    // The paint lock is taken before the undo block opens and is released after it closes, so the
    // trim flush done by EndUndoBlock still happens while painting is held.
    FEdit.IncPaintLock();
    if (FUndoBlock) FEdit.BeginUndoBlock();
}

TCustomCodeEdit::TCommandGuard::~TCommandGuard()
{
    // Reverse order of the constructor: the group closes before the paint lock drops.
    if (FUndoBlock) FEdit.EndUndoBlock();
    FEdit.DecPaintLock();
}

void TCustomCodeEdit::BeginUndoBlock()
{
    FUndoList->OpenGroup();
}

void TCustomCodeEdit::EndUndoBlock()
{
    // Pending trims are written only when the outermost group closes (depth 1 before closing), so
    // their single record lands inside that group, after the records of the command.
    if (FUndoList->GroupDepth() <= 1) FlushTrims();
    FUndoList->CloseGroup();
}

// Nothing is recorded while the list is locked. With eoGroupUndo, a record of the same reason as
// the top one, coming from a separate command (no group open, or the top carries another group
// number), is checked for continuation; if it does not continue, a group break goes in first so
// undo stops between the two commands. For example, typing at (1,1)-(2,1) and then at Start (2,1)
// joins; typing next at (7,1) gets a break.
void TCustomCodeEdit::AddUndo(uint8_t Reason, const TBufferCoord& Start, const TBufferCoord& End,
                              std::string_view Text, TCodeSelectionMode Mode)
{
    if (FUndoList->LockCount() > 0) return;
    const TCodeEditUndoItem* top = FUndoList->Top();
    if (FOptions.Contains(eoGroupUndo) && top && top->Reason == Reason &&
        (FUndoList->GroupDepth() == 0 || top->GroupNumber != FUndoList->OpenGroupNumber())) {
        // Like records of separate commands are undone together only where the edit goes on
        // from where the previous one ended: typing, deleting, breaking lines at one place.
        bool continues = false;
        switch (Reason) {
        case crInsert:
        // Typing and line breaks continue when the new record starts where the last one ended.
        case crLineBreak: continues = top->EndPos == Start; break;
        // Backspacing continues when the new deletion ends where the previous one began, since the
        // caret moves left.
        case crDeleteBefore: continues = top->StartPos == End; break;
        // Forward deletion keeps the caret still, so a continuation starts at the same place.
        case crDeleteAfter: continues = top->StartPos == Start; break;
        default: break;
        }
        if (!continues) {
            // The break stands between the groups, outside the open one.
            const int open = FUndoList->OpenGroupNumber();
            // The open group number is cleared for the break so that the break belongs to neither
            // group, then restored for the record that follows.
            FUndoList->SetOpenGroupNumber(0);
            FUndoList->InsertGroupBreak();
            FUndoList->SetOpenGroupNumber(open);
        }
    }
    // The record itself always goes in here, after any break, including when grouping is off.
    FUndoList->RecordChange(Reason, Start, End, Text, Mode);
}

void TCustomCodeEdit::ProperSetLine(int Index, std::string_view Value)
{
    // During a replay, or without eoTrimTrailingSpaces, the value is stored as given and nothing
    // is queued.
    if (FReplaying > 0 || !FOptions.Contains(eoTrimTrailingSpaces)) {
        FLines->Put(Index, Value);
        return;
    }
    // Counts the kept length by stepping back over trailing spaces and tabs; for "ab \t" kept is 2
    // and the tail " \t" is queued with line index and kept length for FlushTrims.
    std::size_t kept = Value.size();
    while (kept > 0 && IsBlank(Value[kept - 1])) --kept;
    if (kept < Value.size())
        FPendingTrims.push_back({Index, static_cast<int>(kept), std::string(Value.substr(kept))});
    FLines->Put(Index, Value.substr(0, kept));
}

void TCustomCodeEdit::FlushTrims()
{
    if (FPendingTrims.empty()) return;
    int first = INT_MAX, last = INT_MIN;
    for (const TTrimmedTail& t : FPendingTrims) {
        first = std::min(first, t.Line);
        last = std::max(last, t.Line);
    }
    std::vector<std::string> pieces(static_cast<std::size_t>(last - first + 1));
    // If the same line was trimmed twice, the later tail overwrites the earlier one here.
    for (const TTrimmedTail& t : FPendingTrims) pieces[static_cast<std::size_t>(t.Line - first)] = t.Tail;
    FPendingTrims.clear();
    // One record for the lines of the step: the tails go back on undo, before the step's records.
    FUndoList->RecordChange(crTrimmedSpaces, BufferCoord(1, first + 1), BufferCoord(1, last + 1), JoinPieces(pieces),
                            smNormal);
}

// An undo or redo list added a record.
void TCustomCodeEdit::UndoRedoAdded(TObject* Sender)
{
    // During a replay the change is only noted; the notice is left for the end of the replay.
    if (FReplaying > 0) {
        // The replay reports once when it ends.
        FReplayChanged = true;
        return;
    }
    // Modified whenever the undo list is not at its saved-state mark.
    StoreModified(!FUndoList->SavedStateMark());
    // A new edit record on the undo list drops the redo list; records made while redoing, and
    // group breaks, leave it.
    if (Sender == FUndoList && !FUndoList->Redoing() && FUndoList->LastReason() != crGroupBreak) FRedoList->Clear();
    const auto* list = static_cast<TCodeEditUndoList*>(Sender);
    // No change notice while a group is open, so the records inside a command do not notify one by
    // one.
    if (list && list->GroupDepth() == 0) DoChange();
}

// =============================================================================================
// Selection text
// =============================================================================================

void TCustomCodeEdit::CollapseSelection()
{
    // The old selection area is invalidated before both ends collapse to the caret; the status
    // notice goes out only if an end actually moved.
    if (SelAvail()) InvalidateSelection();
    const bool changed = FBlockBegin != CaretXY() || FBlockEnd != CaretXY();
    FBlockBegin = FBlockEnd = CaretXY();
    if (changed) StatusChanged({scSelection});
}

void TCustomCodeEdit::RecordDroppedSelection()
{
    // Records the selection with an empty text so undo can bring it back; with no selection
    // nothing is recorded.
    if (SelAvail()) AddUndo(crSelection, FBlockBegin, FBlockEnd, "", FActiveSelectionMode);
}

int TCustomCodeEdit::ColumnOf(const TBufferCoord& P) const
{
    // Positions on lines outside the text have no characters to expand, so the character index
    // stands as the display column.
    if (P.Line < 1 || P.Line > FLines->Count()) return P.Char;
    return CharIndexToDisplayColumn(P.Line, P.Char);
}

// Walks the line tracking the display column where each character starts, with a tab reaching the
// next tab stop. It returns the first character starting at or after Column. With tab width 4 and
// "\tab", Column 3: the tab starts at 1, 'a' at 5, so 2 is returned. Past the line's end it gives
// Length + 1.
int TCustomCodeEdit::CharAtColumn(int Line, int Column) const
{
    const std::string& s = FLines->Get(Line - 1);
    int64_t start = 1; // display column where character i begins
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (start >= Column) return static_cast<int>(i) + 1;
        // A tab at display column start reaches the next multiple of FTabWidth plus one; start is
        // 64-bit so very long lines cannot overflow it.
        start += s[i] == '\t' ? FTabWidth - (start - 1) % FTabWidth : 1;
    }
    return Length(s) + 1;
}

std::string TCustomCodeEdit::SelTextAsDeleted() const
{
    // Column blocks are taken unpadded here, matching what DeleteSelectionPrimitive removes, so an
    // undo puts back exactly the removed characters.
    return FActiveSelectionMode == smColumn ? ColumnBlockText(false) : SelText();
}

// Takes, for each line of the block, the characters between the two corners' display columns,
// whichever corner is further left. With Pad each piece is filled with blanks to the block's
// width: left 3, right 6 and the line "ab" give an empty piece padded to three blanks.
std::string TCustomCodeEdit::ColumnBlockText(bool Pad) const
{
    const TBufferCoord b = BlockBegin(), e = BlockEnd();
    int left = ColumnOf(b), right = ColumnOf(e);
    if (left > right) std::swap(left, right);
    std::string text;
    for (int y = b.Line; y <= e.Line; ++y) {
        const std::string& s = FLines->Get(y - 1);
        const int c1 = CharAtColumn(y, left), c2 = CharAtColumn(y, right);
        // A line that ends before the left column contributes an empty piece.
        std::string piece = c1 <= Length(s) ? s.substr(static_cast<std::size_t>(c1 - 1), static_cast<std::size_t>(c2 - c1)) : "";
        if (Pad) {
            const int width = ExpandedLength(piece, FTabWidth);
            if (width < right - left) piece.append(static_cast<std::size_t>(right - left - width), ' ');
        }
        if (y > b.Line) text += "\r\n";
        text += piece;
    }
    return text;
}

void TCustomCodeEdit::SetSelText(std::string_view Value)
{
    // Replaces the selection in the current mode; callers that need undo records add them around
    // it, as SetSelTextExternal does.
    SetSelTextPrimitive(FActiveSelectionMode, Value, true);
}

void TCustomCodeEdit::SetSelTextPrimitive(TCodeSelectionMode PasteMode, std::string_view Value, bool AddToUndoList)
{
    // The value may be a view of a line about to change.
    const std::string value(Value);
    // Removal and insertion share one paint lock and one lines-update scope, so they show as one
    // change.
    IncPaintLock();
    {
        const TCodeEditLinesUpdate update(*FLines);
        DeleteSelectionPrimitive();
        // Set before inserting, so that with an empty value FInsertEnd is the point where the
        // selection was removed.
        FInsertEnd = CaretXY();
        // AddToUndoList only matters for column inserts, which record their own pieces; normal and
        // line inserts record nothing here.
        if (!value.empty()) InsertTextPrimitive(PasteMode, value, AddToUndoList);
    }
    DecPaintLock();
}

// Replaces the selection as one undo group: the recorded deletion, padding when the caret stands
// in the void, and a crInsert from the insertion start to FInsertEnd. A line block's insertion
// starts at character 1. Column inserts make their own crPaste records, so no crInsert is added
// for them.
void TCustomCodeEdit::SetSelTextExternal(std::string_view Value)
{
    const std::string value(Value);
    const TCommandGuard guard(*this, true);
    DeleteSelectionRecorded();
    const TCodeSelectionMode mode = FActiveSelectionMode;
    if (mode == smNormal && !value.empty()) PadLineToCaret();
    TBufferCoord start = CaretXY();
    if (mode == smLine) start.Char = 1;
    SetSelTextPrimitive(mode, value, true);
    if (!value.empty() && mode != smColumn) AddUndo(crInsert, start, FInsertEnd, "", smNormal);
    // Trims queued by the insertion are recorded now, after the crInsert record.
    FlushTrims();
}

// When the caret stands beyond the line's end, appends blanks up to it and records them as
// crPadding. For "ab" and caret 6, three blanks make "ab   " and the record spans (3,y)-(6,y). Put
// is called directly, so these blanks are not trimmed away before text is inserted after them.
void TCustomCodeEdit::PadLineToCaret()
{
    const int y = FCaretY;
    if (y < 1 || y > FLines->Count()) return;
    const std::string& s = FLines->Get(y - 1);
    const int len = Length(s);
    // The caret at the end or inside the line needs no padding.
    if (FCaretX <= len + 1) return;
    const std::string pad(static_cast<std::size_t>(FCaretX - 1 - len), ' ');
    {
        const TCodeEditLinesUpdate update(*FLines);
        FLines->Put(y - 1, s + pad);
    }
    AddUndo(crPadding, BufferCoord(len + 1, y), CaretXY(), pad, smNormal);
}

void TCustomCodeEdit::DeleteSelectionRecorded()
{
    if (!SelAvail()) return;
    // BlockBegin() and BlockEnd() give the ends in text order, while FBlockBegin keeps the anchor.
    TBufferCoord b = BlockBegin(), e = BlockEnd();
    // The anchor after the moving end: the block was made backwards.
    const bool backwards = FBlockBegin != b;
    if (FActiveSelectionMode == smNormal) {
        // Ends beyond a line's end (left from another mode) delete from the line's end.
        b.Char = std::min(b.Char, Length(FLines->Get(b.Line - 1)) + 1);
        e.Char = std::min(e.Char, Length(FLines->Get(e.Line - 1)) + 1);
        if (b == e) {
            // Nothing but the void was selected.
            CollapseSelection();
            return;
        }
    }
    // Undo puts the caret at the block's moving end; a caret elsewhere (beyond a line's end)
    // is recorded first.
    if (CaretXY() != (backwards ? b : e)) AddUndo(crCaret, CaretXY(), CaretXY(), "", FActiveSelectionMode);
    // Recorded before the removal, since SelTextAsDeleted reads the text still in the lines; the
    // reason tells undo which way the block ran.
    AddUndo(backwards ? crDeleteSelBack : crDeleteSel, b, e, SelTextAsDeleted(), FActiveSelectionMode);
    // The removal itself adds no records; the record above stands for it.
    SetSelTextPrimitive(FActiveSelectionMode, "", false);
    FlushTrims();
}

// Mirrors the clamping in DeleteSelectionRecorded: a normal selection that covers only the void
// past one line's end holds no text, while any column or line selection counts.
bool TCustomCodeEdit::SelectionHoldsText() const
{
    if (!SelAvail()) return false;
    if (FActiveSelectionMode != smNormal) return true;
    const TBufferCoord b = BlockBegin(), e = BlockEnd();
    return b.Line != e.Line || std::min(b.Char, Length(FLines->Get(b.Line - 1)) + 1) !=
                                   std::min(e.Char, Length(FLines->Get(e.Line - 1)) + 1);
}

// Removes the selected text by mode without any undo record and leaves the selection collapsed at
// the caret; callers record it first if needed.
void TCustomCodeEdit::DeleteSelectionPrimitive()
{
    if (!SelAvail()) return;
    const TBufferCoord b = BlockBegin(), e = BlockEnd();
    InvalidateSelection();
    switch (FActiveSelectionMode) {
    case smNormal: {
        if (FLines->Count() > 0) {
            const std::string& first = FLines->Get(b.Line - 1);
            const std::string& last = FLines->Get(e.Line - 1);
            // The first line up to the start joined with the last line from the end; ends past a
            // line's length are clamped, so void parts add nothing.
            std::string joined = first.substr(0, std::min<std::size_t>(static_cast<std::size_t>(b.Char - 1), first.size()));
            if (static_cast<std::size_t>(e.Char - 1) < last.size()) joined += last.substr(static_cast<std::size_t>(e.Char - 1));
            // Only with both options does the joined line go through trimming; otherwise its
            // trailing blanks stay.
            if (FOptions.Contains(eoScrollPastEol) && FOptions.Contains(eoTrimTrailingSpaces))
                ProperSetLine(b.Line - 1, joined);
            else
                FLines->Put(b.Line - 1, joined);
            if (e.Line > b.Line) {
                // The lines after the first one, up to and including the last line of the block,
                // go after the join.
                FLines->DeleteLineRange(b.Line, e.Line - b.Line);
                DoLinesDeleted(b.Line, e.Line - b.Line);
            }
        }
        InternalCaretXY(b);
        break;
    }
    case smLine: {
        const int count = e.Line - b.Line + 1;
        if (e.Line >= FLines->Count()) {
            // The block reaches the last line: that line stays, emptied.
            if (count > 1) FLines->DeleteLineRange(b.Line - 1, count - 1);
            if (FLines->Count() >= b.Line) FLines->Put(b.Line - 1, "");
            DoLinesDeleted(b.Line, count - 1);
        } else {
            FLines->DeleteLineRange(b.Line - 1, count);
            DoLinesDeleted(b.Line, count);
        }
        InternalCaretXY(BufferCoord(1, b.Line));
        break;
    }
    case smColumn: {
        int left = ColumnOf(b), right = ColumnOf(e);
        if (left > right) std::swap(left, right);
        // Each line loses the characters between the two display columns; a line ending before the
        // left column, where c1 >= c2, is left as it is.
        for (int y = b.Line; y <= e.Line && y <= FLines->Count(); ++y) {
            std::string s = FLines->Get(y - 1);
            const int c1 = CharAtColumn(y, left), c2 = CharAtColumn(y, right);
            if (c1 >= c2) continue;
            s.erase(static_cast<std::size_t>(c1 - 1), static_cast<std::size_t>(c2 - c1));
            ProperSetLine(y - 1, s);
        }
        // The caret goes to the block's left column on its last line.
        InternalCaretXY(BufferCoord(CharAtColumn(e.Line, left), e.Line));
        break;
    }
    }
    FBlockBegin = FBlockEnd = CaretXY();
    StatusChanged({scSelection});
}

void TCustomCodeEdit::InsertTextPrimitive(TCodeSelectionMode PasteMode, std::string_view Value, bool AddToUndoList)
{
    switch (PasteMode) {
    case smNormal: InsertNormal(Value); break;
    // A column insert starts at the caret's display column.
    case smColumn: InsertColumn(Value, ColumnOf(CaretXY()), AddToUndoList); break;
    case smLine: InsertLines(Value); break;
    }
}

// A one-piece value is spliced into the caret line. With several pieces the caret line keeps its
// left part plus the first piece, new lines take the middle pieces, and the last line gets the
// last piece plus the old right part. With the caret at (3,1) in "abcd" and "X\r\nY", the lines
// become "abX" and "Ycd" and the caret goes to (2,2).
void TCustomCodeEdit::InsertNormal(std::string_view Value)
{
    // Inserting into an empty text first makes one empty line.
    if (FLines->Count() == 0) FLines->Add("");
    const int y = std::clamp(FCaretY, 1, FLines->Count());
    const std::string line = FLines->Get(y - 1);
    const int x = std::max(FCaretX, 1);
    // The part left of the caret, padded with blanks up to it.
    std::string left = line.substr(0, std::min<std::size_t>(static_cast<std::size_t>(x - 1), line.size()));
    if (Length(left) < x - 1) left.append(static_cast<std::size_t>(x - 1 - Length(left)), ' ');
    const std::string right = static_cast<std::size_t>(x - 1) < line.size() ? line.substr(static_cast<std::size_t>(x - 1)) : "";
    const std::vector<std::string_view> pieces = SplitTextLines(Value);
    const int n = static_cast<int>(pieces.size());
    TBufferCoord caret;
    if (n == 1) {
        ProperSetLine(y - 1, left + std::string(pieces[0]) + right);
        caret = BufferCoord(Length(left) + Length(pieces[0]) + 1, y);
    } else {
        // The lines between move in one step.
        FLines->InsertEmptyLines(y, n - 1);
        ProperSetLine(y - 1, left + std::string(pieces[0]));
        for (int i = 1; i < n - 1; ++i) ProperSetLine(y - 1 + i, pieces[static_cast<std::size_t>(i)]);
        ProperSetLine(y - 1 + n - 1, std::string(pieces.back()) + right);
        caret = BufferCoord(Length(pieces.back()) + 1, y + n - 1);
        // With the caret at character 1 the original line's text ends up on the last inserted
        // line, so the insertion is reported from line y; otherwise the new lines follow line y.
        DoLinesInserted(x > 1 ? y + 1 : y, n - 1);
    }
    // FInsertEnd is the end of the inserted text, used by callers for their insert records.
    FInsertEnd = caret;
    InternalCaretXY(caret);
}

// Puts piece i into line first + i at the given display column, padding shorter lines with blanks
// and adding lines past the end. When recording, each filled line gets a crPaste record and each
// added line a crLineBreak, all in one undo block. The caret ends after the last piece.
void TCustomCodeEdit::InsertColumn(std::string_view Value, int Column, bool AddToUndoList)
{
    const std::vector<std::string_view> pieces = SplitTextLines(Value);
    // No records while the list is locked or during a replay, even when the caller asks for them.
    const bool record = AddToUndoList && FUndoList->LockCount() == 0 && FReplaying == 0;
    // The pieces of one insertion are undone together, also when no command bracket is open.
    if (record) BeginUndoBlock();
    if (FLines->Count() == 0) FLines->Add("");
    const int first = std::clamp(FCaretY, 1, FLines->Count());
    Column = std::max(Column, 1);
    TBufferCoord caret = CaretXY();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const int y = first + static_cast<int>(i);
        if (pieces[i].empty() && y <= FLines->Count()) {
            // Nothing goes into this line (no padding either); the caret passes its column.
            const std::string& s = FLines->Get(y - 1);
            const int width = ExpandedLength(s, FTabWidth);
            // For a line ending before the column the caret goes into the void at that column:
            // "ab" and column 6 give character 6, that is 3 + 3 blanks' worth.
            caret = BufferCoord(width < Column - 1 ? Length(s) + 1 + (Column - 1 - width) : CharAtColumn(y, Column), y);
            continue;
        }
        if (y > FLines->Count()) {
            // Beyond the last line a line is added, marked as a line break.
            const int last = FLines->Count();
            // The added line is recorded as a break from the end of the last line to the start of
            // the new one, so undo removes it.
            if (record)
                AddUndo(crLineBreak, BufferCoord(Length(FLines->Get(last - 1)) + 1, last), BufferCoord(1, last + 1), "",
                        smNormal);
            FLines->Add("");
            DoLinesInserted(y, 1);
        }
        std::string s = FLines->Get(y - 1);
        const int width = ExpandedLength(s, FTabWidth);
        int at;
        std::string text;
        if (width < Column - 1) {
            // A shorter line is padded with blanks up to the column.
            at = Length(s) + 1;
            // Column 6 on "ab" (width 2) gives three blanks inserted at character 3, then the
            // piece.
            text.assign(static_cast<std::size_t>(Column - 1 - width), ' ');
        } else {
            at = CharAtColumn(y, Column);
        }
        text += pieces[i];
        s.insert(static_cast<std::size_t>(at - 1), text);
        ProperSetLine(y - 1, s);
        // The record spans the padding and the piece, so undo removes both.
        if (record) AddUndo(crPaste, BufferCoord(at, y), BufferCoord(at + Length(text), y), "", smNormal);
        caret = BufferCoord(at + Length(text), y);
    }
    if (record) EndUndoBlock();
    FInsertEnd = caret;
    InternalCaretXY(caret);
}

// Pieces followed by a break become whole lines inserted above the caret line; the last piece,
// empty when the value ends with a break, goes before the caret line's text. For "a\r\nb\r\n" two
// lines go in and the caret ends at (1, y + 2).
void TCustomCodeEdit::InsertLines(std::string_view Value)
{
    if (FLines->Count() == 0) FLines->Add("");
    const std::vector<std::string_view> pieces = SplitTextLines(Value);
    // The caret line is clamped into the text, so a caret past the last line inserts before the
    // last line.
    const int y = std::clamp(FCaretY, 1, FLines->Count());
    // Every piece followed by a break is a line of its own, inserted before the caret line; the
    // last piece goes in front of the caret line's text.
    const int n = static_cast<int>(pieces.size()) - 1;
    if (n > 0) {
        FLines->InsertEmptyLines(y - 1, n);
        for (int i = 0; i < n; ++i) ProperSetLine(y - 1 + i, pieces[static_cast<std::size_t>(i)]);
        DoLinesInserted(y, n);
    }
    const int caretLine = y + n;
    const std::string_view last = pieces.back();
    if (!last.empty()) ProperSetLine(caretLine - 1, std::string(last) + FLines->Get(caretLine - 1));
    // The insert end, and the caret, follow the last piece on the caret line.
    FInsertEnd = BufferCoord(Length(last) + 1, caretLine);
    InternalCaretXY(FInsertEnd);
}

// Removes the text from From to To and returns it with CRLF between lines; positions are clamped
// to the line lengths, so a void position counts as the line's end. With "abcd" and "efg", From
// (3,1) and To (2,2) return "cd\r\ne" and leave "abfg".
std::string TCustomCodeEdit::DeleteNormalRange(const TBufferCoord& From, const TBufferCoord& To)
{
    const TCodeEditLinesUpdate update(*FLines);
    const std::string first = FLines->Get(From.Line - 1);
    const std::string last = FLines->Get(To.Line - 1);
    const std::size_t fc = std::min<std::size_t>(static_cast<std::size_t>(std::max(From.Char, 1) - 1), first.size());
    const std::size_t tc = std::min<std::size_t>(static_cast<std::size_t>(std::max(To.Char, 1) - 1), last.size());
    std::string text;
    if (From.Line == To.Line) {
        // On one line a To before From gives an empty text.
        text = first.substr(fc, tc > fc ? tc - fc : 0);
    } else {
        text = first.substr(fc);
        for (int y = From.Line + 1; y < To.Line; ++y) {
            text += "\r\n";
            text += FLines->Get(y - 1);
        }
        text += "\r\n";
        text += last.substr(0, tc);
    }
    // Taking from max(tc, fc) keeps the line whole when To lies before From on the same line.
    ProperSetLine(From.Line - 1, first.substr(0, fc) + (From.Line == To.Line ? first.substr(std::max(tc, fc)) : last.substr(tc)));
    if (To.Line > From.Line) {
        // The lines after From's line through To's line are removed once their text is joined into
        // From's line.
        FLines->DeleteLineRange(From.Line, To.Line - From.Line);
        DoLinesDeleted(From.Line, To.Line - From.Line);
    }
    return text;
}

// =============================================================================================
// Editing commands
// =============================================================================================

bool TCustomCodeEdit::ExecuteEditCommand(TCodeEditorCommand Command, char AChar, void* Data)
{
    switch (Command) {
    case ecDeleteLastChar: case ecDeleteChar: case ecDeleteWord: case ecDeleteLastWord: case ecDeleteBOL:
    case ecDeleteEOL: case ecDeleteLine: case ecClearAll: case ecLineBreak: case ecInsertLine: case ecChar:
    case ecImeStr: case ecUndo: case ecRedo: case ecCut: case ecPaste: case ecBlockIndent: case ecBlockUnindent:
    case ecTab: case ecShiftTab: case ecUpperCase: case ecLowerCase: case ecToggleCase: case ecTitleCase:
    case ecUpperCaseBlock: case ecLowerCaseBlock: case ecToggleCaseBlock:
        break;
    default:
        return false;
    }
    if (ReadOnly()) return true;
    // Undo and redo keep their own groups.
    if (Command == ecUndo) {
        // Outside the guard, so no group is opened around undo itself.
        Undo();
        return true;
    }
    if (Command == ecRedo) {
        Redo();
        return true;
    }
    const TCommandGuard guard(*this, true);
    switch (Command) {
    case ecDeleteLastChar: DoDeleteLastChar(); break;
    case ecDeleteChar: DoDeleteChar(); break;
    case ecDeleteWord: DoDeleteWord(false); break;
    case ecDeleteEOL: DoDeleteWord(true); break;
    case ecDeleteLastWord: DoDeleteLastWord(false); break;
    case ecDeleteBOL: DoDeleteLastWord(true); break;
    case ecDeleteLine: DoDeleteLine(); break;
    case ecClearAll: DoClearAll(); break;
    case ecLineBreak: DoLineBreak(false); break;
    case ecInsertLine: DoLineBreak(true); break;
    case ecChar: DoChar(AChar); break;
    case ecImeStr: DoImeStr(static_cast<const char*>(Data)); break;
    case ecCut: CutToClipboard(); break;
    case ecPaste: PasteFromClipboard(); break;
    case ecBlockIndent: DoBlockIndent(); break;
    case ecBlockUnindent: DoBlockUnindent(); break;
    case ecTab: DoTab(); break;
    case ecShiftTab: DoShiftTab(); break;
    // Only the case commands of the first switch are left for this branch.
    default: DoCaseChange(Command); break;
    }
    return true;
}

void TCustomCodeEdit::DoChar(char AChar)
{
    const auto c = static_cast<unsigned char>(AChar);
    // Control characters below 32 and 127 are not inserted as text.
    if (c < 32 || c == 127) return;
    // With a selection the character replaces it through the recorded replacement path; otherwise
    // it goes in at the caret.
    if (SelAvail())
        SetSelTextExternal(std::string_view(&AChar, 1));
    else
        InsertTypedText(std::string_view(&AChar, 1));
}

void TCustomCodeEdit::DoImeStr(const char* Text)
{
    // A null pointer is ignored.
    if (!Text) return;
    // A line holds no line breaks.
    std::string text(Text);
    text.erase(std::remove_if(text.begin(), text.end(), [](char ch) { return ch == '\r' || ch == '\n'; }), text.end());
    // A string that held only line breaks inserts nothing.
    if (text.empty()) return;
    if (SelAvail()) {
        SetSelTextExternal(text);
        Invalidate();
    } else {
        InsertTypedText(text);
    }
}

// In insert mode the text goes in at the caret; in overwrite mode it replaces as many characters
// as it has, stopping at the line's end, and the replaced characters become the record's text. A
// caret in the void is padded first, then the caret is placed after the text.
void TCustomCodeEdit::InsertTypedText(std::string_view Text, bool ForceInsert)
{
    const bool insert = FInsertMode || ForceInsert;
    const int y = std::max(FCaretY, 1);
    const int x = std::max(FCaretX, 1);
    // Beyond the right edge the text is refused.
    if (insert && !WordWrap() && !FOptions.Contains(eoAutoSizeMaxScrollWidth) && x > FMaxScrollWidth) return;
    // The caret may stand beyond the line's end for the command.
    const TOptionOn pastEol(FOptions, eoScrollPastEol);
    const std::string& s = FLines->Get(y - 1); // read only before the line is put back
    const int len = Length(s);
    std::string pad;
    // On an empty line the padding comes from GetLeftSpacing, which may use tabs, so its length
    // can differ from x - 1; at is taken from its actual length.
    if (x > len + 1) pad = len > 0 ? std::string(static_cast<std::size_t>(x - 1 - len), ' ') : GetLeftSpacing(x - 1, true);
    const int at = pad.empty() ? x : len + Length(pad) + 1;
    std::string t = s + pad;
    std::string old;
    if (insert) {
        t.insert(static_cast<std::size_t>(at - 1), Text);
    } else {
        // Overwriting "abcd" at 3 with "XYZ" replaces "cd" and gives "abXYZ"; old is "cd".
        old = t.substr(static_cast<std::size_t>(at - 1), std::min(Text.size(), t.size() - static_cast<std::size_t>(at - 1)));
        t.replace(static_cast<std::size_t>(at - 1), old.size(), Text);
    }
    int newX = at + Length(Text);
    // The display column the caret aims at, kept when trimming takes the blanks away.
    const int targetColumn = ExpandedLength(std::string_view(t).substr(0, static_cast<std::size_t>(newX - 1)), FTabWidth) + 1;
    {
        const TCodeEditLinesUpdate update(*FLines);
        ProperSetLine(y - 1, t);
    }
    // The padding record comes before the insert record, so undo removes the text first and the
    // padding after it.
    if (!pad.empty()) AddUndo(crPadding, BufferCoord(len + 1, y), BufferCoord(x, y), pad, smNormal);
    AddUndo(crInsert, BufferCoord(at, y), BufferCoord(at + Length(Text), y), old, smNormal);
    FlushTrims();
    const std::string& now = FLines->Get(y - 1);
    // If trimming took the trailing blanks, the caret goes into the void at the display column it
    // aimed at: typing a space at the end of "ab" stores "ab" and puts the caret at 4.
    if (newX - 1 > Length(now)) newX = Length(now) + 1 + (targetColumn - 1 - ExpandedLength(now, FTabWidth));
    // At the right edge the window jumps ahead.
    const int column = CharIndexToDisplayColumn(y, newX);
    // Once the caret reaches the window's right edge, the view scrolls by up to 25 columns, and by
    // less in a narrow window.
    if (FCharsInWindow > 0 && column >= FLeftChar + FCharsInWindow)
        SetLeftChar(FLeftChar + std::min(25, FCharsInWindow - 1));
    InternalCaretXY(BufferCoord(newX, y));
    CollapseSelection();
}

// Deletes characters From..To-1 of the caret line, with To clamped to the line's end, and records
// them with the given reason. When nothing lies in that range nothing is recorded, but the caret
// still goes to From and the selection collapses.
void TCustomCodeEdit::DeleteInLine(int From, int To, uint8_t Reason)
{
    const int y = FCaretY;
    std::string s = FLines->Get(y - 1);
    const int end = std::min(To, Length(s) + 1);
    const std::string deleted = From < end ? s.substr(static_cast<std::size_t>(From - 1), static_cast<std::size_t>(end - From)) : "";
    int caretX = From;
    if (!deleted.empty()) {
        // The selection is recorded only when something is actually deleted.
        RecordDroppedSelection();
        s.erase(static_cast<std::size_t>(From - 1), deleted.size());
        {
            const TCodeEditLinesUpdate update(*FLines);
            ProperSetLine(y - 1, s);
        }
        // The record keeps the unclamped To, so undo returns the caret to where the command
        // started, also in the void.
        AddUndo(Reason, BufferCoord(From, y), BufferCoord(To, y), deleted, smNormal);
        FlushTrims();
        // Trimming may take tabs before the caret: it keeps the display column it had.
        const std::string& now = FLines->Get(y - 1);
        // If trimming left the line shorter than From - 1, the caret stays at its old display
        // column in the void.
        if (From - 1 > Length(now)) {
            const int column = ExpandedLength(std::string_view(s).substr(0, static_cast<std::size_t>(From - 1)), FTabWidth) + 1;
            caretX = Length(now) + 1 + (column - 1 - ExpandedLength(now, FTabWidth));
        }
    }
    // The caret may be placed past the line's end for this move.
    const TOptionOn pastEol(FOptions, eoScrollPastEol);
    InternalCaretXY(BufferCoord(caretX, y));
    CollapseSelection();
}

void TCustomCodeEdit::DoDeleteLastChar()
{
    DoOnPaintTransientEx(ttBefore, true);
    if (SelAvail()) {
        DeleteSelectionRecorded();
    } else if (FLines->Count() > 0) {
        const int y = FCaretY, x = FCaretX;
        const std::string s = FLines->Get(y - 1);
        const int len = Length(s);
        // In the void, with eoSmartTabDelete, the caret jumps to the end of a non-empty line, or
        // on an empty line to the indentation of the nearest line above that is smaller than the
        // caret's position.
        if (x > len + 1) {
            // In the void after the line only the caret moves: nothing is deleted or recorded.
            int newX = x - 1;
            if (FOptions.Contains(eoSmartTabDelete)) {
                if (len > 0) {
                    newX = len + 1;
                } else {
                    newX = 1;
                    const bool expand = FOptions.Contains(eoTrimTrailingSpaces);
                    for (int above = y - 1; above >= 1; --above) {
                        const int w = LeftSpaces(FLines->Get(above - 1), expand);
                        if (w < x - 1) {
                            newX = w + 1;
                            break;
                        }
                    }
                }
            }
            InternalCaretXY(BufferCoord(newX, y));
            CollapseSelection();
        } else if (x == 1) {
            if (y > 1) {
                // Joined to the previous line; the deleted text is a line break.
                const std::string prev = FLines->Get(y - 2);
                const TBufferCoord caret = BufferCoord(Length(prev) + 1, y - 1);
                {
                    const TCodeEditLinesUpdate update(*FLines);
                    std::string joined = prev + s;
                    // Trimming is done by hand here so that the previous line's own trailing
                    // blanks stay; only the appended line's trailing blanks are queued. "ab "
                    // joined with "cd  " becomes "ab cd" with "  " queued.
                    if (FOptions.Contains(eoTrimTrailingSpaces) && FReplaying == 0) {
                        // Only the appended text loses its trailing white space.
                        const std::string kept = prev + TrimTrailingSpaces(s);
                        if (kept.size() < joined.size())
                            FPendingTrims.push_back({y - 2, Length(kept), joined.substr(kept.size())});
                        joined = kept;
                    }
                    FLines->Put(y - 2, joined);
                    FLines->DeleteLineRange(y - 1, 1);
                    DoLinesDeleted(y - 1, 1);
                }
                // The record spans the removed break, from the end of the previous line to the
                // start of this one.
                AddUndo(crDeleteBefore, caret, BufferCoord(1, y), "\r\n", smNormal);
                FlushTrims();
                InternalCaretXY(caret);
                CollapseSelection();
            }
        } else if (static_cast<unsigned char>(s[static_cast<std::size_t>(x - 2)]) <= 32 && x - 1 == LeftSpaces(s)) {
            // Right after the indentation: unindent.
            int from = x - 1;
            if (FOptions.Contains(eoSmartTabDelete)) {
                // Back to the indentation of the nearest line above with a smaller one.
                int target = 0;
                for (int above = y - 1; above >= 1; --above) {
                    const int w = LeftSpaces(FLines->Get(above - 1));
                    if (w < x - 1) {
                        target = w;
                        break;
                    }
                }
                from = target + 1;
            } else {
                // Back to the previous tab stop; a tab reaches it.
                const int column = CharIndexToDisplayColumn(y, x);
                // The previous tab stop before the caret's column: with tab width 4, column 9
                // gives stop 5, and the walk back stops at the first character at or before it, or
                // at a tab.
                const int stop = ((column - 2) / FTabWidth) * FTabWidth + 1;
                for (int i = x - 1; i >= 1; --i) {
                    from = i;
                    if (s[static_cast<std::size_t>(i - 1)] == '\t' || CharIndexToDisplayColumn(y, i) <= stop) break;
                }
            }
            DeleteInLine(from, x, crDeleteBefore);
        } else {
            // Anywhere else, one character before the caret goes.
            DeleteInLine(x - 1, x, crDeleteBefore);
        }
    }
    EnsureCursorPosVisible();
    DoOnPaintTransientEx(ttAfter, true);
}

void TCustomCodeEdit::DoDeleteChar()
{
    DoOnPaintTransientEx(ttBefore, true);
    if (SelAvail()) {
        DeleteSelectionRecorded();
    } else if (FLines->Count() > 0) {
        const int y = FCaretY, x = FCaretX;
        const std::string s = FLines->Get(y - 1);
        const int len = Length(s);
        // Inside the text one character at the caret goes.
        if (x <= len) {
            DeleteInLine(x, x + 1, crDeleteAfter);
        } else if (y < FLines->Count()) {
            // The next line joins at the caret, after blanks up to it.
            const std::string pad(static_cast<std::size_t>(x - 1 - len), ' ');
            {
                const TCodeEditLinesUpdate update(*FLines);
                // With "ab", caret 5 and next line "cd", the result is "ab  cd"; at the line's end
                // no padding is needed.
                ProperSetLine(y - 1, s + pad + FLines->Get(y));
                FLines->DeleteLineRange(y, 1);
                DoLinesDeleted(y, 1);
            }
            if (!pad.empty()) AddUndo(crPadding, BufferCoord(len + 1, y), BufferCoord(x, y), pad, smNormal);
            // The record spans the removed break, from the caret to the start of the next line.
            AddUndo(crDeleteAfter, BufferCoord(x, y), BufferCoord(1, y + 1), "\r\n", smNormal);
            FlushTrims();
            const TOptionOn pastEol(FOptions, eoScrollPastEol);
            InternalCaretXY(BufferCoord(x, y));
            CollapseSelection();
        }
        // After the end of the last line there is nothing to delete.
    }
    DoOnPaintTransientEx(ttAfter, true);
}

// With ToLineEnd it deletes from the caret to the line's end; otherwise up to the end of the word
// at the caret, taking the separator or line break after it and the spaces that follow.
void TCustomCodeEdit::DoDeleteWord(bool ToLineEnd)
{
    if (FLines->Count() == 0) return;
    const int y = FCaretY, x = FCaretX;
    const std::string s = FLines->Get(y - 1);
    const int len = Length(s);
    TBufferCoord w;
    if (ToLineEnd) {
        // At or after the line's last character there is nothing to delete to the line's end, so
        // no lines are joined.
        if (x > len) return;
        w = BufferCoord(len + 1, y);
    } else {
        w = WordEndEx(CaretXY());
        // At the end of a word (or beyond the line) the next separator or the line break goes too.
        if (w.Char < x || (w.Char == x && y < FLines->Count())) {
            if (w.Char > len) {
                if (y >= FLines->Count()) return;
                w = BufferCoord(1, y + 1);
            } else if (s[static_cast<std::size_t>(w.Char - 1)] != ' ') {
                ++w.Char;
            }
        }
        const std::string& ws = FLines->Get(w.Line - 1);
        while (w.Char <= Length(ws) && ws[static_cast<std::size_t>(w.Char - 1)] == ' ') ++w.Char;
    }
    // A target at or before the caret deletes nothing and records nothing.
    if (w.Line < y || (w.Line == y && w.Char <= x)) return;
    DoOnPaintTransientEx(ttBefore, true);
    RecordDroppedSelection();
    std::string pad;
    if (x > len + 1) {
        // From the void the next line joins at the caret.
        pad.assign(static_cast<std::size_t>(x - 1 - len), ' ');
        // Put directly, so the padding is not trimmed away before the next line joins after it.
        FLines->Put(y - 1, s + pad);
        AddUndo(crPadding, BufferCoord(len + 1, y), BufferCoord(x, y), pad, smNormal);
    }
    const std::string deleted = DeleteNormalRange(CaretXY(), w);
    AddUndo(crDeleteAfter, CaretXY(), w, deleted, smNormal);
    FlushTrims();
    {
        const TOptionOn pastEol(FOptions, eoScrollPastEol);
        // The caret is put back at its old place, which may be in the void.
        InternalCaretXY(BufferCoord(x, y));
    }
    CollapseSelection();
    DoOnPaintTransientEx(ttAfter, true);
}

void TCustomCodeEdit::DoDeleteLastWord(bool ToLineStart)
{
    if (FLines->Count() == 0) return;
    const TBufferCoord caret = CaretXY();
    // The target is the start of the previous word, or character 1 for ecDeleteBOL.
    const TBufferCoord w = ToLineStart ? BufferCoord(1, caret.Line) : PrevWordPos();
    if (w.Line > caret.Line || (w.Line == caret.Line && w.Char >= caret.Char)) return;
    TBufferCoord to = caret;
    // The deletion ends at the line's end when the caret is in the void.
    to.Char = std::min(to.Char, Length(FLines->Get(caret.Line - 1)) + 1);
    if (to == w) {
        // Only void lies between: the caret just moves.
        InternalCaretXY(w);
        CollapseSelection();
        return;
    }
    RecordDroppedSelection();
    const std::string deleted = DeleteNormalRange(w, to);
    // The record ends at the caret (also in the void) so that undo puts it back there.
    if (!deleted.empty()) AddUndo(crDeleteBefore, w, caret, deleted, smNormal);
    FlushTrims();
    InternalCaretXY(w);
    CollapseSelection();
}

// Removes the caret line with its break, recording line + CRLF. The last line is only emptied and
// recorded as its text, so the text keeps at least one line. An empty last line with the caret on
// it does nothing.
void TCustomCodeEdit::DoDeleteLine()
{
    const int count = FLines->Count();
    if (count == 0 || (FCaretY == count && FLines->Get(count - 1).empty())) return;
    DoOnPaintTransientEx(ttBefore, true);
    // The selection dropped and the caret come back where they were.
    RecordDroppedSelection();
    // Recorded after the dropped selection, so undo restores the caret and then the selection.
    AddUndo(crCaret, CaretXY(), CaretXY(), "", FActiveSelectionMode);
    CollapseSelection();
    const int y = FCaretY;
    const std::string line = FLines->Get(y - 1);
    if (y < count) {
        {
            const TCodeEditLinesUpdate update(*FLines);
            FLines->DeleteLineRange(y - 1, 1);
            DoLinesDeleted(y, 1);
        }
        AddUndo(crDeleteAfter, BufferCoord(1, y), BufferCoord(1, y + 1), line + "\r\n", smNormal);
    } else {
        {
            const TCodeEditLinesUpdate update(*FLines);
            FLines->Put(y - 1, "");
        }
        AddUndo(crDeleteAfter, BufferCoord(1, y), BufferCoord(Length(line) + 1, y), line, smNormal);
    }
    InternalCaretXY(BufferCoord(1, y));
    CollapseSelection();
    DoOnPaintTransientEx(ttAfter, true);
}

void TCustomCodeEdit::DoClearAll()
{
    // The bookmark slots are set to null and the mark list is cleared along with the lines.
    for (TCodeEditMark*& mark : FBookMarks) mark = nullptr;
    FMarkList->Clear();
    FLines->Clear();
    // Queued trims refer to lines that no longer exist, so they are dropped instead of recorded.
    FPendingTrims.clear();
    ClearUndo();
    // The empty text is the saved state.
    FUndoList->SetSavedStateMark(true);
    StoreModified(false);
    CollapseSelection();
}

// Four cases: an empty line gets an empty line inserted before it; at or past the end a new line
// follows with the line's indentation; at character 1 an empty line goes above; otherwise the line
// is split. For ecInsertLine the caret stays at its old place.
void TCustomCodeEdit::DoLineBreak(bool InsertLine)
{
    if (SelAvail()) DeleteSelectionRecorded();
    if (FLines->Count() == 0) FLines->Add("");
    const TBufferCoord before = CaretXY();
    const int y = before.Line, x = before.Char;
    const std::string s = FLines->Get(y - 1);
    const int len = Length(s);
    TBufferCoord after = before;
    std::string right;
    {
        const TCodeEditLinesUpdate update(*FLines);
        if (len == 0) {
            // An empty line: another one before it; the caret goes to the indentation.
            int width = 0;
            if (FOptions.Contains(eoAutoIndent))
                for (int above = y - 1; above >= 1; --above) {
                    const std::string& a = FLines->Get(above - 1);
                    if (!a.empty()) {
                        width = LeftSpaces(a, true);
                        break;
                    }
                }
            FLines->Insert(y - 1, "");
            DoLinesInserted(y, 1);
            // The caret goes to the new position of the empty line, indented like the nearest
            // non-empty line above when eoAutoIndent is on.
            if (!InsertLine) after = BufferCoord(width + 1, y + 1);
        } else if (x > len) {
            // At or beyond the end: a new line after it with the line's indentation.
            const std::string indent = s.substr(0, static_cast<std::size_t>(LeftSpaces(s)));
            FLines->Insert(y, "");
            // For ecInsertLine the new line stays empty instead of taking the indentation.
            if (!InsertLine) ProperSetLine(y, indent);
            DoLinesInserted(y + 1, 1);
            if (!InsertLine) after = BufferCoord(Length(indent) + 1, y + 1);
        } else if (x == 1) {
            FLines->Insert(y - 1, "");
            DoLinesInserted(y, 1);
            // The whole line moves down and is the record's text.
            right = s;
            if (!InsertLine) after = BufferCoord(1, y + 1);
        } else {
            // Split: the right part goes down behind the indentation of the line.
            right = s.substr(static_cast<std::size_t>(x - 1));
            const std::string indent = GetLeftSpacing(LeftSpaces(s, true), true);
            ProperSetLine(y - 1, s.substr(0, static_cast<std::size_t>(x - 1)));
            FLines->Insert(y, "");
            ProperSetLine(y, indent + right);
            DoLinesInserted(y + 1, 1);
            if (!InsertLine) after = BufferCoord(Length(indent) + 1, y + 1);
        }
    }
    // The record runs from the old caret to the new one and holds the text that moved down.
    AddUndo(crLineBreak, before, after, right, smNormal);
    FlushTrims();
    {
        // Only for ecInsertLine, where the caret stays at its old place, which may be past the
        // line's end.
        const TOptionOn pastEol(FOptions, eoScrollPastEol, InsertLine);
        InternalCaretXY(after);
    }
    CollapseSelection();
    EnsureCursorPosVisible();
}

void TCustomCodeEdit::DoTab()
{
    // With eoTabIndent and a block or whole-line selection, Tab indents the block instead of
    // inserting.
    if (FOptions.Contains(eoTabIndent) && (SelTabBlock() || SelTabLine())) {
        const bool wholeLine = !SelTabBlock();
        DoBlockIndent();
        if (wholeLine) {
            // The whole-line selection starts at column 1 again.
            if (FBlockBegin.Char < FBlockEnd.Char)
                FBlockBegin.Char = 1;
            else
                FBlockEnd.Char = 1;
            InvalidateSelection();
        }
        return;
    }
    // Otherwise a selection is replaced by the tab.
    if (SelAvail()) DeleteSelectionRecorded();
    const int y = FCaretY, x = FCaretX;
    const int column = ColumnOf(CaretXY());
    // Smart tabs: up to the next word start of the nearest longer line above.
    int smart = 0;
    // Smart tabs use the nearest line above that reaches the caret's column: the width runs to the
    // end of the word there and over the blanks after it. For "int  x;" above and column 1, the
    // width is 5. Shorter lines are skipped.
    if (FOptions.Contains(eoSmartTabs) && y > 1 && y <= FLines->Count()) {
        for (int above = y - 1; above >= 1 && smart == 0; --above) {
            const std::string e = FLines->ExpandedLine(above - 1);
            if (Length(e) < column) continue;
            int i = column;
            while (i <= Length(e) && !IsBlank(e[static_cast<std::size_t>(i - 1)])) ++i;
            while (i <= Length(e) && IsBlank(e[static_cast<std::size_t>(i - 1)])) ++i;
            smart = i - column;
            break;
        }
    }
    // Without a smart width, spaces fill to the next tab stop (tab width 4, column 6 gives 3) and
    // a tab counts a full width.
    const int width = smart > 0 ? smart
                                : (FOptions.Contains(eoTabsToSpaces) ? FTabWidth - (column - 1) % FTabWidth : FTabWidth);
    std::string text;
    if (FOptions.Contains(eoTabsToSpaces)) {
        text.assign(static_cast<std::size_t>(width), ' ');
    } else if (smart > 0 && FOptions.Contains(eoSmartTabs) &&
               AllBlank(std::string_view(FLines->Get(y - 1)).substr(0, std::min<std::size_t>(static_cast<std::size_t>(x - 1), FLines->Get(y - 1).size())))) {
        // Only white space before the caret: tabs as far as they go, then blanks.
        const int target = column + width;
        int c = column;
        const int nextStop = ((c - 1) / FTabWidth + 1) * FTabWidth + 1;
        if (nextStop <= target) {
            text += '\t';
            c = nextStop;
            while (c + FTabWidth <= target) {
                text += '\t';
                c += FTabWidth;
            }
        }
        text.append(static_cast<std::size_t>(target - c), ' ');
    } else {
        text = "\t";
    }
    // Forced insert, so Tab never overwrites text in overwrite mode.
    InsertTypedText(text, true);
    EnsureCursorPosVisible();
}

void TCustomCodeEdit::DoShiftTab()
{
    // With eoTabIndent and a block or whole-line selection, Shift+Tab unindents the block.
    if (FOptions.Contains(eoTabIndent) && (SelTabBlock() || SelTabLine())) {
        DoBlockUnindent();
        return;
    }
    if (FLines->Count() == 0) return;
    const int y = FCaretY, x = FCaretX;
    if (x <= 1) return;
    const std::string s = FLines->Get(y - 1);
    const int len = Length(s);
    const int column = ColumnOf(CaretXY());
    int target = x;
    bool found = false;
    // Smart tabs look at the nearest line above that reaches column - 1, step back over blanks and
    // then over a word there, and aim at that word's start, in the void if the caret line is
    // shorter.
    if (FOptions.Contains(eoSmartTabs) && y > 1) {
        for (int above = y - 1; above >= 1; --above) {
            const std::string e = FLines->ExpandedLine(above - 1);
            if (Length(e) < column - 1) continue;
            int i = column - 1;
            while (i > 0 && IsBlank(e[static_cast<std::size_t>(i - 1)])) --i;
            while (i > 0 && !IsBlank(e[static_cast<std::size_t>(i - 1)])) --i;
            const int targetColumn = i + 1;
            target = targetColumn > ExpandedLength(s, FTabWidth) ? len + 1 + (targetColumn - 1 - ExpandedLength(s, FTabWidth))
                                                                  : ColumnToCharIndex(y, targetColumn);
            found = true;
            break;
        }
        if (found) {
            // Only white space goes; text before the caret stays.
            int k = std::min(x - 1, len);
            while (k >= 1 && IsBlank(s[static_cast<std::size_t>(k - 1)])) --k;
            if (x > len + 1 && k == len) k = len;
            // The target never goes below the first blank of the run before the caret.
            target = std::max(target, k + 1);
        }
    }
    if (!found) {
        // The previous tab stop, computed as in DoDeleteLastChar: column 9 with width 4 gives 5.
        const int stop = ((column - 2) / FTabWidth) * FTabWidth + 1;
        if (x > len + 1) {
            // Beyond the line's end the caret only moves to the previous tab stop.
            const int width = ExpandedLength(s, FTabWidth);
            InternalCaretXY(BufferCoord(stop > width ? len + 1 + (stop - 1 - width) : ColumnToCharIndex(y, stop), y));
            CollapseSelection();
            return;
        }
        // A tab just before the caret whose stop lies before the caret's column is removed on its
        // own.
        if (s[static_cast<std::size_t>(x - 2)] == '\t' && stop < column) {
            target = x - 1;
        } else {
            target = x;
            // Otherwise spaces before the caret are removed while they lie at or after the
            // previous stop.
            while (target > 1 && s[static_cast<std::size_t>(target - 2)] == ' ' && CharIndexToDisplayColumn(y, target - 1) >= stop)
                --target;
        }
    }
    // DeleteInLine records the removal; nothing happens when there is nothing to delete.
    if (target < x) DeleteInLine(target, x, crDeleteBefore);
}

void TCustomCodeEdit::BlockLines(int& FirstLine, int& LastLine, int& Column) const
{
    const TBufferCoord b = BlockBegin(), e = BlockEnd();
    FirstLine = b.Line;
    // A block ending in column 1 does not take that line.
    LastLine = (e.Char == 1 && e.Line > b.Line) ? e.Line - 1 : e.Line;
    // Normal and line blocks work from column 1; column blocks from their left corner.
    Column = BlockColumn(FBlockBegin, FBlockEnd, FActiveSelectionMode);
}

int TCustomCodeEdit::BlockColumn(const TBufferCoord& A, const TBufferCoord& B, TCodeSelectionMode Mode) const
{
    if (Mode != smColumn) return 1;
    return std::min(ColumnOf(A), ColumnOf(B));
}

// Inserts piece i at the given display column of line FirstLine + i, or at character 1 when the
// column is 1 or less; empty pieces and lines past the end are skipped.
void TCustomCodeEdit::InsertBlockPieces(int FirstLine, int Column, std::string_view Pieces)
{
    const std::vector<std::string_view> pieces = SplitTextLines(Pieces);
    const TCodeEditLinesUpdate update(*FLines);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const int y = FirstLine + static_cast<int>(i);
        if (pieces[i].empty() || y > FLines->Count()) continue;
        std::string s = FLines->Get(y - 1);
        const int at = Column <= 1 ? 1 : CharAtColumn(y, Column);
        s.insert(static_cast<std::size_t>(at - 1), pieces[i]);
        ProperSetLine(y - 1, s);
    }
}

// Removes piece i only where line FirstLine + i holds exactly that text at the column; any other
// line is left unchanged.
void TCustomCodeEdit::RemoveBlockPieces(int FirstLine, int Column, std::string_view Pieces)
{
    const std::vector<std::string_view> pieces = SplitTextLines(Pieces);
    const TCodeEditLinesUpdate update(*FLines);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const int y = FirstLine + static_cast<int>(i);
        if (pieces[i].empty() || y > FLines->Count()) continue;
        std::string s = FLines->Get(y - 1);
        const int at = Column <= 1 ? 1 : CharAtColumn(y, Column);
        if (at > Length(s) || s.compare(static_cast<std::size_t>(at - 1), pieces[i].size(), pieces[i]) != 0) continue;
        s.erase(static_cast<std::size_t>(at - 1), pieces[i].size());
        ProperSetLine(y - 1, s);
    }
}

// Moves a point by the length of its line's piece: after indenting with "\t", (5,3) in the block
// becomes (6,3), while a normal-mode point at character 1 stays. After unindent a normal point
// moves back, not below 1, and a column point stays.
TBufferCoord TCustomCodeEdit::BlockShifted(TBufferCoord P, int FirstLine, std::string_view Pieces, bool Inserted,
                                           TCodeSelectionMode Mode) const
{
    const std::vector<std::string_view> pieces = SplitTextLines(Pieces);
    const int i = P.Line - FirstLine;
    if (i < 0 || i >= static_cast<int>(pieces.size())) return P;
    const int n = Length(pieces[static_cast<std::size_t>(i)]);
    if (Inserted) {
        // A corner in column 1 stays (the block then takes the new indentation).
        if (Mode == smColumn || P.Char > 1) P.Char += n;
    } else if (Mode != smColumn) {
        P.Char = std::max(1, P.Char - n);
    }
    return P;
}

// Builds one indent unit per block line, records the caret and then crIndent with the block's
// corners in their own order, inserts the pieces, and shifts caret and block to follow the text.
void TCustomCodeEdit::DoBlockIndent()
{
    if (!SelAvail()) return;
    int first, last, column;
    BlockLines(first, last, column);
    const std::string unit = FOptions.Contains(eoTabsToSpaces) ? std::string(static_cast<std::size_t>(FTabWidth), ' ') : "\t";
    const TCodeSelectionMode mode = FActiveSelectionMode;
    std::vector<std::string> pieces;
    for (int y = first; y <= last; ++y) {
        // In column mode a line that ends before the block's column gets nothing.
        const bool reaches = mode != smColumn || ExpandedLength(FLines->Get(y - 1), FTabWidth) >= column - 1;
        // Empty pieces keep their line slots in the record text.
        pieces.push_back(reaches ? unit : std::string());
    }
    const std::string text = JoinPieces(pieces);
    const TBufferCoord anchor = FBlockBegin, end = FBlockEnd, caret = CaretXY();
    AddUndo(crCaret, caret, caret, "", mode);
    AddUndo(crIndent, anchor, end, text, mode);
    InsertBlockPieces(first, column, text);
    FlushTrims();
    SetCaretAndSelection(BlockShifted(caret, first, text, true, mode), BlockShifted(anchor, first, text, true, mode),
                         BlockShifted(end, first, text, true, mode));
    SetActiveSelectionMode(mode);
}

// Per line the prefix is a single tab, or up to a tab width of blanks plus a tab after fewer of
// them. With width 4, "  \tx" gives "  \t". A block without any prefix records nothing.
void TCustomCodeEdit::DoBlockUnindent()
{
    if (!SelAvail()) return;
    int first, last, column;
    BlockLines(first, last, column);
    const TCodeSelectionMode mode = FActiveSelectionMode;
    std::vector<std::string> pieces;
    bool any = false;
    for (int y = first; y <= last; ++y) {
        const std::string& s = FLines->Get(y - 1);
        const int at = column <= 1 ? 1 : CharAtColumn(y, column);
        std::string prefix;
        if (at <= Length(s)) {
            if (s[static_cast<std::size_t>(at - 1)] == '\t') {
                prefix = "\t";
            } else {
                // Up to a tab width of blanks, and a tab after fewer of them.
                int n = 0;
                while (n < FTabWidth && at - 1 + n < Length(s) && s[static_cast<std::size_t>(at - 1 + n)] == ' ') ++n;
                prefix.assign(static_cast<std::size_t>(n), ' ');
                if (n < FTabWidth && at - 1 + n < Length(s) && s[static_cast<std::size_t>(at - 1 + n)] == '\t')
                    prefix += '\t';
            }
        }
        any = any || !prefix.empty();
        pieces.push_back(prefix);
    }
    if (!any) return;
    const std::string text = JoinPieces(pieces);
    const TBufferCoord anchor = FBlockBegin, end = FBlockEnd, caret = CaretXY();
    AddUndo(crCaret, caret, caret, "", mode);
    AddUndo(crUnindent, anchor, end, text, mode);
    RemoveBlockPieces(first, column, text);
    FlushTrims();
    SetCaretAndSelection(BlockShifted(caret, first, text, false, mode), BlockShifted(anchor, first, text, false, mode),
                         BlockShifted(end, first, text, false, mode));
    SetActiveSelectionMode(mode);
}

// Word forms change the word at the caret; block forms change the selection, or without one the
// character at the caret, after which the caret stands after it. Selection and caret are recorded
// first so undo restores them.
void TCustomCodeEdit::DoCaseChange(TCodeEditorCommand Command)
{
    const bool wordForm = Command == ecUpperCase || Command == ecLowerCase || Command == ecToggleCase || Command == ecTitleCase;
    const TBufferCoord caret = CaretXY(), anchor = FBlockBegin, end = FBlockEnd;
    const TCodeSelectionMode mode = FActiveSelectionMode;
    const bool hadSelection = SelAvail();
    if (FLines->Count() == 0) return;
    TBufferCoord from, to;
    bool useSelection = false;
    if (wordForm) {
        // The word at the caret; an empty one steps back to the previous word, twice at most.
        TBufferCoord p = caret;
        bool found = false;
        // The caret's own word is tried first, then up to two previous words; a word counts only
        // if it is non-empty and on one line.
        for (int attempt = 0; attempt < 3 && !found; ++attempt) {
            if (attempt > 0) p = PrevWordPosEx(p);
            from = WordStartEx(p);
            to = WordEndEx(p);
            found = to.Char > from.Char && from.Line == to.Line;
        }
        if (!found) return;
    } else if (hadSelection) {
        useSelection = true;
    } else {
        const int len = Length(FLines->Get(caret.Line - 1));
        if (caret.Char > len) {
            // Beyond the line's end the caret only goes on to the next line.
            if (caret.Line < FLines->Count()) {
                InternalCaretXY(BufferCoord(1, caret.Line + 1));
                CollapseSelection();
            }
            return;
        }
        from = caret;
        to = BufferCoord(caret.Char + 1, caret.Line);
    }
    AddUndo(crSelection, anchor, end, "", mode);
    AddUndo(crCaret, caret, caret, "", mode);
    if (!useSelection) {
        SetActiveSelectionMode(smNormal);
        // The range is selected in normal mode so that SetSelTextExternal replaces it with the
        // changed text.
        SetCaretAndSelection(to, from, to);
    }
    std::string text = SelTextAsDeleted();
    switch (Command) {
    case ecUpperCase:
    case ecUpperCaseBlock:
        std::transform(text.begin(), text.end(), text.begin(), UpperOf);
        break;
    case ecLowerCase:
    case ecLowerCaseBlock:
        std::transform(text.begin(), text.end(), text.begin(), LowerOf);
        break;
    case ecToggleCase:
    case ecToggleCaseBlock:
        // A character equal to its upper form is lowered; characters without a partner are left
        // unchanged either way.
        std::transform(text.begin(), text.end(), text.begin(), [](char c) { return c == UpperOf(c) ? LowerOf(c) : UpperOf(c); });
        break;
    default: // title case
        // Only the first character of the whole text is raised, so a block of several words gets
        // one capital letter.
        std::transform(text.begin(), text.end(), text.begin(), LowerOf);
        if (!text.empty()) text[0] = UpperOf(text[0]);
        break;
    }
    SetSelTextExternal(text);
    if (wordForm) {
        // The caret returns to where it was.
        InternalCaretXY(caret);
        CollapseSelection();
    } else if (hadSelection) {
        // A block keeps its corners and caret after the change.
        SetCaretAndSelection(caret, anchor, end);
    }
    SetActiveSelectionMode(mode);
}

// =============================================================================================
// Clipboard commands
// =============================================================================================

std::string TCustomCodeEdit::EncodeClipboardBlock(std::string_view Text, TCodeSelectionMode Mode)
{
    // One byte for the selection mode, then the text, then a NUL, so two bytes more than the text:
    // smColumn and "ab" give the mode byte, 'a', 'b', '\0'.
    std::string block;
    block.reserve(Text.size() + 2);
    block += static_cast<char>(Mode);
    block += Text;
    block += '\0';
    return block;
}

bool TCustomCodeEdit::DecodeClipboardBlock(std::string_view Block, TCodeSelectionMode& Mode, std::string& Text)
{
    if (Block.empty()) return false;
    const auto mode = static_cast<unsigned char>(Block[0]);
    // Mode values above smColumn are rejected, so the block is then pasted as plain text.
    if (mode > smColumn) return false;
    Mode = static_cast<TCodeSelectionMode>(mode);
    const std::string_view rest = Block.substr(1);
    // The text ends at the first NUL, or at the block's end when it has none.
    Text.assign(rest.substr(0, std::min(rest.find('\0'), rest.size())));
    return true;
}

bool TCustomCodeEdit::CanPaste() const
{
    return !ReadOnly() && HostClipboardHasText();
}

void TCustomCodeEdit::SetClipboardText(const std::string& Text)
{
    // Empty text leaves the clipboard unchanged and raises no error.
    if (Text.empty()) return;
    // A failed host copy throws ECodeEditError.
    if (!HostSetClipboard(Text, EncodeClipboardBlock(Text, FActiveSelectionMode)))
        throw ECodeEditError("Clipboard copy operation failed");
}

void TCustomCodeEdit::CopyToClipboard()
{
    if (!SelAvail()) return;
    // A column block is copied padded to its width, whatever eoTrimTrailingSpaces says.
    SetClipboardText(FActiveSelectionMode == smColumn ? ColumnBlockText(true) : SelText());
}

void TCustomCodeEdit::CutToClipboard()
{
    if (ReadOnly() || !SelAvail()) return;
    // The copy comes first; if it throws, the deletion below is not reached.
    const TCommandGuard guard(*this, true);
    // A clipboard that refuses the text leaves the selection in place.
    SetClipboardText(FActiveSelectionMode == smColumn ? ColumnBlockText(!FOptions.Contains(eoTrimTrailingSpaces))
                                                      : SelText());
    DeleteSelectionRecorded();
}

void TCustomCodeEdit::PasteFromClipboard()
{
    // Checks read-only and that the host clipboard holds text.
    if (!CanPaste()) return;
    std::string text, block;
    if (!HostGetClipboard(text, block)) return;
    TCodeSelectionMode mode = smNormal;
    std::string blockText;
    // A damaged private block pastes as the plain text.
    if (!block.empty() && DecodeClipboardBlock(block, mode, blockText))
        PasteText(blockText, true, mode);
    else
        PasteText(text, false);
}

// Pastes inside one group bracketed by crPasteBegin and crPasteEnd: the selection is removed with
// a record, line text is completed to whole lines, the caret line is padded, the text goes in with
// a crPaste record unless it is a column insert, and trims are flushed before the closing record.
void TCustomCodeEdit::PasteText(std::string_view Text, bool HasMode, TCodeSelectionMode Mode)
{
    if (ReadOnly()) return;
    std::string text(Text);
    // Nothing to paste and nothing to replace: no undo step.
    if (text.empty() && !SelectionHoldsText()) return;
    DoOnPaintTransient(ttBefore);
    {
        const TCommandGuard guard(*this, true);
        // The begin record covers the selection only when it holds text; otherwise it holds the
        // caret.
        const bool selection = SelectionHoldsText();
        AddUndo(crPasteBegin, selection ? BlockBegin() : CaretXY(), selection ? BlockEnd() : CaretXY(), "",
                FActiveSelectionMode);
        // Plain text pasted with no selection uses the control's default selection mode.
        if (!HasMode && !SelAvail()) SetActiveSelectionMode(FSelectionMode);
        const TCodeSelectionMode mode = HasMode ? Mode : FActiveSelectionMode;
        DeleteSelectionRecorded();
        // Text of a line block is whole lines.
        if (mode == smLine && !text.empty() && text.back() != '\n' && text.back() != '\r') text += "\r\n";
        // Normal text pasted in the void needs the blanks up to the caret first.
        if (mode == smNormal && !text.empty()) PadLineToCaret();
        TBufferCoord start = CaretXY();
        if (mode == smLine) start.Char = 1;
        if (!text.empty()) {
            SetSelTextPrimitive(mode, text, true);
            // Column pastes recorded their own pieces in InsertColumn.
            if (mode != smColumn) AddUndo(crPaste, start, FInsertEnd, "", smNormal);
        }
        // Flushed before the end record so the trim record lies inside the paste bracket.
        FlushTrims();
        AddUndo(crPasteEnd, CaretXY(), CaretXY(), "", FActiveSelectionMode);
        CollapseSelection();
    }
    EnsureCursorPosVisible();
    StatusChanged({scSelection});
    DoOnPaintTransient(ttAfter);
}
