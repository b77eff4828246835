// The graphic report's page layout, kept in the settings section "Report", and the page writer.
#include "reports/MvReports.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/MvIniFiles.h"
#include "foundation/MvNumConv.h"
#include "foundation/MvRegistryTools.h"
#include "foundation/MvRegistryToolsQt.h"
#include "gif/GIFImage.h"
#include "reports/JpegPicture.h"
#include "reports/MvfReport.h"

namespace {
const char* const kSection = "Report";

double TReportMargins::*const kFields[TReportMargins::Count] = {
    &TReportMargins::LeftMargin, &TReportMargins::RightMargin, &TReportMargins::TopMargin,
    &TReportMargins::BottomMargin, &TReportMargins::mX1, &TReportMargins::mX2, &TReportMargins::mX3,
    &TReportMargins::mX4, &TReportMargins::mX5, &TReportMargins::mX6, &TReportMargins::mX7,
    &TReportMargins::mX8};

// The default report font: the one a fresh font setting describes.
QFont NewLayoutFont(QColor& colour)
{
    QFont font;
    ApplyFontSettings(TFontSettings{}, font, colour);
    return font;
}
} // namespace

double& TReportMargins::operator[](int index) { return this->*kFields[std::clamp(index, 0, Count - 1)]; }
double TReportMargins::operator[](int index) const { return this->*kFields[std::clamp(index, 0, Count - 1)]; }

const std::array<const char*, TReportMargins::Count> ReportMarginKeys = {
    "Left margin", "Right margin", "Top margin", "Bottom margin", "mX1", "mX2",
    "mX3",         "mX4",          "mX5",        "mX6",           "mX7", "mX8"};

TReportMargins DefaultReportMargins;
int RuleOffset = 0;

TReportLayout& StoredReportLayout()
{
    static TReportLayout layout;
    if (!layout.Font) layout.Font = std::make_unique<QFont>(NewLayoutFont(layout.FontColor));
    return layout;
}

QFont ReportFontFrom(const QFont& Chosen)
{
    QFont font = Chosen;
    // A style name ("Book") picks one face and overrides the bold the writers add: the screen
    // then makes up a bold face that the printer does not. Weight and slant say it instead.
    if (!font.styleName().isEmpty()) {
        const QFont::Weight weight = font.weight();
        const bool italic = font.italic();
        font.setStyleName(QString());
        font.setWeight(weight);
        font.setItalic(italic);
    }
    // A size in pixels is screen pixels: on a printer's pixels it would come out tiny.
    if (font.pointSize() < 1) {
        double points = font.pointSizeF();
        if (!(points > 0) && font.pixelSize() > 0) {
            const QScreen* screen = QGuiApplication::primaryScreen();
            const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
            points = font.pixelSize() * 72.0 / (dpi > 0 ? dpi : 96.0);
        }
        font.setPointSize(std::max(1, RoundHalfEven(points)));
    }
    return font;
}

void ApplyLayout()
{
    TReportLayout& layout = StoredReportLayout();
    TPreviewForm& preview = PreviewForm();
    preview.Margins = layout.Margins;
    preview.ReportFont = ReportFontFrom(*layout.Font);
    preview.ReportFontColor = layout.FontColor;
    preview.ZoomMode = layout.ZoomMode;
}

void StoreLayout()
{
    TReportLayout& layout = StoredReportLayout();
    const TPreviewForm& preview = PreviewForm();
    layout.Margins = preview.Margins;
    *layout.Font = preview.ReportFont;
    layout.FontColor = preview.ReportFontColor;
    layout.ZoomMode = preview.ZoomMode;
}

int RoundHalfEven(double v) { return static_cast<int>(std::nearbyint(v)); }

bool ReadableOnPaper(const QColor& Colour)
{
    // Contrast with white paper as the readability guidelines reckon it: below 1.5 to 1 the
    // text can hardly be told from the page.
    auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const double luminance =
        0.2126 * linear(Colour.redF()) + 0.7152 * linear(Colour.greenF()) + 0.0722 * linear(Colour.blueF());
    return 1.05 / (luminance + 0.05) >= 1.5;
}

