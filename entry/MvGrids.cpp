#include "entry/MvGrids.h"

#include <QApplication>
#include <QDataStream>
#include <QIODevice>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

namespace {

constexpr int kMaxShortInt = 127;  // scroll-bar range of a multi-cell axis
constexpr int kSizingZone = 7;     // hot zone of a sizing line, pixels
constexpr int kDragTimerMs = 60;   // drag-scroll period
constexpr int kMaxExtentCount = 134217726;
constexpr int kFormatLen = 12;

const char* const kIndexOutOfRange = "Grid index out of range";
const char* const kTooManyDeleted = "Too many rows or columns deleted";
const char* const kGridTooLarge = "Grid too large for operation";
const char* const kFixedColTooBig = "Fixed column count must be less than column count";
const char* const kFixedRowTooBig = "Fixed row count must be less than row count";

[[noreturn]] void InvalidOp(const char* msg) { throw EInvalidGridOperation(msg); }

MvGridRect Normalised(MvGridCoord a, MvGridCoord b)
{
    return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

bool PointInGridRect(int col, int row, const MvGridRect& r)
{
    return col >= r.Left && col <= r.Right && row >= r.Top && row <= r.Bottom;
}

// Extent table resize with the table's own limits.
template <class T>
void ResizeExtents(std::optional<std::vector<T>>& table, int newSize, const T& def)
{
    if (newSize < 0)
        InvalidOp(kTooManyDeleted);
    if (newSize >= kMaxExtentCount)
        InvalidOp(kGridTooLarge);
    if (table)
        table->resize(static_cast<std::size_t>(newSize), def);
}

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

enum ScrollDir : unsigned { sdLeft = 1, sdRight = 2, sdUp = 4, sdDown = 8 };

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
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        const Qt::Orientation o = bar == horizontalScrollBar() ? Qt::Horizontal : Qt::Vertical;
        bar->setRange(0, 0);
        connect(bar, &QAbstractSlider::actionTriggered, this, [this, o](int action) { ScrollBarAction(o, action); });
        connect(bar, &QAbstractSlider::sliderReleased, this,
                [this, o] { ScrollBarAction(o, QAbstractSlider::SliderNoAction); });
    }
    DragTimer_ = std::make_unique<QTimer>();
    DragTimer_->setInterval(kDragTimerMs);
    QObject::connect(DragTimer_.get(), &QTimer::timeout, this, [this] { OnDragTimer(); });
    resize(DefaultColWidth_ * ColCount_, DefaultRowHeight_ * RowCount_);
    InitialPlacement();
}

MvCustomGrid::~MvCustomGrid()
{
    // The editor is a child widget; destroy it before the grid's own parts go.
    DropEditor();
    DragTimer_->stop();
}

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

bool MvCustomGrid::TabStops(int index) const
{
    if (!TabStops_ || index < 0 || index >= static_cast<int>(TabStops_->size()))
        return true;
    return (*TabStops_)[static_cast<std::size_t>(index)];
}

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

void MvCustomGrid::SetTabStops(int index, bool value)
{
    if (!TabStops_)
        TabStops_ = std::vector<bool>(static_cast<std::size_t>(ColCount_), true);
    if (index < 0 || index >= ColCount_)
        InvalidOp(kIndexOutOfRange);
    (*TabStops_)[static_cast<std::size_t>(index)] = value;
}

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
    SizeChanged(oldColCount, oldRowCount);
}

void MvCustomGrid::SizeChanged(int, int) {}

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

void MvCustomGrid::SetGridLineWidth(int value)
{
    if (GridLineWidth_ != value) {
        GridLineWidth_ = std::max(0, value);
        UpdateScrollRange();
        InvalidateGrid();
    }
}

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
    const int vlw = (Options_ & (xgoFixedVertLine | xgoVertLine)) ? GridLineWidth_ : 0;
    const int hlw = (Options_ & (xgoFixedHorzLine | xgoHorzLine)) ? GridLineWidth_ : 0;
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

void MvCustomGrid::FocusCell(int aCol, int aRow, bool moveAnchor)
{
    MoveCurrent(aCol, aRow, moveAnchor, true);
    UpdateEdit();
    Click();
}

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

void MvCustomGrid::MoveTopLeft(int aLeft, int aTop)
{
    if (aLeft == TopLeft_.X && aTop == TopLeft_.Y)
        return;
    const MvGridCoord old = TopLeft_;
    TopLeft_ = {std::clamp(aLeft, FixedCols_, ColCount_ - 1), std::clamp(aTop, FixedRows_, RowCount_ - 1)};
    TopLeftMoved(old);
}

