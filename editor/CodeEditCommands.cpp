// The editor control's command pipeline (key translation with chords, the command events and
// the hooked handlers) and the commands that move the caret, select, scroll, switch modes, match
// brackets and handle bookmarks; word positions and word selection.
#include "editor/CodeEdit.h"

#include <algorithm>
#include <climits>

namespace {

// Key codes from the accept key to Scroll Lock: an unbound one may start a chord.
constexpr uint16_t kFirstChordKey = 30;
constexpr uint16_t kLastChordKey = 145;

const std::string& LineOf(const TCodeEditStringList& Lines, int Line)
{
    return Lines.Get(Line - 1);
}

int Length(const std::string& s)
{
    return static_cast<int>(std::min<std::size_t>(s.size(), INT_MAX - 1));
}

// Character types of the third type set for 8-bit text (letters, digits, symbols, controls), so
// that word selection classifies characters the way the system does for single-byte text.
uint16_t ByteCharType(unsigned char c)
{
    constexpr uint16_t kSymbol = 8, kHalfWidth = 64, kAlpha = 32768;
    if (c < 32 || (c >= 127 && c < 160)) return 0;
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == 170 || c == 181 || c == 186 ||
                        (c >= 192 && c != 215 && c != 247);
    if (letter) return kHalfWidth | kAlpha;
    if (c >= '0' && c <= '9') return kHalfWidth;
    return kHalfWidth | kSymbol;
}

} // namespace

// =============================================================================================
// Pipeline
// =============================================================================================

TCodeEditorCommand TCustomCodeEdit::TranslateKeyCode(uint16_t Code, TShiftState Shift, void*& /*Data*/)
{
    // A pending first key (FLastKey non-zero) is tried first as the start of a chord with this
    // key; if that finds nothing, this key is looked up on its own, so a bound single key still
    // works right after a failed chord.
    int i = FLastKey != 0 ? FKeystrokes->FindKeyChord(FLastKey, FLastShiftState, Code, Shift) : -1;
    if (i < 0) i = FKeystrokes->FindKey(Code, Shift);
    const TCodeEditorCommand result = i >= 0 ? FKeystrokes->Items(i).Command() : ecNone;
    // An unbound key in the chord range is remembered as a possible chord start and yields ecNone.
    // Any other outcome drops the pending key. For example, unbound code 75 is stored; the next
    // key either completes a chord and resets, or falls back to its own binding and resets.
    if (result == ecNone && Code >= kFirstChordKey && Code <= kLastChordKey) {
        FLastKey = Code;
        FLastShiftState = Shift;
    } else {
        FLastKey = 0;
        FLastShiftState = {};
    }
    return result;
}

// The order of steps matters. The event may rewrite Command and AChar or set Command to ecNone,
// and the before-hooks may cancel it. Only codes below ecUserFirst are executed, the after-hooks
// run only while Command is still not ecNone, and OnCommandProcessed is called in every case, with
// ecNone if the command was cancelled.
void TCustomCodeEdit::CommandProcessor(TCodeEditorCommand Command, char AChar, void* Data)
{
    DoOnProcessCommand(Command, AChar, Data);
    if (Command != ecNone) {
        NotifyHookedCommandHandlers(false, Command, AChar, Data);
        // User commands exist for the events and the hooks only.
        if (Command != ecNone && Command < ecUserFirst) ExecuteCommand(Command, AChar, Data);
        if (Command != ecNone) NotifyHookedCommandHandlers(true, Command, AChar, Data);
    }
    DoOnCommandProcessed(Command, AChar, Data);
}

void TCustomCodeEdit::DoOnProcessCommand(TCodeEditorCommand& Command, char& AChar, void* Data)
{
    // Commands at or above ecUserFirst go to OnProcessUserCommand and all others go to
    // OnProcessCommand; both handlers receive Command and AChar by reference.
    if (Command >= ecUserFirst) {
        if (OnProcessUserCommand) OnProcessUserCommand(this, Command, AChar, Data);
    } else if (OnProcessCommand) {
        OnProcessCommand(this, Command, AChar, Data);
    }
}

void TCustomCodeEdit::DoOnCommandProcessed(TCodeEditorCommand Command, char AChar, void* Data)
{
    if (OnCommandProcessed) OnCommandProcessed(this, Command, AChar, Data);
}

void TCustomCodeEdit::NotifyHookedCommandHandlers(bool AfterProcessing, TCodeEditorCommand& Command, char& AChar,
                                                   void* Data)
{
    if (!FHookedCommandHandlers || FHookedCommandHandlers->empty()) return;
    bool handled = false;
    // A handler may register or unregister handlers: walk a copy and call only those still there.
    const std::vector<THookedCommandHandlerEntry> entries = *FHookedCommandHandlers;
    for (const THookedCommandHandlerEntry& entry : entries) {
        const auto& now = *FHookedCommandHandlers;
        // An entry still counts as registered if the live list has the same event and data pair.
        const bool registered = std::any_of(now.begin(), now.end(), [&](const THookedCommandHandlerEntry& e) {
            return e.Event == entry.Event && e.Data == entry.Data;
        });
        // The handled flag is shared across the loop, so handlers after the one that set it still
        // run and see it as true.
        if (registered && entry.Event) entry.Event(this, AfterProcessing, handled, Command, AChar, Data, entry.Data);
    }
    // The cancellation is applied only after every handler has run, and it stops execution and the
    // after stage in CommandProcessor.
    if (handled) Command = ecNone;
}

