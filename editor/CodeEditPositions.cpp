// The editor control's geometry: buffer, display and pixel positions, window metrics, the caret
// (rules, shapes, placement), the selection model and its text, and scrolling with the scroll
// bars, the scroll hint, the mouse wheel and word wrap.
#include "editor/CodeEdit.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Returns the first tab among the n bytes at p, or null when there is none, so the column walks
// below can skip each run without tabs in one step.
const char* FindTab(const char* p, std::size_t n)
{
    return static_cast<const char*>(std::memchr(p, '\t', n));
}

// Range, page and position of a scroll bar over N units of which Page show from Pos; beyond
// MAX_SCROLL units the bar is scaled. With HideShow a bar with nothing to scroll is hidden.
TCodeScrollBarInfo ScrollBarRange(int N, int Page, int Pos, bool HideShow)
{
    TCodeScrollBarInfo info;
    // DisableNoScroll is set exactly when HideShow is off: the bar is then never hidden by this
    // function.
    info.DisableNoScroll = !HideShow;
    const bool scaled = N > MAX_SCROLL;
    if (scaled) {
        info.Min = 0;
        info.Max = MAX_SCROLL;
        // Page and Pos are scaled by MAX_SCROLL/N, e.g. N = 2*MAX_SCROLL and Page = 50 give a page
        // of 25 units.
        info.Page = MulDiv(MAX_SCROLL, Page, N);
        info.Pos = MulDiv(MAX_SCROLL, Pos, N);
    } else {
        // Unscaled ranges are 1-based like FLeftChar and FTopLine, and run to at least 1, so an
        // empty text still gives the range 1..1.
        info.Min = 1;
        info.Max = std::max(1, N);
        info.Page = Page;
        info.Pos = Pos;
    }
    // A scaled bar always stays visible. An unscaled one is hidden only with HideShow when the
    // whole range fits the page, e.g. N = 30 and Page = 40.
    info.Visible = !(HideShow && !scaled && N <= Page);
    return info;
}

} // namespace

// ---- Columns of one line (tabs expanded), without building the expanded line

int TCustomCodeEdit::CharIndexToDisplayColumn(int Line, int Char) const
{
    // Character 1 and anything before it sit in column 1, and the line is not read.
    if (Char <= 1) return 1;
    const std::string& s = FLines->Get(Line - 1);
    const std::size_t len = s.size();
    // n counts only the characters that exist before Char. Positions past the end of the line are
    // added after the loop.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(Char - 1), len);
    int64_t x = 0;
    std::size_t pos = 0;
    while (pos < n) {
        const char* t = FindTab(s.data() + pos, n - pos);
        if (!t) {
            x += static_cast<int64_t>(n - pos);
            break;
        }
        const std::size_t tp = static_cast<std::size_t>(t - s.data());
        x += static_cast<int64_t>(tp - pos);
        // A tab advances x to the next multiple of FTabWidth, which must be non-zero here. With
        // width 4, "ab\tc" and Char 4: x becomes 2 after "ab", then 4 after the tab, and the
        // function returns column 5.
        x += FTabWidth - x % FTabWidth;
        pos = tp + 1;
    }
    // Positions beyond the end of the line count one column each.
    x += static_cast<int64_t>(Char - 1) - static_cast<int64_t>(n);
    // Very long lines with many tabs are capped at INT_MAX, not wrapped around.
    return static_cast<int>(std::min<int64_t>(x + 1, INT_MAX));
}

// This is the inverse of CharIndexToDisplayColumn. With width 4 on "ab\tc", columns 3 and 4 both
// give character 3 (the tab), and column 5 gives character 4.
int TCustomCodeEdit::ColumnToCharIndex(int Line, int Column) const
{
    const std::string& s = FLines->Get(Line - 1);
    const std::size_t len = s.size();
    int64_t x = 0, i = 0;
    std::size_t pos = 0;
    while (pos < len && x < Column) {
        const char* t = FindTab(s.data() + pos, len - pos);
        const std::size_t seg = t ? static_cast<std::size_t>(t - s.data()) - pos : len - pos;
        // The column falls inside this run without tabs, so the character is the run's start plus
        // the remaining distance. For "abc", column 2 gives 0 + 2 = 2.
        if (x + static_cast<int64_t>(seg) >= Column) return static_cast<int>(i + (Column - x));
        x += static_cast<int64_t>(seg);
        i += static_cast<int64_t>(seg);
        pos += seg;
        // A tab is one character but fills columns up to the next tab stop. A column inside that
        // span leaves the loop with x >= Column and maps to the tab itself.
        if (t) {
            ++i;
            x += FTabWidth - x % FTabWidth;
            ++pos;
        }
    }
    // Columns past the end of the line count one character each, e.g. column 5 on "ab" gives 5.
    if (x < Column) i += Column - x;
    return static_cast<int>(std::min<int64_t>(i, INT_MAX));
}

// ---- Conversions

TDisplayCoord TCustomCodeEdit::BufferToDisplayPos(const TBufferCoord& p) const
{
    // Outside the buffer's lines, Char passes through unchanged as the column.
    TDisplayCoord result{p.Char, p.Line};
    if (p.Line >= 1 && p.Line <= FLines->Count()) result.Column = CharIndexToDisplayColumn(p.Line, p.Char);
    // The unwrapped column/row goes through the word-wrap plug-in, which maps it to wrapped rows.
    if (FWordWrapPlugin) result = FWordWrapPlugin->BufferToDisplayPos(result);
    return result;
}

TBufferCoord TCustomCodeEdit::DisplayToBufferPos(const TDisplayCoord& p) const
{
    // This reverses the order of BufferToDisplayPos: first the plug-in unwraps rows, then the
    // line's tabs turn the column back into a character index.
    TBufferCoord result;
    if (FWordWrapPlugin)
        result = FWordWrapPlugin->DisplayToBufferPos(p);
    else
        result = BufferCoord(p.Column, p.Row);
    if (result.Line >= 1 && result.Line <= FLines->Count()) result.Char = ColumnToCharIndex(result.Line, result.Char);
    return result;
}

int TCustomCodeEdit::LineToRow(int aLine) const
{
    if (!FWordWrapPlugin) return aLine;
    // A line's row is the display row of its first character.
    return BufferToDisplayPos(BufferCoord(1, aLine)).Row;
}

