#pragma once
// A headless editor core for the keyboard, mouse and clipboard tests: the recording host of the
// control tests plus a pointer, modifier keys, a drag that is only noted, a scroll timer that is
// only noted, the focus requests and an in-memory clipboard.
#include <string>
#include <vector>

#include "tests/editor/CodeEditTestHost.h"

class TInputTestEdit : public TTestCodeEdit {
public:
    using TTestCodeEdit::TTestCodeEdit;

    // Client pixel of the left edge of display cell (column, row), plus Dx, at mid height.
    QPoint CellPoint(int Column, int Row, int Dx = 0) const
    {
        const QPoint p = RowColumnToPixels(DisplayCoord(Column, Row));
        return QPoint(p.x() + Dx, p.y() + LineHeight() / 2);
    }

    // What the host was asked.
    QPoint Pointer;
    TShiftState Keys;
    int DragsBegun = 0;
    int FocusRequests = 0;
    bool TimerRunning = false;
    int TimerInterval = 0;
    Qt::CursorShape CursorSet = Qt::BlankCursor;
    // The clipboard: text and the private block; Refuse makes a copy fail.
    bool ClipboardFilled = false;
    std::string ClipText, ClipBlock;
    bool RefuseClipboard = false;

    using TCustomCodeEdit::FWantReturns;
    using TCustomCodeEdit::FWantTabs;
    using TCustomCodeEdit::FMouseDownX;
    using TCustomCodeEdit::FMouseDownY;

protected:
    QPoint HostPointerPos() const override { return Pointer; }
    TShiftState HostShiftState() const override { return Keys; }
    int HostDragThreshold() const override { return 4; }
    void HostBeginDrag() override { ++DragsBegun; }
    void HostSetFocus() override
    {
        ++FocusRequests;
        SetFocused(true);
    }
    void HostStartScrollTimer(int Interval) override
    {
        TimerRunning = true;
        TimerInterval = Interval;
    }
    void HostStopScrollTimer() override { TimerRunning = false; }
    void HostSetCursor(Qt::CursorShape Shape) override { CursorSet = Shape; }
    bool HostSetClipboard(const std::string& Text, const std::string& Block) override
    {
        if (RefuseClipboard) return false;
        ClipboardFilled = true;
        ClipText = Text;
        ClipBlock = Block;
        return true;
    }
    bool HostClipboardHasText() const override { return ClipboardFilled; }
    bool HostGetClipboard(std::string& Text, std::string& Block) override
    {
        if (!ClipboardFilled) return false;
        Text = ClipText;
        Block = ClipBlock;
        return true;
    }
};