void TCustomCodeEdit::ExecuteCommand(TCodeEditorCommand Command, char AChar, void* Data)
{
    const TCommandGuard guard(*this, false);
    // Edit commands get the first chance; when ExecuteEditCommand reports that it handled the
    // command, the move and selection commands below are not tried.
    if (ExecuteEditCommand(Command, AChar, Data)) return;
    // Each selecting command is its plain command offset by ecSelection, so this range test picks
    // the selecting variant and each case pair shares one handler.
    const bool select = Command >= ecSelection + ecLeft && Command <= ecSelection + ecGotoXY;
    switch (Command) {
    case ecLeft:
    case ecSelLeft:
        MoveCaretHorz(-1, select);
        break;
    case ecRight:
    case ecSelRight:
        MoveCaretHorz(1, select);
        break;
    case ecPageLeft:
    case ecSelPageLeft:
        // Page left and right move by the window width in characters.
        MoveCaretHorz(-FCharsInWindow, select);
        break;
    case ecPageRight:
    case ecSelPageRight:
        MoveCaretHorz(FCharsInWindow, select);
        break;
    case ecLineStart:
    case ecSelLineStart:
        DoHomeKey(select);
        break;
    case ecLineEnd:
    case ecSelLineEnd:
        DoEndKey(select);
        break;
    case ecUp:
    case ecSelUp:
        MoveCaretVert(-1, select);
        HostUpdate();
        break;
    case ecDown:
    case ecSelDown:
        MoveCaretVert(1, select);
        HostUpdate();
        break;
    case ecPageUp:
    case ecSelPageUp:
    case ecPageDown:
    case ecSelPageDown:
        DoPageMove(Command);
        break;
    case ecPageTop:
    case ecSelPageTop:
    case ecPageBottom:
    case ecSelPageBottom: {
        const bool top = Command == ecPageTop || Command == ecSelPageTop;
        // The target is the top visible display row or the bottom one, keeping the caret's display
        // column; max guards against a row below 1.
        const int row = top ? FTopLine : FTopLine + FLinesInWindow - 1;
        MoveCaretAndSelection(FBlockBegin, DisplayToBufferPos(DisplayCoord(DisplayX(), std::max(row, 1))), select);
        HostUpdate();
        break;
    }
    case ecEditorTop:
    case ecSelEditorTop:
        MoveCaretAndSelection(FBlockBegin, BufferCoord(1, 1), select);
        HostUpdate();
        break;
    case ecEditorBottom:
    case ecSelEditorBottom: {
        TBufferCoord last = BufferCoord(1, 1);
        // The target is just past the end of the last line; an empty buffer keeps (1, 1).
        if (FLines->Count() > 0) last = BufferCoord(Length(LineOf(*FLines, FLines->Count())) + 1, FLines->Count());
        MoveCaretAndSelection(FBlockBegin, last, select);
        HostUpdate();
        break;
    }
    case ecGotoXY:
    case ecSelGotoXY:
        // The target coordinate comes through Data; with null Data the command does nothing.
        if (Data) {
            MoveCaretAndSelection(FBlockBegin, *static_cast<const TBufferCoord*>(Data), select);
            HostUpdate();
        }
        break;
    case ecWordLeft:
    case ecSelWordLeft:
        MoveCaretAndSelection(FBlockBegin, PrevWordPos(), select);
        break;
    case ecWordRight:
    case ecSelWordRight:
        MoveCaretAndSelection(FBlockBegin, NextWordPos(), select);
        break;
    case ecSelWord:
        SetWordBlock(CaretXY());
        break;
    case ecSelectAll:
        SelectAll();
        break;
    case ecCopy:
        CopyToClipboard();
        break;
    case ecScrollUp:
    case ecScrollDown:
        DoScrollLine(Command == ecScrollUp);
        break;
    case ecScrollLeft:
        SetLeftChar(FLeftChar - 1);
        HostUpdate();
        break;
    case ecScrollRight:
        SetLeftChar(FLeftChar + 1);
        HostUpdate();
        break;
    case ecInsertMode:
        SetInsertMode(true);
        break;
    case ecOverwriteMode:
        SetInsertMode(false);
        break;
    case ecToggleMode:
        SetInsertMode(!FInsertMode);
        break;
    case ecNormalSelect:
        SetSelectionMode(smNormal);
        break;
    case ecColumnSelect:
        SetSelectionMode(smColumn);
        break;
    case ecLineSelect:
        SetSelectionMode(smLine);
        break;
    case ecMatchBracket:
        FindMatchingBracket();
        break;
    case ecContextHelp:
        DoContextHelp();
        break;
    default:
        // The ten marker commands map to bookmark numbers 0 to 9 by their offset from the first
        // code, and they work only while bookmark keys are enabled.
        if (Command >= ecGotoMarker0 && Command <= ecGotoMarker9) {
            if (FBookMarkOptions->EnableKeys()) GotoBookMark(Command - ecGotoMarker0);
        } else if (Command >= ecSetMarker0 && Command <= ecSetMarker9) {
            if (FBookMarkOptions->EnableKeys()) DoSetMarker(Command - ecSetMarker0, Data);
        }
        // Everything else (ecNone, ecCommentBlock, ecString, ecAutoCompletion, unknown codes)
        // does nothing.
        break;
    }
}