int TCustomCodeEdit::RowToLine(int aRow) const
{
    if (!FWordWrapPlugin) return aRow;
    return DisplayToBufferPos(DisplayCoord(1, aRow)).Line;
}

int TCustomCodeEdit::DisplayLineCount() const
{
    if (!FWordWrapPlugin) return FLines->Count();
    // With no lines there are no rows, whatever the plug-in reports.
    if (FLines->Count() == 0) return 0;
    return FWordWrapPlugin->RowCount();
}

TDisplayCoord TCustomCodeEdit::PixelsToRowColumn(int aX, int aY) const
{
    // Without measured metrics every point is the first visible cell.
    const int col = FCharWidth > 0 ? (aX - FGutterWidth - 2) / FCharWidth : 0;
    const int row = FLineHeight > 0 ? aY / FLineHeight : 0;
    return DisplayCoord(std::max(1, FLeftChar + col), std::max(1, FTopLine + row));
}

TDisplayCoord TCustomCodeEdit::PixelsToNearestRowColumn(int aX, int aY) const
{
    // The column boundary is rounded to the nearest one, so a click in the right half of a cell
    // lands before the next character. For example, x = 45 gives 1.625, which rounds to 2.
    const double f = FCharWidth > 0 ? static_cast<double>(aX - FGutterWidth - 2) / FCharWidth : 0.0;
    const int bottom = FLinesInWindow * FLineHeight;
    // Points below the last whole visible row are pulled into that row.
    if (aY >= bottom) aY = std::max(bottom - 1, 0);
    const int row = FLineHeight > 0 ? aY / FLineHeight : 0;
    return DisplayCoord(std::max(1, FLeftChar + static_cast<int>(std::nearbyint(f))), std::max(1, FTopLine + row));
}

QPoint TCustomCodeEdit::RowColumnToPixels(const TDisplayCoord& RowCol) const
{
    // FTextOffset already subtracts the horizontal scroll, so column FLeftChar lands at the text's
    // left edge.
    return QPoint((RowCol.Column - 1) * FCharWidth + FTextOffset, (RowCol.Row - FTopLine) * FLineHeight);
}

// ---- Window metrics

void TCustomCodeEdit::SizeOrFontChanged(bool bFont)
{
    // Without a window or a measured character width, nothing can be measured. The metrics keep
    // their old values.
    if (!HandleAllocated() || FCharWidth == 0) return;
    // Only whole cells count, e.g. a client width of 672 with a 30 px gutter and 8 px cells gives
    // 80 columns.
    FCharsInWindow = std::max(ClientWidth() - FGutterWidth - 2, 0) / FCharWidth;
    FLinesInWindow = FLineHeight > 0 ? ClientHeight() / FLineHeight : 0;
    if (FWordWrapPlugin) {
        FWordWrapPlugin->DisplayChanged();
        Invalidate();
    }
    if (bFont) {
        // The cell width changed: so does the pixel x of every column.
        FTextOffset = FGutterWidth + 2 - (FLeftChar - 1) * FCharWidth;
        if (FGutter->ShowLineNumbers())
            GutterChanged();
        else
            UpdateScrollBars();
        // The caret's size follows the cell width and line height, so it is rebuilt here.
        InitializeCaret();
        // CaretMoved is cleared here even when InitializeCaret did not place the caret because the
        // editor is unfocused.
        FStateFlags -= {TCodeStateFlag::CaretMoved};
        Invalidate();
    } else {
        UpdateScrollBars();
    }
    FStateFlags -= {TCodeStateFlag::ScrollBarsStale};
    // Setting the current values again re-clamps them against the new window size.
    if (!FOptions.Contains(eoScrollPastEol)) SetLeftChar(FLeftChar);
    if (!FOptions.Contains(eoScrollPastEof)) SetTopLine(FTopLine);
}

// ---- Caret

void TCustomCodeEdit::SetCaretX(int Value)
{
    // This goes through InternalCaretXY, so the selection is not touched and only the caret moves.
    InternalCaretXY(BufferCoord(Value, FCaretY));
}

void TCustomCodeEdit::SetCaretY(int Value)
{
    InternalCaretXY(BufferCoord(FCaretX, Value));
}

int TCustomCodeEdit::ReplayLimit(int Limit, int Line) const
{
    // An undo or redo puts back positions that its records hold: a line longer than the scroll
    // width must be reachable to its end, or the replay would change other text than it should.
    if (FReplaying == 0 || Line < 1 || Line > FLines->Count()) return Limit;
    // end is the position just after the line's last character.
    const std::size_t end = FLines->Get(Line - 1).size() + 1;
    // The limit is only ever raised, never lowered.
    return end > static_cast<std::size_t>(Limit) ? static_cast<int>(std::min<std::size_t>(end, INT_MAX)) : Limit;
}

void TCustomCodeEdit::InternalCaretXY(const TBufferCoord& Value)
{
    // The caret is moved and scrolled into view, but the block corners stay as they are.
    SetCaretXYEx(true, Value);
}

void TCustomCodeEdit::SetCaretXY(const TBufferCoord& Value)
{
    // The paint lock batches the caret move, the repaint of the old selection and the collapse
    // into one update.
    IncPaintLock();
    FStatusChanges += {scSelection};
    SetCaretXYEx(true, Value);
    if (SelAvail()) InvalidateSelection();
    // The selection collapses onto the caret as clamped by SetCaretXYEx, not onto the requested
    // Value.
    FBlockBegin = FBlockEnd = CaretXY();
    DecPaintLock();
}

