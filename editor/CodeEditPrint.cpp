// The editor's print engine.
#include "editor/CodeEditPrint.h"

#include <algorithm>

#include "editor/CodeEditMiscProcs.h"
#include "foundation/MvNumConv.h"

namespace {

const TCodeCharSet& PrimaryBreaks()
{
    // Characters after which a long line may wrap first: tab, blank, comma and hyphen. The set is
    // built on the first call and kept.
    static const TCodeCharSet set = MakeCharSet("\t ,-");
    return set;
}

const TCodeCharSet& SecondaryBreaks()
{
    // Break characters tried only when none of the primary ones gives a wrap position.
    static const TCodeCharSet set = MakeCharSet(").;");
    return set;
}

// Orders two buffer positions by line, then by character within the line.
bool Before(const TBufferCoord& a, const TBufferCoord& b) { return a.Line < b.Line || (a.Line == b.Line && a.Char < b.Char); }

} // namespace

TCodeEditPrint::TCodeEditPrint()
{
    // Default print font; the editor's font replaces it through SetFont or CopyFromEditor.
    FFont = PrintFont("Courier New", 10);
}

TCodeEditPrint::~TCodeEditPrint()
{
    // Unregisters the callback so the highlighter keeps no notification aimed at this object once
    // it is destroyed.
    if (FHighlighter) FHighlighter->RemoveFreeNotification({this, &TCodeEditPrint::HighlighterGone});
}

void TCodeEditPrint::HighlighterGone(TObject*)
{
    // Drops the reference and marks the per-line range states stale, so InitRanges rebuilds them
    // for whatever highlighter comes next.
    FHighlighter = nullptr;
    FRangesOK = false;
}

void TCodeEditPrint::SetHighlighter(TCodeCustomHighlighter* Value)
{
    if (Value == FHighlighter) return;
    if (FHighlighter) FHighlighter->RemoveFreeNotification({this, &TCodeEditPrint::HighlighterGone});
    FHighlighter = Value;
    if (FHighlighter) FHighlighter->FreeNotification({this, &TCodeEditPrint::HighlighterGone});
    // Range states and the page layout both depend on the highlighter, so both are invalidated.
    FRangesOK = false;
    FPages.clear();
}

void TCodeEditPrint::SetFont(const TFont& Value)
{
    FFont = Value;
    FPages.clear();
}

void TCodeEditPrint::SetLines(const std::vector<std::string>& Value)
{
    // Adapts the vector to the indexed overload; the views point into Value only while the copy is
    // being made.
    SetLines(Value.size(), [&Value](std::size_t i) { return std::string_view(Value[i]); });
}

void TCodeEditPrint::SetLines(std::size_t Count, const std::function<std::string_view(std::size_t)>& Line)
{
    // A new text replaces the old one: printing twice must not print it twice.
    FLines.clear();
    // Reserves room for all Count lines before the loop appends them.
    FLines.reserve(Count);
    const TTabExpander expand = SelectTabExpander(TabWidth);
    for (std::size_t i = 0; i < Count; ++i) {
        const std::string_view line = Line(i);
        // Lines without a tab are copied unchanged.
        if (line.find('\t') == std::string_view::npos) {
            FLines.emplace_back(line);
            continue;
        }
        std::string expanded = expand(line, TabWidth);
        // Any tab the expander leaves in the result still becomes a single blank, so no tab ever
        // reaches the target.
        std::replace(expanded.begin(), expanded.end(), '\t', ' ');
        FLines.push_back(std::move(expanded));
    }
    FRangesOK = false;
    FPages.clear();
}

void TCodeEditPrint::SetSelection(bool SelAvail, TBufferCoord BlockBegin, TBufferCoord BlockEnd, TCodeSelectionMode Mode)
{
    // Normalises the block so that begin never follows end; for example begin (5,3) and end (2,7)
    // are swapped.
    if (Before(BlockEnd, BlockBegin)) std::swap(BlockBegin, BlockEnd);
    FSelAvail = SelAvail;
    FBlockBegin = BlockBegin;
    FBlockEnd = BlockEnd;
    FSelMode = Mode;
    FPages.clear();
}