// =============================================================================================
// Moves
// =============================================================================================

void TCustomCodeEdit::MoveCaretAndSelection(const TBufferCoord& ptBefore, const TBufferCoord& ptAfter,
                                            bool SelectionCommand)
{
    // Typing before and after a move never merges into one undo step.
    if (FOptions.Contains(eoGroupUndo) && FUndoList->HasItems()) FUndoList->InsertGroupBreak();
    // The block and caret changes run under a paint lock that is released at the end.
    IncPaintLock();
    if (SelectionCommand) {
        // With no selection the anchor is the caret, wherever the stored block was left.
        if (!SelAvail()) SetBlockBegin(FBlockBegin == FBlockEnd ? CaretXY() : ptBefore);
        SetBlockEnd(ptAfter);
    } else {
        // A plain move puts the block's start at the destination instead of extending a selection.
        SetBlockBegin(ptAfter);
    }
    InternalCaretXY(ptAfter);
    DecPaintLock();
}

void TCustomCodeEdit::MoveCaretHorz(int DX, bool SelectionCommand)
{
    const TBufferCoord ptO = CaretXY();
    TBufferCoord ptDst = ptO;
    const int lineLen = Length(LineOf(*FLines, ptO.Line));
    // Without eoScrollPastEol the caret cannot pass one column beyond the line's end, and single
    // steps (DX of -1 or 1) wrap across line boundaries.
    const bool restricted = !FOptions.Contains(eoScrollPastEol);
    if (restricted && DX == -1 && ptO.Char == 1 && ptO.Line > 1) {
        // Left from column 1: the end of the previous line.
        ptDst = BufferCoord(Length(LineOf(*FLines, ptO.Line - 1)) + 1, ptO.Line - 1);
    } else if (restricted && DX == 1 && ptO.Char > lineLen && ptO.Line < FLines->Count()) {
        // Right at the end: column 1 of the next line.
        ptDst = BufferCoord(1, ptO.Line + 1);
    } else {
        // The sum is computed in 64 bits so that a large DX cannot overflow. For example, a page
        // left of 80 from column 10 gives -70, which is raised to 1.
        int64_t c = std::max<int64_t>(1, static_cast<int64_t>(ptO.Char) + DX);
        // Restricted moves stop just past the text. For example, paging right by 80 from column 2
        // on "abc" gives 82, capped to 4.
        if (restricted) c = std::min<int64_t>(c, static_cast<int64_t>(lineLen) + 1);
        ptDst.Char = static_cast<int>(std::min<int64_t>(c, INT_MAX));
    }
    MoveCaretAndSelection(FBlockBegin, ptDst, SelectionCommand);
}

void TCustomCodeEdit::MoveCaretVert(int DY, bool SelectionCommand)
{
    const TDisplayCoord ptO = DisplayXY();
    TDisplayCoord ptDst = ptO;
    // The row is widened and clamped to int before the bounds checks below.
    ptDst.Row = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(ptDst.Row) + DY, INT_MIN, INT_MAX));
    if (DY >= 0) {
        // Moving down past the last line lands on the last display row, with a minimum of row 1.
        if (RowToLine(ptDst.Row) > FLines->Count()) ptDst.Row = std::max(1, DisplayLineCount());
    } else if (ptDst.Row < 1) {
        ptDst.Row = 1;
    }
    // With eoKeepCaretX, a move that changes rows aims at the remembered column FLastCaretX
    // instead of the current column.
    if (ptO.Row != ptDst.Row && FOptions.Contains(eoKeepCaretX)) ptDst.Column = FLastCaretX;
    const TBufferCoord target = DisplayToBufferPos(ptDst);
    // Lines are single-byte text: a vertical move never steps off a trail byte.
    const bool stepAside = ptO.Row != ptDst.Row ? false : FMBCSStepAside;
    // A run of vertical moves keeps aiming at the column where it began.
    const int savedLastCaretX = FLastCaretX;
    IncPaintLock();
    MoveCaretAndSelection(FBlockBegin, target, SelectionCommand);
    DecPaintLock();
    FMBCSStepAside = stepAside;
    // The move itself may update FLastCaretX, so it is restored. For example, from column 20,
    // going down onto a 5-character line lands on column 6, and the next Down still aims at column
    // 20.
    FLastCaretX = savedLastCaretX;
}

