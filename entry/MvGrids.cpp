// The grid's data model and layout: construction, cell extents, column formats, look, axis
// geometry, the current cell and the top-left cell, scroll bars, moving and deleting rows and
// columns. Painting, keyboard, mouse, in-place editing and streaming have files of their own.
#include "entry/MvGrids.h"

#include <QApplication>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kMaxShortInt = 127;  // scroll-bar range of a multi-cell axis
constexpr int kDragTimerMs = 60;   // drag-scroll period
// Extent tables at or above this size are refused with kGridTooLarge.
constexpr int kMaxExtentCount = 134217726;
// Column format strings are cut to this many characters.
constexpr int kFormatLen = 12;

const char* const kIndexOutOfRange = "Grid index out of range";
const char* const kTooManyDeleted = "Too many rows or columns deleted";
const char* const kGridTooLarge = "Grid too large for operation";
const char* const kFixedColTooBig = "Fixed column count must be less than column count";
const char* const kFixedRowTooBig = "Fixed row count must be less than row count";

[[noreturn]] void InvalidOp(const char* msg) { throw EInvalidGridOperation(msg); }

// Orders any two corners into a rectangle with Left <= Right and Top <= Bottom. Example: (5,1) and
// (2,3) give {2,1,5,3}.
MvGridRect Normalised(MvGridCoord a, MvGridCoord b)
{
    return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

// Extent table resize with the table's own limits.
template <class T>
void ResizeExtents(std::optional<std::vector<T>>& table, int newSize, const T& def)
{
    // The bounds are checked even when the table is absent (all default), so a bad count throws
    // either way. New entries take def.
    if (newSize < 0)
        InvalidOp(kTooManyDeleted);
    if (newSize >= kMaxExtentCount)
        InvalidOp(kGridTooLarge);
    if (table)
        table->resize(static_cast<std::size_t>(newSize), def);
}

// An out-of-range index does nothing. The item is erased and then inserted, so it ends at position
// `to` in the final order. Example: [a,b,c,d] moved from 1 to 3 gives [a,c,d,b].
template <class T>
void MoveExtent(std::vector<T>& v, int from, int to)
{
    if (from < 0 || to < 0 || from >= static_cast<int>(v.size()) || to >= static_cast<int>(v.size()))
        return;
    T item = v[static_cast<std::size_t>(from)];
    v.erase(v.begin() + from);
    v.insert(v.begin() + to, item);
}

// An index moved by a column/row move from -> to.
int ShiftIndex(int index, int from, int to)
{
    if (index == from)
        return to;
    if (from < to && index > from && index <= to)
        return index - 1;
    if (from > to && index >= to && index < from)
        return index + 1;
    return index;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// construction

MvCustomGrid::MvCustomGrid(QWidget* parent) : QAbstractScrollArea(parent)
{
    Options_ = MvGridOptions(xgoFixedVertLine) | xgoFixedHorzLine | xgoVertLine | xgoHorzLine | xgoRangeSelect
               | xgoEditing;
    Color_ = palette().color(QPalette::Base);
    FixedColor_ = palette().color(QPalette::Button);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Both bars start with an empty range. sliderReleased is sent on as SliderNoAction, so the
    // final thumb position is applied when thumb tracking is off.
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        const Qt::Orientation o = bar == horizontalScrollBar() ? Qt::Horizontal : Qt::Vertical;
        bar->setRange(0, 0);
        connect(bar, &QAbstractSlider::actionTriggered, this, [this, o](int action) { ScrollBarAction(o, action); });
        connect(bar, &QAbstractSlider::sliderReleased, this,
                [this, o] { ScrollBarAction(o, QAbstractSlider::SliderNoAction); });
    }
    // The timer has no Qt parent; the unique_ptr owns it, and the destructor stops it.
    DragTimer_ = std::make_unique<QTimer>();
    DragTimer_->setInterval(kDragTimerMs);
    QObject::connect(DragTimer_.get(), &QTimer::timeout, this, [this] { OnDragTimer(); });
    resize(DefaultColWidth_ * ColCount_, DefaultRowHeight_ * RowCount_);
    // Needs the counts and fixed counts to be set already, since it places the cells from them.
    InitialPlacement();
}

MvCustomGrid::~MvCustomGrid()
{
    // The editor is a child widget; destroy it before the grid's own parts go.
    DropEditor();
    DragTimer_->stop();
}

// InplaceCol_ and InplaceRow_ at -1 mean no cell is being edited.
void MvCustomGrid::DropEditor()
{
    Destroying_ = true;
    InplaceCol_ = -1;
    InplaceRow_ = -1;
    InplaceEdit_.reset();
}

QSize MvCustomGrid::sizeHint() const
{
    return {DefaultColWidth_ * ColCount_ + 2 * frameWidth(), DefaultRowHeight_ * RowCount_ + 2 * frameWidth()};
}

// The current cell, the anchor and the top-left all go to the first non-fixed cell. With row
// select, the anchor spans to the last column, so the selection covers the whole row.
void MvCustomGrid::InitialPlacement()
{
    TopLeft_ = {FixedCols_, FixedRows_};
    Current_ = TopLeft_;
    Anchor_ = Current_;
    if (Options_ & xgoRowSelect)
        Anchor_.X = ColCount_ - 1;
}

// ---------------------------------------------------------------------------------------------
// extents

int MvCustomGrid::ColWidths(int index) const
{
    if (!ColWidths_ || index < 0 || index >= static_cast<int>(ColWidths_->size()))
        return DefaultColWidth_;
    return (*ColWidths_)[static_cast<std::size_t>(index)];
}

int MvCustomGrid::RowHeights(int index) const
{
    if (!RowHeights_ || index < 0 || index >= static_cast<int>(RowHeights_->size()))
        return DefaultRowHeight_;
    return (*RowHeights_)[static_cast<std::size_t>(index)];
}

// A column without a stored entry is a tab stop.
bool MvCustomGrid::TabStops(int index) const
{
    if (!TabStops_ || index < 0 || index >= static_cast<int>(TabStops_->size()))
        return true;
    return (*TabStops_)[static_cast<std::size_t>(index)];
}

// The first write creates the table with the default width for every column. ColWidthsChanged then
// refreshes the scroll range and the editor's geometry.
void MvCustomGrid::SetColWidths(int index, int value)
{
    if (!ColWidths_)
        ColWidths_ = std::vector<int>(static_cast<std::size_t>(ColCount_), DefaultColWidth_);
    if (index < 0 || index >= ColCount_)
        InvalidOp(kIndexOutOfRange);
    auto& v = (*ColWidths_)[static_cast<std::size_t>(index)];
    if (v != value) {
        InvalidateGrid();
        v = value;
        ColWidthsChanged();
    }
}

void MvCustomGrid::SetRowHeights(int index, int value)
{
    if (!RowHeights_)
        RowHeights_ = std::vector<int>(static_cast<std::size_t>(RowCount_), DefaultRowHeight_);
    if (index < 0 || index >= RowCount_)
        InvalidOp(kIndexOutOfRange);
    auto& v = (*RowHeights_)[static_cast<std::size_t>(index)];
    if (v != value) {
        InvalidateGrid();
        v = value;
        RowHeightsChanged();
    }
}

// Same lazy table as the widths, defaulting to true. It changes no layout, so nothing is
// repainted.
void MvCustomGrid::SetTabStops(int index, bool value)
{
    if (!TabStops_)
        TabStops_ = std::vector<bool>(static_cast<std::size_t>(ColCount_), true);
    if (index < 0 || index >= ColCount_)
        InvalidOp(kIndexOutOfRange);
    (*TabStops_)[static_cast<std::size_t>(index)] = value;
}

// Discards every per-column width, so all columns take the new default.
void MvCustomGrid::SetDefaultColWidth(int value)
{
    ColWidths_.reset();
    DefaultColWidth_ = value;
    ColWidthsChanged();
    InvalidateGrid();
}

void MvCustomGrid::SetDefaultRowHeight(int value)
{
    RowHeights_.reset();
    DefaultRowHeight_ = value;
    RowHeightsChanged();
    InvalidateGrid();
}

void MvCustomGrid::ColWidthsChanged()
{
    UpdateScrollRange();
    UpdateEdit();
}

void MvCustomGrid::RowHeightsChanged()
{
    UpdateScrollRange();
    UpdateEdit();
}

// Must stay below ColCount_ so at least one column can scroll. Placement is reset onto the first
// non-fixed cell.
void MvCustomGrid::SetFixedCols(int value)
{
    if (FixedCols_ == value)
        return;
    if (value < 0)
        InvalidOp(kIndexOutOfRange);
    if (value >= ColCount_)
        InvalidOp(kFixedColTooBig);
    FixedCols_ = value;
    InitialPlacement();
    UpdateScrollRange();
    InvalidateGrid();
}

void MvCustomGrid::SetFixedRows(int value)
{
    if (FixedRows_ == value)
        return;
    if (value < 0)
        InvalidOp(kIndexOutOfRange);
    if (value >= RowCount_)
        InvalidOp(kFixedRowTooBig);
    FixedRows_ = value;
    InitialPlacement();
    UpdateScrollRange();
    InvalidateGrid();
}

// Values below 1 become 1. Fixed columns shrink to keep one non-fixed column: ColCount 5,
// FixedCols 3, set to 2 gives FixedCols 1.
void MvCustomGrid::SetColCount(int value)
{
    if (ColCount_ == value)
        return;
    if (value < 1)
        value = 1;
    if (value <= FixedCols_)
        FixedCols_ = value - 1;
    SizeChange(value, RowCount_);
    if (Options_ & xgoRowSelect) {
        Anchor_.X = ColCount_ - 1;
        InvalidateGrid();
    }
}

void MvCustomGrid::SetRowCount(int value)
{
    if (RowCount_ == value)
        return;
    if (value < 1)
        value = 1;
    if (value <= FixedRows_)
        FixedRows_ = value - 1;
    SizeChange(ColCount_, value);
}

// An editor on a cell that survives stays open. Only an editor whose cell goes away is closed
// first.
void MvCustomGrid::SizeChange(int newColCount, int newRowCount)
{
    const int oldCols = ColCount_;
    const int oldRows = RowCount_;
    // An edit pending on a cell that goes away is committed while its cell still exists, so
    // the data event never names a cell outside the grid.
    if (InplaceEdit_ && InplaceCol_ >= 0 && InplaceRow_ >= 0
        && (InplaceCol_ >= newColCount || InplaceRow_ >= newRowCount)) {
        if (Options_ & xgoAlwaysShowEditor)
            HideEdit();
        else
            HideEditor();
    }
    // Tables and counts change together. On a throw, everything is redone with the old counts, and
    // the original exception is rethrown.
    try {
        ResizeExtents(ColWidths_, newColCount, DefaultColWidth_);
        ResizeExtents(TabStops_, newColCount, true);
        ResizeExtents(RowHeights_, newRowCount, DefaultRowHeight_);
        if (ColFormats_) {
            // One record per column plus the unused record 0 of the stored table.
            ColFormats_->resize(static_cast<std::size_t>(newColCount), DefaultColFormatStr_);
        }
        ColCount_ = newColCount;
        RowCount_ = newRowCount;
        DoSizeChange(oldCols, oldRows);
    } catch (...) {
        // Put the old counts back and redo the steps with them.
        ColCount_ = oldCols;
        RowCount_ = oldRows;
        try {
            ResizeExtents(ColWidths_, oldCols, DefaultColWidth_);
            ResizeExtents(TabStops_, oldCols, true);
            ResizeExtents(RowHeights_, oldRows, DefaultRowHeight_);
            if (ColFormats_)
                ColFormats_->resize(static_cast<std::size_t>(oldCols), DefaultColFormatStr_);
            DoSizeChange(oldCols, oldRows);
        } catch (...) {
        }
        InvalidateGrid();
        throw;
    }
}

// Fixed counts, top-left, current cell and anchor are clamped to the new counts. Example: rows
// shrinking from 10 to 4 with one fixed row move a current row of 7 to 3.
void MvCustomGrid::DoSizeChange(int oldColCount, int oldRowCount)
{
    if (FixedCols_ > ColCount_ - 1)
        FixedCols_ = ColCount_ - 1;
    if (FixedRows_ > RowCount_ - 1)
        FixedRows_ = RowCount_ - 1;
    // Top-left stays inside the grid.
    const MvGridCoord oldTopLeft = TopLeft_;
    TopLeft_.X = std::clamp(TopLeft_.X, FixedCols_, ColCount_ - 1);
    TopLeft_.Y = std::clamp(TopLeft_.Y, FixedRows_, RowCount_ - 1);
    MvGridCoord newCur = Current_;
    newCur.X = std::clamp(newCur.X, FixedCols_, ColCount_ - 1);
    newCur.Y = std::clamp(newCur.Y, FixedRows_, RowCount_ - 1);
    if (!(newCur == Current_)) {
        MoveCurrent(newCur.X, newCur.Y, true, true);
        // An owner that refuses the cell cannot keep the current cell outside the grid.
        if (!(Current_ == newCur) && (Current_.X >= ColCount_ || Current_.Y >= RowCount_)) {
            if (!(Options_ & xgoAlwaysShowEditor))
                HideEditor();
            Current_ = newCur;
            Anchor_ = newCur;
            if (Options_ & xgoRowSelect)
                Anchor_.X = ColCount_ - 1;
            ScrollToCell(Current_.X, Current_.Y);
        }
    }
    // An anchor outside the grid is brought back. If it differed from the current cell, MoveAnchor
    // sets it, which with editing on also moves the current cell.
    MvGridCoord newAnchor = Anchor_;
    newAnchor.X = std::clamp(newAnchor.X, FixedCols_, ColCount_ - 1);
    newAnchor.Y = std::clamp(newAnchor.Y, FixedRows_, RowCount_ - 1);
    if (!(newAnchor == Anchor_) && !(Anchor_ == Current_))
        MoveAnchor(Current_);
    else if (!(newAnchor == Anchor_))
        Anchor_ = newAnchor;
    (void)oldTopLeft;
    InvalidateGrid();
    UpdateScrollRange();
    // The subclass hook runs last, after the layout is final, so it sees the new counts.
    SizeChanged(oldColCount, oldRowCount);
}

// Base hook: nothing to do. MvStringGrid overrides it to drop cells.
void MvCustomGrid::SizeChanged(int, int) {}

// A positive amount inserts and a negative one removes, starting at index. A result below index
// throws. Extents from index onwards reset to the default.
void MvCustomGrid::ChangeSize(bool isColumn, int index, int amount)
{
    const int oldCount = isColumn ? ColCount_ : RowCount_;
    const int newCount = oldCount + amount;
    if (newCount < index)
        InvalidOp(kTooManyDeleted);
    auto& table = isColumn ? ColWidths_ : RowHeights_;
    const int def = isColumn ? DefaultColWidth_ : DefaultRowHeight_;
    if (table) {
        ResizeExtents(table, newCount, def);
        for (int i = index; i < newCount; ++i)
            (*table)[static_cast<std::size_t>(i)] = def;
    }
    if (isColumn) {
        if (ColFormats_)
            ColFormats_->resize(static_cast<std::size_t>(std::max(newCount, 1)), DefaultColFormatStr_);
        ResizeExtents(TabStops_, newCount, true);
    }
    int& count = isColumn ? ColCount_ : RowCount_;
    count = std::max(newCount, 1);
    int& cur = isColumn ? Current_.X : Current_.Y;
    const int oldCur = cur;
    // A current cell inside the removed range goes to index, and one past it shifts with the
    // amount. Example: index 3, amount -2 turns 4 into 3 and 6 into 4.
    if (cur >= index) {
        if (amount < 0 && cur < index - amount)
            cur = index;
        else
            cur += amount;
    }
    const int fixed = isColumn ? FixedCols_ : FixedRows_;
    cur = std::clamp(cur, fixed, count - 1);
    InvalidateGrid();
    UpdateScrollRange();
    SizeChanged(isColumn ? oldCount : ColCount_, isColumn ? RowCount_ : oldCount);
    // The old position is restored before MoveCurrent, so that MoveCurrent repaints the old cell
    // and a refusing SelectCell leaves it there, clamped.
    if (cur != oldCur) {
        const MvGridCoord c = Current_;
        Current_.X = isColumn ? oldCur : Current_.X;
        Current_.Y = isColumn ? Current_.Y : oldCur;
        Current_.X = std::clamp(Current_.X, 0, ColCount_ - 1);
        Current_.Y = std::clamp(Current_.Y, 0, RowCount_ - 1);
        MoveCurrent(c.X, c.Y, true, true);
    }
}

// ---------------------------------------------------------------------------------------------
// column formats

QString MvCustomGrid::ColFormatStr(int col) const
{
    if (ColFormats_ && col >= 0 && col < ColCount_ && col < static_cast<int>(ColFormats_->size()))
        return (*ColFormats_)[static_cast<std::size_t>(col)];
    return DefaultColFormatStr_;
}

// The value is cut to 12 characters, so a 15-character string keeps its first 12. The first write
// creates the table filled with the default format.
void MvCustomGrid::SetColFormatStr(int col, const QString& value)
{
    const QString v = value.left(kFormatLen);
    if (!ColFormats_)
        ColFormats_ = std::vector<QString>(static_cast<std::size_t>(ColCount_), DefaultColFormatStr_);
    if (col < 0 || col >= ColCount_)
        InvalidOp(kIndexOutOfRange);
    auto& rec = (*ColFormats_)[static_cast<std::size_t>(col)];
    if (rec != v)
        rec = v;
}

// Discards every per-column format, so all columns use the new default.
void MvCustomGrid::SetDefaultColFormatStr(const QString& value)
{
    ColFormats_.reset();
    DefaultColFormatStr_ = value.left(kFormatLen);
    InvalidateGrid();
}

// ---------------------------------------------------------------------------------------------
// look

void MvCustomGrid::SetColor(const QColor& c)
{
    if (Color_ != c) {
        Color_ = c;
        InvalidateGrid();
    }
}

void MvCustomGrid::SetFixedColor(const QColor& c)
{
    if (FixedColor_ != c) {
        FixedColor_ = c;
        InvalidateGrid();
    }
}

// Negative widths become 0. The line width feeds every cell position, so the scroll range is
// recomputed.
void MvCustomGrid::SetGridLineWidth(int value)
{
    if (GridLineWidth_ != value) {
        GridLineWidth_ = std::max(0, value);
        UpdateScrollRange();
        InvalidateGrid();
    }
}

// Ctl3D_ chooses between a sunken styled panel and a plain one-pixel box. The frame changes the
// viewport size, hence the scroll-range update.
void MvCustomGrid::SetBorderStyle(MvBorderStyle value)
{
    if (BorderStyle_ == value)
        return;
    BorderStyle_ = value;
    if (value == MvBorderStyle::bsNone)
        setFrameShape(QFrame::NoFrame);
    else if (Ctl3D_) {
        setFrameShape(QFrame::StyledPanel);
        setFrameShadow(QFrame::Sunken);
    } else {
        setFrameShape(QFrame::Box);
        setFrameShadow(QFrame::Plain);
        setLineWidth(1);
    }
    UpdateScrollRange();
}

void MvCustomGrid::SetScrollBars(MvScrollStyle value)
{
    if (ScrollBars_ == value)
        return;
    ScrollBars_ = value;
    const bool h = value == MvScrollStyle::ssHorizontal || value == MvScrollStyle::ssBoth;
    const bool v = value == MvScrollStyle::ssVertical || value == MvScrollStyle::ssBoth;
    setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(v ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    UpdateScrollRange();
}

// Row select rules out always-show-editor. Outside editor mode the editor is shown or hidden to
// match. With row select, MoveCurrent reshapes the current cell and the anchor to a full row.
void MvCustomGrid::SetOptions(MvGridOptions value)
{
    if (value == Options_)
        return;
    if (value & xgoRowSelect)
        value &= ~MvGridOptions(xgoAlwaysShowEditor);
    Options_ = value;
    if (!EditorMode_) {
        if (value & xgoAlwaysShowEditor)
            ShowEditor();
        else
            HideEditor();
    }
    if (value & xgoRowSelect)
        MoveCurrent(Current_.X, Current_.Y, true, false);
    InvalidateGrid();
}

// ---------------------------------------------------------------------------------------------
// layout

namespace {

// Fills in the pixel layout of one axis. Example: cells of 20 pixels, line width 1, one fixed
// cell, first scrolled cell 3, client 70: FixedBoundary 21, cells 3 and 4 end at 41 and 62, cell 5
// would end at 83. So LastFullVisibleCell is 4, FullVisBoundary 63, GridBoundary 70.
void CalcAxis(MvGridAxisInfo& a, int clientExtent, int firstGridCell, int cellCount, int fixedCount, int lw)
{
    a.EffectiveLineWidth = lw;
    a.FixedCellCount = fixedCount;
    a.FirstGridCell = firstGridCell;
    a.GridCellCount = cellCount;
    a.GridExtent = clientExtent;
    int fixedBoundary = 0;
    for (int i = 0; i < fixedCount; ++i)
        fixedBoundary += a.GetExtent(i) + lw;
    a.FixedBoundary = fixedBoundary;
    int pos = fixedBoundary;
    a.LastFullVisibleCell = firstGridCell;
    a.FullVisBoundary = fixedBoundary;
    a.GridBoundary = -1;
    for (int i = firstGridCell; i < cellCount; ++i) {
        const int end = pos + a.GetExtent(i);
        if (end > clientExtent) {
            a.GridBoundary = clientExtent;
            break;
        }
        a.LastFullVisibleCell = i;
        pos = end + lw;
        a.FullVisBoundary = pos;
    }
    if (a.GridBoundary < 0)
        a.GridBoundary = std::min(pos, clientExtent);
}

// Pixel start of a cell on an axis, or INT_MIN when the cell has no place on screen.
int LinePos(const MvGridAxisInfo& a, int cell)
{
    if (cell < 0 || cell >= a.GridCellCount)
        return INT_MIN;
    const int lw = a.EffectiveLineWidth;
    if (cell < a.FixedCellCount) {
        int pos = 0;
        for (int i = 0; i < cell; ++i)
            pos += a.GetExtent(i) + lw;
        return pos;
    }
    // Non-fixed cells scrolled off before the top-left have no place on screen.
    if (cell < a.FirstGridCell)
        return INT_MIN;
    int pos = a.FixedBoundary;
    for (int i = a.FirstGridCell; i < cell; ++i) {
        pos += a.GetExtent(i) + lw;
        if (pos > a.GridExtent)
            return INT_MIN;
    }
    if (pos > a.GridExtent)
        return INT_MIN;
    return pos;
}

// Pixel span [start, end) of the cells first..last on one axis; false when none shows.
bool AxisSpan(const MvGridAxisInfo& a, int first, int last, int& start, int& end)
{
    if (first > last)
        std::swap(first, last);
    if (first >= a.FixedCellCount && first < a.FirstGridCell) {
        if (last < a.FirstGridCell)
            return false;
        first = a.FirstGridCell;
    }
    start = LinePos(a, first);
    if (start == INT_MIN)
        return false;
    int lastVisible = last;
    if (last >= a.FixedCellCount && last < a.FirstGridCell)
        lastVisible = a.FixedCellCount - 1; // range ends in hidden cells: stop after the fixed ones
    int lp = LinePos(a, lastVisible);
    if (lp == INT_MIN) {
        end = a.GridExtent;
    } else {
        end = std::min(lp + a.GetExtent(lastVisible), a.GridExtent);
    }
    return end > start;
}

// Each cell owns its trailing grid line, so a position on a line counts as the cell before it.
// Example: cells of 20 pixels and a line of 1: pos 20 is cell 0 and pos 21 is cell 1. Positions
// past the last cell give -1.
int CellFromPos(const MvGridAxisInfo& a, int pos)
{
    if (pos < 0)
        return -1;
    const int lw = a.EffectiveLineWidth;
    if (pos < a.FixedBoundary) {
        int start = 0;
        for (int i = 0; i < a.FixedCellCount; ++i) {
            start += a.GetExtent(i) + lw;
            if (pos < start)
                return i;
        }
        return -1;
    }
    int start = a.FixedBoundary;
    for (int i = a.FirstGridCell; i < a.GridCellCount; ++i) {
        start += a.GetExtent(i) + lw;
        if (pos < start)
            return i;
        if (start > a.GridExtent)
            break;
    }
    return -1;
}

int MaxTopLeftAxis(const MvGridAxisInfo& a)
{
    const int avail = a.GridExtent - a.FixedBoundary;
    int result = a.GridCellCount - 1;
    int used = a.GetExtent(result);
    for (int i = a.GridCellCount - 2; i >= a.FixedCellCount; --i) {
        const int e = a.GetExtent(i);
        if (e <= 0)
            continue;
        used += e + a.EffectiveLineWidth;
        if (used > avail)
            break;
        result = i;
    }
    return std::max(result, a.FixedCellCount);
}

} // namespace

void MvCustomGrid::CalcDrawInfo(MvGridDrawInfo& info) const
{
    const QSize client = viewport()->size();
    // A direction's line width counts only when one of its line options is on.
    const int vlw = (Options_ & (xgoFixedVertLine | xgoVertLine)) ? GridLineWidth_ : 0;
    const int hlw = (Options_ & (xgoFixedHorzLine | xgoHorzLine)) ? GridLineWidth_ : 0;
    // The extent callbacks capture this, so the info is valid only while the grid exists.
    info.Horz.GetExtent = [this](int i) { return ColWidths(i); };
    info.Vert.GetExtent = [this](int i) { return RowHeights(i); };
    CalcAxis(info.Horz, client.width(), TopLeft_.X, ColCount_, FixedCols_, vlw);
    CalcAxis(info.Vert, client.height(), TopLeft_.Y, RowCount_, FixedRows_, hlw);
}

MvGridCoord MvCustomGrid::CalcMaxTopLeft(const MvGridCoord& coord, const MvGridDrawInfo& info) const
{
    (void)coord;
    return {MaxTopLeftAxis(info.Horz), MaxTopLeftAxis(info.Vert)};
}

// Returns an empty QRect when either axis range is off screen. The spans end exclusive, hence the
// -1 on the inclusive corner.
QRect MvCustomGrid::BoxRect(int aLeft, int aTop, int aRight, int aBottom) const
{
    MvGridDrawInfo info;
    CalcDrawInfo(info);
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (!AxisSpan(info.Horz, aLeft, aRight, x0, x1) || !AxisSpan(info.Vert, aTop, aBottom, y0, y1))
        return {};
    // A single column scrolled by pixels.
    if (ColCount_ == 1 && ColOffset_ != 0 && aLeft >= FixedCols_) {
        x0 -= ColOffset_;
        x1 -= ColOffset_;
    }
    return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
}

QRect MvCustomGrid::CellRect(int aCol, int aRow) const { return BoxRect(aCol, aRow, aCol, aRow); }

// Returns {-1,-1} when either axis misses. With one column, the pixel offset is added back before
// the lookup.
MvGridCoord MvCustomGrid::MouseCoord(int x, int y) const
{
    MvGridDrawInfo info;
    CalcDrawInfo(info);
    if (ColCount_ == 1 && x >= info.Horz.FixedBoundary)
        x += ColOffset_;
    const int c = CellFromPos(info.Horz, x);
    const int r = CellFromPos(info.Vert, y);
    if (c < 0 || r < 0)
        return {-1, -1};
    return {c, r};
}

// Counts from LeftCol through the last fully visible column, inclusive.
int MvCustomGrid::VisibleColCount() const
{
    MvGridDrawInfo info;
    CalcDrawInfo(info);
    return info.Horz.LastFullVisibleCell - LeftCol() + 1;
}

int MvCustomGrid::VisibleRowCount() const
{
    MvGridDrawInfo info;
    CalcDrawInfo(info);
    return info.Vert.LastFullVisibleCell - TopRow() + 1;
}

MvGridRect MvCustomGrid::Selection() const { return Normalised(Current_, Anchor_); }

// The anchor takes the top-left corner and the current cell the bottom-right. Both are clamped to
// the grid, including fixed cells.
void MvCustomGrid::SetSelection(const MvGridRect& r)
{
    const MvGridRect old = Selection();
    Anchor_ = {r.Left, r.Top};
    Current_ = {r.Right, r.Bottom};
    Current_.X = std::clamp(Current_.X, 0, ColCount_ - 1);
    Current_.Y = std::clamp(Current_.Y, 0, RowCount_ - 1);
    Anchor_.X = std::clamp(Anchor_.X, 0, ColCount_ - 1);
    Anchor_.Y = std::clamp(Anchor_.Y, 0, RowCount_ - 1);
    InvalidateSelectionDiff(old);
}

void MvCustomGrid::InvalidateCell(int aCol, int aRow) { InvalidateRect({aCol, aRow, aCol, aRow}); }

// Widened by the line width so that the cell's trailing grid line is repainted too.
void MvCustomGrid::InvalidateRect(const MvGridRect& r)
{
    const QRect pr = BoxRect(r.Left, r.Top, r.Right, r.Bottom);
    if (!pr.isEmpty())
        viewport()->update(pr.adjusted(0, 0, GridLineWidth_, GridLineWidth_));
}

void MvCustomGrid::InvalidateGrid() { viewport()->update(); }

void MvCustomGrid::InvalidateSelectionDiff(const MvGridRect& oldSel)
{
    const MvGridRect n = Selection();
    if (oldSel == n)
        return;
    // The union covers the symmetric difference; cheap enough for a repaint.
    InvalidateRect({std::min(oldSel.Left, n.Left), std::min(oldSel.Top, n.Top), std::max(oldSel.Right, n.Right),
                    std::max(oldSel.Bottom, n.Bottom)});
}

// Counts focus on the grid itself or on its in-place editor.
bool MvCustomGrid::IsActiveControl() const
{
    const QWidget* f = QApplication::focusWidget();
    return f && (f == this || (InplaceEdit_ && f == InplaceEdit_.get()));
}

// ---------------------------------------------------------------------------------------------
// current cell, anchor, top-left

void MvCustomGrid::SetCol(int value)
{
    if (value != Current_.X)
        FocusCell(value, Current_.Y, true);
}

void MvCustomGrid::SetRow(int value)
{
    if (value != Current_.Y)
        FocusCell(Current_.X, value, true);
}

// MoveTopLeft clamps the value into the scrollable range.
void MvCustomGrid::SetLeftCol(int value)
{
    if (value != TopLeft_.X)
        MoveTopLeft(value, TopLeft_.Y);
}

void MvCustomGrid::SetTopRow(int value)
{
    if (value != TopLeft_.Y)
        MoveTopLeft(TopLeft_.X, value);
}

// The editor is repositioned after the move and before Click.
void MvCustomGrid::FocusCell(int aCol, int aRow, bool moveAnchor)
{
    MoveCurrent(aCol, aRow, moveAnchor, true);
    UpdateEdit();
    Click();
}

// Throws for cells outside the grid. When SelectCell refuses the cell, nothing changes. With row
// select, Current_.X is forced to the first non-fixed column and the anchor to the last column, so
// the whole row is selected.
void MvCustomGrid::MoveCurrent(int aCol, int aRow, bool moveAnchor, bool show)
{
    if (aCol < 0 || aRow < 0 || aCol >= ColCount_ || aRow >= RowCount_)
        InvalidOp(kIndexOutOfRange);
    if (!SelectCell(aCol, aRow))
        return;
    const MvGridRect oldSel = Selection();
    const MvGridCoord oldCur = Current_;
    Current_ = {aCol, aRow};
    if (!(Options_ & xgoAlwaysShowEditor))
        HideEditor();
    if (moveAnchor || !(Options_ & xgoRangeSelect)) {
        Anchor_ = Current_;
        if (Options_ & xgoRowSelect)
            Anchor_.X = ColCount_ - 1;
    }
    if (Options_ & xgoRowSelect)
        Current_.X = FixedCols_;
    if (show)
        ScrollToCell(Current_.X, Current_.Y);
    InvalidateSelectionDiff(oldSel);
    InvalidateCell(oldCur.X, oldCur.Y);
    InvalidateCell(Current_.X, Current_.Y);
}

// The anchor moves on its own only with range select on and editing off. Otherwise the selection
// collapses onto the new cell.
void MvCustomGrid::MoveAnchor(const MvGridCoord& newAnchor)
{
    if ((Options_ & xgoRangeSelect) && !(Options_ & xgoEditing)) {
        const MvGridRect oldSel = Selection();
        Anchor_ = newAnchor;
        if (Options_ & xgoRowSelect)
            Anchor_.X = ColCount_ - 1;
        ScrollToCell(newAnchor.X, newAnchor.Y);
        InvalidateSelectionDiff(oldSel);
    } else {
        MoveCurrent(newAnchor.X, newAnchor.Y, true, true);
    }
}

// Fixed cells never scroll. A cell left of or above the view becomes the top-left. One past the
// last fully visible cell scrolls just far enough to show it whole.
void MvCustomGrid::ScrollToCell(int aCol, int aRow)
{
    MvGridDrawInfo info;
    CalcDrawInfo(info);
    const MvGridCoord maxTL = CalcMaxTopLeft({aCol, aRow}, info);
    MvGridCoord nt = TopLeft_;
    if (aCol >= FixedCols_) {
        if (aCol < TopLeft_.X)
            nt.X = aCol;
        else if (aCol > info.Horz.LastFullVisibleCell) {
            // The largest top-left that still shows the cell fully.
            const int avail = info.Horz.GridExtent - info.Horz.FixedBoundary;
            int used = ColWidths(aCol);
            int left = aCol;
            for (int i = aCol - 1; i >= FixedCols_; --i) {
                used += ColWidths(i) + info.Horz.EffectiveLineWidth;
                if (used > avail)
                    break;
                left = i;
            }
            nt.X = std::min(left, maxTL.X);
        }
    }
    if (aRow >= FixedRows_) {
        if (aRow < TopLeft_.Y)
            nt.Y = aRow;
        else if (aRow > info.Vert.LastFullVisibleCell) {
            const int avail = info.Vert.GridExtent - info.Vert.FixedBoundary;
            int used = RowHeights(aRow);
            int top = aRow;
            for (int i = aRow - 1; i >= FixedRows_; --i) {
                used += RowHeights(i) + info.Vert.EffectiveLineWidth;
                if (used > avail)
                    break;
                top = i;
            }
            nt.Y = top;
        }
    }
    if (!(nt == TopLeft_))
        MoveTopLeft(nt.X, nt.Y);
}

// The equality test runs on the unclamped values. The stored top-left is always clamped to the
// scrollable range.
void MvCustomGrid::MoveTopLeft(int aLeft, int aTop)
{
    if (aLeft == TopLeft_.X && aTop == TopLeft_.Y)
        return;
    const MvGridCoord old = TopLeft_;
    TopLeft_ = {std::clamp(aLeft, FixedCols_, ColCount_ - 1), std::clamp(aTop, FixedRows_, RowCount_ - 1)};
    TopLeftMoved(old);
}

// Bars, repaint and editor follow every change of the top-left.
void MvCustomGrid::TopLeftMoved(const MvGridCoord& oldTopLeft)
{
    (void)oldTopLeft;
    UpdateScrollPos();
    InvalidateGrid();
    TopLeftChanged();
}

// A cell scrolled off screen parks the editor left of the viewport rather than destroying it.
void MvCustomGrid::TopLeftChanged()
{
    // A shown editor follows its cell.
    if (EditorMode_ && InplaceEdit_ && InplaceCol_ >= 0 && InplaceRow_ >= 0) {
        const QRect r = CellRect(InplaceCol_, InplaceRow_);
        if (r.isEmpty())
            InplaceEdit_->setGeometry(QRect(-r.width() - 100, 0, 1, 1));
        else
            InplaceEdit_->setGeometry(r);
    }
}

// ---------------------------------------------------------------------------------------------
// scroll bars

void MvCustomGrid::UpdateScrollRange()
{
    if (SyncingScrollBars_)
        return;
    SyncingScrollBars_ = true;
    MvGridDrawInfo info;
    CalcDrawInfo(info);
    const MvGridCoord maxTL = CalcMaxTopLeft(TopLeft_, info);
    const bool hAllowed = ScrollBars_ == MvScrollStyle::ssHorizontal || ScrollBars_ == MvScrollStyle::ssBoth;
    const bool vAllowed = ScrollBars_ == MvScrollStyle::ssVertical || ScrollBars_ == MvScrollStyle::ssBoth;
    QScrollBar* hb = horizontalScrollBar();
    QScrollBar* vb = verticalScrollBar();
    if (ColCount_ == 1) {
        const int maxOfs = std::max(0, ColWidths(0) - viewport()->width());
        hb->setRange(0, hAllowed ? maxOfs : 0);
        hb->setPageStep(std::max(1, viewport()->width()));
        hb->setSingleStep(std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('0'))));
        ColOffset_ = std::clamp(ColOffset_, 0, maxOfs);
    } else {
        hb->setRange(0, hAllowed && maxTL.X > FixedCols_ ? kMaxShortInt : 0);
        hb->setPageStep(kMaxShortInt / 8);
    }
    vb->setRange(0, vAllowed && maxTL.Y > FixedRows_ ? kMaxShortInt : 0);
    vb->setPageStep(kMaxShortInt / 8);
    // Top-left never lies beyond its largest value.
    const MvGridCoord clamped{std::min(TopLeft_.X, maxTL.X), std::min(TopLeft_.Y, maxTL.Y)};
    // The flag is cleared first because MoveTopLeft leads into UpdateScrollPos, which returns
    // early while the flag is set.
    SyncingScrollBars_ = false;
    if (!(clamped == TopLeft_))
        MoveTopLeft(clamped.X, clamped.Y);
    else
        UpdateScrollPos();
}

