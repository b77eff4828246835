#pragma once
// A headless editor core for tests: a window of a given client size with fixed character cells,
// optional focus, and a record of what the core asked of its window.
#include <QRegion>

#include <string>
#include <vector>

#include "editor/CodeEdit.h"

class TTestCodeEdit : public TCustomCodeEdit {
public:
    // Cell of CellWidth x CellHeight pixels (a negative width: the font measured); a client
    // area of Width x Height pixels.
    explicit TTestCodeEdit(int Width = 640, int Height = 480, int CellWidth = 8, int CellHeight = 16,
                           bool Window = true)
        : FWidth(Width), FHeight(Height), FCellWidth(CellWidth), FCellHeight(CellHeight), FWindow(Window)
    {
        FInjected = CellWidth >= 0;
        RecalcCharExtent();
        SizeOrFontChanged(true);
    }

    // With injected metrics the cell is fixed; otherwise the font is measured.
    void RecalcCharExtent() override
    {
        if (!FInjected) {
            TCustomCodeEdit::RecalcCharExtent();
            return;
        }
        FCharWidth = FCellWidth;
        FLineHeight = FCellHeight + FExtraLineSpacing;
    }
    void UseRealFont()
    {
        FInjected = false;
        RecalcCharExtent();
        SizeOrFontChanged(true);
    }

    bool HandleAllocated() const override { return FWindow; }
    int ClientWidth() const override { return FWidth; }
    int ClientHeight() const override { return FHeight; }
    bool Focused() const override { return FFocused; }

    void Resize(int Width, int Height)
    {
        FWidth = Width;
        FHeight = Height;
        WMSize();
    }
    // Focus in creates the caret; focus out hides it (as the widget does).
    void SetFocused(bool Value)
    {
        if (!Value) HideCaret();
        FFocused = Value;
        InitializeCaret();
    }

    void InvalidateRect(const QRect& aRect, bool) override { Invalid += aRect; }
    void ClearRecord()
    {
        Invalid = QRegion();
        Scrolls.clear();
        Updates = 0;
    }

    struct TScroll {
        int DX, DY;
        QRect Area;
    };
    QRegion Invalid;
    std::vector<TScroll> Scrolls;
    TCodeScrollBarInfo HBar, VBar;
    int BarUpdates = 0;
    int Updates = 0;
    bool CaretCreated = false, CaretVisible = false;
    QSize CaretSizeSet;
    QPoint CaretPos;
    std::string HintText;
    QRect HintRect;
    bool HintVisible = false;
    int WheelLines = 3;

    // Expose the protected state tests look at.
    using TCustomCodeEdit::ColumnToCharIndex;
    using TCustomCodeEdit::ScanFrom;
    using TCustomCodeEdit::FCaretOffset;
    using TCustomCodeEdit::FCaretSize;
    using TCustomCodeEdit::SetCaretXYEx;

protected:
    void HostScrollWindow(int DX, int DY, const QRect& Area) override
    {
        Scrolls.push_back({DX, DY, Area});
        // The uncovered strip is what must repaint.
        QRegion moved = QRegion(Area.translated(DX, DY)).intersected(Area);
        Invalid += QRegion(Area).subtracted(moved);
    }
    void HostUpdate() override { ++Updates; }
    void HostSetScrollBar(TScrollBarKind Kind, const TCodeScrollBarInfo& Info) override
    {
        (Kind == sbHorizontal ? HBar : VBar) = Info;
        ++BarUpdates;
    }
    void HostCreateCaret(int Width, int Height) override
    {
        // A new caret starts hidden.
        CaretCreated = true;
        CaretVisible = false;
        CaretSizeSet = QSize(Width, Height);
    }
    void HostSetCaretPos(int X, int Y) override { CaretPos = QPoint(X, Y); }
    void HostShowCaret() override { CaretVisible = true; }
    void HostHideCaret() override { CaretVisible = false; }
    void HostShowScrollHint(const std::string& Text, TColor, const QRect& Rect) override
    {
        HintText = Text;
        HintRect = Rect;
        HintVisible = true;
    }
    void HostHideScrollHint() override { HintVisible = false; }
    int HostWheelScrollLines() const override { return WheelLines; }

private:
    int FWidth, FHeight, FCellWidth, FCellHeight;
    bool FWindow;
    bool FInjected = true;
    bool FFocused = false;
};
