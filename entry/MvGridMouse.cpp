// The grid's mouse state machine: selecting, sizing and moving rows and columns, the wheel,
// and the drag timer that scrolls while the pointer is beyond the data area.
#include "entry/MvGrids.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Mouse presses, moves and releases from Qt are turned into a state machine kept in GridState_. A
// left press can start sizing a row or column line (found by CalcSizingState), start moving a row
// or column from a fixed header cell, or select or edit a data cell. MouseMove then moves the
// sizing line, the anchor or the move marker for that state, and MouseUp applies the resize or
// move and always returns to gsNormal. While selecting or moving, the drag timer calls
// DragTimerTick, which scrolls or extends the anchor when the pointer is outside the scrolling
// area. Wheel input becomes one-row steps of the current cell, and CancelMode drops any state
// without applying it.
constexpr int kSizingZone = 7; // hot zone of a sizing line, pixels

// Bit flags that DragTimerTick ORs together and TimedScroll tests one by one, so a corner gives
// two directions at once: sdLeft | sdUp is 5.
enum ScrollDir : unsigned { sdLeft = 1, sdRight = 2, sdUp = 4, sdDown = 8 };

} // namespace

// ---------------------------------------------------------------------------------------------
// mouse

bool MvCustomGrid::CalcSizingState(int x, int y, MvGridState& state, int& index, int& sizingPos, int& sizingOfs,
                                   const MvGridDrawInfo& fixedInfo)
{
    // The outputs are reset first, so every false return reports gsNormal and index -1, while
    // sizingPos and sizingOfs stay as they were.
    state = MvGridState::gsNormal;
    index = -1;
    if (!(Options_ & (xgoRowSizing | xgoColSizing)))
        return false;
    auto calcAxis = [&](const MvGridAxisInfo& a, int pos) -> bool {
        const int lw = a.EffectiveLineWidth;
        const int back = lw >= kSizingZone ? 0 : (kSizingZone - lw) / 2;
        const int zone = lw >= kSizingZone ? lw : kSizingZone;
        // After adding cell i's extent, line is the pixel where the grid line after cell i begins.
        // The walk ends once that passes GridBoundary.
        int line = a.FixedBoundary;
        for (int i = a.FirstGridCell; i < a.GridCellCount; ++i) {
            line += a.GetExtent(i);
            if (line > a.GridBoundary)
                break;
            if (pos >= line - back && pos < line - back + zone) {
                index = i;
                sizingPos = line;
                // The pointer's distance from the line, so MouseMove can keep the line at the same
                // offset from the pointer while it is dragged.
                sizingOfs = line - pos;
                return true;
            }
            line += lw;
        }
        // Cells running past the client area: the client edge is a line of the partly shown cell.
        if (a.GridBoundary == a.GridExtent && a.LastFullVisibleCell + 1 < a.GridCellCount) {
            const int edge = a.GridExtent;
            if (pos >= edge - back && pos <= edge) {
                index = a.LastFullVisibleCell + 1;
                sizingPos = edge;
                sizingOfs = edge - pos;
                return true;
            }
        }
        return false;
    };
    // Columns are sized only from the fixed rows to the right of the fixed columns, and rows only
    // from the fixed columns below the fixed rows. Because of the else, a pointer right of the
    // fixed columns never tries row sizing.
    if (x > fixedInfo.Horz.FixedBoundary && (Options_ & xgoColSizing)) {
        if (y >= fixedInfo.Vert.FixedBoundary)
            return false;
        if (calcAxis(fixedInfo.Horz, x)) {
            state = MvGridState::gsColSizing;
            return true;
        }
    } else if (y > fixedInfo.Vert.FixedBoundary && (Options_ & xgoRowSizing)) {
        if (x >= fixedInfo.Horz.FixedBoundary)
            return false;
        if (calcAxis(fixedInfo.Vert, y)) {
            state = MvGridState::gsRowSizing;
            return true;
        }
    }
    return false;
}

void MvCustomGrid::UpdateCursorShape(int x, int y)
{
    // Draw info is worked out fresh on each move, so the cursor follows the current scroll
    // position and extents.
    MvGridDrawInfo info;
    CalcDrawInfo(info);
    MvGridState st;
    int idx, pos, ofs;
    CalcSizingState(x, y, st, idx, pos, ofs, info);
    if (st == MvGridState::gsColSizing)
        viewport()->setCursor(Qt::SplitHCursor);
    else if (st == MvGridState::gsRowSizing)
        viewport()->setCursor(Qt::SplitVCursor);
    else
        viewport()->unsetCursor();
}

