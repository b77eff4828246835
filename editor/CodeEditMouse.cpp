// The editor control and the mouse: placing the caret, selecting by dragging with auto-scroll,
// double-click word selection, gutter clicks, the pointer's shape, drag and drop of text between
// editors (move and copy) and files dropped on the editor.
#include "editor/CodeEdit.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool Before(const TBufferCoord& a, const TBufferCoord& b)
{
    return a.Line < b.Line || (a.Line == b.Line && a.Char < b.Char);
}

// While dropped text is inserted: eoScrollPastEol on, both undo lists locked.
class TDropInsertion {
public:
    TDropInsertion(TCodeEditorOptions& Options, TCodeEditUndoList& Undo, TCodeEditUndoList& Redo)
        : FOptions(Options), FUndo(Undo), FRedo(Redo), FPastEol(Options.Contains(eoScrollPastEol))
    {
        FOptions += {eoScrollPastEol};
        FUndo.Lock();
        FRedo.Lock();
    }
    ~TDropInsertion()
    {
        FUndo.Unlock();
        FRedo.Unlock();
        if (!FPastEol) FOptions -= {eoScrollPastEol};
    }
    TDropInsertion(const TDropInsertion&) = delete;
    TDropInsertion& operator=(const TDropInsertion&) = delete;

private:
    TCodeEditorOptions& FOptions;
    TCodeEditUndoList& FUndo;
    TCodeEditUndoList& FRedo;
    bool FPastEol;
};

} // namespace

// ---- Buttons

void TCustomCodeEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    const TBufferCoord oldBegin = FBlockBegin, oldEnd = FBlockEnd;
    bool hadSelection = false;
    if (Button == mbLeft && SelAvail()) {
        hadSelection = true;
        FMouseDownX = X;
        FMouseDownY = Y;
    }
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
    // The second press of a double click: DblClick has selected the word.
    if (Button == mbLeft && Shift.Contains(ssDouble)) return;
    FKbdHandler->FireMouseDown(this, Button, Shift, X, Y);

    if (Button == mbLeft) {
        ComputeCaret(X, Y);
    } else if (Button == mbRight) {
        if (!FOptions.Contains(eoRightMouseMovesCursor)) return;
        // A right click on the selection keeps it (a context menu works on it).
        if (IsPointInSelection(DisplayToBufferPos(PixelsToRowColumn(X, Y)))) return;
        InvalidateSelection();
        FBlockBegin = FBlockEnd = BlockBegin();
        ComputeCaret(X, Y);
    }

    bool dragMayStart = false;
    if (Button == mbLeft) {
        // Placing the caret does not change the selection; the block is decided below.
        FBlockBegin = oldBegin;
        FBlockEnd = oldEnd;
        FMouseCapture = true;
        FStateFlags -= {TCodeStateFlag::DragPending};
        dragMayStart = hadSelection && FOptions.Contains(eoDragDropEditing) && X >= FGutterWidth + 2 &&
                       FSelectionMode == smNormal &&
                       IsPointInSelection(DisplayToBufferPos(PixelsToRowColumn(X, Y)));
    }
    if (dragMayStart) {
        FStateFlags += {TCodeStateFlag::DragPending};
    } else if (!FStateFlags.Contains(TCodeStateFlag::DoubleClicked)) {
        if (Shift.Contains(ssShift)) {
            SetBlockEnd(CaretXY());
        } else {
            if (FOptions.Contains(eoAltSetsColumnMode) && FActiveSelectionMode != smLine)
                SetSelectionMode(Shift.Contains(ssAlt) ? smColumn : smNormal);
            SetBlockBegin(CaretXY());
        }
    }

    if (X < FGutterWidth) {
        FStateFlags += {TCodeStateFlag::GutterClickPending};
        if (Button == mbRight) DoOnGutterClick(Button, X, Y);
    }
    SetFocus(); // a registered focus control takes it instead of the editor
}

