// The recording print target and the print font.
#include "editor/CodeEditPrintTarget.h"

#include <cmath>

// The size is set as a floating value, so fractional sizes such as 9.5 points stay.
TFont PrintFont(const QString& family, double points, TColor color)
{
    QFont font(family);
    font.setPointSizeF(points);
    return TFont(font, color);
}

std::vector<std::string> TCodeRecordingPrintTarget::TPage::Texts() const
{
    std::vector<std::string> texts;
    for (const TOp& op : Ops)
        if (op.Kind == opText) texts.push_back(op.Text);
    return texts;
}

bool TCodeRecordingPrintTarget::BeginDoc(const std::string& title)
{
    // A refused BeginDoc changes nothing: no title, count or page.
    if (!CanBegin) return false;
    Title = title;
    ++BeginCount;
    InJob = true;
    // The first page is created here, so NewPage only adds the pages after it.
    Pages.emplace_back();
    return true;
}

bool TCodeRecordingPrintTarget::NewPage()
{
    if (!CanStartPage) return false;
    Pages.emplace_back();
    return true;
}

void TCodeRecordingPrintTarget::EndDoc()
{
    ++EndCount;
    InJob = false;
}

void TCodeRecordingPrintTarget::Abort()
{
    ++AbortCount;
    InJob = false;
}

TCodeTextMetrics TCodeRecordingPrintTarget::MetricsOf(const QFont& font) const
{
    // Uses the printer's vertical resolution, or the fallback machine's when no printer is set.
    const int dpi = Printer && Printer->YDpi > 0 ? Printer->YDpi : TCodeEditPrinterInfo::FallbackMetrics().YDpi;
    double points = font.pointSizeF();
    // A pixel-sized font is converted to points at 96 pixels per inch; a font with neither size
    // counts as 10 points.
    if (points <= 0) points = font.pixelSize() > 0 ? font.pixelSize() * 72.0 / 96.0 : 10.0;
    // Example: 10 points at 300 dpi give em 41.67, ascent 33, descent 8, height 41 and average
    // width 21.
    const double em = points * dpi / 72.0;
    TCodeTextMetrics m;
    m.Ascent = static_cast<int>(std::lround(0.8 * em));
    m.Descent = static_cast<int>(std::lround(0.2 * em));
    m.Height = m.Ascent + m.Descent;
    m.AveCharWidth = std::max(1, static_cast<int>(std::lround(0.5 * em)));
    return m;
}

TCodeTextMetrics TCodeRecordingPrintTarget::TextMetrics() { return MetricsOf(FFont); }

int TCodeRecordingPrintTarget::TextWidth(std::string_view text)
{
    // Bold runs wider, as in a real proportional font, so that layouts measured in the wrong
    // style show.
    const int width = FFont.bold() ? BoldCharWidth(FFont) : MetricsOf(FFont).AveCharWidth;
    // Width counts bytes, one per Latin-1 character.
    return static_cast<int>(text.size()) * width;
}

int TCodeRecordingPrintTarget::BoldCharWidth(const QFont& font) const
{
    const TCodeTextMetrics m = MetricsOf(font);
    // Example with 10 points at 300 dpi: max(22, round(0.6 × 41)) = 25 pixels per bold character,
    // 0.6 taken of ascent plus descent.
    return std::max(m.AveCharWidth + 1, static_cast<int>(std::lround(0.6 * (m.Ascent + m.Descent))));
}

TCodeRecordingPrintTarget::TOp& TCodeRecordingPrintTarget::Add(TOpKind kind)
{
    // Drawing outside a job still lands somewhere visible to the test.
    if (Pages.empty()) Pages.emplace_back();
    // Each op records the font, pen and brush current at the call; the returned reference is only
    // valid until the next drawing call.
    TOp& op = Pages.back().Ops.emplace_back();
    op.Kind = kind;
    op.Font = FFont;
    op.PenColor = FPenColor;
    op.PenSolid = FPenSolid;
    op.BrushColor = FBrushColor;
    op.BrushSolid = FBrushSolid;
    return op;
}

void TCodeRecordingPrintTarget::FillRect(const QRect& rect) { Add(opFillRect).Rect = rect; }

void TCodeRecordingPrintTarget::Rectangle(const QRect& rect) { Add(opRectangle).Rect = rect; }

void TCodeRecordingPrintTarget::Line(int x1, int y1, int x2, int y2)
{
    Add(opLine).Rect = QRect(QPoint(x1, y1), QPoint(x2, y2));
}

void TCodeRecordingPrintTarget::TextOut(int x, int y, std::string_view text, const TCodeTextOut& how)
{
    TOp& op = Add(opText);
    op.X = x;
    op.Y = y;
    op.Text = std::string(text);
    op.How = how;
}