void MvCustomGrid::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y, bool dblClick)
{
    // The in-place editor is hidden before any other handling of the press.
    HideEdit();
    // If focus can't be taken while the window is active, the press is dropped.
    if (focusPolicy() != Qt::NoFocus && !IsActiveControl()) {
        setFocus(Qt::MouseFocusReason);
        if (!IsActiveControl() && isActiveWindow())
            return;
    }
    // A left double click only calls DblClick and changes neither the selection nor the current
    // cell.
    if (dblClick && button == Qt::LeftButton) {
        DblClick();
        return;
    }
    if (button != Qt::LeftButton)
        return;
    MvGridDrawInfo info;
    CalcDrawInfo(info);
    MvGridState st;
    int idx = -1;
    // A sizing line takes priority over the cell under it. SizingPos_ and SizingOfs_ are filled
    // directly by the hit test.
    if (CalcSizingState(x, y, st, idx, SizingPos_, SizingOfs_, info)) {
        GridState_ = st;
        SizingIndex_ = idx;
        ShowSizingLine_ = true;
        viewport()->update();
        return;
    }
    const MvGridCoord cell = MouseCoord(x, y);
    // MouseCoord gives negative coordinates for points outside any cell, and those presses are
    // ignored.
    if (cell.X < 0 || cell.Y < 0)
        return;
    if (cell.X < FixedCols_ || cell.Y < FixedRows_) {
        // A fixed column cell beside a data row starts a row move, and a fixed row cell above a
        // data column starts a column move. BeginRowDrag or BeginColumnDrag can refuse the move.
        if ((Options_ & xgoRowMoving) && cell.X < FixedCols_ && cell.Y >= FixedRows_) {
            MoveIndex_ = cell.Y;
            int dest = cell.Y;
            if (BeginRowDrag(MoveIndex_, dest, QPoint(x, y))) {
                GridState_ = MvGridState::gsRowMoving;
                const QRect r = CellRect(0, MoveIndex_);
                // The marker starts at the top of the dragged row, or at the pointer when CellRect
                // is empty because the row isn't shown.
                MovePos_ = r.isEmpty() ? y : r.top();
                ShowMoveMarker_ = true;
                viewport()->update();
                StartDragTimer();
            }
        } else if ((Options_ & xgoColMoving) && cell.Y < FixedRows_ && cell.X >= FixedCols_) {
            MoveIndex_ = cell.X;
            int dest = cell.X;
            if (BeginColumnDrag(MoveIndex_, dest, QPoint(x, y))) {
                GridState_ = MvGridState::gsColMoving;
                const QRect r = CellRect(MoveIndex_, 0);
                MovePos_ = r.isEmpty() ? x : r.left();
                ShowMoveMarker_ = true;
                viewport()->update();
                StartDragTimer();
            }
        }
        return;
    }
    // With editing on, a click on the current cell opens the editor, and a click on any other cell
    // moves the current cell there.
    if (Options_ & xgoEditing) {
        if (cell.X == Current_.X && cell.Y == Current_.Y)
            ShowEditor();
        else {
            MoveCurrent(cell.X, cell.Y, true, true);
            UpdateEdit();
        }
        Click();
    } else {
        // Without editing, the press starts a drag selection. Shift extends it from the current
        // cell by moving only the anchor.
        GridState_ = MvGridState::gsSelecting;
        StartDragTimer();
        if (shift & Qt::ShiftModifier)
            MoveAnchor(cell);
        else
            MoveCurrent(cell.X, cell.Y, true, true);
    }
}

void MvCustomGrid::MouseMove(Qt::KeyboardModifiers, int x, int y)
{
    LastMouse_ = QPoint(x, y);
    MvGridDrawInfo info;
    CalcDrawInfo(info);
    switch (GridState_) {
    case MvGridState::gsRowSizing:
    case MvGridState::gsColSizing:
        // The line keeps the offset from the pointer that the press recorded.
        SizingPos_ = (GridState_ == MvGridState::gsColSizing ? x : y) + SizingOfs_;
        viewport()->update();
        break;
    case MvGridState::gsSelecting: {
        const MvGridCoord cell = MouseCoord(x, y);
        // The anchor only follows data cells up to the partly shown cell after the last full one,
        // and only when the cell changes.
        if (cell.X >= FixedCols_ && cell.Y >= FixedRows_ && cell.X <= info.Horz.LastFullVisibleCell + 1
            && cell.Y <= info.Vert.LastFullVisibleCell + 1 && !(cell == Anchor_))
            MoveAnchor(cell);
        break;
    }
    case MvGridState::gsRowMoving:
    case MvGridState::gsColMoving: {
        const bool col = GridState_ == MvGridState::gsColMoving;
        const MvGridCoord cell = MouseCoord(x, y);
        const int hit = col ? cell.X : cell.Y;
        if (hit < 0)
            break;
        const int fixed = col ? FixedCols_ : FixedRows_;
        if (hit < fixed)
            break;
        // CheckColumnDrag and CheckRowDrag may veto the target or change dest.
        int origin = MoveIndex_;
        int dest = hit;
        const bool ok = col ? CheckColumnDrag(origin, dest, QPoint(x, y)) : CheckRowDrag(origin, dest, QPoint(x, y));
        if (!ok)
            break;
        const QRect r = col ? CellRect(dest, 0) : CellRect(0, dest);
        if (r.isEmpty())
            break;
        const int lw = GridLineWidth_;
        // The marker sits on the grid line after dest when moving forward and before it when
        // moving back. With lw = 1, that is right() + 1 forward and left() - 1 back.
        if (dest > MoveIndex_)
            MovePos_ = (col ? r.right() : r.bottom()) + 1 + lw / 2;
        else
            MovePos_ = (col ? r.left() : r.top()) - (lw + 1) / 2;
        // Kept for MouseUp, which passes it to EndColumnDrag or EndRowDrag.
        MoveAnchorPos_ = dest;
        viewport()->update();
        break;
    }
    // With no drag in progress, a move only updates the cursor shape.
    default: UpdateCursorShape(x, y); break;
    }
}