void TCodeEditPrint::CopyFromEditor(const TCodePrintSource& Source)
{
    SetHighlighter(Source.Highlighter);
    SetFont(Source.Font);
    // TabWidth must be set before SetLines, which expands tabs with the member TabWidth.
    TabWidth = Source.TabWidth;
    SetLines(Source.LineCount, Source.Line);
    // The selection counts characters of the lines as they are; the copy is tab-expanded, so
    // its ends become columns.
    auto toColumn = [&](TBufferCoord p) {
        // Only positions on existing lines are converted; Source.Line is 0-based, so line L reads
        // Source.Line(L - 1). Positions outside 1..LineCount keep their character value.
        if (p.Line >= 1 && static_cast<std::size_t>(p.Line) <= Source.LineCount)
            p.Char = CharIndexToColumn(p.Char, Source.TabWidth, Source.Line(static_cast<std::size_t>(p.Line - 1)));
        return p;
    };
    SetSelection(Source.SelAvail, toColumn(Source.BlockBegin), toColumn(Source.BlockEnd), Source.SelectionMode);
}

// ---------------------------------------------------------------------------------------------

void TCodeEditPrint::LineRange(int& First, int& Last) const
{
    // 0-based indexes of the first and last line to print. With no lines Last is -1, and every
    // loop from First to Last runs zero times.
    First = 0;
    Last = static_cast<int>(FLines.size()) - 1;
    if (SelectedOnly && FSelAvail) {
        // With SelectedOnly and a selection, the range shrinks to the block's lines, converted
        // from 1-based.
        First = std::max(First, FBlockBegin.Line - 1);
        Last = std::min(Last, FBlockEnd.Line - 1);
    }
}

std::string_view TCodeEditPrint::LineText(int I, int& Offset) const
{
    const std::string_view line = FLines[static_cast<std::size_t>(I)];
    Offset = 0;
    // Line mode, and any print that is not selection-only, keeps the whole line with Offset 0.
    if (!SelectedOnly || !FSelAvail || FSelMode == smLine) return line;
    const int len = static_cast<int>(line.size());
    // Example, normal mode with block (2,5)-(4,3): index 1 starts at column 5, so Offset is 4;
    // index 3 keeps columns 1 and 2; index 2 prints whole.
    int from = 1, to = len + 1; // 1-based, end excluded
    if (FSelMode == smColumn) {
        from = std::min(FBlockBegin.Char, FBlockEnd.Char);
        to = std::max(FBlockBegin.Char, FBlockEnd.Char);
    } else {
        if (I == FBlockBegin.Line - 1) from = FBlockBegin.Char;
        if (I == FBlockEnd.Line - 1) to = FBlockEnd.Char;
    }
    // Clamping keeps the slice inside the line; a line shorter than the block's start yields an
    // empty view.
    from = std::clamp(from, 1, len + 1);
    to = std::clamp(to, from, len + 1);
    Offset = from - 1;
    return line.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from));
}

void TCodeEditPrint::RowsOf(std::string_view Text, std::vector<TRow>& Rows) const
{
    Rows.clear();
    const int len = static_cast<int>(Text.size());
    // No wrap, or a line that fits in FMaxCol columns, gives a single row, also for empty text.
    if (!Wrap || len <= FMaxCol) {
        Rows.push_back({0, len});
        return;
    }
    TWrapPosList breaks;
    if (!FindWrapPositions(Text, PrimaryBreaks(), FMaxCol, breaks) &&
        !FindWrapPositions(Text, SecondaryBreaks(), FMaxCol, breaks)) {
        // Neither break set yields wrap positions, so the line is cut every FMaxCol characters: 25
        // characters with FMaxCol 10 give rows (0,10), (10,10) and (20,5).
        for (int pos = FMaxCol; pos < len; pos += FMaxCol) breaks.push_back(pos);
    }
    int start = 0;
    for (int pos : breaks) {
        Rows.push_back({start, pos - start});
        start = pos;
    }
    Rows.push_back({start, len - start});
}

void TCodeEditPrint::PreparePrint(TCodePrintTarget& Target)
{
    const std::optional<TCodePrinterMetrics> metrics = Target.PrinterMetrics();
    FPrinterInfo.SetPrinterQuery([metrics] { return metrics; });
    FPrinterInfo.UpdatePrinter();

    FFontColor = FFont.Color;
    TFont measured(FFont);
    // Measured with every style set, so the average width and height fit the widest styled glyphs
    // a token may use; both are kept at least 1.
    measured.SetStyle({fsBold, fsItalic, fsUnderline, fsStrikeOut});
    Target.SetFont(measured);
    const TCodeTextMetrics m = Target.TextMetrics();
    FCharWidth = std::max(1, m.AveCharWidth);
    FLineHeight = std::max(1, m.Height + m.ExternalLeading);
    // The canvas returns to the plain font after measuring.
    Target.SetFont(FFont);

    int first = 0, last = 0;
    LineRange(first, last);
    // The last argument is the largest line number that can print: last 99 with LineOffset 0 gives
    // 100. An empty text still passes 1.
    FMargins.ComputePagePixels(Target, 1, FPrinterInfo, LineNumbers, LineNumbersInMargin, std::max(last, 0) + 1 + LineOffset);
    CountPages(Target);
    // Header and footer are prepared only after CountPages, since they receive the final page
    // count.
    FHeader.PreparePrint(Target, static_cast<int>(FPages.size()), Title, FMargins);
    FFooter.PreparePrint(Target, static_cast<int>(FPages.size()), Title, FMargins);
    // Highlighting is used only when enabled, a highlighter is set and there is text.
    FHighlighterActive = Highlight && FHighlighter && !FLines.empty();
}