void TCustomCodeEdit::DoHomeKey(bool Selection)
{
    // With word wrap Home goes to the start of the caret's display row.
    int newX = WordWrap() && FLines->Count() > 0 ? DisplayToBufferPos(DisplayCoord(1, DisplayY())).Char : 1;
    // The enhanced toggle applies only when the caret is on the first display row of its line.
    if (FOptions.Contains(eoEnhanceHomeKey) && LineToRow(FCaretY) == DisplayY()) {
        // Repeated Home toggles between the indentation and column 1.
        const std::string& s = LineOf(*FLines, FCaretY);
        int first = 1;
        // first ends on the first non-blank column, or on Length + 1 for a line that is all blanks
        // or empty.
        while (first <= Length(s) && (s[static_cast<std::size_t>(first - 1)] == ' ' || s[static_cast<std::size_t>(first - 1)] == '\t'))
            ++first;
        // For example, with "    foo" first is 5: from column 1 or 8 Home goes to 5, while from
        // column 5 or from inside the indentation (column 3) it goes to 1.
        newX = (FCaretX == 1 || FCaretX > first) ? first : 1;
    }
    MoveCaretAndSelection(FBlockBegin, BufferCoord(newX, FCaretY), Selection);
}

void TCustomCodeEdit::DoEndKey(bool Selection)
{
    const std::string& s = LineOf(*FLines, FCaretY);
    int newX = Length(s) + 1;
    int rowStart = 1, row = 0;
    if (WordWrap() && FLines->Count() > 0) {
        // With word wrap End goes to the end of the caret's display row, within the window.
        row = DisplayY();
        // The row's end column is capped at the window width (at least 1), so End on a wrapped row
        // stays within the window.
        const int column = std::min(FWordWrapPlugin->GetRowLength(row) + 1, std::max(FCharsInWindow, 1));
        newX = DisplayToBufferPos(DisplayCoord(column, row)).Char;
        // rowStart keeps the enhanced toggle from jumping to a trimmed end that lies on an earlier
        // row.
        rowStart = DisplayToBufferPos(DisplayCoord(1, row)).Char;
    }
    if (FOptions.Contains(eoEnhanceEndKey)) {
        // Repeated End toggles between the end of the text and the end with trailing blanks.
        int last = Length(s);
        while (last > 0 && (s[static_cast<std::size_t>(last - 1)] == ' ' || s[static_cast<std::size_t>(last - 1)] == '\t'))
            --last;
        // For example, with "foo   " newX is 7 and last is 3: End from column 7 goes to 4, and End
        // from column 4 goes to 7.
        if (FCaretX != last + 1 && last + 1 >= rowStart && last + 1 < newX) newX = last + 1;
    }
    IncPaintLock();
    MoveCaretAndSelection(FBlockBegin, BufferCoord(newX, FCaretY), Selection);
    if (row > 0 && DisplayY() != row) {
        // The end of a row that is not its line's last is where the next row starts: the caret
        // is shown at the end of its own row.
        FCaretAtEOL = true;
        FStateFlags += {TCodeStateFlag::CaretMoved};
        // These updates happen while the paint lock is still held, so the caret is repainted once
        // at the row's end.
        UpdateLastCaretX();
    }
    DecPaintLock();
}

void TCustomCodeEdit::DoPageMove(TCodeEditorCommand Command)
{
    // The page size is the window height, halved by eoHalfPageScroll and reduced by one by
    // eoScrollByOneLess. For example, 30 lines become 15, then 14.
    int counter = FLinesInWindow >> (FOptions.Contains(eoHalfPageScroll) ? 1 : 0);
    if (FOptions.Contains(eoScrollByOneLess)) --counter;
    // A window of one line still pages by one.
    counter = std::max(counter, 1);
    if (Command == ecPageUp || Command == ecSelPageUp) counter = -counter;
    // The view scrolls first and the caret then moves the same number of rows, which aims to keep
    // the caret at the same place within the window.
    SetTopLine(FTopLine + counter);
    MoveCaretVert(counter, Command == ecSelPageUp || Command == ecSelPageDown);
    HostUpdate();
}

void TCustomCodeEdit::DoScrollLine(bool Up)
{
    const int row = DisplayY();
    // The visible rows run from FTopLine to FTopLine + FLinesInWindow - 1.
    if (row < FTopLine || row >= FTopLine + FLinesInWindow) {
        // The caret is out of view: bring it back instead of scrolling.
        EnsureCursorPosVisible();
        return;
    }
    if (Up) {
        SetTopLine(FTopLine - 1);
        const int lastVisible = FTopLine + FLinesInWindow - 1;
        // Scrolling up can push the caret below the view; it is pulled back to the last visible
        // row. For example, with top 10, a 20-line window and the caret on row 29, the new top is
        // 9, the last visible row is 28, and the caret moves by -1.
        if (row > lastVisible) MoveCaretVert(lastVisible - row, false);
    } else {
        SetTopLine(FTopLine + 1);
        // Scrolling down can leave the caret above the new top, so it is moved down to the top
        // row.
        if (row < FTopLine) MoveCaretVert(FTopLine - row, false);
    }
    EnsureCursorPosVisible();
    HostUpdate();
}