void TCustomCodeEdit::SetCaretXYEx(bool CallEnsureCursorPos, TBufferCoord Value)
{
    // The end-of-row display flag is dropped on every move. SetInternalDisplayXY sets it again
    // when a click calls for it.
    FCaretAtEOL = false;
    const bool transient = HandleAllocated();
    // Transient painting is bracketed before and after the move, but only when a window exists.
    if (transient) DoOnPaintTransient(ttBefore);
    const bool pastEol = FOptions.Contains(eoScrollPastEol);
    // Under word wrap there is no right limit. Otherwise the limit is one past the scroll width.
    int maxX = WordWrap() ? INT_MAX : (FMaxScrollWidth < INT_MAX ? FMaxScrollWidth + 1 : INT_MAX);
    Value.Line = std::min(Value.Line, FLines->Count());
    if (Value.Line >= 1) {
        // Without eoScrollPastEol the caret stops just after the line's text, e.g. Char 10 on
        // "abc" becomes 4.
        if (!pastEol) maxX = static_cast<int>(std::min<std::size_t>(FLines->Get(Value.Line - 1).size(), INT_MAX - 1)) + 1;
        else maxX = ReplayLimit(maxX, Value.Line);
    } else {
        Value.Line = 1;
        // An empty text without eoScrollPastEol allows only position (1,1).
        if (!pastEol) maxX = 1;
    }
    // eoScrollPastEol together with eoAutoSizeMaxScrollWidth removes the right limit, so the
    // scroll width can grow after the caret.
    if (Value.Char > maxX && !(pastEol && FOptions.Contains(eoAutoSizeMaxScrollWidth))) Value.Char = maxX;
    Value.Char = std::max(Value.Char, 1);
    // Status flags, repaints and scrolling happen only when the position really changes.
    if (Value.Char != FCaretX || Value.Line != FCaretY) {
        IncPaintLock();
        if (FCaretX != Value.Char) {
            FCaretX = Value.Char;
            FStatusChanges += {scCaretX};
        }
        if (FCaretY != Value.Line) {
            // With an active-line colour, both the old and the new caret line need repainting.
            if (FActiveLineColor != clNone) {
                InvalidateLine(Value.Line);
                InvalidateLine(FCaretY);
            }
            FCaretY = Value.Line;
            FStatusChanges += {scCaretY};
        }
        // The remembered display column is refreshed even when the position stays the same.
        UpdateLastCaretX();
        if (CallEnsureCursorPos) EnsureCursorPosVisible();
        // These flags record that the caret's pixel position and the scroll bars need an update.
        FStateFlags += {TCodeStateFlag::CaretMoved, TCodeStateFlag::ScrollBarsStale};
        DecPaintLock();
    } else {
        UpdateLastCaretX();
    }
    if (transient) DoOnPaintTransient(ttAfter);
}

void TCustomCodeEdit::UpdateLastCaretX()
{
    FMBCSStepAside = false;
    // FLastCaretX holds the caret's display column, not its buffer column.
    FLastCaretX = DisplayX();
}

TDisplayCoord TCustomCodeEdit::DisplayXY() const
{
    TDisplayCoord d = BufferToDisplayPos(CaretXY());
    // A caret at the end of a wrapped row has the same buffer position as the start of the next
    // row. FCaretAtEOL chooses the earlier row.
    if (FWordWrapPlugin && FCaretAtEOL) {
        if (d.Column == 1 && d.Row > 1) {
            // Shown at the end of the previous row.
            --d.Row;
            // For example, if row 3 holds 20 characters, a caret mapped to row 4 column 1 is shown
            // at row 3 column 21.
            d.Column = FWordWrapPlugin->GetRowLength(d.Row) + 1;
        } else {
            // If the caret is not at a row start, the flag cannot apply and is cleared, even
            // though this method is const.
            FCaretAtEOL = false;
        }
    }
    return d;
}

int TCustomCodeEdit::DisplayX() const
{
    return DisplayXY().Column;
}

int TCustomCodeEdit::DisplayY() const
{
    // Without word wrap, the row equals the buffer line, and no conversion is needed.
    if (!FWordWrapPlugin) return FCaretY;
    return DisplayXY().Row;
}

void TCustomCodeEdit::SetInternalDisplayXY(const TDisplayCoord& aPos)
{
    IncPaintLock();
    InternalCaretXY(DisplayToBufferPos(aPos));
    // A click beyond the text of a wrapped row maps to a position the caret shows on another row.
    // The flag keeps the caret at the end of the clicked row.
    if (FWordWrapPlugin && aPos.Row >= 1 && aPos.Row <= FWordWrapPlugin->RowCount() &&
        FWordWrapPlugin->GetRowLength(aPos.Row) < aPos.Column - 1 && DisplayY() != aPos.Row)
        FCaretAtEOL = true;
    else
        FCaretAtEOL = false;
    DecPaintLock();
    // This is recomputed after the flag is set, because InternalCaretXY computed it with the flag
    // still false.
    UpdateLastCaretX();
}

void TCustomCodeEdit::ComputeCaret(int X, int Y)
{
    // The row is clamped to the existing display rows, so a click below the text puts the caret on
    // the last row.
    TDisplayCoord d = PixelsToNearestRowColumn(X, Y);
    d.Row = ClampValue(d.Row, 1, DisplayLineCount());
    SetInternalDisplayXY(d);
}

bool TCustomCodeEdit::CaretInView() const
{
    const TDisplayCoord d = DisplayXY();
    // The column and row just past the last visible ones also count as in view.
    return d.Column >= FLeftChar && d.Column <= FLeftChar + FCharsInWindow && d.Row >= FTopLine &&
           d.Row <= FTopLine + FLinesInWindow;
}

void TCustomCodeEdit::InitializeCaret()
{
    // The shape depends on the mode: insert mode and overwrite mode each have their own caret
    // type.
    const TCodeEditCaretType shape = FInsertMode ? FInsertCaret : FOverwriteCaret;
    int w = 0, h = 0;
    switch (shape) {
    case ctVerticalLine:
        w = 2;
        h = FLineHeight - 2;
        // A 2-pixel line is shifted one pixel left, so it straddles the boundary before the
        // character.
        FCaretOffset = QPoint(-1, 0);
        break;
    case ctHorizontalLine:
        w = FCharWidth;
        h = 2;
        FCaretOffset = QPoint(0, FLineHeight - 2);
        break;
    case ctHalfBlock:
        w = FCharWidth;
        h = (FLineHeight - 2) / 2;
        // The half block fills the lower half, e.g. a line height of 16 gives h = 7 starting 7
        // pixels down.
        FCaretOffset = QPoint(0, h);
        break;
    case ctBlock:
        w = FCharWidth;
        h = FLineHeight - 2;
        FCaretOffset = QPoint(0, 0);
        break;
    }
    FCaretSize = QSize(w, h);
    // After the host caret is recreated, ShowCaret must not return early on a stale CaretShown
    // flag.
    FStateFlags -= {TCodeStateFlag::CaretShown};
    // The host caret is created only when the editor is focused or FShowCaretUnfocused is set. The
    // size is still stored in every case.
    if (HandleAllocated() && (Focused() || FShowCaretUnfocused)) {
        HostCreateCaret(w, h);
        UpdateCaret();
    }
}

