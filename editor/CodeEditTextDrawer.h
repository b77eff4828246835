#pragma once
// The text drawer: paints 8-bit text in fixed character cells of the font's measured advance, over
// any QPainter. Fonts are shared by every drawer through one process-wide cache of font records,
// each with 16 style slots (bold 1, italic 2, underline 4, strike-out 8) created on demand.
#include <QFont>
#include <QRawFont>
#include <QRect>

#include <array>
#include <climits>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "editor/CodeEditTypes.h"

class QPainter;
class QPaintDevice;

// One style of a base font: the font (created on first use), its measured cell and what drawing needs.
struct TCodeFontData {
    std::optional<QFont> Handle;
    int CharAdvance = 0;
    int CharHeight = 0;
    // Width of a double-byte character; "no value" (the largest int) for the 8-bit text we hold.
    int DBCharAdvance = INT_MAX;
    int Ascent = 0;
    int UnderlinePos = 0;
    int StrikeOutPos = 0;
    int LineWidth = 1;
    // Glyph of each character code, read once per slot when it is first drawn.
    QRawFont Raw;
    std::array<quint32, 256> Glyphs{};
    bool GlyphsReady = false;
};

// One distinct base font and its style slots; shared and reference-counted.
struct TCodeSharedFontsInfo {
    int RefCount = 0;
    int LockCount = 0;
    QFont BaseFont;
    // The base font's description: italic, underline and strike-out cleared.
    QFont BaseLF;
    bool IsDBCSFont = false;
    bool IsTrueType = false;
    std::array<TCodeFontData, 16> FontsData;
};

class TCodeFontsInfoManager {
public:
    TCodeFontsInfoManager() = default;
    TCodeFontsInfoManager(const TCodeFontsInfoManager&) = delete;
    TCodeFontsInfoManager& operator=(const TCodeFontsInfoManager&) = delete;

    // The record for ABaseFont (a new one, or an equal one with its count raised).
    TCodeSharedFontsInfo* GetFontsInfo(const QFont& ABaseFont);
    // Lowers the count; the record goes at 0.
    void ReleaseFontsInfo(TCodeSharedFontsInfo* pFontsInfo);
    void LockFontsInfo(TCodeSharedFontsInfo* pFontsInfo);
    // At the last unlock the record's style fonts are dropped.
    void UnLockFontsInfo(TCodeSharedFontsInfo* pFontsInfo);
    int Count() const { return static_cast<int>(FFontsInfo.size()); }

private:
    TCodeSharedFontsInfo* FindFontsInfo(const QFont& LF) const;
    std::vector<std::unique_ptr<TCodeSharedFontsInfo>> FFontsInfo;
};

// The process-wide font cache, created on first use.
TCodeFontsInfoManager& TheFontsInfoManager();

// A drawer's view of the cache: the record in use and the current style slot.
class TheFontStock {
public:
    explicit TheFontStock(const QFont& InitialFont);
    virtual ~TheFontStock();
    TheFontStock(const TheFontStock&) = delete;
    TheFontStock& operator=(const TheFontStock&) = delete;

    virtual int GetCharAdvance() const;
    virtual int GetCharHeight() const;
    virtual int GetDBCharAdvance() const;
    virtual void SetBaseFont(const QFont& Value);
    virtual void SetStyle(TFontStyles Value);
    // Gives up the lock on the record's style fonts.
    virtual void ReleaseFontHandles();

    const QFont& FontHandle() const { return FCrntFont; }
    TFontStyles Style() const { return FCrntStyle; }
    TCodeSharedFontsInfo* FontsInfo() const { return FpInfo; }
    // The current slot, with its glyph table filled.
    const TCodeFontData& DrawingData();

protected:
    // The device fonts are measured on; nullptr stands for the screen.
    virtual QPaintDevice* GetDC();
    virtual void ReleaseDC();
    virtual QFont CreateFontHandle(TFontStyles Style) const;
    // Measures Font on DC into Data (cell advance, height, double-byte advance, line positions)
    // and returns the advance.
    virtual int CalcFontAdvance(QPaintDevice* DC, const QFont& Font, TCodeFontData& Data) const;
    virtual TCodeFontData& GetFontData(int Index);

    int FDCRefCount = 0;
    TCodeSharedFontsInfo* FpInfo = nullptr;
    bool FUsingFontHandles = false;
    QFont FCrntFont;
    TFontStyles FCrntStyle;
    TCodeFontData* FpCrntFontData = nullptr;
    QFont FBaseLF;
};

// Output options of ExtTextOut: fill the rectangle with the background, clip the text to it.
enum TTextOutFlag : uint8_t { etoOpaque, etoClipped };
using TTextOutOptions = TSet<TTextOutFlag, uint8_t>;

class TheTextDrawer {
public:
    // CalcExtentBaseStyle is the style whose cell size CharWidth and CharHeight report.
    TheTextDrawer(TFontStyles CalcExtentBaseStyle, const QFont& BaseFont);
    virtual ~TheTextDrawer();
    TheTextDrawer(const TheTextDrawer&) = delete;
    TheTextDrawer& operator=(const TheTextDrawer&) = delete;

    // Cell width: the measured advance plus the character extra.
    virtual int GetCharWidth() const;
    virtual int GetCharHeight() const;
    // Saves the painter's state and applies font and colours; nested calls only count.
    virtual void BeginDrawing(QPainter* DC);
    // Restores the painter's state at the outermost level.
    virtual void EndDrawing();
    // Text with its top-left corner at (X, Y), one cell per byte; the cells get the background
    // colour unless it is none.
    virtual void TextOut(int X, int Y, std::string_view Text);
    // Text at (X, Y) in fixed cells; etoOpaque fills ARect with the background first, etoClipped
    // keeps the text inside ARect.
    virtual void ExtTextOut(int X, int Y, TTextOutOptions Options, const QRect& ARect, std::string_view Text);
    virtual void SetBaseFont(const QFont& Value);
    virtual void SetBaseStyle(TFontStyles Value);
    virtual void SetStyle(TFontStyles Value);
    virtual void SetForeColor(TColor Value);
    virtual void SetBackColor(TColor Value);
    virtual void SetCharExtra(int Value);
    virtual void ReleaseTemporaryResources();

    int CharWidth() const { return GetCharWidth(); }
    int CharHeight() const { return GetCharHeight(); }
    TColor ForeColor() const { return FColor; }
    TColor BackColor() const { return FBkColor; }
    int CharExtra() const { return FCharExtra; }
    TFontStyles BaseStyle() const { return FCalcExtentBaseStyle; }
    TFontStyles Style() const { return FFontStock->Style(); }
    const QFont& CurrentFont() const { return FFontStock->FontHandle(); }
    bool Drawing() const { return FDC != nullptr; }

protected:
    virtual void ReleaseETODist();
    virtual void AfterStyleSet();
    virtual void DoSetCharExtra(int Value);

    TheFontStock& FontStock() { return *FFontStock; }

private:
    void DrawGlyphs(int X, int Y, std::string_view Text);

    std::unique_ptr<TheFontStock> FFontStock;
    TFontStyles FCalcExtentBaseStyle;
    int FBaseCharWidth = 0;
    int FBaseCharHeight = 0;
    QPainter* FDC = nullptr;
    int FDrawingCount = 0;
    TColor FColor = clWindowText;
    TColor FBkColor = clWindow;
    int FCharExtra = 0;
    // Advance of each character for positioned output, grown in steps of 64 entries.
    std::vector<int> FETODist;
};
