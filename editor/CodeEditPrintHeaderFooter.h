#pragma once
// Header and footer of printed editor pages: lines of left, right or centred text items with
// page, date, time and title macros, and an optional frame, line or shading.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/CodeEditPrintTarget.h"
#include "editor/CodeEditPrintTypes.h"
#include "editor/CodeEditTypes.h"

class TCodeEditPrintMargins;

class THeaderFooterItem {
public:
    std::string Text;
    TFont Font;
    int LineNumber = 1; // 1-based line of the header or footer
    TAlignment Alignment = taLeftJustify;
    int Index = 0;

    // Text with the macros replaced: $PAGENUM$, $PAGECOUNT$, $TITLE$, $DATE$, $TIME$,
    // $DATETIME$, $TIMEDATE$ in any letter case. An unknown $...$ is copied up to its closing
    // "$", which then opens the next candidate. Empty or blank text gives "".
    std::string GetText(int NumPages, int PageNum, bool Roman, const std::string& Title, const std::string& ATime,
                        const std::string& ADate) const;
};

enum THeaderFooterType { hftHeader = 0, hftFooter = 1 };

class THeaderFooter : public TPersistent {
public:
    explicit THeaderFooter(THeaderFooterType kind);
    ~THeaderFooter() override;
    THeaderFooter(const THeaderFooter&) = delete;
    THeaderFooter& operator=(const THeaderFooter&) = delete;

    // A new item with a copy of Font (of DefaultFont when Font is null); returns its index.
    int Add(const std::string& Text, const TFont* Font, TAlignment Alignment, int LineNumber);
    void Delete(int Index);
    void Clear();
    int Count() const { return static_cast<int>(FItems.size()); }
    const THeaderFooterItem& Item(int Index) const { return *FItems.at(static_cast<std::size_t>(Index)); }

    // Before a job: takes the current date and time, the page count, title and margins, sorts
    // the items by line, closes gaps in the line numbers and measures the frame on Target.
    // The target's font, pen and brush are left as they were.
    void PreparePrint(TCodePrintTarget& Target, int NumPages, const std::string& Title, TCodeEditPrintMargins& Margins);
    // Draws the header or footer of page PageNum (nothing without items).
    void Print(TCodePrintTarget& Target, int PageNum);

    // Copies kind, frame, colours, items, DefaultFont, RomanNumbers and MirrorPosition (the
    // items replace the own ones).
    void Assign(const THeaderFooter& source);

    THeaderFooterType Kind() const { return FType; }
    TFrameTypes FrameTypes() const { return FFrameTypes; }
    void SetFrameTypes(TFrameTypes v);
    TColor ShadedColor() const { return FShadedColor; }
    void SetShadedColor(TColor v);
    TColor LineColor() const { return FLineColor; }
    void SetLineColor(TColor v);
    const TFont& DefaultFont() const { return FDefaultFont; }
    void SetDefaultFont(const TFont& v);
    bool RomanNumbers() const { return FRomanNumbers; }
    void SetRomanNumbers(bool v);
    bool MirrorPosition() const { return FMirrorPosition; }
    void SetMirrorPosition(bool v);

    // After PreparePrint: the frame's height in pixels (-1 without items) and the texts used.
    int FrameHeight() const { return FFrameHeight; }
    int LineCount() const { return FLineCount; }
    std::string DateText, TimeText;
    // Where the date and time come from; the current local time when not set.
    std::function<void(std::string& date, std::string& time)> Clock;

    TNotifyEvent OnChange;

private:
    struct TLineInfo {
        int LineHeight = 0;
        int MaxBaseDist = 0;
    };
    void Changed();
    void DrawFrame(TCodePrintTarget& Target);
    void RenumberLines();

    THeaderFooterType FType;
    TFrameTypes FFrameTypes = ftLine;
    TColor FShadedColor = clSilver;
    TColor FLineColor = clBlack;
    std::vector<std::unique_ptr<THeaderFooterItem>> FItems;
    TFont FDefaultFont = PrintFont("Arial", 10);
    int FNumPages = 0;
    std::string FTitle;
    TCodeEditPrintMargins* FMargins = nullptr;
    int FFrameHeight = -1;
    bool FRomanNumbers = false;
    std::vector<TLineInfo> FLineInfo;
    int FLineCount = 0;
    bool FMirrorPosition = false;
};

class THeader : public THeaderFooter {
public:
    THeader() : THeaderFooter(hftHeader) {}
};

class TFooter : public THeaderFooter {
public:
    TFooter() : THeaderFooter(hftFooter) {}
};