void TCustomCodeEdit::UpdateCaret()
{
    // While painting is locked, or there is nothing to draw on, the move is only recorded as
    // CaretMoved for a later update.
    if (FPaintLock > 0 || !HandleAllocated() || (!Focused() && !FShowCaretUnfocused)) {
        FStateFlags += {TCodeStateFlag::CaretMoved};
        return;
    }
    FStateFlags -= {TCodeStateFlag::CaretMoved};
    TDisplayCoord d = DisplayXY();
    // Under word wrap the caret stops one column past the window, e.g. column 81 for 80 visible
    // columns.
    if (FWordWrapPlugin && d.Column > FCharsInWindow + 1) d.Column = FCharsInWindow + 1;
    QPoint pt = RowColumnToPixels(d) + FCaretOffset;
    // The one-pixel drop matches CaretRect.
    pt.ry() += 1;
    HostSetCaretPos(pt.x(), pt.y());
    // The caret is shown only when its point lies in the text area right of the gutter and inside
    // the client area.
    if (pt.x() >= FGutterWidth && pt.x() < ClientWidth() && pt.y() >= 0 && pt.y() < ClientHeight())
        ShowCaret();
    else
        HideCaret();
    // The input-method position follows the caret even when the caret is hidden.
    HostSetImePos(pt.x(), pt.y());
}

QRect TCustomCodeEdit::CaretRect() const
{
    // This repeats UpdateCaret's placement without any host calls, so the rectangle matches the
    // drawn caret.
    TDisplayCoord d = DisplayXY();
    if (FWordWrapPlugin && d.Column > FCharsInWindow + 1) d.Column = FCharsInWindow + 1;
    const QPoint pt = RowColumnToPixels(d) + FCaretOffset + QPoint(0, 1);
    return QRect(pt, FCaretSize);
}

void TCustomCodeEdit::ShowCaret()
{
    // The CaretShown flag keeps host show and hide calls paired. With eoNoCaret the caret is never
    // shown.
    if (FOptions.Contains(eoNoCaret) || FStateFlags.Contains(TCodeStateFlag::CaretShown)) return;
    HostShowCaret();
    FStateFlags += {TCodeStateFlag::CaretShown};
}

void TCustomCodeEdit::HideCaret()
{
    if (!FStateFlags.Contains(TCodeStateFlag::CaretShown)) return;
    HostHideCaret();
    FStateFlags -= {TCodeStateFlag::CaretShown};
}

void TCustomCodeEdit::EnsureCursorPosVisible()
{
    EnsureCursorPosVisibleEx(false);
}

void TCustomCodeEdit::EnsureCursorPosVisibleEx(bool ForceToMiddle)
{
    // Inside the lock, SetLeftChar and SetTopLine only mark the caret as moved instead of placing
    // it twice.
    IncPaintLock();
    const int x = DisplayX();
    if (x < FLeftChar)
        SetLeftChar(x);
    else if (x >= FLeftChar + FCharsInWindow && FCharsInWindow > 0)
        SetLeftChar(x - FCharsInWindow + 1);
    else
        SetLeftChar(FLeftChar);
    const int y = DisplayY();
    if (ForceToMiddle) {
        // A caret above the window, by more than one row, is centred. With 20 rows and y = 50 the
        // top becomes 41, making y the tenth visible row.
        if (y < FTopLine - 1) {
            const int v = y - FLinesInWindow / 2;
            SetTopLine(v < 0 ? 1 : v + 1);
        } else if (y > FTopLine + FLinesInWindow - 2) {
            // Below the window, y = 40 with 20 rows gives top 31, again putting y at the tenth
            // row. A caret already in the window does not scroll here.
            SetTopLine(y - (FLinesInWindow - 1) + FLinesInWindow / 2);
        }
    } else {
        if (y < FTopLine)
            SetTopLine(y);
        else if (y > FTopLine + std::max(1, FLinesInWindow) - 1)
            SetTopLine(y - (FLinesInWindow - 1));
        else
            SetTopLine(FTopLine);
    }
    DecPaintLock();
}

// ---- Selection

TBufferCoord TCustomCodeEdit::BlockBegin() const
{
    // The corners keep the order they were set in, which may be reversed. This returns whichever
    // comes first in the text.
    if (FBlockEnd.Line < FBlockBegin.Line || (FBlockEnd.Line == FBlockBegin.Line && FBlockEnd.Char < FBlockBegin.Char))
        return FBlockEnd;
    return FBlockBegin;
}

TBufferCoord TCustomCodeEdit::BlockEnd() const
{
    if (FBlockEnd.Line < FBlockBegin.Line || (FBlockEnd.Line == FBlockBegin.Line && FBlockEnd.Char < FBlockBegin.Char))
        return FBlockBegin;
    return FBlockEnd;
}

bool TCustomCodeEdit::SelAvail() const
{
    // A column block needs two different characters. Two lines at the same character form a
    // zero-width column, which is no selection.
    return FBlockBegin.Char != FBlockEnd.Char ||
           (FBlockBegin.Line != FBlockEnd.Line && FActiveSelectionMode != smColumn);
}

bool TCustomCodeEdit::SelTabBlock() const
{
    // This is true for a block over several lines in normal or line mode.
    return FBlockBegin.Line != FBlockEnd.Line && FActiveSelectionMode != smColumn;
}

bool TCustomCodeEdit::SelTabLine() const
{
    const TBufferCoord b = BlockBegin(), e = BlockEnd();
    // The block must start at character 1 and end beyond the text that LineText returns.
    return b.Char < 2 && static_cast<int64_t>(LineText().size()) < e.Char && SelAvail();
}