void TCustomCodeEdit::MouseMove(TShiftState Shift, int X, int Y)
{
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
    if (FMouseCapture && FStateFlags.Contains(TCodeStateFlag::DragPending)) {
        const int distance = HostDragThreshold();
        if (std::abs(FMouseDownX - X) >= distance || std::abs(FMouseDownY - Y) >= distance) {
            FStateFlags -= {TCodeStateFlag::DragPending};
            // The drag has the mouse now: auto-scroll moves only the caret, not the selection.
            FMouseCapture = false;
            FDragging = true;
            HostBeginDrag();
        }
        return;
    }
    if (!Shift.Contains(ssLeft) || !FMouseCapture) return;
    ComputeScroll(X, Y);
    TDisplayCoord d = PixelsToNearestRowColumn(X, Y);
    d.Row = ClampValue(d.Row, 1, DisplayLineCount());
    // While the timer scrolls in a direction it also moves the caret that way.
    if (FScrollDeltaX != 0) d.Column = DisplayX();
    if (FScrollDeltaY != 0) d.Row = DisplayY();
    InternalCaretXY(DisplayToBufferPos(d));
    SetBlockEnd(CaretXY());
    if (FStateFlags.Contains(TCodeStateFlag::GutterClickPending) && FCaretY != FBlockBegin.Line)
        FStateFlags += {TCodeStateFlag::GutterDragging};
}

void TCustomCodeEdit::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
    FKbdHandler->FireMouseUp(this, Button, Shift, X, Y);
    FScrollTimerEnabled = false;
    HostStopScrollTimer();
    FMouseCapture = false;

    const TCodeStateFlags done = {TCodeStateFlag::DoubleClicked, TCodeStateFlag::GutterClickPending,
                                  TCodeStateFlag::GutterDragging};
    if (FStateFlags.Contains(TCodeStateFlag::GutterClickPending) && X < FGutterWidth && Button != mbRight) {
        DoOnGutterClick(Button, X, Y);
        FStateFlags -= done;
        return;
    }
    if (FStateFlags.Contains(TCodeStateFlag::DragPending) && !FStateFlags.Contains(TCodeStateFlag::DoubleClicked)) {
        // A press on the selection that did not become a drag places the caret.
        ComputeCaret(X, Y);
        if (!Shift.Contains(ssShift)) SetBlockBegin(CaretXY());
        SetBlockEnd(CaretXY());
        FStateFlags -= {TCodeStateFlag::DragPending};
    }
    FStateFlags -= done;
}

void TCustomCodeEdit::DblClick(int X, int /*Y*/)
{
    if (X < FGutterWidth + 2) {
        if (OnDblClick) OnDblClick(this);
        return;
    }
    // The first press of the double click placed the caret.
    if (!FOptions.Contains(eoNoSelection)) SetWordBlock(CaretXY());
    if (OnDblClick) OnDblClick(this);
    FStateFlags += {TCodeStateFlag::DoubleClicked};
    FMouseCapture = false;
}

// ---- Auto-scroll

void TCustomCodeEdit::ComputeScroll(int X, int Y)
{
    if (!FMouseCapture && !FDragging) {
        FScrollTimerEnabled = false;
        HostStopScrollTimer();
        return;
    }
    QRect bounds(FGutterWidth, 0, FCharsInWindow * FCharWidth, FLinesInWindow * FLineHeight);
    if (FBorderStyle == bsNone) bounds.adjust(2, 2, -2, -2);
    // Right and bottom are the first pixels outside.
    const int left = bounds.left(), right = bounds.left() + bounds.width();
    const int top = bounds.top(), bottom = bounds.top() + bounds.height();
    FScrollDeltaX = 0;
    FScrollDeltaY = 0;
    if (FCharWidth > 0) {
        if (X < left)
            FScrollDeltaX = (X - left) / FCharWidth - 1;
        else if (X >= right)
            FScrollDeltaX = (X - right) / FCharWidth + 1;
    }
    if (FLineHeight > 0) {
        if (Y < top)
            FScrollDeltaY = (Y - top) / FLineHeight - 1;
        else if (Y >= bottom)
            FScrollDeltaY = (Y - bottom) / FLineHeight + 1;
    }
    const bool run = FScrollDeltaX != 0 || FScrollDeltaY != 0;
    if (run && !FScrollTimerEnabled) {
        FScrollTimerEnabled = true;
        HostStartScrollTimer(FScrollTimerInterval);
    } else if (!run && FScrollTimerEnabled) {
        FScrollTimerEnabled = false;
        HostStopScrollTimer();
    }
}

