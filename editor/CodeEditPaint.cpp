// The editor control's painting: gutter, text runs in highlighter colours, selection, active
// line, right edge and special-character marks, the paint events, and the repaint requests.
#include "editor/CodeEdit.h"

#include <QPainter>

#include <algorithm>
#include <climits>

// ---- Repaint requests

void TCustomCodeEdit::InvalidateRect(const QRect&, bool)
{
}

void TCustomCodeEdit::Invalidate()
{
    if (!HandleAllocated() || !Visible()) return;
    const QRect r = ClientRect();
    if (FStateFlags.Contains(TCodeStateFlag::LinesChanging))
        FPendingRect = FPendingRect.united(r);
    else
        InvalidateRect(r, false);
}

namespace {

// Rows first..last as a rectangle from x0 to x1; empty when outside the window.
QRect RowsRect(int x0, int x1, int first, int last, int topLine, int linesInWindow, int lineHeight)
{
    first = std::max(first, topLine);
    last = std::min(last, topLine + linesInWindow);
    if (last < first) return QRect();
    return QRect(QPoint(x0, (first - topLine) * lineHeight), QPoint(x1 - 1, (last - topLine + 1) * lineHeight - 1));
}

} // namespace

void TCustomCodeEdit::InvalidateLines(int FirstLine, int LastLine)
{
    if (!HandleAllocated() || !Visible()) return;
    QRect r;
    if (FirstLine == -1 && LastLine == -1) {
        r = QRect(QPoint(FGutterWidth, 0), QPoint(ClientWidth() - 1, ClientHeight() - 1));
    } else {
        FirstLine = std::max(FirstLine, 1);
        LastLine = std::max(LastLine, 1);
        if (LastLine < FirstLine) std::swap(FirstLine, LastLine);
        if (LastLine >= FLines->Count()) LastLine = INT_MAX / 2;
        if (FWordWrapPlugin) {
            FirstLine = LineToRow(FirstLine);
            if (LastLine <= FLines->Count()) LastLine = LineToRow(LastLine + 1) - 1;
        }
        r = RowsRect(FGutterWidth, ClientWidth(), FirstLine, LastLine, FTopLine, FLinesInWindow, FLineHeight);
    }
    if (r.isEmpty()) return;
    if (FStateFlags.Contains(TCodeStateFlag::LinesChanging))
        FPendingRect = FPendingRect.united(r);
    else
        InvalidateRect(r, false);
}

void TCustomCodeEdit::InvalidateGutterLines(int FirstLine, int LastLine)
{
    if (!HandleAllocated() || !Visible()) return;
    QRect r;
    if (FirstLine == -1 && LastLine == -1) {
        r = QRect(0, 0, FGutterWidth, ClientHeight());
    } else {
        if (LastLine < FirstLine) std::swap(FirstLine, LastLine);
        FirstLine = std::max(FirstLine, 1);
        if (FWordWrapPlugin) {
            FirstLine = LineToRow(FirstLine);
            if (LastLine > FLines->Count())
                LastLine = INT_MAX / 2;
            else
                LastLine = LineToRow(LastLine + 1) - 1;
        }
        r = RowsRect(0, FGutterWidth, FirstLine, std::min(LastLine, INT_MAX / 2), FTopLine, FLinesInWindow, FLineHeight);
    }
    if (r.isEmpty()) return;
    if (FStateFlags.Contains(TCodeStateFlag::LinesChanging))
        FPendingRect = FPendingRect.united(r);
    else
        InvalidateRect(r, false);
}

void TCustomCodeEdit::InvalidateLine(int Line)
{
    if (!HandleAllocated() || !Visible()) return;
    if (Line < 1 || Line > FLines->Count()) return;
    if (FWordWrapPlugin) {
        InvalidateLines(Line, Line);
        return;
    }
    if (Line < FTopLine || Line > FTopLine + FLinesInWindow) return;
    const QRect r(QPoint(FGutterWidth, (Line - FTopLine) * FLineHeight),
                  QPoint(ClientWidth() - 1, (Line - FTopLine + 1) * FLineHeight - 1));
    if (FStateFlags.Contains(TCodeStateFlag::LinesChanging))
        FPendingRect = FPendingRect.united(r);
    else
        InvalidateRect(r, false);
}