void MvCustomGrid::TopLeftMoved(const MvGridCoord& oldTopLeft)
{
    (void)oldTopLeft;
    UpdateScrollPos();
    InvalidateGrid();
    TopLeftChanged();
}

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
    SyncingScrollBars_ = false;
    if (!(clamped == TopLeft_))
        MoveTopLeft(clamped.X, clamped.Y);
    else
        UpdateScrollPos();
}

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
    const int pos = maxTL <= fixed ? 0
                                   : static_cast<int>(static_cast<long long>((horz ? TopLeft_.X : TopLeft_.Y) - fixed)
                                                      * kMaxShortInt / (maxTL - fixed));
    if (action != QAbstractSlider::SliderMove || (Options_ & xgoThumbTracking))
        bar->setSliderPosition(pos);
    SyncingScrollBars_ = false;
}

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
// painting

void MvCustomGrid::paintEvent(QPaintEvent* e)
{
    QPainter p(viewport());
    PaintGrid(p, e->rect());
}

void MvCustomGrid::PaintGrid(QPainter& painter, const QRect& updateRect)
{
    Canvas_ = &painter;
    struct CanvasReset {
        QPainter*& c;
        ~CanvasReset() { c = nullptr; }
    } canvasReset{Canvas_};

    MvGridDrawInfo info;
    CalcDrawInfo(info);
    const int vlw = info.Horz.EffectiveLineWidth;
    const int hlw = info.Vert.EffectiveLineWidth;
    const int fixedW = info.Horz.FixedBoundary;
    const int fixedH = info.Vert.FixedBoundary;
    const int gridW = info.Horz.GridBoundary;
    const int gridH = info.Vert.GridBoundary;
    const int scrollX0 = fixedW - (ColCount_ == 1 ? ColOffset_ : 0);
    const QColor lineDataColor = Color_ == QColor(Qt::lightGray) || Color_ == QColor(192, 192, 192)
                                     ? QColor(128, 128, 128)
                                     : QColor(192, 192, 192);
    const bool designing = false;
    const bool focused = IsActiveControl();
    const MvGridRect sel = Selection();
    const QColor hiBack = palette().color(QPalette::Active, QPalette::Highlight);
    const QColor hiText = palette().color(QPalette::Active, QPalette::HighlightedText);
    const QColor text = palette().color(QPalette::Active, QPalette::Text);
    painter.setFont(font());

    // Column and row runs of the four areas: [first, last], start pixel, stop pixel.
    struct Run {
        int first, start, stop;
    };
    const Run fixedCols{0, 0, fixedW};
    const Run scrollCols{TopLeft_.X, scrollX0, gridW};
    const Run fixedRows{0, 0, fixedH};
    const Run scrollRows{TopLeft_.Y, fixedH, gridH};

    auto drawLines = [&](const Run& cols, int colLimit, const Run& rows, int rowLimit, bool vert, bool horz,
                         const QColor& vColor, const QColor& hColor) {
        // Vertical lines after each column, horizontal after each row, within the area.
        const int areaTop = rows.start, areaBottom = std::min(rows.stop, gridH);
        const int areaLeft = cols.start, areaRight = std::min(cols.stop, gridW);
        if (vlw > 0 && areaBottom > areaTop) {
            int x = cols.start;
            for (int c = cols.first; c < colLimit && x < cols.stop; ++c) {
                x += ColWidths(c);
                if (x >= std::max(areaLeft, fixedW * (cols.start >= fixedW ? 1 : 0)) || cols.start < fixedW)
                    painter.fillRect(QRect(x, areaTop, vlw, areaBottom - areaTop), vert ? vColor : Color_);
                x += vlw;
            }
        }
        if (hlw > 0 && areaRight > areaLeft) {
            int y = rows.start;
            const int left = std::max(areaLeft, cols.start >= fixedW ? fixedW : 0);
            for (int r = rows.first; r < rowLimit && y < rows.stop; ++r) {
                y += RowHeights(r);
                painter.fillRect(QRect(left, y, areaRight - left, hlw), horz ? hColor : Color_);
                y += hlw;
            }
        }
    };

    const bool fv = Options_ & xgoFixedVertLine, fh = Options_ & xgoFixedHorzLine;
    const bool dv = Options_ & xgoVertLine, dh = Options_ & xgoHorzLine;
    const QColor black(Qt::black);
    if (vlw > 0 || hlw > 0) {
        // Fixed areas draw black lines where their option is on, FixedColor where it is off.
        auto fixedLine = [&](bool on) { return on ? black : FixedColor_; };
        drawLines(fixedCols, FixedCols_, fixedRows, FixedRows_, true, true, fixedLine(fv), fixedLine(fh));
        painter.save();
        painter.setClipRect(QRect(fixedW, 0, std::max(0, gridW - fixedW), fixedH + hlw));
        drawLines(scrollCols, ColCount_, fixedRows, FixedRows_, true, true, fixedLine(fv), fixedLine(fh));
        painter.restore();
        drawLines(fixedCols, FixedCols_, scrollRows, RowCount_, true, true, fixedLine(fv), fixedLine(fh));
        painter.save();
        painter.setClipRect(QRect(fixedW, fixedH, std::max(0, gridW - fixedW), std::max(0, gridH - fixedH)));
        drawLines(scrollCols, ColCount_, scrollRows, RowCount_, dv, dh, lineDataColor, lineDataColor);
        painter.restore();
    }

    const bool editorShown = (Options_ & xgoEditing) && EditorMode_ && InplaceEdit_ && InplaceEdit_->isVisible();
    auto drawCells = [&](const Run& cols, int colLimit, const Run& rows, int rowLimit, const QColor& areaColor,
                         MvGridDrawState baseState, bool clip) {
        if (clip) {
            painter.save();
            painter.setClipRect(QRect(cols.start < fixedW ? 0 : fixedW, rows.start < fixedH ? 0 : fixedH,
                                      std::max(0, (cols.start < fixedW ? fixedW : gridW) - (cols.start < fixedW ? 0 : fixedW)),
                                      std::max(0, (rows.start < fixedH ? fixedH : gridH) - (rows.start < fixedH ? 0 : fixedH))));
        }
        int y = rows.start;
        for (int r = rows.first; r < rowLimit && y < rows.stop; ++r) {
            const int h = RowHeights(r);
            int x = cols.start;
            if (y + h >= updateRect.top() && y <= updateRect.bottom()) {
                for (int c = cols.first; c < colLimit && x < cols.stop; ++c) {
                    const int w = ColWidths(c);
                    const QRect where(x, y, w, h);
                    if (w > 0 && h > 0 && where.intersects(updateRect)) {
                        MvGridDrawState state = baseState;
                        const bool isCurrent = c == Current_.X && r == Current_.Y;
                        if (focused && isCurrent)
                            state |= gdFocused;
                        if (PointInGridRect(c, r, sel))
                            state |= gdSelected;
                        if ((state & gdFocused) && editorShown) {
                            x += w + vlw;
                            continue;
                        }
                        if (DefaultDrawing_ || designing) {
                            const bool hilite = (state & gdSelected)
                                                && (!(state & gdFocused) || (Options_ & (xgoDrawFocusSelected | xgoRowSelect)));
                            painter.fillRect(where, hilite ? hiBack : areaColor);
                            painter.setPen(hilite ? hiText : text);
                            painter.setBrush(Qt::NoBrush);
                        }
                        DrawCell(c, r, where, state);
                        if (DefaultDrawing_ && (state & gdFixed) && Ctl3D_) {
                            QRect e = where;
                            if (!fv)
                                e.setRight(e.right() + vlw);
                            if (!fh)
                                e.setBottom(e.bottom() + hlw);
                            const QColor light = palette().color(QPalette::Light);
                            const QColor shadow = palette().color(QPalette::Dark);
                            if (fv)
                                painter.fillRect(QRect(e.right(), e.top(), 1, e.height()), shadow);
                            if (fh)
                                painter.fillRect(QRect(e.left(), e.bottom(), e.width(), 1), shadow);
                            painter.fillRect(QRect(e.left(), e.top(), 1, e.height()), light);
                            painter.fillRect(QRect(e.left(), e.top(), e.width(), 1), light);
                        }
                        if (DefaultDrawing_ && !designing && (state & gdFocused) && !(Options_ & xgoRowSelect)
                            && !((Options_ & xgoEditing) && (Options_ & xgoAlwaysShowEditor))) {
                            QPen pen(text, 1, Qt::DotLine);
                            painter.setPen(pen);
                            painter.setBrush(Qt::NoBrush);
                            painter.drawRect(where.adjusted(0, 0, -1, -1));
                        }
                    }
                    x += w + vlw;
                }
            }
            y += h + hlw;
        }
        if (clip)
            painter.restore();
    };

    drawCells(fixedCols, FixedCols_, fixedRows, FixedRows_, FixedColor_, gdFixed, false);
    drawCells(scrollCols, ColCount_, fixedRows, FixedRows_, FixedColor_, gdFixed, true);
    drawCells(fixedCols, FixedCols_, scrollRows, RowCount_, FixedColor_, gdFixed, false);
    drawCells(scrollCols, ColCount_, scrollRows, RowCount_, Color_, {}, true);

    if ((Options_ & xgoRowSelect) && DefaultDrawing_ && !designing && focused) {
        const MvGridRect s = Selection();
        const QRect r = BoxRect(s.Left, s.Top, s.Right, s.Bottom);
        if (!r.isEmpty()) {
            painter.setPen(QPen(text, 1, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(r.adjusted(0, 0, -1, -1));
        }
    }

    // Beyond the last cell: the control colour.
    const QSize client = viewport()->size();
    if (gridW < client.width())
        painter.fillRect(QRect(gridW, 0, client.width() - gridW, client.height()), Color_);
    if (gridH < client.height())
        painter.fillRect(QRect(0, gridH, std::min(gridW, client.width()), client.height() - gridH), Color_);

    if (ShowSizingLine_)
        DrawSizingLine(painter);
    if (ShowMoveMarker_)
        DrawMoveMarker(painter);
}

void MvCustomGrid::DrawSizingLine(QPainter& p) const
{
    QPen pen(Qt::black, 1, Qt::DotLine);
    p.setPen(pen);
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const QSize client = viewport()->size();
    if (GridState_ == MvGridState::gsRowSizing)
        p.drawLine(0, SizingPos_, client.width(), SizingPos_);
    else
        p.drawLine(SizingPos_, 0, SizingPos_, client.height());
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void MvCustomGrid::DrawMoveMarker(QPainter& p) const
{
    QPen pen(Qt::black, 5, Qt::DotLine);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    const QSize client = viewport()->size();
    if (GridState_ == MvGridState::gsRowMoving)
        p.drawLine(0, MovePos_, client.width(), MovePos_);
    else
        p.drawLine(MovePos_, 0, MovePos_, client.height());
}

// ---------------------------------------------------------------------------------------------
// editing

bool MvCustomGrid::CanEditModify() { return CanEditModify_; }
bool MvCustomGrid::CanEditAcceptKey(QChar) { return true; }
bool MvCustomGrid::CanGridAcceptKey(int, Qt::KeyboardModifiers) { return true; }
QString MvCustomGrid::GetEditText(int, int) { return {}; }
void MvCustomGrid::SetEditText(int, int, const QString&) {}
int MvCustomGrid::GetEditLimit() { return 0; }
bool MvCustomGrid::SelectCell(int, int) { return true; }
void MvCustomGrid::DoSetData(int, int) {}
void MvCustomGrid::Click() {}
void MvCustomGrid::DblClick() {}
void MvCustomGrid::ColumnMoved(int, int) {}
void MvCustomGrid::RowMoved(int, int) {}
bool MvCustomGrid::BeginColumnDrag(int&, int&, const QPoint&) { return true; }
bool MvCustomGrid::BeginRowDrag(int&, int&, const QPoint&) { return true; }
bool MvCustomGrid::CheckColumnDrag(int&, int&, const QPoint&) { return true; }
bool MvCustomGrid::CheckRowDrag(int&, int&, const QPoint&) { return true; }
bool MvCustomGrid::EndColumnDrag(int&, int&, const QPoint&) { return true; }
bool MvCustomGrid::EndRowDrag(int&, int&, const QPoint&) { return true; }

std::unique_ptr<MvInplaceEdit> MvCustomGrid::CreateEditor() { return std::make_unique<MvInplaceEdit>(this); }

bool MvCustomGrid::CanEditShow()
{
    const bool editingOnly = (Options_ & xgoEditing) && !(Options_ & xgoRowSelect);
    return editingOnly && EditorMode_ && ((Options_ & xgoAlwaysShowEditor) || IsActiveControl());
}

void MvCustomGrid::InvalidateEditor()
{
    InplaceCol_ = -1;
    InplaceRow_ = -1;
    UpdateEdit();
}

void MvCustomGrid::UpdateEdit()
{
    if (!CanEditShow())
        return;
    auto fill = [this] {
        InplaceCol_ = Current_.X;
        InplaceRow_ = Current_.Y;
        InplaceEdit_->SetFormatStr(ColFormatStr(Current_.X));
        InplaceEdit_->UpdateContents();
        CanEditModify_ = InplaceEdit_->MaxLength() != -1;
        InplaceEdit_->EnterEdit();
        InplaceEdit_->selectAll();
    };
    if (!InplaceEdit_) {
        InplaceEdit_ = CreateEditor();
        fill();
    } else if (Current_.X != InplaceCol_ || Current_.Y != InplaceRow_) {
        HideEdit();
        fill();
    }
    if (CanEditShow()) {
        const QRect r = CellRect(Current_.X, Current_.Y);
        InplaceEdit_->Move(r);
        if (hasFocus() || IsActiveControl())
            InplaceEdit_->setFocus(Qt::OtherFocusReason);
    }
}

void MvCustomGrid::UpdateText()
{
    if (InplaceCol_ < 0 || InplaceRow_ < 0 || !InplaceEdit_)
        return;
    InplaceEdit_->SetFormatStr(ColFormatStr(InplaceCol_));
    InplaceEdit_->ValidateEdit();
    SetEditText(InplaceCol_, InplaceRow_, InplaceEdit_->text());
}

void MvCustomGrid::HideEdit()
{
    if (!InplaceEdit_ || InHideEdit_)
        return;
    InHideEdit_ = true;
    struct Guard {
        bool& b;
        ~Guard() { b = false; }
    } guard{InHideEdit_};
    if (InplaceCol_ >= 0 && InplaceRow_ >= 0) {
        const int c = InplaceCol_, r = InplaceRow_;
        UpdateText();
        // The handler may change the grid; the edit counts as committed whatever it does.
        InplaceCol_ = -1;
        InplaceRow_ = -1;
        DoSetData(c, r);
    }
    InplaceCol_ = -1;
    InplaceRow_ = -1;
    if (InplaceEdit_)
        InplaceEdit_->Hide();
}

void MvCustomGrid::ShowEditor()
{
    EditorMode_ = true;
    UpdateEdit();
}

void MvCustomGrid::ShowEditorChar(QChar ch)
{
    ShowEditor();
    if (InplaceEdit_ && InplaceEdit_->isVisible())
        InplaceEdit_->TypeChar(ch);
}

void MvCustomGrid::HideEditor()
{
    EditorMode_ = false;
    HideEdit();
}

void MvCustomGrid::CancelEdit()
{
    if (!InplaceEdit_ || InplaceCol_ < 0 || InplaceRow_ < 0) {
        EditorMode_ = false;
        if (InplaceEdit_)
            InplaceEdit_->Hide();
        return;
    }
    InplaceEdit_->SetModified(true); // Reset acts on a modified text only
    InplaceEdit_->Reset();
    SetEditText(InplaceCol_, InplaceRow_, InplaceEdit_->text());
    InplaceCol_ = -1;
    InplaceRow_ = -1;
    EditorMode_ = false;
    InplaceEdit_->Hide();
    InvalidateCell(Current_.X, Current_.Y);
}

void MvCustomGrid::commitEdit()
{
    if (InplaceEdit_ && InplaceCol_ >= 0 && InplaceRow_ >= 0)
        HideEditor();
}

void MvCustomGrid::SetEditorMode(bool value)
{
    if (!value) {
        HideEditor();
        return;
    }
    ShowEditor();
    if (InplaceEdit_ && InplaceEdit_->isVisible())
        InplaceEdit_->SetCaretPos(InplaceEdit_->TextLength());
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

void MvCustomGrid::DeleteColumn(int aCol)
{
    MoveColumn(aCol, ColCount_ - 1);
    SetColCount(ColCount_ - 1);
}

void MvCustomGrid::DeleteRow(int aRow)
{
    MoveRow(aRow, RowCount_ - 1);
    SetRowCount(RowCount_ - 1);
}

// ---------------------------------------------------------------------------------------------
// streaming

namespace {
constexpr quint32 kExtentsMagic = 0x56474558; // "VGEX"
}

QByteArray MvCustomGrid::WriteCellExtents() const
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_0);
    s << kExtentsMagic;
    if (!SaveCellExtents_)
        return out;
    if (ColWidths_) {
        s << QString("ColWidths") << qint32(ColCount_);
        for (int i = 0; i < ColCount_; ++i)
            s << qint32(ColWidths(i));
    }
    if (ColFormats_) {
        s << QString("ColFormatStr") << qint32(ColCount_);
        for (int i = 0; i < ColCount_; ++i)
            s << ColFormatStr(i);
    }
    if (RowHeights_) {
        s << QString("RowHeights") << qint32(RowCount_);
        for (int i = 0; i < RowCount_; ++i)
            s << qint32(RowHeights(i));
    }
    return out;
}

void MvCustomGrid::ReadCellExtents(const QByteArray& data)
{
    QDataStream s(data);
    s.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    s >> magic;
    if (magic != kExtentsMagic)
        throw EInvalidGridOperation("Invalid grid extents stream");
    while (!s.atEnd()) {
        QString name;
        qint32 n = 0;
        s >> name >> n;
        if (s.status() != QDataStream::Ok || n < 0)
            throw EInvalidGridOperation("Invalid grid extents stream");
        for (qint32 i = 0; i < n; ++i) {
            if (name == QLatin1String("ColFormatStr")) {
                QString v;
                s >> v;
                if (s.status() != QDataStream::Ok)
                    throw EInvalidGridOperation("Invalid grid extents stream");
                SetColFormatStr(i, v);
            } else {
                qint32 v = 0;
                s >> v;
                if (s.status() != QDataStream::Ok)
                    throw EInvalidGridOperation("Invalid grid extents stream");
                if (name == QLatin1String("ColWidths"))
                    SetColWidths(i, v);
                else if (name == QLatin1String("RowHeights"))
                    SetRowHeights(i, v);
                else
                    throw EInvalidGridOperation("Invalid grid extents stream");
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// keyboard

void MvCustomGrid::KeyDown(int& key, Qt::KeyboardModifiers shift)
{
    if (!CanGridAcceptKey(key, shift))
        key = 0;
    if (key == 0)
        return;
    const bool rowSel = Options_ & xgoRowSelect;
    const bool ctrl = shift & Qt::ControlModifier;
    bool shiftDown = shift & Qt::ShiftModifier;
    MvGridDrawInfo info;
    CalcDrawInfo(info);
    // With a range possible, Shift moves the far corner of the selection.
    const bool rangePossible = (Options_ & xgoRangeSelect) && !(Options_ & xgoEditing);
    const bool extend = shiftDown && rangePossible && key != Qt::Key_Tab && key != Qt::Key_Backtab;
    MvGridCoord nc = extend ? Anchor_ : Current_;
    const MvGridCoord start = nc;
    MvGridCoord nt = TopLeft_;
    const int pageW = std::max(1, info.Horz.LastFullVisibleCell - TopLeft_.X);
    const int pageH = std::max(1, info.Vert.LastFullVisibleCell - TopLeft_.Y);
    bool handled = true;
    if (ctrl) {
        switch (key) {
        case Qt::Key_Up: nt.Y -= 1; break;
        case Qt::Key_Down: nt.Y += 1; break;
        case Qt::Key_Left:
            if (!rowSel) {
                nc.X -= pageW;
                nt.X -= pageW;
            }
            break;
        case Qt::Key_Right:
            if (!rowSel) {
                nc.X += pageW;
                nt.X += pageW;
            }
            break;
        case Qt::Key_PageUp: nc.Y = TopLeft_.Y; break;
        case Qt::Key_PageDown: nc.Y = info.Vert.LastFullVisibleCell; break;
        case Qt::Key_Home: nc = {FixedCols_, FixedRows_}; break;
        case Qt::Key_End: nc = {ColCount_ - 1, RowCount_ - 1}; break;
        default: handled = false; break;
        }
    } else {
        switch (key) {
        case Qt::Key_Up: nc.Y -= 1; break;
        case Qt::Key_Down: nc.Y += 1; break;
        case Qt::Key_Left:
            if (rowSel)
                nc.Y -= 1;
            else
                nc.X -= 1;
            break;
        case Qt::Key_Right:
            if (rowSel)
                nc.Y += 1;
            else
                nc.X += 1;
            break;
        case Qt::Key_PageUp:
            nc.Y -= pageH;
            nt.Y -= pageH;
            break;
        case Qt::Key_PageDown:
            nc.Y += pageH;
            nt.Y += pageH;
            break;
        case Qt::Key_Home:
            if (rowSel)
                nc.Y = FixedRows_;
            else
                nc.X = FixedCols_;
            break;
        case Qt::Key_End:
            if (rowSel)
                nc.Y = RowCount_ - 1;
            else
                nc.X = ColCount_ - 1;
            break;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            if (!(shift & Qt::AltModifier)) {
                const bool back = key == Qt::Key_Backtab || shiftDown;
                if (!back) {
                    if (nc.X < ColCount_ - 1)
                        nc.X += 1;
                    else {
                        nc.X = FixedCols_;
                        nc.Y = nc.Y < RowCount_ - 1 ? nc.Y + 1 : FixedRows_;
                    }
                } else {
                    if (nc.X > FixedCols_)
                        nc.X -= 1;
                    else {
                        nc.X = ColCount_ - 1;
                        nc.Y = nc.Y > FixedRows_ ? nc.Y - 1 : RowCount_ - 1;
                    }
                }
                shiftDown = false; // the Tab step moves the anchor too
            }
            break;
        case Qt::Key_F2: SetEditorMode(true); break;
        default: handled = false; break;
        }
    }
    if (!handled)
        return;
    const MvGridCoord maxTL = CalcMaxTopLeft(nt, info);
    nt.X = std::clamp(nt.X, FixedCols_, std::max(FixedCols_, maxTL.X));
    nt.Y = std::clamp(nt.Y, FixedRows_, std::max(FixedRows_, maxTL.Y));
    if (!(nt == TopLeft_))
        MoveTopLeft(nt.X, nt.Y);
    nc.X = std::clamp(nc.X, FixedCols_, ColCount_ - 1);
    nc.Y = std::clamp(nc.Y, FixedRows_, RowCount_ - 1);
    if (nc == start)
        return;
    if (extend) {
        MoveAnchor(nc);
        Click();
    } else {
        FocusCell(nc.X, nc.Y, true);
    }
}

void MvCustomGrid::KeyPress(QChar& key)
{
    if (key == QLatin1Char('\r') && !(Options_ & xgoAlwaysShowEditor)) {
        if (EditorMode_ && InplaceEdit_ && InplaceEdit_->isVisible()) {
            HideEditor();
            SelectCell(Current_.X, Current_.Y);
        } else {
            ShowEditor();
        }
        key = QChar();
    }
}

bool MvCustomGrid::event(QEvent* e)
{
    // The grid takes Tab itself when tabbing between cells is on.
    if (e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        if ((ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) && (Options_ & xgoTabs)
            && !(Options_ & xgoRowSelect) && !(ke->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) {
            keyPressEvent(ke);
            return true;
        }
    }
    if (e->type() == QEvent::ShortcutOverride) {
        auto* ke = static_cast<QKeyEvent*>(e);
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            if (Options_ & xgoEditing) {
                e->accept();
                return true;
            }
        }
    }
    return QAbstractScrollArea::event(e);
}

bool MvCustomGrid::focusNextPrevChild(bool next)
{
    if ((Options_ & xgoTabs) && !(Options_ & xgoRowSelect))
        return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void MvCustomGrid::keyPressEvent(QKeyEvent* e)
{
    int key = e->key();
    KeyDown(key, e->modifiers());
    if (key == 0) {
        e->accept();
        return;
    }
    QString text = e->text();
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        text = QStringLiteral("\r");
    if (text.isEmpty() || e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab || e->key() == Qt::Key_Escape
        || (e->modifiers() & Qt::ControlModifier)) {
        // Navigation keys the table did not take go to the base class; the grid keeps Enter.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
            e->accept();
        else
            e->ignore();
        return;
    }
    for (QChar ch : text) {
        KeyPress(ch);
        if (ch.isNull())
            continue;
        const bool control = ch.unicode() < 32 && ch != QLatin1Char('\b');
        if ((Options_ & xgoEditing) && !(Options_ & xgoRowSelect) && !control)
            ShowEditorChar(ch);
    }
    e->accept();
}

// ---------------------------------------------------------------------------------------------
// mouse

bool MvCustomGrid::CalcSizingState(int x, int y, MvGridState& state, int& index, int& sizingPos, int& sizingOfs,
                                   const MvGridDrawInfo& fixedInfo)
{
    state = MvGridState::gsNormal;
    index = -1;
    if (!(Options_ & (xgoRowSizing | xgoColSizing)))
        return false;
    auto calcAxis = [&](const MvGridAxisInfo& a, int pos) -> bool {
        const int lw = a.EffectiveLineWidth;
        const int back = lw >= kSizingZone ? 0 : (kSizingZone - lw) / 2;
        const int zone = lw >= kSizingZone ? lw : kSizingZone;
        int line = a.FixedBoundary;
        for (int i = a.FirstGridCell; i < a.GridCellCount; ++i) {
            line += a.GetExtent(i);
            if (line > a.GridBoundary)
                break;
            if (pos >= line - back && pos < line - back + zone) {
                index = i;
                sizingPos = line;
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
    HideEdit();
    if (focusPolicy() != Qt::NoFocus && !IsActiveControl()) {
        setFocus(Qt::MouseFocusReason);
        if (!IsActiveControl() && isActiveWindow())
            return;
    }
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
    if (CalcSizingState(x, y, st, idx, SizingPos_, SizingOfs_, info)) {
        GridState_ = st;
        SizingIndex_ = idx;
        ShowSizingLine_ = true;
        viewport()->update();
        return;
    }
    const MvGridCoord cell = MouseCoord(x, y);
    if (cell.X < 0 || cell.Y < 0)
        return;
    if (cell.X < FixedCols_ || cell.Y < FixedRows_) {
        if ((Options_ & xgoRowMoving) && cell.X < FixedCols_ && cell.Y >= FixedRows_) {
            MoveIndex_ = cell.Y;
            int dest = cell.Y;
            if (BeginRowDrag(MoveIndex_, dest, QPoint(x, y))) {
                GridState_ = MvGridState::gsRowMoving;
                const QRect r = CellRect(0, MoveIndex_);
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
    if (Options_ & xgoEditing) {
        if (cell.X == Current_.X && cell.Y == Current_.Y)
            ShowEditor();
        else {
            MoveCurrent(cell.X, cell.Y, true, true);
            UpdateEdit();
        }
        Click();
    } else {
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
        SizingPos_ = (GridState_ == MvGridState::gsColSizing ? x : y) + SizingOfs_;
        viewport()->update();
        break;
    case MvGridState::gsSelecting: {
        const MvGridCoord cell = MouseCoord(x, y);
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
        int origin = MoveIndex_;
        int dest = hit;
        const bool ok = col ? CheckColumnDrag(origin, dest, QPoint(x, y)) : CheckRowDrag(origin, dest, QPoint(x, y));
        if (!ok)
            break;
        const QRect r = col ? CellRect(dest, 0) : CellRect(0, dest);
        if (r.isEmpty())
            break;
        const int lw = GridLineWidth_;
        if (dest > MoveIndex_)
            MovePos_ = (col ? r.right() : r.bottom()) + 1 + lw / 2;
        else
            MovePos_ = (col ? r.left() : r.top()) - (lw + 1) / 2;
        MoveAnchorPos_ = dest;
        viewport()->update();
        break;
    }
    default: UpdateCursorShape(x, y); break;
    }
}

void MvCustomGrid::MouseUp(Qt::MouseButton, Qt::KeyboardModifiers shift, int x, int y)
{
    switch (GridState_) {
    case MvGridState::gsSelecting:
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
        if (r.isEmpty()) {
            // A partly shown cell still has a start.
            MvGridDrawInfo info;
            CalcDrawInfo(info);
            const MvGridAxisInfo& a = col ? info.Horz : info.Vert;
            start = a.FixedBoundary;
            for (int i = a.FirstGridCell; i < SizingIndex_; ++i)
                start += a.GetExtent(i) + a.EffectiveLineWidth;
        }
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
    GridState_ = MvGridState::gsNormal;
}

bool MvCustomGrid::MouseWheel(Qt::KeyboardModifiers, int delta, const QPoint&)
{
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
    const QPoint pt = viewport()->mapFromGlobal(QCursor::pos());
    DragTimerTick(pt, info);
}

void MvCustomGrid::DragTimerTick(const QPoint& pt, const MvGridDrawInfo& info)
{
    if (GridState_ == MvGridState::gsSelecting) {
        unsigned dir = 0;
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
        MouseMove({}, std::clamp(pt.x(), 0, std::max(0, a.GridExtent - 1)),
                  std::clamp(pt.y(), 0, std::max(0, info.Vert.GridExtent - 1)));
    }
}

void MvCustomGrid::TimedScroll(unsigned direction)
{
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

// ---------------------------------------------------------------------------------------------
// focus

void MvCustomGrid::focusInEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusInEvent(e);
    const bool fromEditor = InplaceEdit_ && e->reason() != Qt::ActiveWindowFocusReason && FocusFromEditor_;
    FocusFromEditor_ = false;
    if (!fromEditor) {
        InvalidateRect(Selection());
        DoEnter();
        UpdateEdit();
    }
}

void MvCustomGrid::focusOutEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusOutEvent(e);
    QWidget* to = QApplication::focusWidget();
    if (InplaceEdit_ && to == InplaceEdit_.get())
        return;
    LostFocus(e->reason());
}

void MvCustomGrid::LostFocus(Qt::FocusReason reason)
{
    if (reason == Qt::PopupFocusReason)
        return;
    if (GridState_ != MvGridState::gsNormal)
        CancelMode();
    InvalidateRect(Selection());
    if (EditorMode_ && !(Options_ & xgoAlwaysShowEditor))
        HideEditor();
    else
        HideEdit();
    DoExit();
}