void LoadReportLayout()
{
    TReportLayout& layout = StoredReportLayout();
    layout.Margins = DefaultReportMargins;
    layout.ZoomMode = 0;
    try {
        TRegistryIniFile ini(GetAppRegistryKey());
        for (int i = 0; i < TReportMargins::Count; ++i) {
            const double fallback = DefaultReportMargins[i];
            const std::string text = ini.ReadString(kSection, ReportMarginKeys[i], FloatToStr(fallback));
            double value = fallback;
            if (!TryStrToFloat(text, value)) value = fallback;
            // A position off the page would put the text off it too: keep it on an A4 page.
            const double extent = i == miTop || i == miBottom ? kA4HeightCm : kA4WidthCm;
            layout.Margins[i] = std::clamp(value, 0.0, extent);
        }
        // Margins that leave less than a quarter of the page to write on would show a page
        // with nothing on it: that pair takes its defaults.
        const struct {
            int nearSide, farSide;
            double extent;
        } pairs[] = {{miLeft, miRight, kA4WidthCm}, {miTop, miBottom, kA4HeightCm}};
        for (const auto& pair : pairs)
            if (layout.Margins[pair.nearSide] + layout.Margins[pair.farSide] > pair.extent * 0.75) {
                layout.Margins[pair.nearSide] = DefaultReportMargins[pair.nearSide];
                layout.Margins[pair.farSide] = DefaultReportMargins[pair.farSide];
            }
        layout.ZoomMode = ini.ReadInteger(kSection, "Zoom", 0) == 1 ? 1 : 0;
        TFontSettings font = FontSettingsFromQFont(*layout.Font, layout.FontColor);
        LoadFontSettings(font, kSection);
        // A colour that is no colour value, or one the white paper hides, would leave the page
        // blank; so would a size too small to see, and one too large gives a page a line.
        const TFontSettings defaults;
        if (font.Color < 0 || font.Color > 0xFFFFFF || !ReadableOnPaper(ColorFromValue(font.Color))) font.Color = defaults.Color;
        if (font.Size < kMinReportPoints || font.Size > kMaxReportPoints) font.Size = defaults.Size;
        ApplyFontSettings(font, *layout.Font, layout.FontColor);
    } catch (const std::exception&) {
        // A store that cannot be read leaves the defaults: the program starts all the same.
    }
}

void SaveReportLayout(TRegistryIniFile& Ini)
{
    const TReportLayout& layout = StoredReportLayout();
    // The section as it is to be written: the twelve positions, "Zoom", then the font's values.
    std::vector<std::pair<std::string, std::string>> mine;
    for (int i = 0; i < TReportMargins::Count; ++i) mine.emplace_back(ReportMarginKeys[i], FloatToStr(layout.Margins[i]));
    mine.emplace_back("Zoom", IntToStr(layout.ZoomMode));
    const TFontSettings font = FontSettingsFromQFont(*layout.Font, layout.FontColor);
    mine.emplace_back("Name", font.Name);
    mine.emplace_back("Charset", IntToStr(font.Charset));
    mine.emplace_back("Style", IntToStr(font.Style));
    mine.emplace_back("Size", IntToStr(font.Size));
    mine.emplace_back("Color", IntToStr(font.Color));
    // A value that another instance of the program stored meanwhile, and this one left as it was,
    // stays as they stored it; a section that holds exactly this already is not written again.
    Ini.RewriteSection(kSection, mine);
}

TReportPicture LoadReportPicture(const std::string& FileName)
{
    TReportPicture picture;
    const QString suffix = QFileInfo(QString::fromStdString(FileName)).suffix().toLower();
    if (suffix == "jpg") {
        picture.Kind = TReportPicture::pkJPEG;
        picture.Image = LoadJPEGFile(FileName);
    } else if (suffix == "gif") {
        picture.Kind = TReportPicture::pkGIF;
        vt::gif::TGIFImage gif;
        gif.LoadFromFile(FileName);
        if (const QImage* bitmap = gif.GetBitmap()) picture.Image = bitmap->copy();
    } else {
        picture.Kind = TReportPicture::pkBitmap;
        if (!picture.Image.load(QString::fromStdString(FileName)))
            throw std::runtime_error("Cannot load picture \"" + FileName + "\"");
    }
    if (picture.Image.isNull()) throw std::runtime_error("Empty picture \"" + FileName + "\"");
    return picture;
}