void MvCustomGrid::MouseUp(Qt::MouseButton, Qt::KeyboardModifiers shift, int x, int y)
{
    switch (GridState_) {
    case MvGridState::gsSelecting:
        // A last move at the release point so the anchor matches where the button came up.
        MouseMove(shift, x, y);
        StopDragTimer();
        UpdateEdit();
        Click();
        break;
    case MvGridState::gsRowSizing:
    case MvGridState::gsColSizing: {
        ShowSizingLine_ = false;
        viewport()->update();
        const bool col = GridState_ == MvGridState::gsColSizing;
        const QRect r = col ? CellRect(SizingIndex_, 0) : CellRect(0, SizingIndex_);
        int start = col ? r.left() : r.top();
        // For a partly shown cell CellRect is empty, so the start is rebuilt by summing extents
        // and line widths from the first scrolling cell.
        if (r.isEmpty()) {
            // A partly shown cell still has a start.
            MvGridDrawInfo info;
            CalcDrawInfo(info);
            const MvGridAxisInfo& a = col ? info.Horz : info.Vert;
            start = a.FixedBoundary;
            for (int i = a.FirstGridCell; i < SizingIndex_; ++i)
                start += a.GetExtent(i) + a.EffectiveLineWidth;
        }
        // For example, a start of 100 and a line released at 160 give an extent of 60. Extents of
        // 1 or less are ignored.
        const int extent = SizingPos_ - start;
        if (extent > 1) {
            if (col)
                SetColWidths(SizingIndex_, extent);
            else
                SetRowHeights(SizingIndex_, extent);
        }
        break;
    }
    case MvGridState::gsRowMoving:
    case MvGridState::gsColMoving: {
        ShowMoveMarker_ = false;
        viewport()->update();
        StopDragTimer();
        const bool col = GridState_ == MvGridState::gsColMoving;
        int origin = MoveIndex_;
        int dest = MoveAnchorPos_;
        const bool ok = col ? EndColumnDrag(origin, dest, QPoint(x, y)) : EndRowDrag(origin, dest, QPoint(x, y));
        // EndColumnDrag or EndRowDrag can refuse or retarget the drop. A move happens only to a
        // real, different index.
        if (ok && dest != MoveIndex_ && dest >= 0) {
            if (col)
                MoveColumn(MoveIndex_, dest);
            else
                MoveRow(MoveIndex_, dest);
        }
        UpdateEdit();
        break;
    }
    default: UpdateEdit(); break;
    }
    // Every path, including refused drops, ends in gsNormal.
    GridState_ = MvGridState::gsNormal;
}

bool MvCustomGrid::MouseWheel(Qt::KeyboardModifiers, int delta, const QPoint&)
{
    // A negative delta moves the current row down and a positive one moves it up. Both stop at the
    // last row or the first non-fixed row. The point and modifiers are unused, and the event
    // always counts as handled.
    if (delta < 0) {
        if (Current_.Y < RowCount_ - 1)
            SetRow(Current_.Y + 1);
    } else if (delta > 0) {
        if (Current_.Y > FixedRows_)
            SetRow(Current_.Y - 1);
    }
    return true;
}

void MvCustomGrid::mousePressEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    MouseDown(e->button(), e->modifiers(), p.x(), p.y(), false);
    e->accept();
}

void MvCustomGrid::mouseDoubleClickEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    MouseDown(e->button(), e->modifiers(), p.x(), p.y(), true);
    e->accept();
}

void MvCustomGrid::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    MouseMove(e->modifiers(), p.x(), p.y());
    e->accept();
}

void MvCustomGrid::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    MouseUp(e->button(), e->modifiers(), p.x(), p.y());
    e->accept();
}

