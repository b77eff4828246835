#pragma once
// Where editor printing draws: the print job and its page canvas as a small interface, so that
// the layout runs headless. A printer target lives in the widget part; the recording target here
// keeps every drawing call of every page, with fixed font metrics, for tests and measurements.
#include <QFont>
#include <QRect>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/CodeEditPrinterInfo.h"
#include "editor/CodeEditTypes.h"

// A print font: family and size in points, black unless told otherwise.
TFont PrintFont(const QString& family, double points, TColor color = clBlack);

// Metrics of the current font in device pixels.
struct TCodeTextMetrics {
    int Height = 0; // ascent + descent
    int Ascent = 0;
    int Descent = 0;
    int ExternalLeading = 0;
    int AveCharWidth = 0;
};

// How a text is put on the page.
struct TCodeTextOut {
    bool Baseline = false; // y is the base line (else the top of the character cell)
    bool Opaque = false;   // fill the character cells with the brush colour first
    int CellWidth = 0;     // > 0: every character at this fixed advance
    std::optional<QRect> Clip;
};

class TCodePrintTarget {
public:
    virtual ~TCodePrintTarget() = default;

    // The printer's page, or nothing when no printer is installed (the fixed page is used then
    // and the target must print on that page).
    virtual std::optional<TCodePrinterMetrics> PrinterMetrics() = 0;

    // The job. Begin and NewPage answer false when the device cannot start the document or the
    // page; the engine reports that instead of printing nothing. Abort ends the job at once.
    virtual bool BeginDoc(const std::string& title) = 0;
    virtual bool NewPage() = 0;
    virtual void EndDoc() = 0;
    virtual void Abort() = 0;

    // Canvas state. Coordinates are device pixels from the top left of the printable area.
    virtual void SetFont(const TFont& font) = 0;
    virtual TFont Font() const = 0;
    // Colours are real colours or system colours; "none" counts as black for a pen and as
    // white for a brush.
    virtual void SetPen(TColor color, bool solid) = 0;
    virtual TColor PenColor() const = 0;
    virtual bool PenSolid() const = 0;
    virtual void SetBrush(TColor color, bool solid) = 0;
    virtual TColor BrushColor() const = 0;
    virtual bool BrushSolid() const = 0;

    virtual TCodeTextMetrics TextMetrics() = 0;
    virtual int TextWidth(std::string_view text) = 0;

    virtual void FillRect(const QRect& rect) = 0;  // with the brush
    virtual void Rectangle(const QRect& rect) = 0; // outline with the pen, inside with the brush
    virtual void Line(int x1, int y1, int x2, int y2) = 0;
    // Text is 8-bit (Latin-1).
    virtual void TextOut(int x, int y, std::string_view text, const TCodeTextOut& how) = 0;
};

// Keeps a target's font, pen and brush and gives them back when leaving the scope.
class TCodeSavedCanvas {
public:
    explicit TCodeSavedCanvas(TCodePrintTarget& t)
        : FTarget(t), FFont(t.Font()), FPen(t.PenColor()), FPenSolid(t.PenSolid()), FBrush(t.BrushColor()),
          FBrushSolid(t.BrushSolid())
    {
    }
    ~TCodeSavedCanvas()
    {
        FTarget.SetFont(FFont);
        FTarget.SetPen(FPen, FPenSolid);
        FTarget.SetBrush(FBrush, FBrushSolid);
    }
    TCodeSavedCanvas(const TCodeSavedCanvas&) = delete;
    TCodeSavedCanvas& operator=(const TCodeSavedCanvas&) = delete;

private:
    TCodePrintTarget& FTarget;
    TFont FFont;
    TColor FPen;
    bool FPenSolid;
    TColor FBrush;
    bool FBrushSolid;
};

// A target that keeps its font, pen and brush itself, as both targets do.
class TCodeCanvasPrintTarget : public TCodePrintTarget {
public:
    void SetFont(const TFont& font) override { FFont = font; }
    TFont Font() const override { return FFont; }
    void SetPen(TColor color, bool solid) override
    {
        FPenColor = color;
        FPenSolid = solid;
    }
    TColor PenColor() const override { return FPenColor; }
    bool PenSolid() const override { return FPenSolid; }
    void SetBrush(TColor color, bool solid) override
    {
        FBrushColor = color;
        FBrushSolid = solid;
    }
    TColor BrushColor() const override { return FBrushColor; }
    bool BrushSolid() const override { return FBrushSolid; }

protected:
    TFont FFont;
    TColor FPenColor = clBlack;
    bool FPenSolid = true;
    TColor FBrushColor = clWhite;
    bool FBrushSolid = true;
};

// Keeps every page as a list of drawing calls. Fonts are measured by a fixed rule, independent of
// the fonts installed: em = point size x resolution / 72, ascent round(0.8 em), descent
// round(0.2 em), every character round(0.5 em) wide; a text measured in a bold font takes
// round(0.6 em) per character (the average width stays the regular one).
class TCodeRecordingPrintTarget : public TCodeCanvasPrintTarget {
public:
    enum TOpKind { opFillRect, opRectangle, opLine, opText };
    struct TOp {
        TOpKind Kind = opText;
        QRect Rect;        // fill and rectangle; a line's end points as (x1, y1) and (x2, y2)
        int X = 0, Y = 0;  // text position
        std::string Text;
        TCodeTextOut How;
        TFont Font;
        TColor PenColor = clBlack, BrushColor = clWhite;
        bool PenSolid = true, BrushSolid = true;
    };
    struct TPage {
        std::vector<TOp> Ops;
        // The texts of the page in drawing order.
        std::vector<std::string> Texts() const;
    };

    // Without a page, the target acts as a machine without printer.
    std::optional<TCodePrinterMetrics> Printer;
    // Answers for BeginDoc and NewPage (false: the device refuses).
    bool CanBegin = true;
    bool CanStartPage = true;

    std::vector<TPage> Pages;
    std::string Title;
    int BeginCount = 0, EndCount = 0, AbortCount = 0;
    bool InJob = false;

    std::optional<TCodePrinterMetrics> PrinterMetrics() override { return Printer; }
    bool BeginDoc(const std::string& title) override;
    bool NewPage() override;
    void EndDoc() override;
    void Abort() override;

    TCodeTextMetrics TextMetrics() override;
    int TextWidth(std::string_view text) override;

    void FillRect(const QRect& rect) override;
    void Rectangle(const QRect& rect) override;
    void Line(int x1, int y1, int x2, int y2) override;
    void TextOut(int x, int y, std::string_view text, const TCodeTextOut& how) override;

    // Metrics of any font by the rule above, at this target's resolution.
    TCodeTextMetrics MetricsOf(const QFont& font) const;
    // The width of one character of a bold text.
    int BoldCharWidth(const QFont& font) const;

private:
    TOp& Add(TOpKind kind);
};
