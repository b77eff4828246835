// The standard report: page header, three-column writers and printing through the preview.
#include "reports/MvStdReport.h"

#include <QPrinter>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>

#include "foundation/MvApplicationPath.h"
#include "foundation/MvRegistryTools.h"
#include "foundation/MvStringUtils.h"
#include "platform/Printing.h"
#include "platform/Seams.h"
#include "reports/MvReports.h"
#include "reports/MvfReport.h"

namespace {

// False for an empty name, for a folder or any other entry that is not a regular file, and on any
// filesystem error, which the error_code takes in place of an exception.
bool FileExists(const std::string& name)
{
    std::error_code ec;
    return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

} // namespace

// Decodes the whole line in one stateless UTF-8 pass; on any invalid sequence the same bytes are
// read again as Latin-1, which maps every byte to one character, so a line always converts. Bytes
// C3 A9 give é as UTF-8, while a lone E9 fails UTF-8 and becomes é through Latin-1.
QString LetterheadText(const std::string& Bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(QByteArrayView(Bytes.data(), static_cast<qsizetype>(Bytes.size())));
    if (!utf8.hasError()) return text;
    return QString::fromLatin1(Bytes.data(), static_cast<qsizetype>(Bytes.size()));
}

// A function-local static, built on the first call and shared by every caller for the rest of the
// process.
TStdReport& StdReport()
{
    static TStdReport report;
    return report;
}

// Points the preview's hooks at this report, so each layout pass calls PageHeader at every page
// start and BodyProc for the body. The footer and close hooks are cleared so that none set by
// another user of the preview runs here.
void TStdReport::InitReport(TReportBodyProc BodyProc, const QStringList& Titles, const QStringList& SubTitles,
                            bool UseProjectProperties)
{
    try {
        TPreviewForm& preview = PreviewForm();
        preview.OnLayoutIn = ApplyLayout;
        preview.OnLayoutOut = StoreLayout;
        preview.OnPrint = [this] { PrintReport(); };
        preview.OnPageHeader = [this](bool first) { PageHeader(first); };
        preview.OnPageFooter = nullptr;
        preview.OnReportBody = std::move(BodyProc);
        preview.OnPreviewClose = nullptr;
        // Only margin indices up to miX2 are shown and draggable in the preview; the later column
        // stops are hidden for this report.
        for (int i = 0; i < TReportMargins::Count; ++i) MarginDraggable[static_cast<size_t>(i)] = i <= miX2 ? 1 : 0;
        FTitles = Titles;
        FSubTitles = SubTitles;
        FUseProjectProperties = UseProjectProperties;
    } catch (const std::exception&) {
        // A failure part way through leaves the hooks set as far as they got, and the titles
        // unchanged.
        platform::ShowMessage("Error initialising report");
    }
}

// A missing letterhead file falls back to the shared Letterhead.txt; if that is missing too, or
// reading throws, the letterhead is one blank line, so the list handed on is never empty.
void TStdReport::LoadLetterhead(const std::string& LetterheadFile, const std::string& LogoFile, bool LogoBeside,
                                int LogoWidth, int LogoGap, const QString& FirstFont, const QString& OtherFont)
{
    std::string file = LetterheadFile;
    if (!FileExists(file)) file = SharedDataDir() + "Letterhead.txt";
    QStringList lines;
    bool read = false;
    if (FileExists(file)) {
        try {
            std::vector<std::string> raw;
            ReadTextFileLines(file, raw);
            // Each line is decoded on its own, so one Latin-1 line does not change how the valid
            // UTF-8 lines are read.
            for (const std::string& line : raw) lines << LetterheadText(line);
            read = true;
        } catch (const std::exception&) {
            read = false;
        }
    }
    if (!read) lines = QStringList{" "};
    SetLetterhead(lines, LogoFile, LogoBeside, LogoWidth, LogoGap, FirstFont, OtherFont);
}

void TStdReport::SetLetterhead(const QStringList& Lines, const std::string& LogoFile, bool LogoBeside, int LogoWidth,
                               int LogoGap, const QString& FirstFont, const QString& OtherFont)
{
    FLetterheadLines = Lines;
    // A missing logo is replaced by the shared ReportLogo.gif; PageHeader checks the file again
    // when it draws, and draws no logo if that one is missing as well.
    FLogoFile = FileExists(LogoFile) ? LogoFile : SharedDataDir() + "ReportLogo.gif";
    FLogoBeside = LogoBeside;
    FLogoWidth = LogoWidth;
    FLogoGap = LogoGap;
    FLetterheadFirstFont = FirstFont;
    FLetterheadOtherFont = OtherFont;
}

// Blocks until the dialog closes; the reset keeps a landscape choice made for this report from
// reaching the next one.
void TStdReport::ShowReport()
{
    TPreviewForm& preview = PreviewForm();
    preview.exec();
    preview.Printer().setPageOrientation(QPageLayout::Portrait);
}

// Only switches attributes on, so callers save the font and restore it afterwards. The size change
// is clamped to at least one point: 8 pt with SizeDelta -10 gives 1 pt.
void TStdReport::ApplyStyle(int Style, int SizeDelta)
{
    QFont& font = Canvas->Font;
    if (Style & fsBold) font.setBold(true);
    if (Style & fsItalic) font.setItalic(true);
    if (Style & fsUnderline) font.setUnderline(true);
    if (Style & fsStrikeOut) font.setStrikeOut(true);
    if (SizeDelta != 0) font.setPointSize(std::max(1, font.pointSize() + SizeDelta));
}

void TStdReport::WriteHeading(const QString& Text, int Style, int SizeDelta)
{
    TPreviewForm& preview = PreviewForm();
    // A heading never stands at the foot of a page without the lines under it.
    preview.EnsureLines(4);
    // Taken after EnsureLines, because a page break there moves writing onto a new page.
    Canvas = &preview.ReportCanvas();
    const QFont saved = Canvas->Font;
    ApplyStyle(Style, SizeDelta);
    Canvas->TextOut(Col1X, Canvas->PenPos.y(), Text);
    preview.AdvanceLines(1);
    // Restored so the heading's style does not reach the next line.
    Canvas->Font = saved;
}

void TStdReport::WriteValueLine(const QString& Label, const QString& Value, const QString& Units, int Style,
                                int SizeDelta, bool RightAlign)
{
    TPreviewForm& preview = PreviewForm();
    preview.EnsureLines(1);
    Canvas = &preview.ReportCanvas();
    const QFont saved = Canvas->Font;
    ApplyStyle(Style, SizeDelta);
    // One y for all three columns, since each TextOut moves the pen along the line.
    const int y = Canvas->PenPos.y();
    Canvas->TextOut(Col1X, y, Label);
    if (RightAlign)
        TextOutRight(*Canvas, Col2X, y, Value);
    else
        Canvas->TextOut(Col2X, y, Value);
    Canvas->TextOut(Col3X, y, Units);
    preview.AdvanceLines(1);
    Canvas->Font = saved;
}

void TStdReport::NewLine() { PreviewForm().AdvanceLines(1); }

void TStdReport::WritePicture(const TReportPicture& Picture, bool SizeIsWidth, double SizeCm, int Y, int X,
                              int LinesTaken)
{
    // DrawPictureBlock takes Y before SizeCm, the reverse of this method's order.
    DrawPictureBlock(Picture, SizeIsWidth, Y, SizeCm, X, LinesTaken);
}

void TStdReport::SetColumnStops(const std::vector<double>& Stops)
{
    // Values past the eighth are ignored and fewer leave the remaining stops as they were; only
    // the defaults change, which the preview takes up on Reset margins.
    for (size_t i = 0; i < Stops.size() && i < 8; ++i) DefaultReportMargins[miX1 + static_cast<int>(i)] = Stops[i];
}

// Reads this page's margin pixels into the column positions and puts the pen at the top-left
// margin. LineCount restarts at zero from the top margin, so every page counts its lines from its
// own top.
void TStdReport::SetPageColumns()
{
    TPreviewForm& preview = PreviewForm();
    Canvas = &preview.ReportCanvas();
    LeftX = preview.MarginPixels[miLeft];
    RightX = preview.MarginPixels[miRight];
    TopY = preview.MarginPixels[miTop];
    Col1X = LeftX;
    Col2X = preview.MarginPixels[miX1];
    Col3X = preview.MarginPixels[miX2];
    // Half a line height, rounded: a 14.6 px line gives 7.
    RuleOffset = static_cast<int>(std::nearbyint(preview.LineHeight / 2));
    Canvas->Font.setPointSize(std::max(1, preview.ReportFont.pointSize()));
    Canvas->MoveTo(LeftX, TopY);
    preview.LineCount = 0;
    preview.LineOrigin = Canvas->PenPos.y();
    preview.LineOriginExact = preview.MarginPos[miTop];
}

void TStdReport::PageHeader(bool FirstPage)
{
    TPreviewForm& preview = PreviewForm();
    SetPageColumns();
    if (FirstPage) {
        const int startY = Canvas->PenPos.y();
        int letterheadLines = 0;
        if (!FLetterheadLines.isEmpty()) {
            const int before = preview.LineCount;
            // Beside the logo, the letterhead starts LogoWidth plus LogoGap cm in from the left
            // margin: with the defaults 4 and 4 at 40 px per cm, 320 px in.
            const int x =
                FLogoBeside ? RoundHalfEven(preview.MarginPos[miLeft] + (FLogoWidth + FLogoGap) * preview.PixelsPerCmXExact)
                            : LeftX;
            WriteLetterheadLines(FLetterheadLines, x, FLetterheadFirstFont, FLetterheadOtherFont, 10, 8);
            letterheadLines = preview.LineCount - before;
        }
        if (FileExists(FLogoFile)) {
            // A logo that cannot be read or drawn is left out; the page goes on without it.
            try {
                const TReportPicture logo = LoadReportPicture(FLogoFile);
                // A logo taller than half the page's writing height would push the date and the
                // titles off the first page: it is drawn that tall at most, narrower, its aspect
                // ratio kept.
                const double maxHeightCm =
                    (preview.BottomLimitExact - preview.MarginPos[miTop]) / 2.0 / std::max(1.0, preview.PixelsPerCmYExact);
                // A logo with no width gives ratio 0, which keeps FLogoWidth. For a 200x100 px
                // logo the ratio is 0.5, so 4 cm wide would be 2 cm high; with maxHeightCm 1.5 it
                // is drawn 3 cm wide.
                const double ratio = logo.Width() > 0 ? static_cast<double>(logo.Height()) / logo.Width() : 0.0;
                const double widthCm =
                    FLogoWidth * ratio > maxHeightCm && maxHeightCm > 0 ? maxHeightCm / ratio : FLogoWidth;
                // Beside the letterhead the logo sits at the left margin; otherwise its right edge
                // is at the right margin.
                const int x =
                    FLogoBeside ? LeftX : RoundHalfEven(preview.MarginPos[miRight] - widthCm * preview.PixelsPerCmXExact);
                // Drawn from the y where the letterhead began, so logo and letterhead share their
                // first line.
                WritePicture(logo, true, widthCm, startY, x, letterheadLines);
            } catch (const std::exception&) {
            }
        }
        // Today's date, unless the project supplies a valid one.
        QDate date = QDate::currentDate();
        if (FUseProjectProperties && OnProjectLines) {
            const QDate projectDate = OnProjectLines().Date;
            if (projectDate.isValid()) date = projectDate;
        }
        WriteDateLine(date);
        if (!FTitles.isEmpty()) WriteTitleLines(FTitles, 3, 2);
    }
    // Sub-titles head every page; with none, or an empty first one, a blank line takes their
    // place.
    if (!FSubTitles.isEmpty() && !FSubTitles.first().isEmpty())
        WriteTitleLines(FSubTitles, 2, 2);
    else
        preview.AdvanceLines(1);
    if (FirstPage && FUseProjectProperties && OnProjectLines) {
        const TProjectLines project = OnProjectLines();
        if (!project.Number.isEmpty()) WriteHeading(project.Number, fsBold, 0);
        // A comment line wider than the page goes on in further lines, not off the paper.
        for (const QString& line : project.Comments)
            for (const QString& piece : WrapToWidth(*Canvas, line, preview.MarginPos[miRight] - preview.MarginPos[miLeft]))
                WriteHeading(piece, 0, 0);
        if (!project.Number.isEmpty() || !project.Comments.isEmpty()) NewLine();
    }
}

void TStdReport::PrintReport()
{
    TPreviewForm& preview = PreviewForm();
    QPrinter& printer = preview.Printer();
    const int copies = printer.copyCount();
    // Zero copies starts no job.
    if (copies <= 0) return;
    const QString title = FTitles.isEmpty() ? QString() : FTitles.first();
    platform::PrintJobOutput output(printer, title.toStdString());
    if (!output.Ready()) return;
    // The printed pages break where the shown ones do: a range past the shown pages starts no
    // job (a print queue would get a blank sheet).
    if (preview.PageCount > 0 && platform::PagesToPrint(printer).StartsAfter(preview.PageCount)) {
        output.Finish(platform::PrintOutcome::NoPageInRange);
        return;
    }
    platform::PrintOutcome outcome = platform::PrintOutcome::Printed;
    try {
        printer.setDocName(title);
        if (!preview.BeginPrinterDoc()) {
            outcome = platform::PrintOutcome::NotStarted;
        } else {
            // The stored layout is applied again before the pass in printer pixels.
            if (preview.OnLayoutIn) preview.OnLayoutIn();
            // One job. A printer that makes its copies itself gets the report once; otherwise each
            // copy is laid out in turn. Never both, or N copies would come out N times.
            const int passes = printer.supportsMultipleCopies() ? 1 : copies;
            // PrintDone ends the remaining copies early.
            for (int copy = 0; copy < passes && !preview.PrintDone(); ++copy) {
                preview.BeginPrinterCopy();
                preview.Printing = true;
                preview.DoReport();
            }
            preview.Printing = false;
            outcome = preview.EndPrinterDoc();
        }
    } catch (const std::exception&) {
        preview.Printing = false;
        preview.EndPrinterDoc();
        outcome = platform::PrintOutcome::Failed;
    }
    output.Finish(outcome);
}
