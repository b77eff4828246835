// The grid's painting: cells, grid lines, fixed cells, the sizing line and the move marker.
#include "entry/MvGrids.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace {

// Painting works out draw info once, then handles four areas in turn: the fixed corner, the fixed
// rows over the scrolling columns, the fixed columns beside the scrolling rows, and the data. Grid
// lines are drawn first and cells second, with clipping so the scrolling parts stay out of the
// fixed bands. Each cell is filled, handed to DrawCell with its gdFixed, gdFocused and gdSelected
// state, and may get 3D edges and a dotted focus frame. The space past the last cell is then
// filled with Color_, and the sizing line or move marker that the mouse code turns on is drawn
// over everything.
bool PointInGridRect(int col, int row, const MvGridRect& r)
{
    return col >= r.Left && col <= r.Right && row >= r.Top && row <= r.Bottom;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// painting

void MvCustomGrid::paintEvent(QPaintEvent* e)
{
    QPainter p(viewport());
    PaintGrid(p, e->rect());
}

void MvCustomGrid::PaintGrid(QPainter& painter, const QRect& updateRect)
{
    // DrawCell can reach the painter through Canvas_ only during this call. CanvasReset clears it
    // on every exit, including exceptions.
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
    // With exactly one column, the scrolling columns start ColOffset_ pixels left of the fixed
    // boundary. Otherwise they start at that boundary.
    const int scrollX0 = fixedW - (ColCount_ == 1 ? ColOffset_ : 0);
    // Data lines are darker grey on a light grey background and lighter grey on any other.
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
    // A run gives the first index, the start pixel and the pixel where its loops stop, together
    // with an index limit passed next to it.
    const Run fixedCols{0, 0, fixedW};
    const Run scrollCols{TopLeft_.X, scrollX0, gridW};
    const Run fixedRows{0, 0, fixedH};
    const Run scrollRows{TopLeft_.Y, fixedH, gridH};

    // Lines whose option is off are filled with Color_ rather than skipped, so they still cover
    // their pixels.
    auto drawLines = [&](const Run& cols, int colLimit, const Run& rows, int rowLimit, bool vert, bool horz,
                         const QColor& vColor, const QColor& hColor) {
        // Vertical lines after each column, horizontal after each row, within the area.
        const int areaTop = rows.start, areaBottom = std::min(rows.stop, gridH);
        const int areaLeft = cols.start, areaRight = std::min(cols.stop, gridW);
        if (vlw > 0 && areaBottom > areaTop) {
            int x = cols.start;
            for (int c = cols.first; c < colLimit && x < cols.stop; ++c) {
                x += ColWidths(c);
                // Lines in the fixed columns are always drawn. In the scrolling columns, lines
                // left of the fixed boundary are skipped.
                if (x >= std::max(areaLeft, fixedW * (cols.start >= fixedW ? 1 : 0)) || cols.start < fixedW)
                    painter.fillRect(QRect(x, areaTop, vlw, areaBottom - areaTop), vert ? vColor : Color_);
                x += vlw;
            }
        }
        if (hlw > 0 && areaRight > areaLeft) {
            int y = rows.start;
            // Horizontal lines in the scrolling columns start at the fixed boundary, not at the
            // shifted scrollX0.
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
        // The clip is limited to the scrolling columns and reaches hlw pixels below the fixed
        // rows.
        painter.setClipRect(QRect(fixedW, 0, std::max(0, gridW - fixedW), fixedH + hlw));
        drawLines(scrollCols, ColCount_, fixedRows, FixedRows_, true, true, fixedLine(fv), fixedLine(fh));
        painter.restore();
        drawLines(fixedCols, FixedCols_, scrollRows, RowCount_, true, true, fixedLine(fv), fixedLine(fh));
        painter.save();
        painter.setClipRect(QRect(fixedW, fixedH, std::max(0, gridW - fixedW), std::max(0, gridH - fixedH)));
        drawLines(scrollCols, ColCount_, scrollRows, RowCount_, dv, dh, lineDataColor, lineDataColor);
        painter.restore();
    }

    // While the in-place editor is showing, the focused cell is not painted, so the editor isn't
    // covered.
    const bool editorShown = (Options_ & xgoEditing) && EditorMode_ && InplaceEdit_ && InplaceEdit_->isVisible();
    auto drawCells = [&](const Run& cols, int colLimit, const Run& rows, int rowLimit, const QColor& areaColor,
                         MvGridDrawState baseState, bool clip) {
        if (clip) {
            painter.save();
            // The clip takes the fixed band or the scrolling band on each axis, chosen by where
            // the run starts.
            painter.setClipRect(QRect(cols.start < fixedW ? 0 : fixedW, rows.start < fixedH ? 0 : fixedH,
                                      std::max(0, (cols.start < fixedW ? fixedW : gridW) - (cols.start < fixedW ? 0 : fixedW)),
                                      std::max(0, (rows.start < fixedH ? fixedH : gridH) - (rows.start < fixedH ? 0 : fixedH))));
        }
        int y = rows.start;
        for (int r = rows.first; r < rowLimit && y < rows.stop; ++r) {
            const int h = RowHeights(r);
            int x = cols.start;
            // Rows outside the update rectangle are skipped, but y still advances past them so
            // later rows land in place.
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
                            // Selected cells are highlighted, except the focused cell unless
                            // xgoDrawFocusSelected or xgoRowSelect is set.
                            const bool hilite = (state & gdSelected)
                                                && (!(state & gdFocused) || (Options_ & (xgoDrawFocusSelected | xgoRowSelect)));
                            painter.fillRect(where, hilite ? hiBack : areaColor);
                            painter.setPen(hilite ? hiText : text);
                            painter.setBrush(Qt::NoBrush);
                        }
                        DrawCell(c, r, where, state);
                        // Fixed cells get light top and left edges and a dark right or bottom edge
                        // only where that fixed line option is on. Where an option is off, the
                        // rectangle first grows over the line.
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
                        // The per-cell dotted focus frame is left out in row-select mode, which
                        // frames the whole selection below, and when the editor is always shown.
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
        // BoxRect of the selection gives one frame around every selected cell that is visible.
        const QRect r = BoxRect(s.Left, s.Top, s.Right, s.Bottom);
        if (!r.isEmpty()) {
            painter.setPen(QPen(text, 1, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(r.adjusted(0, 0, -1, -1));
        }
    }

    // Beyond the last cell: the control colour.
    const QSize client = viewport()->size();
    // Space right of or below the last cell is filled with Color_ over the full client height and
    // the visible grid width.
    if (gridW < client.width())
        painter.fillRect(QRect(gridW, 0, client.width() - gridW, client.height()), Color_);
    if (gridH < client.height())
        painter.fillRect(QRect(0, gridH, std::min(gridW, client.width()), client.height() - gridH), Color_);

    // The overlays are drawn last so they sit on top of cells and lines.
    if (ShowSizingLine_)
        DrawSizingLine(painter);
    if (ShowMoveMarker_)
        DrawMoveMarker(painter);
}

void MvCustomGrid::DrawSizingLine(QPainter& p) const
{
    QPen pen(Qt::black, 1, Qt::DotLine);
    p.setPen(pen);
    // The dotted line is XORed with the pixels under it, and the mode is set back to SourceOver
    // afterwards for any later drawing.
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
    // A 5-pixel dotted marker with flat caps, so its ends stop exactly at the client edges.
    QPen pen(Qt::black, 5, Qt::DotLine);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    const QSize client = viewport()->size();
    if (GridState_ == MvGridState::gsRowMoving)
        p.drawLine(0, MovePos_, client.width(), MovePos_);
    else
        p.drawLine(MovePos_, 0, MovePos_, client.height());
}

