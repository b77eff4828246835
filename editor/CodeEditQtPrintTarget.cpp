// The print target over a QPrinter.
#include "editor/CodeEditQtPrintTarget.h"

#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>

#include "editor/CodeEditPrint.h"
#include "platform/Printing.h"

namespace {

// An invalid colour draws lines and text in black. BrushQColor falls back to white instead.
QColor PenQColor(TColor c)
{
    const QColor q = ColorToQColor(c);
    return q.isValid() ? q : QColor(Qt::black);
}

QColor BrushQColor(TColor c)
{
    const QColor q = ColorToQColor(c);
    return q.isValid() ? q : QColor(Qt::white);
}

// The resolution pixel sizes of fonts refer to.
constexpr double kScreenDpi = 96.0;

// Each byte becomes one character, so TextWidth measures exactly what TextOut draws.
QString Latin1(std::string_view text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

} // namespace

TCodeQtPrintTarget::TCodeQtPrintTarget(QPrinter& Printer) : FPrinter(Printer)
{
    // With no printer, Printer is switched to the fixed page at once. PrinterMetrics then reports
    // nothing, and the engine lays out on FallbackMetrics, which is the same page.
    FFixedPage = !platform::PrinterInstalled();
    if (FFixedPage) UseFixedPage();
}

TCodeQtPrintTarget::~TCodeQtPrintTarget()
{
    // This ends a painter left open, for example when an exception leaves the job between pages.
    if (FPainter.isActive()) FPainter.end();
}

void TCodeQtPrintTarget::UseFixedPage()
{
    const TCodePrinterMetrics m = TCodeEditPrinterInfo::FallbackMetrics();
    FPrinter.setResolution(m.XDpi);
    FPrinter.setPageSize(QPageSize(QPageSize::A4));
    FPrinter.setPageOrientation(QPageLayout::Portrait);
    // With the full page, the painter's origin is the paper corner. BeginDoc moves it to the
    // printable corner.
    FPrinter.setFullPage(true);
}

std::optional<TCodePrinterMetrics> TCodeQtPrintTarget::PrinterMetrics()
{
    // No answer makes the printer info take FallbackMetrics, matching what UseFixedPage set on
    // Printer.
    if (FFixedPage) return std::nullopt;
    const int res = FPrinter.resolution();
    const QPageLayout layout = FPrinter.pageLayout();
    const QRect full = layout.fullRectPixels(res);
    // With the full page, the printable area is the whole paper, so both offsets and all gutters
    // are 0.
    const QRect paint = FPrinter.fullPage() ? full : layout.paintRectPixels(res);
    TCodePrinterMetrics m;
    m.PhysicalWidth = full.width();
    m.PhysicalHeight = full.height();
    m.PrintableWidth = paint.width();
    m.PrintableHeight = paint.height();
    m.LeftOffset = paint.x();
    m.TopOffset = paint.y();
    m.XDpi = res;
    // Qt reports a single resolution, so it serves both axes.
    m.YDpi = res;
    return m;
}

bool TCodeQtPrintTarget::BeginDoc(const std::string& title)
{
    FPrinter.setDocName(QString::fromStdString(title));
    // This is set again here, so the fixed page holds when painting starts, whatever was set on
    // Printer since construction.
    if (FFixedPage) UseFixedPage();
    if (!FPainter.begin(&FPrinter)) return false;
    // This is set only after the painter started. PrintOnPrinter uses it to tell a failed job from
    // one that never started.
    FBegun = true;
    if (FFixedPage) {
        // The engine measures from the printable area, which starts inside the paper edge.
        const TCodePrinterMetrics m = TCodeEditPrinterInfo::FallbackMetrics();
        // The origin moves by 65 and 50 pixels, so the engine's point 0,0 is the fixed page's
        // printable corner.
        FPainter.translate(m.LeftOffset, m.TopOffset);
    }
    return true;
}

bool TCodeQtPrintTarget::NewPage()
{
    // Once BeginPage has been called, the caller starts each sheet, so only the painter's state is
    // reported.
    if (FChosenPages) return FPainter.isActive();
    return FPainter.isActive() && FPrinter.newPage();
}

void TCodeQtPrintTarget::BeginPage(bool drawn)
{
    FChosenPages = true;
    // A left-out page is still laid out, but every drawing call below returns without painting.
    FLeftOut = !drawn;
}

void TCodeQtPrintTarget::EndDoc()
{
    // A failure while ending is recorded. PrintOnPrinter passes it to pages.Outcome.
    if (FPainter.isActive() && !FPainter.end()) FEndFailed = true;
}

void TCodeQtPrintTarget::Abort()
{
    FPrinter.abort();
    if (FPainter.isActive()) FPainter.end();
}

void TCodeQtPrintTarget::SetFont(const TFont& font)
{
    FFont = font;
    // A 12-pixel font becomes 12 * 72 / 96 = 9 points. The printer then renders 9 points at its
    // own resolution.
    if (font.pixelSize() > 0) FFont.setPointSizeF(font.pixelSize() * 72.0 / kScreenDpi);
}

TCodeTextMetrics TCodeQtPrintTarget::TextMetrics()
{
    // Metrics taken against the printer are in printer pixels, the unit the engine lays out in.
    // The leading is floored at 0.
    const QFontMetrics fm(FFont, &FPrinter);
    TCodeTextMetrics m;
    m.Ascent = fm.ascent();
    m.Descent = fm.descent();
    m.Height = fm.height();
    m.ExternalLeading = std::max(0, fm.leading());
    m.AveCharWidth = fm.averageCharWidth();
    return m;
}

int TCodeQtPrintTarget::TextWidth(std::string_view text)
{
    return QFontMetrics(FFont, &FPrinter).horizontalAdvance(Latin1(text));
}

void TCodeQtPrintTarget::FillRect(const QRect& rect)
{
    // Only a solid brush fills anything.
    if (FBrushSolid && FPainter.isActive() && !FLeftOut) FPainter.fillRect(rect, BrushQColor(FBrushColor));
}

void TCodeQtPrintTarget::Rectangle(const QRect& rect)
{
    if (!FPainter.isActive() || FLeftOut) return;
    // Save and restore keep this call's pen and brush from reaching later calls.
    FPainter.save();
    FPainter.setPen(FPenSolid ? QPen(PenQColor(FPenColor), 1) : QPen(Qt::NoPen));
    FPainter.setBrush(FBrushSolid ? QBrush(BrushQColor(FBrushColor)) : QBrush(Qt::NoBrush));
    FPainter.drawRect(rect);
    FPainter.restore();
}

void TCodeQtPrintTarget::Line(int x1, int y1, int x2, int y2)
{
    if (!FPainter.isActive() || !FPenSolid || FLeftOut) return;
    FPainter.save();
    FPainter.setPen(QPen(PenQColor(FPenColor), 1));
    FPainter.drawLine(x1, y1, x2, y2);
    FPainter.restore();
}

void TCodeQtPrintTarget::TextOut(int x, int y, std::string_view text, const TCodeTextOut& how)
{
    if (!FPainter.isActive() || text.empty() || FLeftOut) return;
    const QString s = Latin1(text);
    FPainter.save();
    FPainter.setFont(FFont);
    const QFontMetrics fm(FFont, &FPrinter);
    // A baseline y is turned into the top of the text, so the opaque fill and the drawing share
    // one box.
    const int top = how.Baseline ? y - fm.ascent() : y;
    const int baseline = top + fm.ascent();
    const int n = static_cast<int>(s.size());
    const int natural = fm.horizontalAdvance(s);
    // With a cell width, 5 characters in 40-pixel cells take 200 pixels, whatever the font's
    // advance.
    const int width = how.CellWidth > 0 ? how.CellWidth * n : natural;
    // The clip is set after save, so restore removes it again.
    if (how.Clip) FPainter.setClipRect(*how.Clip);
    if (how.Opaque && FBrushSolid) FPainter.fillRect(QRect(x, top, width, fm.height()), BrushQColor(FBrushColor));
    FPainter.setPen(PenQColor(FFont.Color));
    if (how.CellWidth <= 0 || natural == width) {
        // One run keeps words whole in the output (a fixed-pitch font at its own advance).
        FPainter.drawText(QPoint(x, baseline), s);
    } else {
        // Character i is drawn at x + i * CellWidth. With 40-pixel cells, the third character
        // lands at x + 80.
        for (int i = 0; i < n; ++i) FPainter.drawText(QPoint(x + i * how.CellWidth, baseline), QString(s[i]));
    }
    FPainter.restore();
}

bool PrintOnPrinter(TCodeEditPrint& Print, QPrinter& Printer)
{
    platform::PrintJobOutput output(Printer, Print.DocTitle.empty() ? Print.Title : Print.DocTitle);
    // Nothing is printed when the output cannot be readied.
    if (!output.Ready()) return false;
    platform::PrintJobPages pages(Printer);
    const platform::PrintPageRange& chosen = pages.Chosen();
    platform::PrintOutcome outcome = platform::PrintOutcome::Printed;
    {
        // The target ends its painter when it goes, before the output is checked.
        TCodeQtPrintTarget target(Printer);
        // The job runs inside one command, so the program's end is asked for at each page; pages
        // between the chosen ones are laid out but not drawn.
        struct TStatusHook {
            TCodeEditPrint& Print;
            TCodeEditPrint::TPrintStatusEvent Before;
            // The previous status handler comes back when the block is left, also by an exception.
            ~TStatusHook() { Print.OnPrintStatus = Before; }
        } hook{Print, Print.OnPrintStatus};
        Print.OnPrintStatus = [&, before = hook.Before](TObject* Sender, TCodePrintStatus Status, int PageNumber,
                                                        bool& Abort) {
            // The previous handler runs first. If it asks to abort, the page bookkeeping is
            // skipped.
            if (before) before(Sender, Status, PageNumber, Abort);
            if (Abort || Status != psNewPage) return;
            target.BeginPage(pages.BeginPage(PageNumber));
            // The engine stops at the page where pages.Done() reports true.
            Abort = pages.Done();
        };
        try {
            // A range past the end starts no job.
            const bool printed = (chosen.All() || !chosen.StartsAfter(Print.GetPageCount(target))) &&
                                 Print.PrintPages(target, chosen.First(), chosen.Last());
            // A job that printed nothing counts as no page in range. Otherwise, how the printer
            // ended decides the outcome.
            outcome = printed ? pages.Outcome(!target.EndFailed()) : platform::PrintOutcome::NoPageInRange;
        } catch (const ECodeEditError&) {
            // Only ECodeEditError is caught. Other exceptions propagate after the target's
            // destructor has ended the painter.
            outcome = target.Begun() ? platform::PrintOutcome::Failed : platform::PrintOutcome::NotStarted;
        }
    }
    // Finish runs after the target is gone, so the painter has ended first.
    return output.Finish(outcome);
}