// ---- Page writer ---------------------------------------------------------------------------

void WriteDateLine(const QDate& Date)
{
    TPreviewForm& preview = PreviewForm();
    TReportCanvas& canvas = preview.ReportCanvas();
    const bool bold = canvas.Font.bold();
    canvas.Font.setBold(true);
    TextOutRight(canvas, preview.MarginPixels[miRight], canvas.PenPos.y(), QLocale().toString(Date, QLocale::LongFormat));
    preview.AdvanceLines(2);
    canvas.Font.setBold(bold);
}

void WriteLetterheadLines(const QStringList& Lines, int X, const QString& FirstFontName, const QString& OtherFontName,
                          int FirstSize, int OtherSize)
{
    TPreviewForm& preview = PreviewForm();
    TReportCanvas& canvas = preview.ReportCanvas();
    const QFont saved = canvas.Font;
    canvas.Font.setBold(true);
    const int startY = canvas.PenPos.y();
    // Unrounded, so that the lines the block takes are the same count on the screen and on paper.
    double y = startY;
    // Lines that would end below this are not on the page: a letterhead takes what fits.
    const double lowest = preview.BottomLimitExact;
    if (!Lines.isEmpty() && !Lines.first().isEmpty()) {
        if (!FirstFontName.isEmpty()) canvas.Font.setFamily(FirstFontName);
        canvas.Font.setPointSize(std::max(1, FirstSize));
        const double height = canvas.TextHeightF();
        if (y + height <= lowest) {
            canvas.TextOut(X, RoundHalfEven(y), Lines.first());
            y += height * 1.25;
        }
    }
    if (!OtherFontName.isEmpty()) canvas.Font.setFamily(OtherFontName);
    canvas.Font.setPointSize(std::max(1, OtherSize));
    const double height = canvas.TextHeightF();
    for (int i = 1; i < Lines.size() && y + height <= lowest; ++i) {
        canvas.TextOut(X, RoundHalfEven(y), Lines[i]);
        y += height;
    }
    canvas.MoveTo(canvas.PenPos.x(), RoundHalfEven(y));
    canvas.Font = saved;
    preview.LineCount += RoundHalfEven((y - startY) / preview.LineHeight);
}

void WriteTitleLines(const QStringList& Lines, int SizeDelta, int LinesAfter)
{
    TPreviewForm& preview = PreviewForm();
    TReportCanvas& canvas = preview.ReportCanvas();
    const QFont saved = canvas.Font;
    const int size = saved.pointSize();
    canvas.Font.setBold(true);
    if (!Lines.isEmpty() && !Lines.first().isEmpty()) {
        canvas.Font.setPointSize(std::max(1, size + SizeDelta));
        canvas.TextOut(preview.MarginPixels[miLeft], canvas.PenPos.y(), Lines.first());
        preview.AdvanceLines(LinesAfter);
    }
    canvas.Font.setPointSize(std::max(1, size + SizeDelta - 2));
    for (int i = 1; i < Lines.size(); ++i) {
        canvas.TextOut(preview.MarginPixels[miLeft], canvas.PenPos.y(), Lines[i]);
        preview.AdvanceLines(1);
    }
    if (Lines.size() > 1) preview.AdvanceLines(1);
    canvas.Font = saved;
}

void DrawRule(int X1, int X2)
{
    TPreviewForm& preview = PreviewForm();
    TReportCanvas& canvas = preview.ReportCanvas();
    const int y = canvas.PenPos.y() + RuleOffset;
    canvas.MoveTo(X1, y);
    canvas.LineTo(X2, y);
    preview.AdvanceLines(1);
}

void TextOutRight(TReportCanvas& Canvas, int X, int Y, const QString& Text)
{
    Canvas.TextOut(X - Canvas.TextWidth(Text), Y, Text);
}

