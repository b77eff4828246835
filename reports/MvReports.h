#pragma once
// The graphic report's page layout (margins and column stops in cm, font, zoom), kept in the
// settings section "Report", and the routines that put text, rules and pictures on the page
// being built.
#include <QColor>
#include <QDate>
#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

class TRegistryIniFile;
class TReportCanvas;

// Twelve positions in cm: four margins (right and bottom measured inwards from the right and
// bottom page edges) and eight column stops measured from the left page edge.
struct TReportMargins {
    double LeftMargin = 2.5;
    double RightMargin = 2.5;
    double TopMargin = 2.5;
    double BottomMargin = 2.5;
    double mX1 = 3.5;
    double mX2 = 11.0;
    double mX3 = 12.0;
    double mX4 = 13.0;
    double mX5 = 14.0;
    double mX6 = 15.0;
    double mX7 = 16.0;
    double mX8 = 17.0;

    static constexpr int Count = 12;
    double& operator[](int index);
    double operator[](int index) const;
    bool operator==(const TReportMargins&) const = default;
};

// Indices of the twelve positions.
enum TMarginIndex : int {
    miLeft = 0, miRight = 1, miTop = 2, miBottom = 3,
    miX1 = 4, miX2 = 5, miX3 = 6, miX4 = 7, miX5 = 8, miX6 = 9, miX7 = 10, miX8 = 11
};

// "Left margin", "Right margin", "Top margin", "Bottom margin", "mX1" ... "mX8".
extern const std::array<const char*, TReportMargins::Count> ReportMarginKeys;

// The defaults of a layout load and of the preview's "Reset margins". Writable: the program
// sets its first two column stops.
extern TReportMargins DefaultReportMargins;

// One stored layout: margins, font (with its colour) and the preview's zoom mode
// (0 actual size, 1 full page).
struct TReportLayout {
    TReportMargins Margins;
    std::unique_ptr<QFont> Font;
    QColor FontColor = Qt::black;
    std::uint8_t ZoomMode = 0;
};

// The stored layout of this process (its font created on first use).
TReportLayout& StoredReportLayout();

// A4 portrait, the page within which a stored layout is kept.
inline constexpr double kA4WidthCm = 21.0;
inline constexpr double kA4HeightCm = 29.7;

// The report font made from a font the user chose: no style name (it would hide the bold the
// report adds), and a size in points, whole, at least 1.
QFont ReportFontFrom(const QFont& Chosen);

// Copies the stored layout into the preview and back (the preview's layout-in and -out hooks).
void ApplyLayout();
void StoreLayout();
// Reads section "Report" of the settings key. A value that is no number takes its default,
// positions off the page are pulled onto it, margins that leave less than a quarter of the page
// take their defaults, and so do a font colour or size that would leave the page unreadable;
// reading never fails.
void LoadReportLayout();
// Writes section "Report" through the caller's open settings object, afresh: the twelve
// positions, "Zoom" and the font, and nothing else.
void SaveReportLayout(TRegistryIniFile& Ini);

// Report font sizes a stored layout may hold, in points; others take the default.
inline constexpr int kMinReportPoints = 4;
inline constexpr int kMaxReportPoints = 100;
// False for a text colour that white paper all but hides.
bool ReadableOnPaper(const QColor& Colour);

// Pixels from a length in a report unit: the nearest whole number, a half to the even one.
int RoundHalfEven(double v);

// Vertical distance in pixels from the pen to a rule (half a line, set per page).
extern int RuleOffset;

// A report picture: the kind it was loaded as and its pixels.
struct TReportPicture {
    enum TKind { pkBitmap, pkGIF, pkJPEG } Kind = pkBitmap;
    QImage Image;
    int Width() const { return Image.width(); }
    int Height() const { return Image.height(); }
};
// Loads a picture by its file's extension, without regard to case: ".jpg" JPEG, ".gif" GIF,
// anything else a bitmap. Raises on a file that cannot be read.
TReportPicture LoadReportPicture(const std::string& FileName);

// Page writer: all draw on the preview's current report canvas at its pixel positions.
// Today's-style long date, bold, ending at the right margin; two lines down.
void WriteDateLine(const QDate& Date);
void WriteLetterheadLines(const QStringList& Lines, int X, const QString& FirstFontName,
                          const QString& OtherFontName, int FirstSize, int OtherSize);
void WriteTitleLines(const QStringList& Lines, int SizeDelta, int LinesAfter);
void DrawRule(int X1, int X2);
void TextOutRight(TReportCanvas& Canvas, int X, int Y, const QString& Text);
// Text cut into lines no wider than Width on Canvas: at blanks, and a word wider than that by its
// characters. An empty text is one empty line.
QStringList WrapToWidth(const TReportCanvas& Canvas, const QString& Text, double Width);
void WriteReportFooter(bool Rule, const QString& Text);
// Draws Picture into (X, Y, X + WidthPx, Y + HeightPx); X and Y of 0 mean the left margin and
// the pen line and are written back. LinesTaken 0 first makes room for the picture's lines.
void DrawPicture(const TReportPicture& Picture, int HeightPx, int WidthPx, int& Y, int& X, int LinesTaken,
                 int SrcLeft = 0, int SrcTop = 0, int SrcRight = 0, int SrcBottom = 0);
// Sizes a picture in cm with its aspect ratio kept (SizeCm is its width when SizeIsWidth, else
// its height), then DrawPicture.
void DrawPictureBlock(const TReportPicture& Picture, bool SizeIsWidth, int Y, double SizeCm, int X, int LinesTaken);