TBufferCoord TCustomCodeEdit::ClampedBlockCorner(TBufferCoord Value) const
{
    // An undo or redo puts back the corners its record holds: they were set under the options of
    // their time (without eoScrollPastEol a column corner is not held to the scroll width), while
    // the replay always runs with eoScrollPastEol.
    if (FOptions.Contains(eoScrollPastEol) && !WordWrap() && FReplaying == 0)
        Value.Char = ClampValue(Value.Char, 1, FMaxScrollWidth < INT_MAX ? FMaxScrollWidth + 1 : INT_MAX);
    else
        Value.Char = std::max(Value.Char, 1);
    Value.Line = ClampValue(Value.Line, 1, FLines->Count());
    // Normal mode keeps corners within the line's text. Line and column modes may lie past the end
    // of the line.
    if (FActiveSelectionMode == smNormal) {
        if (Value.Line >= 1 && Value.Line <= FLines->Count())
            Value.Char = static_cast<int>(std::min<int64_t>(Value.Char, static_cast<int64_t>(FLines->Get(Value.Line - 1).size()) + 1));
        else
            Value.Char = 1;
    }
    return Value;
}

void TCustomCodeEdit::SetBlockBegin(TBufferCoord Value)
{
    // Every new block returns to the user's FSelectionMode. Callers that need another mode set it
    // again afterwards.
    SetActiveSelectionMode(FSelectionMode);
    Value = ClampedBlockCorner(Value);
    // The old highlight may span other lines than the new point, so every line from the first to
    // the last of the three is repainted.
    if (SelAvail()) {
        const int first = std::min({Value.Line, FBlockBegin.Line, FBlockEnd.Line});
        const int last = std::max({Value.Line, FBlockBegin.Line, FBlockEnd.Line});
        FBlockBegin = FBlockEnd = Value;
        InvalidateLines(first, last);
        StatusChanged({scSelection});
    } else {
        // Nothing was highlighted, so no repaint is needed, and the status is reported only when a
        // corner actually moved.
        const bool changed = FBlockBegin != Value || FBlockEnd != Value;
        FBlockBegin = FBlockEnd = Value;
        if (changed) StatusChanged({scSelection});
    }
}

void TCustomCodeEdit::SetBlockEnd(TBufferCoord Value)
{
    SetActiveSelectionMode(FSelectionMode);
    // With eoNoSelection the end never leaves the begin corner, so no selection can form.
    if (FOptions.Contains(eoNoSelection)) return;
    Value = ClampedBlockCorner(Value);
    // An unchanged end causes neither a repaint nor a status notice.
    if (Value == FBlockEnd) return;
    // Lines are single-byte text: no position falls on a trail byte.
    // A column block whose end keeps its column changes only the lines between the two ends.
    if (FActiveSelectionMode != smColumn || FBlockEnd.Char == Value.Char) {
        const int oldLine = FBlockEnd.Line;
        const bool zeroWidth = FActiveSelectionMode == smColumn && FBlockBegin.Char == FBlockEnd.Char;
        FBlockEnd = Value;
        if (!zeroWidth || FBlockEnd.Char != FBlockBegin.Char)
            InvalidateLines(std::min(oldLine, Value.Line), std::max(oldLine, Value.Line));
    } else {
        // A new column width changes the highlight on every line of the block, old extent and new.
        const int first = std::min({FBlockBegin.Line, FBlockEnd.Line, Value.Line});
        const int last = std::max({FBlockBegin.Line, FBlockEnd.Line, Value.Line});
        InvalidateLines(first, last);
        FBlockEnd = Value;
    }
    StatusChanged({scSelection});
}

void TCustomCodeEdit::SetCaretAndSelection(const TBufferCoord& ptCaret, const TBufferCoord& ptBefore,
                                           const TBufferCoord& ptAfter)
{
    // SetBlockBegin and SetBlockEnd reset the active mode to FSelectionMode. The mode held on
    // entry is saved here and put back at the end.
    const TCodeSelectionMode mode = FActiveSelectionMode;
    IncPaintLock();
    InternalCaretXY(ptCaret);
    SetBlockBegin(ptBefore);
    // The begin corner is set first, because it collapses the block. The end corner then extends
    // it.
    SetBlockEnd(ptAfter);
    SetActiveSelectionMode(mode);
    DecPaintLock();
}

void TCustomCodeEdit::SetActiveSelectionMode(TCodeSelectionMode Value)
{
    if (FActiveSelectionMode == Value) return;
    // The selection is repainted under both the old and the new mode, because each highlights
    // different cells.
    if (SelAvail()) InvalidateSelection();
    FActiveSelectionMode = Value;
    if (SelAvail()) InvalidateSelection();
    StatusChanged({scSelection});
}

void TCustomCodeEdit::SetSelectionMode(TCodeSelectionMode Value)
{
    FSelectionMode = Value;
    SetActiveSelectionMode(Value);
}

void TCustomCodeEdit::SelectAll()
{
    // In an empty text, the caret and selection both collapse to (1,1).
    TBufferCoord last = BufferCoord(1, 1);
    if (FLines->Count() > 0)
        last = BufferCoord(static_cast<int>(FLines->Get(FLines->Count() - 1).size()) + 1, FLines->Count());
    SetCaretAndSelection(last, BufferCoord(1, 1), last);
    StatusChanged({scSelection});
}

std::string TCustomCodeEdit::SelText() const
{
    if (!SelAvail()) return std::string();
    const TBufferCoord b = BlockBegin(), e = BlockEnd();
    std::string result;
    // The lambda returns characters from..to-1, clamped to the line. On "hello", (2,4) gives "el",
    // and a start beyond the end gives an empty view.
    auto piece = [](const std::string& s, int from, int to) -> std::string_view {
        // Characters from..to-1 (1-based) of s, cut to the line.
        const int64_t a = std::clamp<int64_t>(from - 1, 0, static_cast<int64_t>(s.size()));
        const int64_t z = std::clamp<int64_t>(to - 1, a, static_cast<int64_t>(s.size()));
        return std::string_view(s).substr(static_cast<std::size_t>(a), static_cast<std::size_t>(z - a));
    };
    switch (FActiveSelectionMode) {
    case smNormal:
        if (b.Line == e.Line) {
            result = piece(FLines->Get(b.Line - 1), b.Char, e.Char);
        } else {
            // The first line is taken from the begin character to its end, then whole lines
            // follow, joined with CRLF.
            result = piece(FLines->Get(b.Line - 1), b.Char, INT_MAX);
            result += "\r\n";
            for (int i = b.Line + 1; i < e.Line; ++i) {
                result += FLines->Get(i - 1);
                result += "\r\n";
            }
            result += piece(FLines->Get(e.Line - 1), 1, e.Char);
        }
        break;
    case smLine:
        for (int i = b.Line; i <= e.Line; ++i) {
            result += FLines->Get(i - 1);
            // Each line ends with CRLF except the text's last line, so a block ending before that
            // line also ends with a break.
            if (i < FLines->Count()) result += "\r\n";
        }
        break;
    case smColumn: {
        // The edges are display columns, so tabs line up. Each line converts them back to its own
        // character indices.
        int left = BufferToDisplayPos(b).Column, right = BufferToDisplayPos(e).Column;
        if (left > right) std::swap(left, right);
        for (int i = b.Line; i <= e.Line; ++i) {
            const std::string& s = FLines->Get(i - 1);
            const int c1 = ColumnToCharIndex(i, left), c2 = ColumnToCharIndex(i, right);
            std::string p(piece(s, c1, c2));
            // Short lines are padded with spaces to the block width, unless eoTrimTrailingSpaces
            // is set. For example, a width of 5 with 2 characters present adds 3 spaces.
            if (!FOptions.Contains(eoTrimTrailingSpaces) && static_cast<int>(p.size()) < c2 - c1)
                p.append(static_cast<std::size_t>(c2 - c1) - p.size(), ' ');
            result += p;
            if (i < e.Line) result += "\r\n";
        }
        break;
    }
    }
    return result;
}