// =============================================================================================
// Words
// =============================================================================================

TCodeCharSet TCustomCodeEdit::DefaultIdentChars()
{
    // The set holds ASCII letters, digits and underscore, plus codes 192 to 255 except 215 and
    // 247.
    TCodeCharSet set = MakeCharSet("_0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    for (int c = 192; c <= 255; ++c)
        if (c != 215 && c != 247) set.set(static_cast<std::size_t>(c));
    // Less the default word-break characters (none of them is in the set above).
    set &= ~MakeCharSet("!\"'()*+,-./:;=?[\\]^{}|");
    return set;
}

TCodeCharSet TCustomCodeEdit::IdentChars() const
{
    // With a highlighter, word characters are its identifier characters less its word-break
    // characters.
    if (FHighlighter) return FHighlighter->IdentifierChars() & ~FHighlighter->WordBreakChars();
    return DefaultIdentChars();
}

namespace {

TCodeCharSet SeparatorsOf(const TCodeCharSet& Ident)
{
    // Separators are everything that is not an identifier character, except character 0, which is
    // never a separator.
    TCodeCharSet set = ~Ident;
    set.reset(0);
    return set;
}

} // namespace

TBufferCoord TCustomCodeEdit::NextWordPos()
{
    return NextWordPosEx(CaretXY());
}

TBufferCoord TCustomCodeEdit::NextWordPosEx(const TBufferCoord& XY)
{
    int cx = XY.Char, cy = XY.Line;
    // Positions outside the buffer's lines are returned unchanged.
    if (cy >= 1 && cy <= FLines->Count()) {
        const TCodeCharSet ident = IdentChars();
        const std::string& line = LineOf(*FLines, cy);
        const int len = Length(line);
        // Both the last character and anything beyond it count as the end; on the buffer's last
        // line the position stays as it is.
        if (cx >= len) {
            // At or beyond the last character: the first word of the next line.
            if (cy < FLines->Count()) {
                const std::string& next = LineOf(*FLines, cy + 1);
                ++cy;
                // A scan result of 0 means no identifier character was found, and the caret then
                // lands on column 1 of the next line.
                cx = std::max(1, ScanForCharInSet(next, 1, ident));
            }
        } else {
            // From inside a word, the scan first skips to the next separator, then to the next
            // identifier character, and returns len + 1 if none is left. For example, on "foo bar"
            // from column 2 the separator is at 4 and the result is 5.
            if (cx >= 1 && ident.test(static_cast<unsigned char>(line[static_cast<std::size_t>(cx - 1)])))
                cx = ScanForCharInSet(line, cx, SeparatorsOf(ident));
            if (cx > 0) cx = ScanForCharInSet(line, std::max(cx, 1), ident);
            if (cx == 0) cx = len + 1;
        }
    }
    return BufferCoord(cx, cy);
}

TBufferCoord TCustomCodeEdit::WordStart()
{
    return WordStartEx(CaretXY());
}

TBufferCoord TCustomCodeEdit::WordStartEx(const TBufferCoord& XY)
{
    int cx = XY.Char;
    const int cy = XY.Line;
    if (cy >= 1 && cy <= FLines->Count()) {
        const std::string& line = LineOf(*FLines, cy);
        // Columns beyond the text are treated as just past its end.
        cx = std::min(cx, Length(line) + 1);
        if (cx > 1) {
            const TCodeCharSet separators = SeparatorsOf(IdentChars());
            // If the character before the caret belongs to a word, the start is found by scanning
            // back to a separator and stepping past it; with no separator the scan gives 0, so the
            // start is 1. For example, on "foo bar" from column 7 the result is 5.
            if (!separators.test(static_cast<unsigned char>(line[static_cast<std::size_t>(cx - 2)])))
                cx = ScanBackForCharInSet(line, cx - 1, separators) + 1;
        }
    }
    return BufferCoord(cx, cy);
}

TBufferCoord TCustomCodeEdit::WordEnd()
{
    return WordEndEx(CaretXY());
}

TBufferCoord TCustomCodeEdit::WordEndEx(const TBufferCoord& XY)
{
    int cx = XY.Char;
    const int cy = XY.Line;
    if (cy >= 1 && cy <= FLines->Count()) {
        const std::string& line = LineOf(*FLines, cy);
        // The end is the next separator at or after the column, or Length + 1 if there is none or
        // the column is below 1.
        cx = cx >= 1 ? ScanForCharInSet(line, cx, SeparatorsOf(IdentChars())) : 0;
        if (cx == 0) cx = Length(line) + 1;
    }
    return BufferCoord(cx, cy);
}

TBufferCoord TCustomCodeEdit::PrevWordPos()
{
    return PrevWordPosEx(CaretXY());
}

TBufferCoord TCustomCodeEdit::PrevWordPosEx(const TBufferCoord& XY)
{
    int cx = XY.Char, cy = XY.Line;
    if (cy >= 1 && cy <= FLines->Count()) {
        const std::string& line = LineOf(*FLines, cy);
        cx = std::min(cx, Length(line) + 1);
        if (cx <= 1) {
            // From column 1: the end of the previous line.
            if (cy > 1) {
                --cy;
                cx = Length(LineOf(*FLines, cy)) + 1;
            }
        } else {
            const TCodeCharSet ident = IdentChars();
            const TCodeCharSet separators = SeparatorsOf(ident);
            // From just after separators, the scan first goes back over them to the previous
            // word's last character, then back to that word's start. For example, on "foo  bar"
            // from column 6 it finds 3 and then 1.
            if (separators.test(static_cast<unsigned char>(line[static_cast<std::size_t>(cx - 2)])))
                cx = ScanBackForCharInSet(line, cx - 1, ident);
            if (cx > 0) cx = ScanBackForCharInSet(line, cx - 1, separators) + 1;
            // Only the first scan can give 0, because the second adds 1. A 0 means no word lies
            // before the caret on this line, so the result is the end of the previous line, or
            // column 1 on the first line.
            if (cx == 0) {
                if (cy > 1) {
                    --cy;
                    cx = Length(LineOf(*FLines, cy)) + 1;
                } else {
                    cx = 1;
                }
            }
        }
    }
    return BufferCoord(cx, cy);
}

std::string TCustomCodeEdit::GetWordAtRowCol(const TBufferCoord& XY) const
{
    if (XY.Line < 1 || XY.Line > FLines->Count()) return std::string();
    // The word-position helpers are not const, so they are reached through a const_cast.
    auto* self = const_cast<TCustomCodeEdit*>(this);
    const int start = self->WordStartEx(XY).Char;
    const int end = self->WordEndEx(XY).Char;
    const std::string& line = LineOf(*FLines, XY.Line);
    // A caret directly after a word still yields that word. For example, on "foo bar" at column 4
    // the start is 1, the end is 4 and the result is "foo"; a caret amid separators gives end <=
    // start and so an empty string.
    if (start < 1 || end <= start || start > Length(line)) return std::string();
    return line.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(std::min(end, Length(line) + 1) - start));
}

