// The editor control's painting: gutter, text runs in highlighter colours, selection, active
// line, right edge and special-character marks, the paint events, and the repaint requests.
#include "editor/CodeEdit.h"

#include <QPainter>

#include <algorithm>
#include <climits>
#include <cstring>

// ---- Repaint requests

void TCustomCodeEdit::InvalidateRect(const QRect&, bool)
{
}

void TCustomCodeEdit::Invalidate()
{
    // Nothing is requested without a window or while hidden; during a lines change the area is
    // collected in FPendingRect in place of an immediate request.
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
    // The pair -1, -1 means the whole text area right of the gutter.
    if (FirstLine == -1 && LastLine == -1) {
        r = QRect(QPoint(FGutterWidth, 0), QPoint(ClientWidth() - 1, ClientHeight() - 1));
    } else {
        FirstLine = std::max(FirstLine, 1);
        LastLine = std::max(LastLine, 1);
        if (LastLine < FirstLine) std::swap(FirstLine, LastLine);
        // A range reaching the last line extends to the window's bottom; half of INT_MAX leaves
        // room for the + 1 in RowsRect.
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
        // Unlike the text version, LastLine is not capped at the line count without word wrap; the
        // min only keeps RowsRect's arithmetic in range.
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
    // Lines outside 1 to the line count are ignored; a wrapped line spans several rows, so it goes
    // through InvalidateLines.
    if (Line < 1 || Line > FLines->Count()) return;
    if (FWordWrapPlugin) {
        InvalidateLines(Line, Line);
        return;
    }
    // Without word wrap a line's row equals its line number, so the rectangle follows directly
    // from FTopLine.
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
    // The active line colour wins on the caret line, then a background set on the highlighter's
    // whitespace attribute, then the editor colour.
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
    // Saving and restoring the painter keeps the font and brush set here, and anything the handler
    // changes, out of the painting that follows.
    Canvas.save();
    Canvas.setFont(FFont);
    Canvas.setBrush(ColorToQColor(FColor));
    OnPaint(this, Canvas);
    Canvas.restore();
}

void TCustomCodeEdit::DoOnPaintTransientEx(TTransientType TransientType, bool Lock)
{
    // Locked calls count: ttAfter lowers the count, other types raise it. Example: a locked
    // ttBefore raises it to 1 and paints nothing; the matching locked ttAfter lowers it to 0 and
    // paints.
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
    // The colours come in with the caller's values; the handler marks the line special to have its
    // colours used.
    if (OnSpecialLineColors) OnSpecialLineColors(this, Line, special, Foreground, Background);
    return special;
}

// ---- Paint

void TCustomCodeEdit::Paint(QPainter& Canvas, const QRect& Clip)
{
    // Without character metrics there is no geometry, and the divisions below would divide by
    // zero.
    if (FCharWidth <= 0 || FLineHeight <= 0) {
        Canvas.fillRect(Clip, ColorToQColor(FColor));
        return;
    }
    // The canvas is known only for this paint, so transient painting from the events below can
    // draw; it is cleared before the caret update.
    FPaintCanvas = &Canvas;
    int c1 = FLeftChar;
    // First and last text columns of the clip. Example: gutter 30, char width 8, left char 1, clip
    // left 100 width 80: c1 = 1 + 68 / 8 = 9, c2 = 1 + 155 / 8 = 20.
    if (Clip.left() > FGutterWidth + 2) c1 += (Clip.left() - FGutterWidth - 2) / FCharWidth;
    const int c2 = FLeftChar + (Clip.left() + Clip.width() - FGutterWidth - 2 + FCharWidth - 1) / FCharWidth;
    const int r1 = std::max(FTopLine + Clip.top() / FLineHeight, FTopLine);
    const int r2 = ClampValue(FTopLine + (Clip.top() + Clip.height() + FLineHeight - 1) / FLineHeight, 1,
                              DisplayLineCount());
    HideCaret();
    // The gutter is painted only when the clip reaches into it, the text only when the clip
    // extends past it.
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

// ---- Gutter

void TCustomCodeEdit::PaintGutter(QPainter& Canvas, const QRect& AClip, int aFirstRow, int aLastRow)
{
    const int firstLine = RowToLine(aFirstRow);
    const int lastLine = RowToLine(aLastRow);
    const TCodeGutter& gutter = *FGutter;
    const int clipBottom = AClip.top() + AClip.height();
    const int clipRight = AClip.left() + AClip.width();
    // The gradient covers the whole gutter height whatever the clip, and the numbers are then
    // drawn without an opaque background so it shows through.
    if (gutter.Gradient())
        GradientFill(Canvas, gutter.GradientStartColor(), gutter.GradientEndColor(), gutter.GradientSteps(),
                     QRect(0, 0, FGutterWidth, ClientHeight()), true);
    const QColor gutterColor = ColorToQColor(gutter.Color());

    if (gutter.ShowLineNumbers()) {
        const bool ownFont = gutter.UseFontStyle();
        if (ownFont) {
            // The gutter's own font is installed in the drawer and replaced by the editor font
            // once the numbers are drawn.
            FTextDrawer->SetBaseFont(gutter.Font());
        } else {
            FTextDrawer->SetStyle({});
        }
        FTextDrawer->BeginDrawing(&Canvas);
        FTextDrawer->SetForeColor(ownFont ? gutter.Font().Color : FFont.Color);
        FTextDrawer->SetBackColor(gutter.Gradient() ? clNone : gutter.Color());
        const int cw = FTextDrawer->CharWidth();
        const int ch = FTextDrawer->CharHeight();
        QRect rcLine = AClip;
        // A clip ending before the border columns is widened to reach just inside them.
        if (rcLine.left() + rcLine.width() < FGutterWidth - 2) rcLine.setRight(FGutterWidth - 3);
        int lastBottom = AClip.top();
        // With word wrap, continuation rows lie between one line's number and the next; prevBottom
        // marks where the last number ended so that the gap is filled with the gutter colour.
        int prevBottom = (LineToRow(firstLine) - FTopLine) * FLineHeight;
        for (int line = firstLine; line <= lastLine; ++line) {
            const int top = (LineToRow(line) - FTopLine) * FLineHeight;
            if (FWordWrapPlugin && !gutter.Gradient() && top > prevBottom)
                Canvas.fillRect(QRect(rcLine.left(), prevBottom, rcLine.width(), top - prevBottom), gutterColor);
            const int bottom = top + FLineHeight;
            std::string text = gutter.FormatLineNumber(line);
            if (OnGutterGetText) OnGutterGetText(this, line, text);
            const int width = static_cast<int>(text.size()) * cw;
            const QRect r(rcLine.left(), top, rcLine.width(), FLineHeight);
            // Numbers are right-aligned. Example: gutter 40, right offset 2, "123" at 7 pixels a
            // character: x = 40 - 2 - 2 - 21 = 15.
            const int x = FGutterWidth - gutter.RightOffset() - 2 - width;
            const int y = top + (FLineHeight - ch) / 2;
            if (gutter.Gradient())
                FTextDrawer->ExtTextOut(x, y, {etoClipped}, r, text);
            else
                FTextDrawer->ExtTextOut(x, y, {etoOpaque, etoClipped}, r, text);
            prevBottom = bottom;
            lastBottom = bottom;
        }
        // Below the last numbered line the rest of the clip gets the gutter colour.
        if (clipBottom > lastBottom && !gutter.Gradient())
            Canvas.fillRect(QRect(rcLine.left(), lastBottom, rcLine.width(), clipBottom - lastBottom), gutterColor);
        FTextDrawer->EndDrawing();
        if (ownFont) FTextDrawer->SetBaseFont(FFont);
    } else if (!gutter.Gradient()) {
        Canvas.fillRect(AClip, gutterColor);
    }

    // Continuation rows of wrapped lines carry the wrap glyph.
    if (FWordWrapPlugin && FWordWrapGlyph->Visible()) {
        for (int row = aFirstRow; row <= aLastRow; ++row) {
            // A row is a continuation row when mapping it to its line and back gives a different
            // row.
            if (LineToRow(RowToLine(row)) == row) continue;
            FWordWrapGlyph->Draw(Canvas, FGutterWidth - gutter.RightOffset() - 2 - FWordWrapGlyph->Width(),
                                 (row - FTopLine) * FLineHeight, FLineHeight);
        }
    }

    // gbsMiddle draws the border one pixel in and the gutter colour on the last column; other
    // styles draw the border on the last column.
    if (gutter.BorderStyle() != gbsNone && clipRight >= FGutterWidth - 2) {
        Canvas.save();
        auto line = [&](int x, TColor color) {
            Canvas.setPen(QPen(ColorToQColor(color), 1));
            Canvas.drawLine(x, AClip.top(), x, clipBottom);
        };
        if (gutter.BorderStyle() == gbsMiddle) {
            line(FGutterWidth - 2, gutter.BorderColor());
            line(FGutterWidth - 1, gutter.Color());
        } else {
            line(FGutterWidth - 1, gutter.BorderColor());
        }
        Canvas.restore();
    }

    // Marks: one horizontal offset per row; the kind drawn first comes from the bookmark options.
    const TCodeBookMarkOpt& opt = *FBookMarkOptions;
    if (opt.GlyphsVisible() && FMarkList->Count() > 0 && lastLine >= firstLine) {
        const int rows = aLastRow - aFirstRow + 1;
        // One offset per row of the clip; each drawn mark moves its row's offset by Xoffset, so
        // several marks on one line sit side by side.
        std::vector<int> offsets(static_cast<std::size_t>(std::max(rows, 0)), 0);
        auto drawMark = [&](TCodeEditMark& mark, int row) {
            int& o = offsets[static_cast<std::size_t>(row - aFirstRow)];
            const int y = (row - FTopLine) * FLineHeight;
            TCodeImageList* images = opt.BookmarkImages();
            if (images && !mark.InternalImage()) {
                // An index outside the image list draws nothing and leaves the offset unchanged.
                if (mark.ImageIndex() >= images->Count()) return;
                // Each mark of the kind drawn first restarts at the left margin; a mark of the
                // other kind on a row with no offset yet starts one Xoffset in.
                if (mark.IsBookmark() == opt.DrawBookmarksFirst())
                    o = 0;
                else if (o == 0)
                    o = opt.Xoffset();
                images->Draw(Canvas, opt.LeftMargin() + o, y, mark.ImageIndex());
                o += opt.Xoffset();
            } else {
                // Internal images cover indices 0 to 9 and are loaded on first use; only a row's
                // first mark is drawn, later ones only move the offset.
                if (mark.ImageIndex() < 0 || mark.ImageIndex() >= 10) return;
                if (!FInternalImages) FInternalImages = std::make_unique<TCodeInternalImage>("CodeEditInternalImages", 10);
                if (o == 0) FInternalImages->DrawMark(Canvas, mark.ImageIndex(), opt.LeftMargin() + o, y, FLineHeight);
                o += opt.Xoffset();
            }
        };
        bool otherKind = false;
        for (int pass = 0; pass < 2; ++pass) {
            // The second pass runs only when the first met a visible mark of the other kind in the
            // line range.
            if (pass == 1 && !otherKind) break;
            const bool kind = pass == 0 ? opt.DrawBookmarksFirst() : !opt.DrawBookmarksFirst();
            for (int i = 0; i < FMarkList->Count(); ++i) {
                TCodeEditMark& mark = *FMarkList->Items(i);
                if (!mark.Visible() || mark.Line() < firstLine || mark.Line() > lastLine) continue;
                if (mark.IsBookmark() != kind) {
                    otherKind = true;
                    continue;
                }
                const int row = LineToRow(mark.Line());
                // A line in range can still start on a row outside the clip when lines wrap.
                if (row < aFirstRow || row > aLastRow) continue;
                drawMark(mark, row);
            }
        }
        if (OnGutterPaint)
            for (int line = firstLine; line <= lastLine; ++line) {
                const int row = LineToRow(line);
                // The handler gets the offset the marks reached, so it can draw beside them; rows
                // outside the clip get 0.
                const int o = row >= aFirstRow && row <= aLastRow ? offsets[static_cast<std::size_t>(row - aFirstRow)] : 0;
                OnGutterPaint(this, line, o, (row - FTopLine) * FLineHeight);
            }
    } else if (OnGutterPaint) {
        for (int line = firstLine; line <= lastLine; ++line)
            OnGutterPaint(this, line, 0, (LineToRow(line) - FTopLine) * FLineHeight);
    }
}

// ---- Text

namespace {

// Bytes between column checkpoints of a long line.
constexpr int kCheckpointStep = 4096;

constexpr char kMiddleDot = '\xB7';
constexpr char kPilcrow = '\xB6';
constexpr char kTabMark = '\xBB';

bool OnlySpaces(std::string_view s)
{
    // True for an empty string too; used to let whitespace tokens join a run whose look differs
    // only in foreground.
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t'; });
}

} // namespace

void TCustomCodeEdit::HighlightTokens(int Line, std::vector<TTokenRun>& Tokens)
{
    Tokens.clear();
    const int index = Line - 1;
    // Ranges up to the previous line are scanned first, so the highlighter starts in the state
    // that line ended in; the first line starts from 0.
    EnsureRangesScanned(index - 1);
    const std::string& s = FLines->Get(index);
    StartHighlighterState(index, index == 0 ? 0 : FLines->LineRange(index - 1));
    FHighlighter->StartLine(s, Line);
    while (!FHighlighter->EndOfLine()) {
        const int start = FHighlighter->TokenStart();
        const int length = static_cast<int>(FHighlighter->TokenText().size());
        TCodeHighlighterAttributes* attr = FHighlighter->TokenAttribute();
        // Neighbours of one attribute paint alike: keep them as one run.
        if (!Tokens.empty() && Tokens.back().Attr == attr && Tokens.back().Start + Tokens.back().Length == start)
            Tokens.back().Length += length;
        else
            Tokens.push_back({start, length, attr});
        FHighlighter->NextToken();
    }
}

namespace {

// Spacing of the highlighter's resume points in a long line.
constexpr int kResumeStep = 4096;

std::size_t CommonPrefix(std::string_view a, std::string_view b)
{
    constexpr std::size_t kBlock = 256;
    // Whole 256-byte blocks are compared with memcmp before the byte-by-byte tail. Example: "abcX"
    // and "abcY" give 3.
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i + kBlock <= n && std::memcmp(a.data() + i, b.data() + i, kBlock) == 0) i += kBlock;
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// The common end of a and b, at most Limit bytes.
std::size_t CommonSuffix(std::string_view a, std::string_view b, std::size_t Limit)
{
    constexpr std::size_t kBlock = 256;
    const char* ea = a.data() + a.size();
    const char* eb = b.data() + b.size();
    std::size_t i = 0;
    while (i + kBlock <= Limit && std::memcmp(ea - i - kBlock, eb - i - kBlock, kBlock) == 0) i += kBlock;
    while (i < Limit && ea[-1 - static_cast<std::ptrdiff_t>(i)] == eb[-1 - static_cast<std::ptrdiff_t>(i)]) ++i;
    return i;
}

// Elements [From, To) of V replaced by With, moving the rest once.
template <typename T>
void ReplaceRange(std::vector<T>& V, std::size_t From, std::size_t To, const std::vector<T>& With)
{
    const std::size_t n = To - From, m = With.size();
    // The vector grows by default elements inserted at To or shrinks by erasing after From + m,
    // then With is copied in. Example: size 10, range 2 to 5, one element: size 8.
    if (m > n)
        V.insert(V.begin() + static_cast<std::ptrdiff_t>(To), m - n, T{});
    else
        V.erase(V.begin() + static_cast<std::ptrdiff_t>(From + m), V.begin() + static_cast<std::ptrdiff_t>(To));
    std::copy(With.begin(), With.end(), V.begin() + static_cast<std::ptrdiff_t>(From));
}

// A tab goes to the next multiple of the tab width. Example: width 4, column 5 gives 8, column 8
// gives 12.
int64_t NextColumn(char c, int64_t col, int tabWidth) { return c == '\t' ? col + tabWidth - col % tabWidth : col + 1; }

} // namespace

void TCustomCodeEdit::TLongLineCache::VisibleRuns(std::size_t B0, std::size_t B1, std::vector<TTokenRun>& Out) const
{
    // Binary search for the first run ending after B0; the loop below then collects runs until one
    // starts at or past B1.
    std::size_t lo = 0, hi = RunCount();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const TTokenRun run = Run(mid);
        if (static_cast<std::size_t>(run.Start) + static_cast<std::size_t>(run.Length) <= B0)
            lo = mid + 1;
        else
            hi = mid;
    }
    Out.clear();
    for (std::size_t i = lo; i < RunCount(); ++i) {
        const TTokenRun run = Run(i);
        if (static_cast<std::size_t>(run.Start) >= B1) break;
        Out.push_back(run);
    }
}

void TCustomCodeEdit::TLongLineCache::ReplaceRuns(std::size_t First, std::size_t Last, std::vector<TTokenRun>& With)
{
    // Runs after the gap hold their start less the text's length, an offset from the end, so a
    // change of length before them moves them without touching them.
    if (RunSlots.empty()) {
        // A whole scan: its runs are taken as they are, the gap after them in their spare room.
        RunSlots.swap(With);
        GapStart = RunSlots.size();
        // The gap is a sixteenth of the runs plus 1024, capped at the vector's capacity. Example:
        // 16000 runs, capacity 20000: size 18024, gap 2024.
        RunSlots.resize(std::min(RunSlots.capacity(), GapStart + GapStart / 16 + 1024));
        GapEnd = RunSlots.size();
        return;
    }
    const int length = static_cast<int>(Text.size());
    const std::size_t gap = GapEnd - GapStart;
    // The gap to First: runs that cross it change how they hold their start.
    if (First < GapStart) {
        // Moving the gap left carries runs to its far side, converting their starts to end
        // offsets; moving right converts them back.
        for (std::size_t i = GapStart; i-- > First;) {
            RunSlots[i + gap] = RunSlots[i];
            RunSlots[i + gap].Start -= length;
        }
    } else {
        for (std::size_t i = GapStart; i < First; ++i) {
            RunSlots[i] = RunSlots[i + gap];
            RunSlots[i].Start += length;
        }
    }
    GapStart = First;
    // The replaced runs First to Last join the gap and are overwritten by With.
    GapEnd = First + gap + (Last - First);
    if (With.size() > GapEnd - GapStart) {
        // Room for this change and the next ones.
        const std::size_t after = RunSlots.size() - GapEnd;
        // The new vector keeps the runs before the gap at its front and those after it at its
        // back, with the new room between.
        std::vector<TTokenRun> grown(GapStart + With.size() + RunCount() / 16 + 1024 + after);
        std::copy(RunSlots.begin(), RunSlots.begin() + static_cast<std::ptrdiff_t>(GapStart), grown.begin());
        std::copy(RunSlots.begin() + static_cast<std::ptrdiff_t>(GapEnd), RunSlots.end(),
                  grown.end() - static_cast<std::ptrdiff_t>(after));
        RunSlots.swap(grown);
        GapEnd = RunSlots.size() - after;
    }
    std::copy(With.begin(), With.end(), RunSlots.begin() + static_cast<std::ptrdiff_t>(GapStart));
    GapStart += With.size();
}

const TCustomCodeEdit::TLongLineCache& TCustomCodeEdit::LongLineCache(int Line)
{
    // An entry for the line at the current revision is returned as it is.
    for (const auto& c : FLongLines)
        if (c->Line == Line && c->Revision == FRevision) return *c;
    // The state at the line's start first: scanning the lines before may cache others.
    TCodeRangeState startRange = 0;
    if (HighlighterStateCrossesLines()) {
        EnsureRangesScanned(Line - 2);
        if (Line > 1) startRange = FLines->LineRange(Line - 2);
    }
    // An entry of this line from before a change is brought up to date from the change on.
    std::unique_ptr<TLongLineCache> cache;
    auto it = std::find_if(FLongLines.begin(), FLongLines.end(), [&](const auto& c) { return c->Line == Line; });
    if (it != FLongLines.end()) {
        cache = std::move(*it);
        FLongLines.erase(it);
        // Another highlighter (or none) empties the cache: only the state at the start can differ.
        if (cache->StartRange != startRange) cache.reset();
    }
    if (!cache) {
        cache = std::make_unique<TLongLineCache>();
        cache->Line = Line;
        cache->StartRange = startRange;
    }
    cache->Revision = FRevision;
    UpdateLongLineCache(*cache, FLines->Get(Line - 1));
    // A few lines are kept: each can hold megabytes of runs.
    if (FLongLines.size() >= 3) FLongLines.erase(FLongLines.begin());
    FLongLines.push_back(std::move(cache));
    return *FLongLines.back();
}

// The cache describes Cache.Text (empty for a new entry); S is the line now. Only the bytes from
// shortly before the first difference are scanned again: the highlighter resumes at its last
// resume point before it and stops where it meets an old resume point past the change in the
// same state; the columns are walked from the last checkpoint before it to the change's end,
// and those after follow by a shift.
void TCustomCodeEdit::UpdateLongLineCache(TLongLineCache& Cache, const std::string& S)
{
    using TResumePoint = TLongLineCache::TResumePoint;
    const std::string_view old = Cache.Text;
    const std::size_t p = CommonPrefix(old, S);
    // Identical text leaves the cache as it is.
    if (p == old.size() && p == S.size()) return;
    // Example: old "abXcd" and new "abYZcd": prefix 2, limit 3, suffix 2, so oldEnd 3, newEnd 4
    // and delta 1.
    const std::size_t suffix = CommonSuffix(old, S, std::min(old.size(), S.size()) - p);
    const std::size_t oldEnd = old.size() - suffix, newEnd = S.size() - suffix;
    const int delta = static_cast<int>(static_cast<int64_t>(S.size()) - static_cast<int64_t>(old.size()));

    if (FHighlighter) {
        std::vector<TResumePoint>& points = Cache.ResumePoints;
        // Points [0, kept) lie before the change.
        const std::size_t kept = static_cast<std::size_t>(
            std::lower_bound(points.begin(), points.end(), p,
                             [](const TResumePoint& r, std::size_t v) { return static_cast<std::size_t>(r.Pos) < v; }) -
            points.begin());
        std::vector<TTokenRun> runs; // replacing the old runs from firstRun on
        std::size_t firstRun = 0;
        int nextPoint = 0;
        // With no resume point before the change, the scan starts at the line's start in the
        // cached start state.
        if (kept == 0) {
            StartHighlighterState(Cache.Line - 1, Cache.StartRange);
            FHighlighter->StartLine(S, Cache.Line);
        } else {
            const TResumePoint& from = points[kept - 1];
            firstRun = static_cast<std::size_t>(from.Run);
            TTokenRun head = Cache.Run(firstRun);
            // The run holding the resume point is cut at it; the highlighter emits the rest again
            // from there.
            head.Length = from.Pos - head.Start;
            if (head.Length > 0) runs.push_back(head);
            nextPoint = from.Pos + kResumeStep;
            FHighlighter->ResumeLine(S, Cache.Line, from.Pos, from.State);
        }
        // A highlighter that cannot resume within a line records no new points, so its later
        // changes scan from the line's start.
        const bool resumable = FHighlighter->CanResumeInLine();
        auto add = [&runs](const TTokenRun& t) {
            if (!runs.empty() && runs.back().Attr == t.Attr && runs.back().Start + runs.back().Length == t.Start)
                runs.back().Length += t.Length;
            else
                runs.push_back(t);
        };
        std::vector<TResumePoint> newPoints;
        // Old points from the change's old end on are the places where the new scan can meet the
        // old one.
        std::size_t j = static_cast<std::size_t>(
            std::lower_bound(points.begin() + static_cast<std::ptrdiff_t>(kept), points.end(), oldEnd,
                             [](const TResumePoint& r, std::size_t v) { return static_cast<std::size_t>(r.Pos) < v; }) -
            points.begin());
        std::size_t sync = points.size();
        while (!FHighlighter->EndOfLine()) {
            const int start = FHighlighter->TokenStart();
            if (static_cast<std::size_t>(start) >= newEnd && j < points.size()) {
                while (j < points.size() && points[j].Pos + delta < start) ++j;
                if (j < points.size() && points[j].Pos + delta == start &&
                    points[j].State == FHighlighter->ResumeState()) {
                    sync = j;
                    break;
                }
            }
            // New points are placed at the first token at or past nextPoint and never at byte 0,
            // so they lie at least kResumeStep apart.
            const bool point = resumable && start > 0 && start >= nextPoint;
            const TCodeRangeState state = point ? FHighlighter->ResumeState() : 0;
            add({start, static_cast<int>(FHighlighter->TokenText().size()), FHighlighter->TokenAttribute()});
            if (point) {
                // The run index is the one the run will have in the final list: firstRun plus its
                // place in runs.
                newPoints.push_back({start, static_cast<int>(firstRun + runs.size() - 1), state});
                nextPoint = start + kResumeStep;
            }
            FHighlighter->NextToken();
        }
        std::size_t lastRun = Cache.RunCount(); // old runs [firstRun, lastRun) are replaced
        int runShift = 0;                        // of the old run indices kept after them
        if (sync < points.size()) {
            // From here on the line scans as before: the old run from the meeting point on joins.
            const TResumePoint& at = points[sync];
            const TTokenRun run = Cache.Run(static_cast<std::size_t>(at.Run));
            // The old run holding the meeting point joins from that point on, shifted by delta;
            // add merges it with the last new run when they match.
            add({at.Pos + delta, run.Start + run.Length - at.Pos, run.Attr});
            lastRun = static_cast<std::size_t>(at.Run) + 1;
            // Old runs kept after the replaced ones move by the number of runs gained or lost.
            runShift = static_cast<int>(firstRun + runs.size()) - static_cast<int>(lastRun);
        } else {
            // The scan reached the line's end, so the state there is new.
            Cache.EndRange = FHighlighter->RangeState();
        }
        // The resume point the scan started from is in the truncated run before it or the next.
        if (kept > 0 && !runs.empty() && runs[0].Start + runs[0].Length <= points[kept - 1].Pos)
            points[kept - 1].Run = static_cast<int>(firstRun) + 1;
        // Before the text changes: the runs after the gap count from the old line's end.
        Cache.ReplaceRuns(firstRun, lastRun, runs);
        // Old points from kept to the meeting point give way to the new ones; those after it are
        // shifted below.
        ReplaceRange(points, kept, sync, newPoints);
        for (std::size_t i = kept + newPoints.size(); i < points.size(); ++i) {
            points[i].Pos += delta;
            points[i].Run += runShift;
        }
    }

    // Column checkpoints: those up to the change stay; [0, keep) of them.
    auto& cps = Cache.Checkpoints;
    auto byByte = [](std::size_t v, const std::pair<int, int64_t>& cp) { return v < static_cast<std::size_t>(cp.first); };
    // keep counts checkpoints at bytes up to the prefix; tail is the first at or past the old
    // change end, never below keep, so those between lie in the changed bytes and are replaced.
    const std::size_t keep = static_cast<std::size_t>(std::upper_bound(cps.begin(), cps.end(), p, byByte) - cps.begin());
    const std::size_t tail = std::max(keep, static_cast<std::size_t>(std::lower_bound(cps.begin(), cps.end(), oldEnd,
        [](const std::pair<int, int64_t>& cp, std::size_t v) { return static_cast<std::size_t>(cp.first) < v; }) - cps.begin()));
    // The column at the change's end, before it and after it.
    std::size_t b = 0;
    int64_t colOld = 0;
    // The column at the change's old end is walked from the last checkpoint at or before it.
    const std::size_t before = static_cast<std::size_t>(std::upper_bound(cps.begin(), cps.end(), oldEnd, byByte) - cps.begin());
    if (before > 0) {
        b = static_cast<std::size_t>(cps[before - 1].first);
        colOld = cps[before - 1].second;
    }
    for (; b < oldEnd; ++b) colOld = NextColumn(old[b], colOld, FTabWidth);
    std::vector<std::pair<int, int64_t>> fresh;
    b = keep > 0 ? static_cast<std::size_t>(cps[keep - 1].first) : 0;
    int64_t col = keep > 0 ? cps[keep - 1].second : 0;
    // With no kept checkpoint, next is 0, so a checkpoint at byte 0, column 0 is added first.
    std::size_t next = keep > 0 ? b + kCheckpointStep : 0;
    for (; b < newEnd; ++b) {
        if (b >= next) {
            fresh.emplace_back(static_cast<int>(b), col);
            next = b + kCheckpointStep;
        }
        col = NextColumn(S[b], col, FTabWidth);
    }
    // After the change the columns move by one amount up to the next tab, and by another after it.
    const int64_t shift1 = col - colOld;
    int64_t shift2 = shift1;
    std::size_t tab = old.find('\t', oldEnd);
    if (tab != std::string_view::npos) {
        const int64_t atOld = colOld + static_cast<int64_t>(tab - oldEnd), atNew = atOld + shift1;
        shift2 = NextColumn('\t', atNew, FTabWidth) - NextColumn('\t', atOld, FTabWidth);
    } else {
        tab = old.size();
    }
    for (std::size_t i = tail; i < cps.size(); ++i) {
        // Checkpoints still carry old byte positions here, so they are compared with the old tab
        // before delta is added.
        cps[i].second += static_cast<std::size_t>(cps[i].first) <= tab ? shift1 : shift2;
        cps[i].first += delta;
    }
    ReplaceRange(cps, keep, tail, fresh);

    // The text changes last, after ReplaceRuns used the old length.
    Cache.Text.replace(p, oldEnd - p, S, p, newEnd - p);
}

void TCustomCodeEdit::PaintTextLines(QPainter& Canvas, QRect AClip, int aFirstRow, int aLastRow, int FirstCol, int LastCol)
{
    const int firstLine = RowToLine(aFirstRow);
    const int lastLine = RowToLine(aLastRow);
    const int clipRight = AClip.left() + AClip.width();
    const int clipBottom = AClip.top() + AClip.height();

    bool doRightEdge = false;
    int rightEdgeX = 0;
    if (FRightEdge > 0) {
        rightEdgeX = FRightEdge * FCharWidth + FTextOffset;
        // The edge is drawn only when its x lies within the clip.
        doRightEdge = AClip.left() <= rightEdgeX && rightEdgeX <= clipRight;
    }
    auto drawRightEdge = [&](int top, int bottom) {
        if (!doRightEdge) return;
        Canvas.setPen(QPen(ColorToQColor(FRightEdgeColor), 1));
        Canvas.drawLine(rightEdgeX, top, rightEdgeX, bottom);
    };
    const TColor plainBackground = EditorBackground(0);
    Canvas.save();
    Canvas.setClipRect(AClip, Qt::IntersectClip);
    // The two-pixel strip between gutter and text gets the plain background, and the clip moves
    // past it.
    if (AClip.left() < FGutterWidth + 2) {
        const int left = std::max(AClip.left(), FGutterWidth);
        Canvas.fillRect(QRect(left, AClip.top(), FGutterWidth + 2 - left, AClip.height()), ColorToQColor(plainBackground));
        AClip.setLeft(FGutterWidth + 2);
    }

    if (lastLine >= firstLine) {
        // Selection geometry in display positions.
        bool selShown = !(FHideSelection && !Focused());
        TBufferCoord b = FBlockBegin, e = FBlockEnd;
        // The block is ordered so b comes first; an empty block or one outside the painted lines
        // shows nothing.
        if (b.Line > e.Line || (b.Line == e.Line && b.Char > e.Char)) std::swap(b, e);
        if (b == e || e.Line < firstLine || b.Line > lastLine) selShown = false;
        TDisplayCoord selStart{}, selEnd{};
        if (selShown) {
            selStart = BufferToDisplayPos(b);
            selEnd = BufferToDisplayPos(e);
            // In column mode the columns are swapped so start is left of end.
            if (FActiveSelectionMode == smColumn && selStart.Column > selEnd.Column)
                std::swap(selStart.Column, selEnd.Column);
        }
        FTextDrawer->SetStyle(FFont.Style());
        FTextDrawer->BeginDrawing(&Canvas);
        for (int line = firstLine; line <= lastLine; ++line)
            PaintLine(Canvas, AClip, line, aFirstRow, aLastRow, FirstCol, LastCol, selShown, selStart, selEnd,
                      doRightEdge ? rightEdgeX : INT_MIN);
        FTextDrawer->EndDrawing();
    }

    // Below the last row the clip is filled with the plain background and the edge is continued.
    const int y = (aLastRow - FTopLine + 1) * FLineHeight;
    if (y < clipBottom) {
        Canvas.fillRect(QRect(AClip.left(), y, clipRight - AClip.left(), clipBottom - y), ColorToQColor(plainBackground));
        drawRightEdge(y, clipBottom + 1);
    }
    Canvas.restore();
}

void TCustomCodeEdit::PaintLine(QPainter& Canvas, const QRect& AClip, int Line, int aFirstRow, int aLastRow,
                                int FirstCol, int LastCol, bool SelShown, const TDisplayCoord& SelStart,
                                const TDisplayCoord& SelEnd, int RightEdgeX)
{
    const bool current = Line == FCaretY;
    TColor colFG = FFont.Color;
    TColor colBG = EditorBackground(Line);
    const bool special = DoOnSpecialLineColors(Line, colFG, colBG);
    // With special line colours a selection shows the line's colours swapped.
    const TColor selFG = special ? colBG : FSelectedColor->Foreground();
    const TColor selBG = special ? colFG : FSelectedColor->Background();
    const bool lineHasLine = Line >= 1 && Line <= FLines->Count();
    const std::string& text = FLines->Get(Line - 1);
    const bool longLine = text.size() > kLongLine;
    const bool highlight = FHighlighter && FHighlighter->Enabled() && lineHasLine;

    // Tokens of the whole line (short lines), or the visible runs taken from the cache for
    // each row (long lines).
    const std::vector<TTokenRun>* tokens = nullptr;
    const TLongLineCache* cache = nullptr;
    // Long lines take their runs from the cache; for them tokens points at FTokenScratch, which
    // PaintRow fills per row from the cache.
    if (longLine) cache = &LongLineCache(Line);
    if (highlight) {
        if (!longLine) HighlightTokens(Line, FTokenScratch);
        tokens = &FTokenScratch;
    }

    // Without word wrap each line is one row whose number equals the line's.
    int firstRowOfLine = Line, rowCount = 1;
    if (FWordWrapPlugin && lineHasLine) {
        firstRowOfLine = FWordWrapPlugin->LineToFirstRow(Line);
        rowCount = FWordWrapPlugin->RowsOfLine(Line);
    }
    int64_t rowOffset = 0; // expanded columns of the line before the row
    for (int r = 0; r < rowCount; ++r) {
        const int row = firstRowOfLine + r;
        // INT_MAX means the row covers the whole line, and rowOffset stays 0.
        int rowLength = INT_MAX;
        if (FWordWrapPlugin && lineHasLine) rowLength = FWordWrapPlugin->GetRowLength(row);
        if (row >= aFirstRow && row <= aLastRow) {
            PaintRow(Canvas, AClip, Line, row, rowOffset, rowLength, r == rowCount - 1, FirstCol, LastCol, current,
                     special, colFG, colBG, selFG, selBG, SelShown, SelStart, SelEnd, tokens, cache);
            if (RightEdgeX != INT_MIN) {
                const int top = (row - FTopLine) * FLineHeight;
                Canvas.setPen(QPen(ColorToQColor(FRightEdgeColor), 1));
                Canvas.drawLine(RightEdgeX, top, RightEdgeX, top + FLineHeight);
            }
        }
        // Example: row lengths 80, 80 and 30: the third row starts at line column 160.
        if (rowLength != INT_MAX) rowOffset += rowLength;
    }
}

void TCustomCodeEdit::PaintRow(QPainter& Canvas, const QRect& AClip, int Line, int Row, int64_t RowOffset,
                               int RowLength, bool LastRowOfLine, int FirstCol, int LastCol, bool Current,
                               bool Special, TColor ColFG, TColor ColBG, TColor SelFG, TColor SelBG, bool SelShown,
                               const TDisplayCoord& SelStart, const TDisplayCoord& SelEnd,
                               const std::vector<TTokenRun>* Tokens, const TLongLineCache* Cache)
{
    const int clipRight = AClip.left() + AClip.width();
    const int rowTop = (Row - FTopLine) * FLineHeight;
    const QRect rowRect(AClip.left(), rowTop, clipRight - AClip.left(), FLineHeight);

    // Selected span of the row in display columns.
    int spanStart = 0, spanEnd = 0;
    bool partial = false;
    if (SelShown && Row >= SelStart.Row && Row <= SelEnd.Row) {
        // By default the span is the whole visible width; it is trimmed on the first and last row
        // in normal mode and on every row in column mode.
        spanStart = FirstCol;
        spanEnd = LastCol + 1;
        const bool column = FActiveSelectionMode == smColumn;
        if (column || (FActiveSelectionMode == smNormal && Row == SelStart.Row)) {
            if (SelStart.Column > LastCol) {
                // A start past the view or an end before it selects nothing on this row; spanStart
                // 0 also rules out fullySelected.
                spanStart = spanEnd = 0;
            } else if (SelStart.Column > FirstCol) {
                spanStart = SelStart.Column;
                partial = true;
            }
        }
        if (column || (FActiveSelectionMode == smNormal && Row == SelEnd.Row)) {
            if (SelEnd.Column < FirstCol) {
                spanStart = spanEnd = 0;
            } else if (SelEnd.Column < LastCol) {
                spanEnd = SelEnd.Column;
                partial = true;
            }
        }
    }
    // spanStart is positive only when the selection covers the row, so an untrimmed span means the
    // whole visible row is selected.
    const bool fullySelected = !partial && spanStart > 0;

    // The visible cells of the row: line columns [vc1, vc2) (0-based, tab-expanded).
    const std::string& text = FLines->Get(Line - 1);
    const bool showSpecial = FShowSpecialChars;
    // Example: row offset 160, columns 1 to 80: vc1 160, vc2 240; a row length of 30 caps vc2 at
    // 190.
    const int64_t vc1 = RowOffset + FirstCol - 1;
    int64_t vc2 = RowOffset + static_cast<int64_t>(LastCol);
    if (RowLength != INT_MAX) vc2 = std::min<int64_t>(vc2, RowOffset + RowLength);
    std::string& cells = FCellScratch;
    cells.clear();
    std::vector<int64_t>& colOfByte = FColScratch;
    colOfByte.clear();
    struct TTab {
        int64_t Col;
        int Width;
    };
    std::vector<TTab> tabs;
    std::size_t b0 = 0;
    int64_t col = 0;
    // The last checkpoint whose column is at or before vc1 spares walking a long line from its
    // first byte.
    if (Cache && !Cache->Checkpoints.empty()) {
        // Start from the last checkpoint at or before the first visible column.
        auto it = std::upper_bound(Cache->Checkpoints.begin(), Cache->Checkpoints.end(), vc1,
                                   [](int64_t c, const std::pair<int, int64_t>& cp) { return c < cp.second; });
        if (it != Cache->Checkpoints.begin()) --it;
        b0 = static_cast<std::size_t>(it->first);
        col = it->second;
    }
    // Skip to the character covering vc1.
    while (b0 < text.size()) {
        const int w = text[b0] == '\t' ? FTabWidth - static_cast<int>(col % FTabWidth) : 1;
        // A tab only partly left of vc1 stays as the first visible byte.
        if (col + w > vc1) break;
        col += w;
        ++b0;
    }
    std::size_t b1 = b0;
    while (b1 < text.size() && col < vc2) {
        const char c = text[b1];
        const int w = c == '\t' ? FTabWidth - static_cast<int>(col % FTabWidth) : 1;
        // colOfByte holds each visible byte's column plus the end column, so indices up to b1 - b0
        // are valid; a clipped tab adds only its visible cells.
        colOfByte.push_back(col);
        const int64_t from = std::max(col, vc1), to = std::min(col + w, vc2);
        if (c == '\t') {
            if (to > from) cells.append(static_cast<std::size_t>(to - from), ' ');
            if (showSpecial) tabs.push_back({col, w});
        } else if (to > from) {
            cells.push_back(showSpecial && c == ' ' ? kMiddleDot : c);
        }
        col += w;
        ++b1;
    }
    colOfByte.push_back(col);
    const int64_t textEndCol = col; // end of the painted text in line columns

    // Token accumulator: runs of equal looks, painted with one call each.
    struct TRun {
        int C1 = 0, C2 = 0; // display columns, C2 exclusive
        TFontStyles Style;
        TColor FG = clNone, BG = clNone;
    } run;
    bool pending = false;
    int paintedTo = FirstCol; // display column up to which the row is covered
    TFontStyles lastStyle;
    // When special colours replace the foreground or the row is fully selected, every token paints
    // alike, so colour differences do not split runs.
    const bool coloursMatter = (!Special || FOptions.Contains(eoSpecialLineDefaultFg)) && !fullySelected;
    const auto displayCol = [&](int64_t lineCol0) { return static_cast<int>(lineCol0 - RowOffset + 1); };

    auto paintPiece = [&](int c1, int c2, bool selected, const TRun& r) {
        if (c2 <= c1) return;
        TColor fg = r.FG, bg = r.BG;
        if (Special) {
            if (!FOptions.Contains(eoSpecialLineDefaultFg)) fg = ColFG;
            bg = ColBG;
        }
        if (selected) {
            fg = SelFG;
            bg = SelBG;
        }
        FTextDrawer->SetForeColor(fg);
        FTextDrawer->SetBackColor(bg);
        const int x1 = ColumnToX(c1), x2 = ColumnToX(c2);
        // Cells are indexed from FirstCol, one per display column.
        const std::size_t first = static_cast<std::size_t>(c1 - FirstCol);
        const std::string_view piece = std::string_view(cells).substr(std::min(first, cells.size()),
                                                                       static_cast<std::size_t>(c2 - c1));
        FTextDrawer->ExtTextOut(x1, rowTop, {etoOpaque}, QRect(x1, rowTop, x2 - x1, FLineHeight), piece);
    };
    auto paintRun = [&](const TRun& r) {
        const int c1 = std::max(r.C1, FirstCol), c2 = std::min(r.C2, LastCol + 1);
        if (c2 <= c1) return;
        FTextDrawer->SetStyle(r.Style);
        // A run crossing a span boundary is painted in up to three pieces: before, inside and
        // after the span.
        if (partial && c1 < spanEnd && c2 > spanStart && (c1 < spanStart || c2 > spanEnd)) {
            int c = c1;
            if (c1 < spanStart) {
                paintPiece(c1, spanStart, false, r);
                c = spanStart;
            }
            const int selTo = std::min(spanEnd, c2);
            paintPiece(c, selTo, true, r);
            if (c2 > spanEnd) paintPiece(spanEnd, c2, false, r);
        } else {
            const bool selected = fullySelected || (partial && c1 >= spanStart && c2 <= spanEnd);
            paintPiece(c1, c2, selected, r);
        }
        paintedTo = std::max(paintedTo, c2);
        lastStyle = r.Style;
    };
    auto addToken = [&](int c1, int c2, TFontStyles style, TColor fg, TColor bg, bool spaces) {
        if (c2 <= c1) return;
        // Tokens without a background, and all tokens on an active line with its own colour, take
        // the line's background, or FColor when the line has none.
        if (bg == clNone || (Current && FActiveLineColor != clNone)) bg = ColBG == clNone ? FColor : EditorBackground(Line);
        if (Special && bg == clNone) bg = ColBG;
        if (fg == clNone) fg = FFont.Color;
        if (pending) {
            // Underline shows under spaces, so whitespace joins a run of another style only when
            // neither is underlined.
            const bool styleOk = run.Style == style ||
                                 (!run.Style.Contains(fsUnderline) && !style.Contains(fsUnderline) && spaces);
            const bool colourOk = !coloursMatter || (run.BG == bg && (run.FG == fg || spaces));
            // Only adjacent pieces join a run; anything else paints the pending run first.
            if (styleOk && colourOk && run.C2 == c1) {
                run.C2 = c2;
                return;
            }
            paintRun(run);
        }
        run = TRun{c1, c2, style, fg, bg};
        pending = true;
    };

    const int64_t lo = vc1, hi = std::min(vc2, textEndCol);
    auto tokenColumns = [&](int start, int length, int& c1, int& c2) -> bool {
        // Byte range [start, start + length) as display columns clipped to the visible cells.
        const int64_t s = std::max<int64_t>(start, static_cast<int64_t>(b0));
        const int64_t e = std::min<int64_t>(static_cast<int64_t>(start) + length, static_cast<int64_t>(b1));
        if (e <= s) return false;
        // Byte positions become columns clipped to the painted cells, then display columns.
        // Example: row offset 160, line column 165 gives display column 6.
        const int64_t a = std::max(colOfByte[static_cast<std::size_t>(s - static_cast<int64_t>(b0))], lo);
        const int64_t z = std::min(colOfByte[static_cast<std::size_t>(e - static_cast<int64_t>(b0))], hi);
        if (z <= a) return false;
        c1 = displayCol(a);
        c2 = displayCol(z);
        return true;
    };

    TColor lastFG = ColFG, lastBG = ColBG;
    // For a long line the visible runs are copied from the cache into FTokenScratch, which Tokens
    // points at.
    if (Tokens && Cache) Cache->VisibleRuns(b0, b1, FTokenScratch);
    if (Tokens) {
        // First token that reaches the visible bytes.
        auto it = std::upper_bound(Tokens->begin(), Tokens->end(), static_cast<int>(b0),
                                   [](int b, const TTokenRun& t) { return b < t.Start + t.Length; });
        for (; it != Tokens->end() && static_cast<std::size_t>(it->Start) < b1; ++it) {
            int c1, c2;
            TFontStyles style = FFont.Style();
            TColor fg = ColFG, bg = ColBG;
            if (it->Attr) {
                style = it->Attr->Style();
                fg = it->Attr->Foreground();
                bg = it->Attr->Background();
            }
            // The colours are kept even for tokens that paint nothing, so the end-of-line mark
            // takes those of the last token read.
            lastFG = fg;
            lastBG = bg;
            if (!tokenColumns(it->Start, it->Length, c1, c2)) continue;
            const std::string_view src(text.data() + it->Start, static_cast<std::size_t>(it->Length));
            addToken(c1, c2, style, fg, bg, OnlySpaces(src));
        }
    } else if (b1 > b0) {
        int c1, c2;
        if (tokenColumns(static_cast<int>(b0), static_cast<int>(b1 - b0), c1, c2))
            addToken(c1, c2, FFont.Style(), ColFG, ColBG, false);
    }
    // End-of-line mark after the text of the line's last row.
    if (showSpecial && LastRowOfLine && textEndCol >= vc1 && textEndCol < vc2 && b1 >= text.size()) {
        const int c = displayCol(textEndCol);
        // It is added only when it falls right after the collected cells.
        if (static_cast<std::size_t>(c - FirstCol) == cells.size()) {
            cells.push_back(kPilcrow);
            addToken(c, c + 1, {}, Tokens ? lastFG : ColFG, Tokens ? lastBG : ColBG, false);
        }
    }
    if (pending) paintRun(run);

    // Fill to the end of the row.
    const int rowRight = clipRight;
    // The fill starts where the painted text ended, or at the clip's left when nothing was
    // painted.
    int fillLeft = paintedTo > FirstCol ? ColumnToX(paintedTo) : AClip.left();
    fillLeft = std::max(fillLeft, AClip.left());
    if (fillLeft < rowRight) {
        if (!lastStyle.Empty() && paintedTo > FirstCol && !cells.empty()) {
            // Keep the overhang of an italic or bold last glyph.
            const QFontMetrics fm(FTextDrawer->CurrentFont());
            // The glyph before paintedTo is the last painted one; its overhang past the cell moves
            // the fill start so the fill does not cover it.
            const char last = cells[std::min(cells.size(), static_cast<std::size_t>(paintedTo - FirstCol)) - 1];
            const int over = std::max(0, -fm.rightBearing(QChar(static_cast<unsigned char>(last)))) +
                             std::max(0, fm.horizontalAdvance(QChar(static_cast<unsigned char>(last))) - FCharWidth);
            fillLeft += std::max(over, 0);
        }
        const TColor plainBG = Special ? ColBG : EditorBackground(Line);
        auto fill = [&](int x1, int x2, TColor color) {
            if (x2 > x1) Canvas.fillRect(QRect(x1, rowTop, x2 - x1, FLineHeight), ColorToQColor(color));
        };
        if (!partial) {
            fill(fillLeft, rowRight, fullySelected ? SelBG : plainBG);
        } else {
            // With a partial selection the span's pixels are clamped to the fill range and filled
            // with the selection colour, the rest with the plain background.
            const int xs = std::clamp(ColumnToX(spanStart), fillLeft, rowRight);
            const int xe = std::clamp(ColumnToX(spanEnd), xs, rowRight);
            fill(fillLeft, xs, plainBG);
            fill(xs, xe, SelBG);
            fill(xe, rowRight, plainBG);
        }
    }

    // Tab marks, one per tab, centred in the tab's cells.
    if (!tabs.empty()) {
        for (const TTab& t : tabs) {
            const int s = displayCol(t.Col);
            const int n = t.Width;
            // Example at display column 5: width 4 puts the mark half a cell into column 6, across
            // the middle; width 3 puts it on column 6.
            const int x = ColumnToX(s + n / 2 - 1) + (n % 2 ? FCharWidth : FCharWidth / 2);
            const int cell = s + n / 2 - (n % 2 ? 0 : 1);
            // The mark counts as selected when the cell it is centred on lies in the span.
            const bool selected = fullySelected || (partial && cell >= spanStart && cell < spanEnd);
            FTextDrawer->SetStyle({});
            FTextDrawer->SetForeColor(selected ? SelFG : ColFG);
            FTextDrawer->SetBackColor(clNone);
            FTextDrawer->ExtTextOut(x, rowTop, {etoClipped}, QRect(x, rowTop, FCharWidth, FLineHeight),
                                    std::string_view(&kTabMark, 1));
        }
    }
    (void)rowRect;
}