void TCustomCodeEdit::ScrollTimerHandler()
{
    const QPoint pt = HostPointerPos();
    TDisplayCoord d = PixelsToRowColumn(pt.x(), pt.y());
    d.Row = ClampValue(d.Row, 1, DisplayLineCount());
    if (FScrollDeltaX != 0) {
        SetLeftChar(FLeftChar + FScrollDeltaX);
        d.Column = FLeftChar;
        if (FScrollDeltaX > 0) d.Column += FCharsInWindow;
    }
    if (FScrollDeltaY != 0) {
        if (HostShiftState().Contains(ssShift))
            SetTopLine(FTopLine + FScrollDeltaY * FLinesInWindow);
        else
            SetTopLine(FTopLine + FScrollDeltaY);
        int row = FTopLine;
        if (FScrollDeltaY > 0) row += FLinesInWindow - 1;
        d.Row = ClampValue(row, 1, DisplayLineCount());
    }
    const TBufferCoord p = DisplayToBufferPos(d);
    if (p != CaretXY()) {
        IncPaintLock();
        InternalCaretXY(p);
        if (FMouseCapture) SetBlockEnd(CaretXY());
        DecPaintLock();
    }
    ComputeScroll(pt.x(), pt.y());
}

// ---- Gutter and pointer

void TCustomCodeEdit::DoOnGutterClick(TMouseButton Button, int X, int Y)
{
    if (!OnGutterClick) return;
    // The line of the clicked row (a wrapped line has several rows).
    const int row = PixelsToRowColumn(X, Y).Row;
    const int line = FWordWrapPlugin ? RowToLine(row) : row;
    if (line > FLines->Count()) return;
    constexpr int kMaxMarks = 16;
    TCodeEditMark* clicked = nullptr;
    int offset = 0, seen = 0;
    for (int i = 0; i < FMarkList->Count() && seen < kMaxMarks; ++i) {
        TCodeEditMark* mark = FMarkList->Items(i);
        if (mark->Line() != line) continue;
        ++seen;
        offset += FBookMarkOptions->Xoffset();
        if (X < offset) {
            clicked = mark;
            break;
        }
    }
    OnGutterClick(this, Button, X, Y, line, clicked);
}

void TCustomCodeEdit::UpdateMouseCursor()
{
    const QPoint pt = HostPointerPos();
    Qt::CursorShape cursor;
    if (pt.x() < FGutterWidth) {
        cursor = FGutter->Cursor();
    } else {
        const TBufferCoord p = DisplayToBufferPos(PixelsToRowColumn(pt.x(), pt.y()));
        cursor = FCursor;
        // Over the selection a press would drag it.
        if (FOptions.Contains(eoDragDropEditing) && !FMouseCapture && IsPointInSelection(p))
            cursor = Qt::ArrowCursor;
        if (OnMouseCursor) OnMouseCursor(this, p, cursor);
    }
    // Plug-ins follow the pointer through the mouse-move chain.
    FKbdHandler->FireMouseMove(this, HostShiftState(), pt.x(), pt.y());
    HostSetCursor(cursor);
}

void TCustomCodeEdit::WMCaptureChanged()
{
    FScrollTimerEnabled = false;
    HostStopScrollTimer();
    FMouseCapture = false;
}

// ---- Drag and drop

bool TCustomCodeEdit::DropMovesText(const TCustomCodeEdit* Source, TShiftState Shift) const
{
    if (!Source || Source->ReadOnly()) return false;
    if (Source == this) return !Shift.Contains(ssCtrl);
    return Shift.Contains(ssShift);
}

