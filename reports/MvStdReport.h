#pragma once
// The standard report: letterhead, logo, date, titles, project lines and, on every page, the
// sub-titles; headings and label/value/units lines in three columns; pages broken through the
// print preview.
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

class TReportCanvas;
struct TReportPicture;

// Writes the body of a report through the standard report's writers; called once per layout
// pass (display, and each printed copy).
using TReportBodyProc = std::function<void()>;

// What the report prints of the project: its date, number and comment lines.
struct TProjectLines {
    QDate Date;
    QString Number;
    QStringList Comments;
};

class TStdReport {
public:
    // Installs the report's hooks in the preview and keeps the titles.
    void InitReport(TReportBodyProc BodyProc, const QStringList& Titles, const QStringList& SubTitles,
                    bool UseProjectProperties);
    // Reads the letterhead lines (falling back to "Letterhead.txt" of the shared data folder, then
    // to one blank line) and keeps them with the logo settings.
    void LoadLetterhead(const std::string& LetterheadFile, const std::string& LogoFile, bool LogoBeside, int LogoWidth,
                        int LogoGap, const QString& FirstFont, const QString& OtherFont);
    void SetLetterhead(const QStringList& Lines, const std::string& LogoFile, bool LogoBeside, int LogoWidth,
                       int LogoGap, const QString& FirstFont, const QString& OtherFont);
    // Shows the preview modally; afterwards the printer is back to portrait.
    void ShowReport();

    // Writers for the body. Style: bits of TFontStyleBits (fsBold ...).
    void WriteHeading(const QString& Text, int Style, int SizeDelta);
    void WriteValueLine(const QString& Label, const QString& Value, const QString& Units, int Style, int SizeDelta,
                        bool RightAlign);
    void NewLine();
    void WritePicture(const TReportPicture& Picture, bool SizeIsWidth, double SizeCm, int Y, int X, int LinesTaken);
    // The first up to eight values become the column stops mX1.. of the default layout.
    void SetColumnStops(const std::vector<double>& Stops);

    // The preview's page-header and print hooks.
    void PageHeader(bool FirstPage);
    void PrintReport();

    // The project's date, number and comments (the project-properties window installs it);
    // without it the date is today's.
    std::function<TProjectLines()> OnProjectLines;

    // Positions of the page being written, in pixels.
    TReportCanvas* Canvas = nullptr;
    int LeftX = 0;
    int TopY = 0;
    int Col1X = 0;
    int Col2X = 0;
    int Col3X = 0;
    int RightX = 0;

    const QStringList& LetterheadLines() const { return FLetterheadLines; }
    const std::string& LogoFile() const { return FLogoFile; }

private:
    void SetPageColumns();
    void ApplyStyle(int Style, int SizeDelta);

    QStringList FTitles;
    QStringList FSubTitles;
    QStringList FLetterheadLines;
    std::string FLogoFile;
    bool FLogoBeside = false;
    int FLogoWidth = 4;
    int FLogoGap = 4;
    QString FLetterheadFirstFont;
    QString FLetterheadOtherFont;
    bool FUseProjectProperties = false;
};

// The process's standard report.
TStdReport& StdReport();

// Letterhead text as read from a file: UTF-8 when it is valid UTF-8, otherwise 8-bit Latin-1.
QString LetterheadText(const std::string& Bytes);