void TCustomCodeEdit::SetWordBlock(TBufferCoord Value)
{
    // Past-EOL scrolling without word wrap allows columns up to FMaxScrollWidth + 1, with the + 1
    // skipped at INT_MAX to avoid overflow; otherwise the column only has to be at least 1.
    if (FOptions.Contains(eoScrollPastEol) && !WordWrap())
        Value.Char = ClampValue(Value.Char, 1, FMaxScrollWidth < INT_MAX ? FMaxScrollWidth + 1 : INT_MAX);
    else
        Value.Char = std::max(Value.Char, 1);
    Value.Line = ClampValue(Value.Line, 1, std::max(FLines->Count(), 1));
    // The appended space makes the column just past the text addressable, and len counts that
    // space.
    const std::string s = LineOf(*FLines, Value.Line) + " ";
    const int len = Length(s);
    if (len < Value.Char) {
        // Past the end of the line: nothing to select.
        SetCaretXY(BufferCoord(len, Value.Line));
        return;
    }
    // The highlighter's identifier characters, or the default ones without a highlighter.
    const TCodeCharSet wordChars = FHighlighter ? FHighlighter->IdentifierChars() : DefaultIdentChars();
    auto typeAt = [&s](int i) { return ByteCharType(static_cast<unsigned char>(s[static_cast<std::size_t>(i - 1)])); };
    constexpr uint16_t kSymbol = 8;
    // The reference type is taken from the character at the column; if that is a symbol, it is
    // taken from the character before, so a column just after a word still selects the word.
    uint16_t reference = typeAt(Value.Char);
    if ((reference & kSymbol) && Value.Char > 1) reference = typeAt(Value.Char - 1);
    auto isBreak = [&](int i) {
        const unsigned char c = static_cast<unsigned char>(s[static_cast<std::size_t>(i - 1)]);
        const uint16_t type = ByteCharType(c);
        // Characters of classes 1 and 2 break where they are not word characters, classes 5 and 9
        // always break, and other classes break where their type differs from the reference.
        switch (CharClassFromType(type)) {
        case 1:
        case 2: return !wordChars.test(c);
        case 5:
        case 9: return true;
        default: return type != reference;
        }
    };
    // The word ends at the first break at or after the column, or at len if there is none.
    int wordEnd = len;
    for (int i = Value.Char; i <= len; ++i)
        if (isBreak(i)) {
            wordEnd = i;
            break;
        }
    // The word starts just after the nearest break before the column, or at 1 if there is none.
    int wordStart = 1;
    for (int i = Value.Char - 1; i >= 1; --i)
        if (isBreak(i)) {
            wordStart = i + 1;
            break;
        }
    // The caret goes to the word's end, and the block runs from wordStart to wordEnd on the same
    // line.
    SetCaretAndSelection(BufferCoord(wordEnd, Value.Line), BufferCoord(wordStart, Value.Line),
                         BufferCoord(wordEnd, Value.Line));
    InvalidateLine(Value.Line);
    StatusChanged({scSelection});
}