void TCustomCodeEdit::DragOver(TCustomCodeEdit* Source, int X, int Y, TDragState State, TShiftState /*Shift*/,
                               bool& Accept)
{
    if (OnDragOver) OnDragOver(this, Source, X, Y, State, Accept);
    if (!Source || ReadOnly()) return;
    Accept = true;
    if (Source != this) {
        ComputeCaret(X, Y);
        return;
    }
    if (State == dsDragLeave) {
        // Back to where the drag began; the text no longer scrolls under a pointer that left.
        FScrollTimerEnabled = false;
        HostStopScrollTimer();
        ComputeCaret(FMouseDownX, FMouseDownY);
        return;
    }
    TDisplayCoord d = PixelsToNearestRowColumn(X, Y);
    d.Column = ClampValue(d.Column, FLeftChar, FLeftChar + std::max(FCharsInWindow, 1) - 1);
    d.Row = ClampValue(d.Row, FTopLine, FTopLine + std::max(FLinesInWindow, 1) - 1);
    d.Row = ClampValue(d.Row, 1, DisplayLineCount());
    InternalCaretXY(DisplayToBufferPos(d));
    ComputeScroll(X, Y);
}

void TCustomCodeEdit::DragCanceled()
{
    FScrollTimerEnabled = false;
    HostStopScrollTimer();
}

void TCustomCodeEdit::EndDrag(bool Dropped)
{
    FDragging = false;
    FMouseCapture = false;
    if (!Dropped) DragCanceled();
    // A drop ends the auto-scroll too.
    FScrollTimerEnabled = false;
    HostStopScrollTimer();
}

void TCustomCodeEdit::DragDrop(TCustomCodeEdit* Source, int X, int Y, TShiftState Shift)
{
    if (ReadOnly() || !Source || !Source->SelAvail()) {
        if (OnDragDrop) OnDragDrop(this, Source, X, Y);
        return;
    }
    TCommandGuard guard(*this, false);
    if (OnDragDrop) OnDragDrop(this, Source, X, Y);
    ComputeCaret(X, Y);
    TBufferCoord newPos = CaretXY();
    const bool sameEditor = Source == this;
    const bool move = DropMovesText(Source, Shift);
    bool drop = true, dropAfter = false;
    const TBufferCoord b = Source->BlockBegin(), e = Source->BlockEnd();
    if (sameEditor) {
        // A copy may land at either end of its own selection; a move into it does nothing.
        dropAfter = Before(e, newPos) || (!move && newPos == e);
        drop = dropAfter || Before(newPos, b) || (!move && newPos == b);
    }
    if (!drop) return;

    TCommandGuard undoBlock(*this, true);
    const std::string text = Source->SelText();
    if (move) {
        if (sameEditor) {
            DeleteSelectionRecorded();
            if (dropAfter) {
                // The deleted text stood before the drop point: its lines joined b's line.
                if (newPos.Line == e.Line) newPos.Char -= e.Char - b.Char;
                newPos.Line -= e.Line - b.Line;
            }
        } else {
            TCommandGuard sourceGuard(*Source, true);
            Source->DeleteSelectionRecorded();
        }
    }
    {
        // The text goes in unrecorded, where it was dropped (also beyond a line's end); one record
        // below covers it.
        TDropInsertion insertion(FOptions, *FUndoList, *FRedoList);
        InternalCaretXY(newPos);
        SetBlockBegin(newPos);
        SetSelText(text);
    }
    AddUndo(sameEditor ? crDragDropInsert : crInsert, newPos, BlockEnd(), SelText(), FActiveSelectionMode);
    SetBlockEnd(CaretXY());
    CommandProcessor(ecSelGotoXY, '\0', &newPos);
}

void TCustomCodeEdit::WMDropFiles(const std::vector<std::string>& Files, int X, int Y)
{
    // Names of any length are passed whole.
    if (OnDropFiles) OnDropFiles(this, X, Y, Files);
}