QStringList WrapToWidth(const TReportCanvas& Canvas, const QString& Text, double Width)
{
    const QStringList words = Text.split(' ', Qt::SkipEmptyParts);
    if (words.isEmpty() || Canvas.TextWidthF(Text) <= Width) return {Text};
    QStringList lines;
    QString line;
    for (QString word : words) {
        const QString joined = line.isEmpty() ? word : line + ' ' + word;
        if (Canvas.TextWidthF(joined) <= Width) {
            line = joined;
            continue;
        }
        if (!line.isEmpty()) lines << line;
        // A word wider than the line goes by its characters; each line takes at least one.
        while (Canvas.TextWidthF(word) > Width && word.size() > 1) {
            qsizetype n = 1;
            while (n < word.size() && Canvas.TextWidthF(word.left(n + 1)) <= Width) ++n;
            lines << word.left(n);
            word.remove(0, n);
        }
        line = word;
    }
    if (!line.isEmpty()) lines << line;
    return lines;
}

void WriteReportFooter(bool Rule, const QString& Text)
{
    TPreviewForm& preview = PreviewForm();
    if (Rule) DrawRule(preview.MarginPixels[miLeft], preview.MarginPixels[miRight]);
    TReportCanvas& canvas = preview.ReportCanvas();
    const QFont saved = canvas.Font;
    canvas.Font.setPointSize(preview.ReportFont.pointSize());
    canvas.TextOut(preview.MarginPixels[miLeft], canvas.PenPos.y(), QCoreApplication::applicationName() + ' ' + Text);
    canvas.Font = saved;
}

namespace {
// HeightExact, unrounded, decides the lines the picture takes.
void DrawPictureLines(const TReportPicture& Picture, double HeightExact, int WidthPx, int& Y, int& X, int LinesTaken,
                      int SrcLeft, int SrcTop, int SrcRight, int SrcBottom)
{
    TPreviewForm& preview = PreviewForm();
    const int lines = RoundHalfEven(HeightExact / preview.LineHeight);
    if (LinesTaken == 0) preview.EnsureLines(lines);
    TReportCanvas& canvas = preview.ReportCanvas();
    if (X == 0) X = preview.MarginPixels[miLeft];
    if (Y == 0) Y = canvas.PenPos.y();
    const QRect rect(X, Y, WidthPx, RoundHalfEven(HeightExact));
    // Bitmaps, GIF pictures (their rendered bitmap) and JPEG pictures alike: stretched, opaque.
    canvas.StretchDraw(rect, Picture.Image, SrcLeft, SrcTop, SrcRight, SrcBottom);
    if (lines - LinesTaken > 0) preview.AdvanceLines(lines - LinesTaken);
    preview.AdvanceLines(1);
}
} // namespace

void DrawPicture(const TReportPicture& Picture, int HeightPx, int WidthPx, int& Y, int& X, int LinesTaken, int SrcLeft,
                 int SrcTop, int SrcRight, int SrcBottom)
{
    DrawPictureLines(Picture, HeightPx, WidthPx, Y, X, LinesTaken, SrcLeft, SrcTop, SrcRight, SrcBottom);
}

void DrawPictureBlock(const TReportPicture& Picture, bool SizeIsWidth, int Y, double SizeCm, int X, int LinesTaken)
{
    if (Picture.Width() <= 0 || Picture.Height() <= 0) return;
    const TPreviewForm& preview = PreviewForm();
    const double ratio = static_cast<double>(Picture.Height()) / Picture.Width();
    const double widthCm = SizeIsWidth ? SizeCm : SizeCm / ratio;
    const double heightCm = SizeIsWidth ? SizeCm * ratio : SizeCm;
    // Sized with the page's own factor, as the margins are: the picture is as large on the
    // screen page as on paper and takes as many lines.
    const double heightPx = heightCm * preview.PixelsPerCmYExact;
    const int widthPx = RoundHalfEven(widthCm * preview.PixelsPerCmXExact);
    DrawPictureLines(Picture, heightPx, widthPx, Y, X, LinesTaken, 0, 0, 0, 0);
}