void TCustomCodeEdit::DoContextHelp()
{
    if (OnContextHelp) OnContextHelp(this, GetWordAtRowCol(CaretXY()));
}

// =============================================================================================
// Brackets
// =============================================================================================

TBufferCoord TCustomCodeEdit::GetMatchingBracket()
{
    return GetMatchingBracketEx(CaretXY());
}

TBufferCoord TCustomCodeEdit::GetMatchingBracketEx(const TBufferCoord& APoint)
{
    return GetMatchingBracketEx(APoint, false);
}

TBufferCoord TCustomCodeEdit::GetMatchingBracketEx(const TBufferCoord& APoint, bool /*AdjustMBCS*/)
{
    // Pairs sit side by side, so an even index is an opener that searches forward and index ^ 1 is
    // its partner. For example, '[' at index 2 pairs with ']' at 3, and '>' at 7 searches back for
    // '<' at 6.
    static constexpr char kBrackets[] = "()[]{}<>";
    const TBufferCoord none = BufferCoord(0, 0);
    // (0, 0) means there is no bracket at the position or no match.
    if (APoint.Line < 1 || APoint.Line > FLines->Count()) return none;
    const std::string& first = LineOf(*FLines, APoint.Line);
    if (APoint.Char < 1 || APoint.Char > Length(first)) return none;
    const char test = first[static_cast<std::size_t>(APoint.Char - 1)];
    const char* hit = std::find(kBrackets, kBrackets + 8, test);
    if (hit == kBrackets + 8) return none;
    const int index = static_cast<int>(hit - kBrackets);
    const char same = kBrackets[index], partner = kBrackets[index ^ 1];
    const bool forward = index % 2 == 0;

    // Occurrences inside strings and comments do not count; a line's tokens are read once.
    TCodeHighlighterAttributes* stringAttr = FHighlighter ? FHighlighter->RoleAttribute(CODE_ATTRI_STRING) : nullptr;
    TCodeHighlighterAttributes* commentAttr = FHighlighter ? FHighlighter->RoleAttribute(CODE_ATTRI_COMMENT) : nullptr;
    int tokensLine = 0;
    std::vector<TTokenRun> tokens;
    // Token runs are cached for one line at a time in tokens and tokensLine; run starts are
    // 0-based, hence x - 1.
    auto ignored = [&](int line, int x) {
        // Without a highlighter, or when it has neither a string nor a comment attribute, no
        // occurrence is ignored.
        if (!FHighlighter || (!stringAttr && !commentAttr)) return false;
        if (tokensLine != line) {
            HighlightTokens(line, tokens);
            tokensLine = line;
        }
        for (const TTokenRun& t : tokens)
            if (x - 1 >= t.Start && x - 1 < t.Start + t.Length)
                return t.Attr && (t.Attr == stringAttr || t.Attr == commentAttr);
        return false;
    };

    // level counts open pairs: the same bracket adds 1 and the partner subtracts 1, and 0 is the
    // match. For example, on "((a))" from column 1, column 2 gives 2, column 4 gives 1 and column
    // 5 gives 0, so the result is (5, line).
    int level = 1;
    if (forward) {
        for (int y = APoint.Line; y <= FLines->Count(); ++y) {
            const std::string& s = LineOf(*FLines, y);
            // On the starting line the scan begins one column past the bracket; later lines start
            // at column 1.
            for (int x = y == APoint.Line ? APoint.Char + 1 : 1; x <= Length(s); ++x) {
                const char c = s[static_cast<std::size_t>(x - 1)];
                if ((c != same && c != partner) || ignored(y, x)) continue;
                level += c == same ? 1 : -1;
                if (level == 0) return BufferCoord(x, y);
            }
        }
    } else {
        for (int y = APoint.Line; y >= 1; --y) {
            const std::string& s = LineOf(*FLines, y);
            // Backward scans start one column before the bracket on its line, and at the end of
            // each earlier line.
            for (int x = y == APoint.Line ? APoint.Char - 1 : Length(s); x >= 1; --x) {
                const char c = s[static_cast<std::size_t>(x - 1)];
                if ((c != same && c != partner) || ignored(y, x)) continue;
                level += c == same ? 1 : -1;
                if (level == 0) return BufferCoord(x, y);
            }
        }
    }
    return none;
}

void TCustomCodeEdit::FindMatchingBracket()
{
    const TBufferCoord p = GetMatchingBracket();
    // Without a partner the caret stays where it is.
    if (p.Char > 0 && p.Line > 0) SetCaretXY(p);
}

// =============================================================================================
// Bookmarks and marks
// =============================================================================================