// The top-left is scaled onto 0..kMaxShortInt. Example: fixed 1, largest top-left 11, top-left 6
// gives 5 * 127 / 10 = 63.
void MvCustomGrid::UpdateScrollPos()
{
    if (SyncingScrollBars_)
        return;
    SyncingScrollBars_ = true;
    MvGridDrawInfo info;
    CalcDrawInfo(info);
    const MvGridCoord maxTL = CalcMaxTopLeft(TopLeft_, info);
    auto scaled = [](int pos, int fixed, int max) {
        if (max <= fixed)
            return 0;
        return static_cast<int>(static_cast<long long>(pos - fixed) * kMaxShortInt / (max - fixed));
    };
    if (ColCount_ == 1)
        horizontalScrollBar()->setValue(ColOffset_);
    else
        horizontalScrollBar()->setValue(scaled(TopLeft_.X, FixedCols_, maxTL.X));
    verticalScrollBar()->setValue(scaled(TopLeft_.Y, FixedRows_, maxTL.Y));
    SyncingScrollBars_ = false;
}

void MvCustomGrid::scrollContentsBy(int, int)
{
    // Scrolling is by cells and handled by the scroll-bar actions; nothing to shift here.
}

// A bar click takes the focus for the grid. A single column scrolls by pixels: one step is the
// width of the digit 0, and a page is the width of the non-fixed area.
void MvCustomGrid::ScrollBarAction(Qt::Orientation o, int action)
{
    if (SyncingScrollBars_)
        return;
    if (isVisible() && focusPolicy() != Qt::NoFocus && !hasFocus() && !IsActiveControl())
        setFocus(Qt::OtherFocusReason);
    const bool horz = o == Qt::Horizontal;
    QScrollBar* bar = horz ? horizontalScrollBar() : verticalScrollBar();
    MvGridDrawInfo info;
    CalcDrawInfo(info);
    if (horz && ColCount_ == 1) {
        const int maxOfs = std::max(0, ColWidths(0) - viewport()->width());
        int ofs = ColOffset_;
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: ofs += fontMetrics().horizontalAdvance(QLatin1Char('0')); break;
        case QAbstractSlider::SliderSingleStepSub: ofs -= fontMetrics().horizontalAdvance(QLatin1Char('0')); break;
        case QAbstractSlider::SliderPageStepAdd: ofs += viewport()->width() - info.Horz.FixedBoundary; break;
        case QAbstractSlider::SliderPageStepSub: ofs -= viewport()->width() - info.Horz.FixedBoundary; break;
        case QAbstractSlider::SliderToMinimum: ofs = 0; break;
        case QAbstractSlider::SliderToMaximum: ofs = maxOfs; break;
        case QAbstractSlider::SliderMove:
        case QAbstractSlider::SliderNoAction: ofs = bar->sliderPosition(); break;
        default: break;
        }
        ofs = std::clamp(ofs, 0, maxOfs);
        if (ofs != ColOffset_) {
            ColOffset_ = ofs;
            InvalidateGrid();
            TopLeftChanged();
        }
        SyncingScrollBars_ = true;
        bar->setSliderPosition(ColOffset_);
        SyncingScrollBars_ = false;
        return;
    }
    const MvGridAxisInfo& axis = horz ? info.Horz : info.Vert;
    const int fixed = horz ? FixedCols_ : FixedRows_;
    const int maxTL = MaxTopLeftAxis(axis);
    const int cur = horz ? TopLeft_.X : TopLeft_.Y;
    // A page is the number of cells from the top-left to the last fully visible one, never less
    // than 1.
    const int page = std::max(1, axis.LastFullVisibleCell - cur);
    int nv = cur;
    int dir = 0;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: nv = cur + 1; dir = 1; break;
    case QAbstractSlider::SliderSingleStepSub: nv = cur - 1; dir = -1; break;
    case QAbstractSlider::SliderPageStepAdd: nv = cur + page; dir = 1; break;
    case QAbstractSlider::SliderPageStepSub: nv = cur - page; dir = -1; break;
    case QAbstractSlider::SliderToMinimum: nv = fixed; break;
    case QAbstractSlider::SliderToMaximum: nv = maxTL; break;
    case QAbstractSlider::SliderMove:
        if (!(Options_ & xgoThumbTracking))
            return; // the view follows when the thumb is released
        [[fallthrough]];
    case QAbstractSlider::SliderNoAction:
        // Maps the thumb back onto cells. Example: fixed 1, largest top-left 11, thumb 127 gives
        // 11.
        nv = fixed + static_cast<int>(static_cast<long long>(bar->sliderPosition()) * (maxTL - fixed) / kMaxShortInt);
        break;
    default: return;
    }
    // Steps landing on cells of zero size go on in the same direction.
    if (dir != 0) {
        while (nv > fixed && nv < maxTL && axis.GetExtent(nv) == 0)
            nv += dir;
    }
    nv = std::clamp(nv, fixed, std::max(fixed, maxTL));
    if (nv != cur) {
        if (horz)
            MoveTopLeft(nv, TopLeft_.Y);
        else
            MoveTopLeft(TopLeft_.X, nv);
    }
    // The bar shows the grid's position, not the one the bar computed.
    SyncingScrollBars_ = true;
    // The bar is set from the grid's real top-left after clamping and skipping, not from the value
    // the action asked for.
    const int pos = maxTL <= fixed ? 0
                                   : static_cast<int>(static_cast<long long>((horz ? TopLeft_.X : TopLeft_.Y) - fixed)
                                                      * kMaxShortInt / (maxTL - fixed));
    if (action != QAbstractSlider::SliderMove || (Options_ & xgoThumbTracking))
        bar->setSliderPosition(pos);
    SyncingScrollBars_ = false;
}