void MvCustomGrid::wheelEvent(QWheelEvent* e)
{
    // One step per 120 units, whatever the device sends between.
    WheelAccum_ += e->angleDelta().y();
    const QPoint pos = e->position().toPoint();
    // Partial deltas carry over: three events of 40 give one step on the third, and 250 gives two
    // steps with 10 left.
    while (WheelAccum_ >= 120) {
        WheelAccum_ -= 120;
        MouseWheel(e->modifiers(), 120, pos);
    }
    while (WheelAccum_ <= -120) {
        WheelAccum_ += 120;
        MouseWheel(e->modifiers(), -120, pos);
    }
    e->accept();
}

bool MvCustomGrid::viewportEvent(QEvent* e) { return QAbstractScrollArea::viewportEvent(e); }

// ---------------------------------------------------------------------------------------------
// drag timer

void MvCustomGrid::StartDragTimer() { DragTimer_->start(); }
void MvCustomGrid::StopDragTimer() { DragTimer_->stop(); }

void MvCustomGrid::OnDragTimer()
{
    MvGridDrawInfo info;
    CalcDrawInfo(info);
    // The timer fires without a mouse event, so the pointer is read from the global cursor
    // position.
    const QPoint pt = viewport()->mapFromGlobal(QCursor::pos());
    DragTimerTick(pt, info);
}

void MvCustomGrid::DragTimerTick(const QPoint& pt, const MvGridDrawInfo& info)
{
    if (GridState_ == MvGridState::gsSelecting) {
        unsigned dir = 0;
        // Directions are set only when the pointer is left of or above the fixed boundary, or past
        // the grid boundary.
        if (pt.x() < info.Horz.FixedBoundary)
            dir |= sdLeft;
        else if (pt.x() > info.Horz.GridBoundary)
            dir |= sdRight;
        if (pt.y() < info.Vert.FixedBoundary)
            dir |= sdUp;
        else if (pt.y() > info.Vert.GridBoundary)
            dir |= sdDown;
        if (dir != 0)
            TimedScroll(dir);
    } else if (GridState_ == MvGridState::gsRowMoving || GridState_ == MvGridState::gsColMoving) {
        const bool col = GridState_ == MvGridState::gsColMoving;
        const MvGridAxisInfo& a = col ? info.Horz : info.Vert;
        const int p = col ? pt.x() : pt.y();
        // In a move drag, each tick scrolls one cell when the pointer is at or past the far edge,
        // or over the fixed cells, as long as there is further to scroll.
        if (p > a.GridBoundary || p >= a.GridExtent) {
            if (col && a.LastFullVisibleCell < ColCount_ - 1)
                MoveTopLeft(TopLeft_.X + 1, TopLeft_.Y);
            else if (!col && a.LastFullVisibleCell < RowCount_ - 1)
                MoveTopLeft(TopLeft_.X, TopLeft_.Y + 1);
        } else if (p < a.FixedBoundary) {
            if (col && TopLeft_.X > FixedCols_)
                MoveTopLeft(TopLeft_.X - 1, TopLeft_.Y);
            else if (!col && TopLeft_.Y > FixedRows_)
                MoveTopLeft(TopLeft_.X, TopLeft_.Y - 1);
        }
        // MouseMove runs again with a clamped pointer, so the marker tracks the cells that have
        // scrolled under it.
        MouseMove({}, std::clamp(pt.x(), 0, std::max(0, a.GridExtent - 1)),
                  std::clamp(pt.y(), 0, std::max(0, info.Vert.GridExtent - 1)));
    }
}

void MvCustomGrid::TimedScroll(unsigned direction)
{
    // Each tick moves the anchor one cell in each given direction, never into fixed cells or past
    // the last cell. The anchor is updated only if it changed.
    MvGridCoord na = Anchor_;
    if ((direction & sdLeft) && na.X > FixedCols_)
        --na.X;
    if ((direction & sdRight) && na.X < ColCount_ - 1)
        ++na.X;
    if ((direction & sdUp) && na.Y > FixedRows_)
        --na.Y;
    if ((direction & sdDown) && na.Y < RowCount_ - 1)
        ++na.Y;
    if (!(na == Anchor_))
        MoveAnchor(na);
}

void MvCustomGrid::CancelMode()
{
    // Ends any drag without applying it: the timer stops and the overlay flags are cleared before
    // the repaint.
    switch (GridState_) {
    case MvGridState::gsSelecting: StopDragTimer(); break;
    case MvGridState::gsRowSizing:
    case MvGridState::gsColSizing: ShowSizingLine_ = false; break;
    case MvGridState::gsRowMoving:
    case MvGridState::gsColMoving:
        StopDragTimer();
        ShowMoveMarker_ = false;
        break;
    default: break;
    }
    GridState_ = MvGridState::gsNormal;
    viewport()->update();
}