void TCustomCodeEdit::DoSetMarker(int BookMark, const void* Data)
{
    // The marker goes at the coordinate passed in Data, or at the caret when Data is null.
    const TBufferCoord p = Data ? *static_cast<const TBufferCoord*>(Data) : CaretXY();
    if (TCodeEditMark* mark = FBookMarks[BookMark]) {
        // The same key on the same line takes the bookmark away; on another line it moves.
        const bool move = mark->Line() != p.Line;
        ClearBookMark(BookMark);
        if (move) SetBookMark(BookMark, p.Char, p.Line);
    } else {
        SetBookMark(BookMark, p.Char, p.Line);
    }
}

void TCustomCodeEdit::SetBookMark(int BookMark, int X, int Y)
{
    if (BookMark < 0 || BookMark > 9) return;
    if (Y < 1 || Y > std::max(1, FLines->Count())) return;
    // The new mark is held by mark until the mark list takes it.
    auto mark = std::make_unique<TCodeEditMark>(this);
    mark->SetLine(Y);
    mark->SetChar(X);
    mark->SetImageIndex(BookMark);
    mark->SetBookmarkNumber(BookMark);
    mark->SetVisible(true);
    // The mark uses the internal image when no bookmark image list is set.
    mark->SetInternalImage(FBookMarkOptions->BookmarkImages() == nullptr);
    TCodeEditMark* placed = mark.get();
    // The handler may replace the mark or set the pointer to null; null cancels the placement, and
    // mark then frees the unused mark.
    if (OnPlaceBookmark) OnPlaceBookmark(this, placed);
    if (!placed) return;
    // A mark the handler put in place of ours passes to the editor.
    if (placed != mark.get()) mark.reset(placed);
    // A bookmark already using this number is cleared, with its handler notified, before the new
    // one takes the slot.
    if (FBookMarks[BookMark]) ClearBookMark(BookMark);
    FBookMarks[BookMark] = placed;
    // The mark list owns the mark, and FBookMarks keeps only a raw pointer to it.
    FMarkList->Add(std::move(mark));
}

void TCustomCodeEdit::ClearBookMark(int BookMark)
{
    if (BookMark < 0 || BookMark > 9 || !FBookMarks[BookMark]) return;
    TCodeEditMark* mark = FBookMarks[BookMark];
    // The handler is notified while the mark is still in the list and in its slot.
    if (OnClearBookmark) OnClearBookmark(this, mark);
    // The mark taken out of the list is held in owned until the function returns, after its slot
    // is emptied.
    auto owned = FMarkList->Extract(FBookMarks[BookMark]);
    FBookMarks[BookMark] = nullptr;
}

void TCustomCodeEdit::GotoBookMark(int BookMark)
{
    if (BookMark < 0 || BookMark > 9 || !FBookMarks[BookMark]) return;
    const TCodeEditMark* mark = FBookMarks[BookMark];
    // A bookmark whose line is no longer in the buffer is ignored.
    if (mark->Line() < 1 || mark->Line() > FLines->Count()) return;
    IncPaintLock();
    SetCaretXYEx(false, BufferCoord(mark->Char(), mark->Line()));
    EnsureCursorPosVisibleEx(true);
    // Any old selection is repainted, then the block collapses to the caret.
    if (SelAvail()) InvalidateSelection();
    FBlockBegin = FBlockEnd = CaretXY();
    StatusChanged({scSelection});
    DecPaintLock();
}

bool TCustomCodeEdit::GetBookMark(int BookMark, int& X, int& Y) const
{
    // On false, X and Y are left unchanged.
    if (BookMark < 0 || BookMark > 9 || !FBookMarks[BookMark]) return false;
    X = FBookMarks[BookMark]->Char();
    Y = FBookMarks[BookMark]->Line();
    return true;
}

bool TCustomCodeEdit::IsBookmark(int BookMark) const
{
    return BookMark >= 0 && BookMark <= 9 && FBookMarks[BookMark] != nullptr;
}

void TCustomCodeEdit::DoLinesInserted(int FirstLine, int Count)
{
    if (Count <= 0) return;
    for (int i = 0; i < FMarkList->Count(); ++i) {
        TCodeEditMark* mark = FMarkList->Items(i);
        if (mark->Line() >= FirstLine) mark->SetLine(mark->Line() + Count);
    }
    if (FPlugins)
        for (TCodeEditPlugin* plugin : *FPlugins) plugin->LinesInserted(FirstLine, Count);
}

void TCustomCodeEdit::DoLinesDeleted(int FirstLine, int Count)
{
    if (Count <= 0) return;
    for (int i = 0; i < FMarkList->Count(); ++i) {
        TCodeEditMark* mark = FMarkList->Items(i);
        if (mark->Line() >= FirstLine + Count)
            mark->SetLine(mark->Line() - Count);
        else if (mark->Line() > FirstLine)
            mark->SetLine(FirstLine);
    }
    // Plugins are told after the marks have been adjusted.
    if (FPlugins)
        for (TCodeEditPlugin* plugin : *FPlugins) plugin->LinesDeleted(FirstLine, Count);
}