void TCodeEditPrint::CountPages(TCodePrintTarget& Target)
{
    const int textWidth = FMargins.PRight - FMargins.PLeft;
    // Rows are drawn in cells of the character width, which in a monospaced face whose
    // bold-italic runs wider than its plain "W" exceeds the "W": columns counted in "W" alone
    // would wrap rows later than the text width clips them. A column is the wider of the two.
    const int column = std::max({1, Target.TextWidth("W"), FCharWidth});
    // As many columns as stay below the text width; a text area narrower than one still takes one.
    FMaxCol = textWidth > 0 ? (textWidth - 1) / column : 0;
    if (FMaxCol < 1) FMaxCol = 1;
    // Example: text width 700 and column 7 give (699)/7 = 99 columns and FMaxWidth 693.
    FMaxWidth = FMaxCol * column;

    int first = 0, last = 0;
    LineRange(first, last);
    // The first page always starts at row 0 of the first printed line, even when there are no
    // lines.
    FPages.assign(1, TPageLine{std::max(first, 0), 0});
    int y = FMargins.PTop;
    std::vector<TRow> rows;
    for (int i = first; i <= last; ++i) {
        int offset = 0;
        RowsOf(LineText(i, offset), rows);
        for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
            // Any row may start a page, also one inside a wrapped line; a page holds at least one.
            if (y + FLineHeight > FMargins.PBottom && y > FMargins.PTop) {
                FPages.push_back({i, r});
                y = FMargins.PTop;
            }
            y += FLineHeight;
        }
    }
}

void TCodeEditPrint::InitRanges()
{
    // Ranges are built once per text and highlighter; FRangesOK is cleared by SetLines,
    // SetHighlighter and HighlighterGone.
    if (FRangesOK || !FHighlighter || FLines.empty()) return;
    FRanges.resize(FLines.size());
    FHighlighter->ResetRangeState();
    FRanges[0] = FHighlighter->RangeState();
    for (std::size_t i = 1; i < FLines.size(); ++i) {
        FHighlighter->SetRangeState(FRanges[i - 1]);
        FHighlighter->StartLine(FLines[i - 1], static_cast<int>(i));
        FHighlighter->NextToEndOfLine();
        FRanges[i] = FHighlighter->RangeState();
    }
    FRangesOK = true;
}

int TCodeEditPrint::GetPageCount(TCodePrintTarget& Target)
{
    // A full layout, including header and footer, so the count equals what PrintPages would
    // produce with the same settings.
    PreparePrint(Target);
    return static_cast<int>(FPages.size());
}

void TCodeEditPrint::Print(TCodePrintTarget& Target) { PrintPages(Target, 1, -1); }