// A new viewport size changes the largest top-left and which cells are visible, so the range is
// redone and the editor repositioned.
void MvCustomGrid::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    UpdateScrollRange();
    TopLeftChanged();
}

void MvCustomGrid::showEvent(QShowEvent* e)
{
    QAbstractScrollArea::showEvent(e);
    UpdateScrollRange();
}

// ---------------------------------------------------------------------------------------------
// moving and deleting

void MvCustomGrid::MoveColumn(int fromIndex, int toIndex)
{
    if (fromIndex < 0 || toIndex < 0 || fromIndex >= ColCount_ || toIndex >= ColCount_)
        InvalidOp(kIndexOutOfRange);
    if (fromIndex == toIndex)
        return;
    if (ColWidths_) {
        MoveExtent(*ColWidths_, fromIndex, toIndex);
        if (TabStops_)
            MoveExtent(*TabStops_, fromIndex, toIndex);
    }
    if (ColFormats_)
        MoveExtent(*ColFormats_, fromIndex, toIndex);
    Current_.X = ShiftIndex(Current_.X, fromIndex, toIndex);
    Anchor_.X = ShiftIndex(Anchor_.X, fromIndex, toIndex);
    if (InplaceCol_ >= 0)
        InplaceCol_ = ShiftIndex(InplaceCol_, fromIndex, toIndex);
    InvalidateRect({std::min(fromIndex, toIndex), 0, std::max(fromIndex, toIndex), VisibleRowCount() + TopRow()});
    ColumnMoved(fromIndex, toIndex);
    if (ColWidths_)
        ColWidthsChanged();
    UpdateEdit();
}