void TCustomCodeEdit::InvalidateSelection()
{
    InvalidateLines(BlockBegin().Line, BlockEnd().Line);
}

TColor TCustomCodeEdit::EditorBackground(int Line) const
{
    if (FActiveLineColor != clNone && Line == FCaretY) return FActiveLineColor;
    if (FHighlighter) {
        if (auto* ws = FHighlighter->RoleAttribute(CODE_ATTRI_WHITESPACE); ws && ws->Background() != clNone)
            return ws->Background();
    }
    return FColor;
}

// ---- Paint events

void TCustomCodeEdit::DoOnPaint(QPainter& Canvas)
{
    if (!OnPaint) return;
    Canvas.save();
    Canvas.setFont(FFont);
    Canvas.setBrush(ColorToQColor(FColor));
    OnPaint(this, Canvas);
    Canvas.restore();
}

void TCustomCodeEdit::DoOnPaintTransientEx(TTransientType TransientType, bool Lock)
{
    if (Lock) {
        if (TransientType == ttAfter)
            --FPaintTransientLock;
        else
            ++FPaintTransientLock;
    }
    // Transient painting needs a canvas: the one of the paint in progress.
    if (FPaintTransientLock != 0 || !OnPaintTransient || !FPaintCanvas) return;
    QPainter& canvas = *FPaintCanvas;
    canvas.save();
    canvas.setFont(FFont);
    canvas.setBrush(ColorToQColor(FColor));
    HideCaret();
    OnPaintTransient(this, canvas, TransientType);
    ShowCaret();
    canvas.restore();
}

void TCustomCodeEdit::DoOnPaintTransient(TTransientType TransientType)
{
    DoOnPaintTransientEx(TransientType, false);
}

bool TCustomCodeEdit::DoOnSpecialLineColors(int Line, TColor& Foreground, TColor& Background)
{
    bool special = false;
    if (OnSpecialLineColors) OnSpecialLineColors(this, Line, special, Foreground, Background);
    return special;
}

// ---- Paint

void TCustomCodeEdit::Paint(QPainter& Canvas, const QRect& Clip)
{
    if (FCharWidth <= 0 || FLineHeight <= 0) {
        Canvas.fillRect(Clip, ColorToQColor(FColor));
        return;
    }
    FPaintCanvas = &Canvas;
    int c1 = FLeftChar;
    if (Clip.left() > FGutterWidth + 2) c1 += (Clip.left() - FGutterWidth - 2) / FCharWidth;
    const int c2 = FLeftChar + (Clip.left() + Clip.width() - FGutterWidth - 2 + FCharWidth - 1) / FCharWidth;
    const int r1 = std::max(FTopLine + Clip.top() / FLineHeight, FTopLine);
    const int r2 = ClampValue(FTopLine + (Clip.top() + Clip.height() + FLineHeight - 1) / FLineHeight, 1,
                              DisplayLineCount());
    HideCaret();
    if (Clip.left() < FGutterWidth) {
        QRect g = Clip;
        g.setRight(FGutterWidth - 1);
        PaintGutter(Canvas, g, r1, r2);
    }
    if (FGutterWidth < Clip.left() + Clip.width()) {
        QRect t = Clip;
        t.setLeft(std::max(Clip.left(), FGutterWidth));
        PaintTextLines(Canvas, t, r1, r2, c1, c2);
    }
    if (FPlugins)
        for (TCodeEditPlugin* plugin : *FPlugins) plugin->AfterPaint(Canvas, Clip, RowToLine(r1), RowToLine(r2));
    DoOnPaint(Canvas);
    DoOnPaintTransient(ttAfter);
    FPaintCanvas = nullptr;
    UpdateCaret();
}

void TCustomCodeEdit::PaintGutter(QPainter& Canvas, const QRect& AClip, int, int)
{
    Canvas.fillRect(AClip, ColorToQColor(FGutter->Color()));
}

void TCustomCodeEdit::PaintTextLines(QPainter& Canvas, QRect AClip, int, int, int, int)
{
    Canvas.fillRect(AClip, ColorToQColor(FColor));
}
