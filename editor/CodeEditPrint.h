#pragma once
// The editor's print engine: a tab-expanded copy of the lines, page counting and page printing
// with header, footer, line numbers, highlighter fonts and colours, wrapping of long lines,
// selected-only printing and page ranges, on any print target.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/CodeEditHighlighter.h"
#include "editor/CodeEditPrintHeaderFooter.h"
#include "editor/CodeEditPrintMargins.h"
#include "editor/CodeEditPrintTarget.h"
#include "editor/CodeEditPrintTypes.h"
#include "editor/CodeEditPrinterInfo.h"
#include "editor/CodeEditTypes.h"

// What the print engine takes from an editor.
struct TCodePrintSource {
    // Line I (0-based) of LineCount lines.
    std::size_t LineCount = 0;
    std::function<std::string_view(std::size_t I)> Line;
    TCodeCustomHighlighter* Highlighter = nullptr;
    TFont Font;
    int TabWidth = 8;
    bool SelAvail = false;
    TBufferCoord BlockBegin, BlockEnd; // characters of the lines as they are (before tab expansion)
    TCodeSelectionMode SelectionMode = smNormal;
};

class TCodeEditPrint : public TObject {
public:
    using TPrintLineEvent = std::function<void(TObject* Sender, int LineNumber, int PageNumber)>;
    using TPrintStatusEvent = std::function<void(TObject* Sender, TCodePrintStatus Status, int PageNumber, bool& Abort)>;

    TCodeEditPrint();
    ~TCodeEditPrint() override;
    TCodeEditPrint(const TCodeEditPrint&) = delete;
    TCodeEditPrint& operator=(const TCodeEditPrint&) = delete;

    // Takes the editor's highlighter, font, tab width, lines and selection. The selection's
    // character positions become columns of the tab-expanded lines.
    void CopyFromEditor(const TCodePrintSource& Source);

    // Replaces the lines (never adds to them): tabs are expanded for TabWidth and every tab left
    // becomes a blank.
    void SetLines(const std::vector<std::string>& Value);
    void SetLines(std::size_t Count, const std::function<std::string_view(std::size_t)>& Line);
    const std::vector<std::string>& Lines() const { return FLines; }

    const TFont& Font() const { return FFont; }
    void SetFont(const TFont& Value);
    TCodeCustomHighlighter* Highlighter() const { return FHighlighter; }
    // Referenced, not owned; the reference is dropped when the highlighter goes.
    void SetHighlighter(TCodeCustomHighlighter* Value);

    // The selection in columns of the tab-expanded lines (1-based), lines 1-based.
    void SetSelection(bool SelAvail, TBufferCoord BlockBegin, TBufferCoord BlockEnd, TCodeSelectionMode Mode);

    THeader& Header() { return FHeader; }
    TFooter& Footer() { return FFooter; }
    TCodeEditPrintMargins& Margins() { return FMargins; }
    const TCodeEditPrintMargins& Margins() const { return FMargins; }
    TCodeEditPrinterInfo& PrinterInfo() { return FPrinterInfo; }

    int Copies = 1;
    std::string Title;
    std::string DocTitle;
    bool Wrap = true;
    bool Highlight = true;
    bool SelectedOnly = false;
    bool Colors = false;
    bool LineNumbers = false;
    bool LineNumbersInMargin = false;
    int LineOffset = 0;
    int PageOffset = 0;
    int TabWidth = 8;
    TColor Color = clWhite;

    TPrintLineEvent OnPrintLine;
    TPrintStatusEvent OnPrintStatus;

    // Pages of the text on Target's page, as printing would lay them out.
    int GetPageCount(TCodePrintTarget& Target);
    // All pages.
    void Print(TCodePrintTarget& Target);
    // Pages StartPage to EndPage (below 0: the last page), limited to the pages that exist;
    // Copies times. False when there was nothing to print (no selection with SelectedOnly, or no
    // page in the range). Raises ECodeEditError "Printer error." when the target cannot begin the
    // document or a page; the job is then aborted.
    bool PrintPages(TCodePrintTarget& Target, int StartPage, int EndPage);

    // Layout after the last count (for tests and the control's print preview needs).
    int CharWidth() const { return FCharWidth; }
    int LineHeight() const { return FLineHeight; }
    int MaxCol() const { return FMaxCol; }
    // Where each page begins: its first line (0-based) and the first wrapped row of that line.
    struct TPageLine {
        int Line = 0;
        int Row = 0;
    };
    const std::vector<TPageLine>& Pages() const { return FPages; }

protected:
    virtual void ReportStatus(TCodePrintStatus Status, int PageNumber, bool& Abort);
    virtual void ReportLine(int LineNumber, int PageNumber);

private:
    // A row of a line: its first character (0-based) and length.
    struct TRow {
        int Start = 0;
        int Length = 0;
    };
    void PreparePrint(TCodePrintTarget& Target);
    void CountPages(TCodePrintTarget& Target);
    void InitRanges();
    void LineRange(int& First, int& Last) const;
    // The part of line I that prints, and where it starts in the line.
    std::string_view LineText(int I, int& Offset) const;
    void RowsOf(std::string_view Text, std::vector<TRow>& Rows) const;
    void PrintPage(TCodePrintTarget& Target, int PageNum);
    void WriteLineNumber(TCodePrintTarget& Target, int LineIndex, int Y);
    // Rows FirstRow .. EndRow - 1 of line LineIndex, the first at y0.
    void WriteRows(TCodePrintTarget& Target, int LineIndex, const std::vector<TRow>& Rows, int FirstRow, int EndRow,
                   int y0);
    void DrawPiece(TCodePrintTarget& Target, int X, int Y, std::string_view Piece);
    void HighlighterGone(TObject* Sender);

    std::vector<std::string> FLines;
    TFont FFont;
    TCodeCustomHighlighter* FHighlighter = nullptr;
    THeader FHeader;
    TFooter FFooter;
    TCodeEditPrintMargins FMargins;
    TCodeEditPrinterInfo FPrinterInfo;

    std::vector<TPageLine> FPages;
    std::vector<TCodeRangeState> FRanges; // range state at the start of each line
    bool FRangesOK = false;
    int FCharWidth = 1;
    int FLineHeight = 1;
    int FMaxWidth = 0;
    int FMaxCol = 1;
    TColor FFontColor = clBlack;
    bool FHighlighterActive = false;
    bool FAbort = false;
    bool FPrinting = false;
    TCodePrintTarget* FJobTarget = nullptr;

    bool FSelAvail = false;
    TCodeSelectionMode FSelMode = smNormal;
    TBufferCoord FBlockBegin{1, 1}, FBlockEnd{1, 1};
};