// The offset counts 2 characters per line break, as in SelText's CRLF. For lines "ab" and "cde",
// (3,2) gives 2+2+2 = 6. The line and character are clamped to the text.
int TCustomCodeEdit::RowColToCharIndex(const TBufferCoord& RowCol) const
{
    int64_t result = 0;
    const int line = std::clamp(RowCol.Line, 1, std::max(FLines->Count(), 1));
    for (int i = 0; i < line - 1; ++i) result += static_cast<int64_t>(FLines->Get(i).size()) + 2;
    const int64_t len = static_cast<int64_t>(FLines->Get(line - 1).size());
    result += std::clamp<int64_t>(RowCol.Char - 1, 0, len);
    return static_cast<int>(std::min<int64_t>(result, INT_MAX));
}

// This is the inverse of RowColToCharIndex. For lines "ab" and "cde", index 6 gives (3,2), and
// index 3 gives (1,2). The last line takes any remainder, capped at its end, and an empty text
// gives (1,1).
TBufferCoord TCustomCodeEdit::CharIndexToRowCol(int Index) const
{
    int64_t rest = std::max(Index, 0);
    const int count = FLines->Count();
    for (int i = 0; i < count; ++i) {
        const int64_t len = static_cast<int64_t>(FLines->Get(i).size());
        if (rest <= len || i == count - 1) return BufferCoord(static_cast<int>(std::min(rest, len)) + 1, i + 1);
        rest -= len + 2;
        // An index inside a line break belongs to the start of the next line.
        if (rest < 0) return BufferCoord(1, i + 2);
    }
    return BufferCoord(1, 1);
}

int TCustomCodeEdit::SelStart() const
{
    return RowColToCharIndex(BlockBegin());
}

void TCustomCodeEdit::SetSelStart(int Value)
{
    // This places the caret and collapses the selection onto it.
    SetCaretXY(CharIndexToRowCol(Value));
}

int TCustomCodeEdit::SelLength() const
{
    if (!SelAvail()) return 0;
    // Normal mode measures the offset difference. The other modes measure SelText, which includes
    // line breaks and padding.
    if (FActiveSelectionMode == smNormal) return RowColToCharIndex(BlockEnd()) - RowColToCharIndex(BlockBegin());
    return static_cast<int>(SelText().size());
}

void TCustomCodeEdit::SetSelLength(int Value)
{
    const TBufferCoord start = BlockBegin();
    const int first = RowColToCharIndex(start);
    // A negative length counts as 0, and the sum is capped at INT_MAX before conversion. The caret
    // ends at the far end.
    const TBufferCoord end = CharIndexToRowCol(static_cast<int>(std::min<int64_t>(static_cast<int64_t>(first) + std::max(Value, 0), INT_MAX)));
    SetCaretAndSelection(end, start, end);
}

bool TCustomCodeEdit::IsPointInSelection(const TBufferCoord& Value) const
{
    const TBufferCoord b = BlockBegin(), e = BlockEnd();
    // A collapsed block contains no point.
    if (Value.Line < b.Line || Value.Line > e.Line || b == e) return false;
    switch (FActiveSelectionMode) {
    case smLine:
        return true;
    case smColumn: {
        int l = b.Char, r = e.Char;
        if (l > r) std::swap(l, r);
        // Column mode compares buffer characters here, not display columns. The right edge is
        // exclusive.
        return Value.Char >= l && Value.Char < r;
    }
    case smNormal:
        // The begin corner is inside the selection, and the end corner is outside it.
        return (Value.Line > b.Line || Value.Char >= b.Char) && (Value.Line < e.Line || Value.Char < e.Char);
    }
    return false;
}

// ---- Scrolling

int TCustomCodeEdit::MaxLineWidth() const
{
    // The longest line, measured with tabs expanded, comes from the line store.
    return FLines->MaxExpandedLength();
}

void TCustomCodeEdit::SetTopLine(int Value)
{
    const int rows = DisplayLineCount();
    if (FOptions.Contains(eoScrollPastEof))
        Value = ClampValue(Value, 1, rows);
    else
        Value = ClampValue(Value, 1, rows - FLinesInWindow + 1);
    if (Value == FTopLine) return;
    const int delta = FTopLine - Value;
    FTopLine = Value;
    if (HandleAllocated() && Visible()) {
        // A scroll shorter than a window moves the content. HostScrollWindow here repaints the
        // area.
        if (std::abs(delta) < FLinesInWindow)
            HostScrollWindow(0, FLineHeight * delta, ClientRect());
        else
            Invalidate();
    }
    UpdateScrollBars();
    // Moving the top line moves the caret's pixel position too.
    FStateFlags += {TCodeStateFlag::CaretMoved};
    if (FPaintLock == 0) UpdateCaret();
    StatusChanged({scTopLine});
}

