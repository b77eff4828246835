#pragma once
// The print target over a QPrinter: the editor's print engine draws on printer pages (or a PDF
// file). Without a print queue the pages are the fixed A4 page at 300 dpi.
#include <QPainter>
#include <QPrinter>

#include "editor/CodeEditPrintTarget.h"

class TCodeEditPrint;

class TCodeQtPrintTarget : public TCodeCanvasPrintTarget {
public:
    // Without an installed printer, Printer is set to the fixed page (A4, 300 dpi, the fixed
    // unprintable edges), so that what the engine lays out is what lands on the paper or PDF.
    explicit TCodeQtPrintTarget(QPrinter& Printer);
    ~TCodeQtPrintTarget() override;
    TCodeQtPrintTarget(const TCodeQtPrintTarget&) = delete;
    TCodeQtPrintTarget& operator=(const TCodeQtPrintTarget&) = delete;

    std::optional<TCodePrinterMetrics> PrinterMetrics() override;
    bool BeginDoc(const std::string& title) override;
    bool NewPage() override;
    void EndDoc() override;
    void Abort() override;

    // The document was begun; the printer reported a failure when the document ended.
    bool Begun() const { return FBegun; }
    bool EndFailed() const { return FEndFailed; }

    // For a job whose sheets the caller starts (platform::PrintJobPages): told as each page
    // begins whether it is drawn. From the first call on, NewPage only ends a page, and a page
    // left out draws nothing.
    void BeginPage(bool drawn);

    // A font sized in pixels is sized for the screen (96 per inch): on the printer it keeps its
    // size in points, not its number of pixels.
    void SetFont(const TFont& font) override;
    TCodeTextMetrics TextMetrics() override;
    int TextWidth(std::string_view text) override;

    void FillRect(const QRect& rect) override;
    void Rectangle(const QRect& rect) override;
    void Line(int x1, int y1, int x2, int y2) override;
    void TextOut(int x, int y, std::string_view text, const TCodeTextOut& how) override;

private:
    void UseFixedPage();

    QPrinter& FPrinter;
    QPainter FPainter;
    bool FFixedPage = false;
    bool FBegun = false;
    bool FEndFailed = false;
    bool FChosenPages = false; // the caller starts the sheets
    bool FLeftOut = false;     // the page is not drawn
};

// The print command: readies Printer for the job (with no print queue the user picks a PDF
// file) and prints the pages chosen in the printer set-up, all by default. A PDF file is replaced
// only by a whole print; a job that fails is said, naming its file or printer; a job is dropped
// between pages when the program is to end. True when the job reached its file or printer;
// false when the user cancelled or the job failed.
bool PrintOnPrinter(TCodeEditPrint& Print, QPrinter& Printer);