bool TCodeEditPrint::PrintPages(TCodePrintTarget& Target, int StartPage, int EndPage)
{
    // Selection-only printing without a selection returns before any job starts.
    if (SelectedOnly && !FSelAvail) return false;
    // Only pages that exist print; a range empty whatever the page count starts no job.
    const int first = std::max(StartPage, 1);
    // A range empty before layout is rejected before BeginDoc, so no document is opened.
    if (EndPage >= 0 && first > EndPage) return false;

    FPrinting = true;
    FAbort = false;
    FJobTarget = &Target;
    // However the job ends, it is over.
    struct TJobEnd {
        TCodeEditPrint& Print;
        ~TJobEnd()
        {
            Print.FPrinting = false;
            Print.FJobTarget = nullptr;
        }
    } jobEnd{*this};
    if (!Target.BeginDoc(DocTitle.empty() ? Title : DocTitle)) throw ECodeEditError("Printer error.");
    try {
        ReportStatus(psBegin, first, FAbort);
        // Laid out after psBegin, so that what its handler changed (title, header, footer, font)
        // is printed and counted.
        PreparePrint(Target);
        const int pageCount = static_cast<int>(FPages.size());
        // EndPage below 0 means the last page; a larger EndPage is cut to the page count.
        const int last = EndPage < 0 ? pageCount : std::min(EndPage, pageCount);
        if (first > last && !FAbort) {
            // The range starts after the last page: the job is dropped with nothing printed.
            Target.Abort();
            return false;
        }
        const int copies = std::max(Copies, 1);
        // Ranges are computed after PreparePrint, which decides whether highlighting is active.
        if (FHighlighterActive) InitRanges();
        for (int copy = 1; copy <= copies && !FAbort; ++copy) {
            for (int page = first; page <= last && !FAbort; ++page) {
                PrintPage(Target, page);
                // NewPage separates pages, including the step from one copy to the next, but
                // follows neither the last page nor an abort: pages 2 to 3 with two copies print
                // 2, 3, 2, 3 with three NewPage calls.
                if ((page < last || copy < copies) && !FAbort && !Target.NewPage()) throw ECodeEditError("Printer error.");
            }
        }
        // After an abort the target was already aborted in ReportStatus, so psEnd and EndDoc are
        // skipped; the function still returns true.
        if (!FAbort) ReportStatus(psEnd, last, FAbort);
        if (!FAbort) Target.EndDoc();
    } catch (...) {
        // A page the device refused, or an exception from an event handler: the device must not
        // be left inside a job.
        Target.Abort();
        throw;
    }
    return true;
}

void TCodeEditPrint::ReportStatus(TCodePrintStatus Status, int PageNumber, bool& Abort)
{
    // Abort starts false on every report, so only the current handler's answer counts.
    Abort = false;
    if (OnPrintStatus) OnPrintStatus(this, Status, PageNumber, Abort);
    // An abort asked for during a job ends the device job at once; the print loops stop on FAbort.
    if (Abort && FPrinting && FJobTarget) FJobTarget->Abort();
}

void TCodeEditPrint::ReportLine(int LineNumber, int PageNumber)
{
    // LineNumber is 1-based; PrintPage reports every line that put at least one row on the page.
    if (OnPrintLine) OnPrintLine(this, LineNumber, PageNumber);
}

void TCodeEditPrint::PrintPage(TCodePrintTarget& Target, int PageNum)
{
    ReportStatus(psNewPage, PageNum, FAbort);
    if (FAbort) return;
    int first = 0, last = 0;
    LineRange(first, last);
    // Margins are recomputed per page, as ComputePagePixels receives the page number.
    FMargins.ComputePagePixels(Target, PageNum, FPrinterInfo, LineNumbers, LineNumbersInMargin, std::max(last, 0) + 1 + LineOffset);
    Target.SetBrush(Color, true);
    Target.FillRect(QRect(FMargins.PLeft, FMargins.PTop, FMargins.PRight - FMargins.PLeft, FMargins.PBottom - FMargins.PTop));
    FHeader.Print(Target, PageNum + PageOffset);

    const TPageLine start = FPages[static_cast<std::size_t>(PageNum - 1)];
    // The page ends where the next begins; after the last page that is row 0 past the last printed
    // line.
    const TPageLine next = PageNum < static_cast<int>(FPages.size()) ? FPages[static_cast<std::size_t>(PageNum)]
                                                                       : TPageLine{last + 1, 0};
    int y = FMargins.PTop;
    std::vector<TRow> rows;
    for (int i = start.Line; i <= last && (i < next.Line || (i == next.Line && next.Row > 0)); ++i) {
        int offset = 0;
        RowsOf(LineText(i, offset), rows);
        const int firstRow = i == start.Line ? start.Row : 0;
        const int endRow = i == next.Line ? next.Row : static_cast<int>(rows.size());
        // A number goes only beside a line's first row, so rows continued onto the next page have
        // none.
        if (LineNumbers && firstRow == 0) WriteLineNumber(Target, i, y);
        WriteRows(Target, i, rows, firstRow, endRow, y);
        y += FLineHeight * (endRow - firstRow);
        ReportLine(i + 1, PageNum);
    }
    FFooter.Print(Target, PageNum + PageOffset);
}

void TCodeEditPrint::WriteLineNumber(TCodePrintTarget& Target, int LineIndex, int Y)
{
    TFont font(FFont);
    font.SetStyle({});
    font.Color = clBlack;
    Target.SetFont(font);
    Target.SetBrush(Color, true);
    // Shown number is the 1-based line plus LineOffset, in a plain black font, right-aligned so
    // that it ends at the left margin.
    const std::string text = IntToStr(static_cast<long long>(LineIndex) + 1 + LineOffset) + ": ";
    TCodeTextOut how;
    how.Opaque = true;
    Target.TextOut(FMargins.PLeft - Target.TextWidth(text), Y, text, how);
}