void TCustomCodeEdit::SetLeftChar(int Value)
{
    // Under word wrap there is nothing to scroll sideways.
    if (WordWrap()) Value = 1;
    int maxValue;
    if (FOptions.Contains(eoScrollPastEol)) {
        if (FOptions.Contains(eoAutoSizeMaxScrollWidth))
            maxValue = INT_MAX - FCharsInWindow;
        else
            maxValue = FMaxScrollWidth - FCharsInWindow + 1;
    } else {
        const int longest = MaxLineWidth();
        // For a longest line of 120 columns and 80 visible, the highest left char is 41.
        maxValue = longest > FCharsInWindow ? longest - FCharsInWindow + 1 : 1;
    }
    Value = ClampValue(Value, 1, maxValue);
    if (Value == FLeftChar) return;
    const int delta = FLeftChar - Value;
    FLeftChar = Value;
    // FTextOffset must follow every change of FLeftChar, because the pixel conversions read it.
    FTextOffset = FGutterWidth + 2 - (FLeftChar - 1) * FCharWidth;
    if (HandleAllocated() && Visible()) {
        const QRect textArea(FGutterWidth + 2, 0, std::max(ClientWidth() - FGutterWidth - 2, 0), ClientHeight());
        if (std::abs(delta) < FCharsInWindow)
            HostScrollWindow(delta * FCharWidth, 0, textArea);
        else
            InvalidateLines(-1, -1);
    }
    // In auto-size mode, the scroll width grows to cover the window's right edge. Otherwise the
    // bars are simply refreshed.
    if (FOptions.Contains(eoScrollPastEol) && FOptions.Contains(eoAutoSizeMaxScrollWidth) &&
        static_cast<int64_t>(FLeftChar) + FCharsInWindow > FMaxScrollWidth)
        SetMaxScrollWidth(static_cast<int>(std::min<int64_t>(static_cast<int64_t>(FLeftChar) + FCharsInWindow, INT_MAX - 1)));
    else
        UpdateScrollBars();
    FStateFlags += {TCodeStateFlag::CaretMoved};
    if (FPaintLock == 0) UpdateCaret();
    StatusChanged({scLeftChar});
}

void TCustomCodeEdit::UpdateScrollBars()
{
    // Without a window, or while painting is locked, the update is only marked as stale.
    if (!HandleAllocated() || FPaintLock > 0) {
        FStateFlags += {TCodeStateFlag::ScrollBarsStale};
        return;
    }
    FStateFlags -= {TCodeStateFlag::ScrollBarsStale};
    TCodeScrollBarInfo hidden;
    hidden.Visible = false;
    if (FScrollBars == ssNone) {
        HostSetScrollBar(sbHorizontal, hidden);
        HostSetScrollBar(sbVertical, hidden);
        return;
    }
    const bool hideShow = FOptions.Contains(eoHideShowScrollbars);
    const bool disableArrows = FOptions.Contains(eoDisableScrollArrows);

    // Under word wrap the horizontal bar is always hidden.
    if ((FScrollBars == ssHorizontal || FScrollBars == ssBoth) && !WordWrap()) {
        const int n = FOptions.Contains(eoScrollPastEol) ? FMaxScrollWidth : std::max(MaxLineWidth(), 1);
        TCodeScrollBarInfo info = ScrollBarRange(n, FCharsInWindow, FLeftChar, hideShow);
        // With eoDisableScrollArrows, or when there is nothing to scroll, each arrow is enabled
        // only if it can move. For n = 100, 80 visible columns and left char 21, the right arrow
        // is off.
        if (!disableArrows && n > FCharsInWindow) {
            info.EnableLow = info.EnableHigh = true;
        } else {
            const bool atLeft = FLeftChar <= 1;
            const bool atRight = static_cast<int64_t>(n) <= static_cast<int64_t>(FLeftChar) + FCharsInWindow - 1;
            info.EnableLow = !atLeft;
            info.EnableHigh = !atRight;
        }
        HostSetScrollBar(sbHorizontal, info);
    } else {
        HostSetScrollBar(sbHorizontal, hidden);
    }

    if (FScrollBars == ssVertical || FScrollBars == ssBoth) {
        const int rows = DisplayLineCount();
        int n = rows;
        // With eoScrollPastEof, window-1 extra rows let the last line reach the top. For 100 rows
        // and 20 visible, the range is 119 and the last top line is 100.
        if (FOptions.Contains(eoScrollPastEof)) n += FLinesInWindow - 1;
        TCodeScrollBarInfo info = ScrollBarRange(n, FLinesInWindow, FTopLine, hideShow);
        if (!disableArrows && n > FLinesInWindow) {
            info.EnableLow = info.EnableHigh = true;
        } else {
            info.EnableLow = FTopLine > 1;
            info.EnableHigh = rows - FTopLine - FLinesInWindow + 1 != 0;
            if (FTopLine <= 1 && n <= FLinesInWindow) info.EnableLow = info.EnableHigh = false;
        }
        HostSetScrollBar(sbVertical, info);
    } else {
        HostSetScrollBar(sbVertical, hidden);
    }
}

void TCustomCodeEdit::WMHScroll(TScrollCode Code, int ThumbPos)
{
    // eoScrollByOneLess keeps one column of the old page visible.
    const int page = FOptions.Contains(eoScrollByOneLess) ? FCharsInWindow - 1 : FCharsInWindow;
    const int n = FOptions.Contains(eoScrollPastEol) ? FMaxScrollWidth : std::max(MaxLineWidth(), 1);
    switch (Code) {
    case SB_LINELEFT: SetLeftChar(FLeftChar - 1); break;
    case SB_LINERIGHT: SetLeftChar(FLeftChar + 1); break;
    case SB_PAGELEFT: SetLeftChar(FLeftChar - page); break;
    case SB_PAGERIGHT: SetLeftChar(FLeftChar + page); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        FIsScrolling = true;
        // A scaled thumb position maps back to columns, e.g. MAX_SCROLL/2 gives n/2.
        SetLeftChar(n > MAX_SCROLL ? MulDiv(n, ThumbPos, MAX_SCROLL) : ThumbPos);
        break;
    case SB_LEFT: SetLeftChar(1); break;
    case SB_RIGHT:
        if (FOptions.Contains(eoScrollPastEol))
            SetLeftChar(FMaxScrollWidth - FCharsInWindow + 1);
        else
            SetLeftChar(MaxLineWidth());
        break;
    case SB_ENDSCROLL: FIsScrolling = false; break;
    }
    if (OnScroll) OnScroll(this, sbHorizontal);
}