// Unlike MoveColumn, there is no early return for equal indexes. MoveExtent and ShiftIndex leave
// everything as it was, but RowMoved still runs.
void MvCustomGrid::MoveRow(int fromIndex, int toIndex)
{
    if (fromIndex < 0 || toIndex < 0 || fromIndex >= RowCount_ || toIndex >= RowCount_)
        InvalidOp(kIndexOutOfRange);
    if (RowHeights_)
        MoveExtent(*RowHeights_, fromIndex, toIndex);
    Current_.Y = ShiftIndex(Current_.Y, fromIndex, toIndex);
    Anchor_.Y = ShiftIndex(Anchor_.Y, fromIndex, toIndex);
    if (InplaceRow_ >= 0)
        InplaceRow_ = ShiftIndex(InplaceRow_, fromIndex, toIndex);
    RowMoved(fromIndex, toIndex);
    if (RowHeights_)
        RowHeightsChanged();
    UpdateEdit();
}

// The column is moved to the end and the count shrinks, so SizeChanged drops that last column's
// cells.
void MvCustomGrid::DeleteColumn(int aCol)
{
    MoveColumn(aCol, ColCount_ - 1);
    SetColCount(ColCount_ - 1);
}

// Same approach for rows: move to the end, then shrink the count by one.
void MvCustomGrid::DeleteRow(int aRow)
{
    MoveRow(aRow, RowCount_ - 1);
    SetRowCount(RowCount_ - 1);
}