void TCodeEditPrint::DrawPiece(TCodePrintTarget& Target, int X, int Y, std::string_view Piece)
{
    // Nothing is drawn beyond the text width.
    const int room = (FMargins.PLeft + FMaxWidth - X) / FCharWidth;
    if (room <= 0 || Piece.empty()) return;
    if (static_cast<int>(Piece.size()) > room) Piece = Piece.substr(0, static_cast<std::size_t>(room));
    TCodeTextOut how;
    how.Opaque = true;
    // A fixed cell per character keeps columns aligned whatever font style a token uses.
    how.CellWidth = FCharWidth;
    Target.TextOut(X, Y, Piece, how);
}

void TCodeEditPrint::WriteRows(TCodePrintTarget& Target, int LineIndex, const std::vector<TRow>& Rows, int FirstRow,
                               int EndRow, int y0)
{
    int offset = 0;
    const std::string_view text = LineText(LineIndex, offset);
    if (!FHighlighterActive) {
        Target.SetFont(FFont);
        Target.SetBrush(Color, true);
        for (int r = FirstRow; r < EndRow; ++r) {
            const TRow& row = Rows[static_cast<std::size_t>(r)];
            DrawPiece(Target, FMargins.PLeft, y0 + (r - FirstRow) * FLineHeight,
                      text.substr(static_cast<std::size_t>(row.Start), static_cast<std::size_t>(row.Length)));
        }
        return;
    }
    // Tokens of the whole line, cut to the printed part and to the rows they fall on. The
    // canvas gets its font back afterwards: the next page measures its margin in it.
    const TFont canvasFont = Target.Font();
    TCodeCustomHighlighter& h = *FHighlighter;
    const std::string& line = FLines[static_cast<std::size_t>(LineIndex)];
    // Each line starts from its stored range state, so lines can be highlighted out of order.
    h.SetRangeState(FRanges[static_cast<std::size_t>(LineIndex)]);
    h.StartLine(line, LineIndex + 1);
    const int textEnd = offset + static_cast<int>(text.size());
    std::size_t rowIndex = static_cast<std::size_t>(FirstRow);
    for (; !h.EndOfLine(); h.NextToken()) {
        const int q = h.TokenStart();
        // Tokens come in line order; one that starts past the printed part ends the scan.
        if (q >= textEnd) break;
        const int tokenEnd = q + static_cast<int>(h.TokenText().size());
        const int a = std::max(q, offset) - offset;
        const int b = std::min(tokenEnd, textEnd) - offset;
        // Tokens wholly before the printed part (a below Offset) give an empty span and are
        // skipped.
        if (a >= b) continue;
        const TCodeHighlighterAttributes* attr = h.TokenAttribute();
        TFont font(FFont);
        TColor background = Color;
        font.Color = FFontColor;
        if (attr) {
            font.SetStyle(attr->Style());
            // Style comes from the attribute always; its colours only with Colors, and clNone
            // keeps the default font colour or page colour.
            if (Colors) {
                if (attr->Foreground() != clNone) font.Color = attr->Foreground();
                if (attr->Background() != clNone) background = attr->Background();
            }
        }
        bool styled = false;
        // rowIndex only moves forward because tokens arrive in order; a token spanning rows is
        // drawn as one piece per row at that row's x position.
        while (rowIndex < static_cast<std::size_t>(EndRow)) {
            const TRow& row = Rows[rowIndex];
            const int rowEnd = row.Start + row.Length;
            if (rowEnd <= a) {
                ++rowIndex;
                continue;
            }
            const int s = std::max(a, row.Start), e = std::min(b, rowEnd);
            if (s < e) {
                // Font and brush are set once per token, and only when the token draws something.
                if (!styled) {
                    Target.SetFont(font);
                    Target.SetBrush(background, true);
                    styled = true;
                }
                DrawPiece(Target, FMargins.PLeft + FCharWidth * (s - row.Start),
                          y0 + static_cast<int>(rowIndex - static_cast<std::size_t>(FirstRow)) * FLineHeight,
                          text.substr(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s)));
            }
            if (rowEnd >= b) break;
            ++rowIndex;
        }
        // All requested rows are filled; later tokens would fall on rows of another page.
        if (rowIndex >= static_cast<std::size_t>(EndRow)) break;
    }
    // Restores the canvas font captured before highlighting changed it.
    Target.SetFont(canvasFont);
}