void TCustomCodeEdit::WMVScroll(TScrollCode Code, int ThumbPos)
{
    const int page = FOptions.Contains(eoScrollByOneLess) ? FLinesInWindow - 1 : FLinesInWindow;
    switch (Code) {
    case SB_LINEUP: SetTopLine(FTopLine - 1); break;
    case SB_LINEDOWN: SetTopLine(FTopLine + 1); break;
    case SB_PAGEUP: SetTopLine(FTopLine - page); break;
    case SB_PAGEDOWN: SetTopLine(FTopLine + page); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        FIsScrolling = true;
        const int rows = DisplayLineCount();
        const bool scaled = rows > MAX_SCROLL;
        // When the range is scaled, the thumb maps back to rows over rows + window - 1.
        SetTopLine(scaled ? MulDiv(rows + FLinesInWindow - 1, ThumbPos, MAX_SCROLL) : ThumbPos);
        if (FOptions.Contains(eoShowScrollHint)) ShowScrollHint(ThumbPos, scaled ? MAX_SCROLL : std::max(1, rows));
        break;
    }
    case SB_TOP: SetTopLine(1); break;
    // SetTopLine clamps this to the last allowed top line.
    case SB_BOTTOM: SetTopLine(DisplayLineCount()); break;
    case SB_ENDSCROLL:
        FIsScrolling = false;
        // The hint is removed when scrolling ends, and only if it was shown.
        if (FOptions.Contains(eoShowScrollHint) && FScrollHintShown) {
            FScrollHintShown = false;
            HostHideScrollHint();
        }
        break;
    }
    HostUpdate();
    if (OnScroll) OnScroll(this, sbVertical);
}

std::string TCustomCodeEdit::ScrollHintText() const
{
    char buf[64];
    // For example, top row 10 with 20 visible of 100 rows gives "10 - 30" without word wrap.
    if (FScrollHintFormat == shfTopToBottom)
        std::snprintf(buf, sizeof buf, "%d - %d", RowToLine(FTopLine),
                      RowToLine(FTopLine + std::min(FLinesInWindow, DisplayLineCount() - FTopLine)));
    else
        std::snprintf(buf, sizeof buf, "Top Line: %d", RowToLine(FTopLine));
    return buf;
}

QSize TCustomCodeEdit::HostScrollHintSize(const std::string& Text) const
{
    // Without a window: a cell per character plus a margin.
    return QSize(std::min(200, static_cast<int>(Text.size()) * std::max(FCharWidth, 1) + 8), FLineHeight + 4);
}

void TCustomCodeEdit::ShowScrollHint(int TrackPos, int RangeMax)
{
    const std::string text = ScrollHintText();
    const QSize size = HostScrollHintSize(text);
    // The hint is right-aligned 4 pixels from the client edge.
    const int x = ClientWidth() - size.width() - 4;
    int y = 10;
    if (FOptions.Contains(eoScrollHintFollows)) {
        const int b = HostScrollArrowHeight();
        // The hint follows the thumb between the arrows. With a height of 400, arrows of 16 and a
        // track position of 50 of 100, y = 16 + 184 + half the hint height.
        y = b + static_cast<int>(std::lround(static_cast<double>(ClientHeight() - 2 * b) * TrackPos / std::max(RangeMax, 1))) +
            size.height() / 2;
    }
    FScrollHintShown = true;
    HostShowScrollHint(text, FScrollHintColor, QRect(QPoint(x, y), size));
}

void TCustomCodeEdit::WMMouseWheel(int Delta, TShiftState Shift)
{
    int linesPerNotch;
    // Ctrl scrolls by a window, or by half a window with eoHalfPageScroll.
    if (Shift.Contains(ssCtrl)) {
        linesPerNotch = FLinesInWindow;
        if (FOptions.Contains(eoHalfPageScroll)) linesPerNotch /= 2;
    } else {
        linesPerNotch = HostWheelScrollLines();
    }
    // Remainders are kept, so two deltas of half WHEEL_DELTA make one notch. A positive delta
    // moves the top line up.
    FWheelAccumulator += Delta;
    const int notches = FWheelAccumulator / WHEEL_DELTA;
    FWheelAccumulator %= WHEEL_DELTA;
    // A value of -1, or more lines than the window holds, scrolls one window per notch.
    if (linesPerNotch == -1 || linesPerNotch > FLinesInWindow) linesPerNotch = FLinesInWindow;
    SetTopLine(FTopLine - notches * linesPerNotch);
    HostUpdate();
    if (OnScroll) OnScroll(this, sbVertical);
}

void TCustomCodeEdit::HostScrollWindow(int, int, const QRect& Area)
{
    // The offsets are ignored, and the whole area is repainted.
    InvalidateRect(Area, false);
}

// ---- Word wrap

void TCustomCodeEdit::SetWordWrap(bool Value)
{
    if (WordWrap() == Value) return;
    IncPaintLock();
    // The caret's visibility and the top buffer line are taken before the switch, because rows
    // change meaning afterwards.
    const bool caretInView = CaretInView();
    const int topLine = RowToLine(FTopLine);
    if (Value) {
        // The plug-in reads CharsInWindow; it wraps at least one column.
        FWordWrapPlugin = std::make_unique<TCodeWordWrapPlugin>(this);
        // Wrapped text never scrolls sideways, so the horizontal scroll is reset together with its
        // pixel offset.
        FLeftChar = 1;
        FTextOffset = FGutterWidth + 2;
    } else {
        FWordWrapPlugin.reset();
    }
    // The same buffer line stays at the top under the new row mapping.
    SetTopLine(LineToRow(topLine));
    UpdateScrollBars();
    // Setting the caret and corners again clamps them under the new rules. Without wrap, the
    // scroll-width limit applies again.
    if (FOptions.Contains(eoScrollPastEol)) {
        const TBufferCoord caret = CaretXY(), b = FBlockBegin, e = FBlockEnd;
        InternalCaretXY(caret);
        SetBlockBegin(b);
        SetBlockEnd(e);
    }
    Invalidate();
    // Only a caret that was visible before is scrolled back into view.
    if (caretInView) EnsureCursorPosVisible();
    DecPaintLock();
}
