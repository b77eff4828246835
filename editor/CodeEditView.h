#pragma once
// TCodeEdit, the editor control as a Qt widget: a scroll area whose viewport the core paints,
// with the core's scroll bars, its own blinking caret and the scroll hint. It answers the core's
// host hooks and turns Qt's paint, resize, scroll-bar and wheel events into the core's calls.
#include <QAbstractScrollArea>
#include <QPointer>
#include <QTimer>

#include "editor/CodeEdit.h"

class QLabel;

class TCodeEdit : public QAbstractScrollArea, public TCustomCodeEdit {
public:
    explicit TCodeEdit(QWidget* Parent = nullptr);
    ~TCodeEdit() override;

    // -- Host hooks
    bool HandleAllocated() const override { return true; }
    int ClientWidth() const override;
    int ClientHeight() const override;
    bool Focused() const override;
    void InvalidateRect(const QRect& aRect, bool aErase = false) override;

    // The caret as the widget paints it (for tests): shown by the core, and in the visible
    // phase of its blink.
    bool CaretShownByCore() const { return FCaretOn; }
    bool CaretBlinkPhase() const { return FBlinkPhase; }
    QRect PaintedCaretRect() const { return QRect(FCaretPos, FCaretSizeSet); }
    // The hint window shared by the editors of the process (null before the first hint).
    static QLabel* ScrollHintWindow();

protected:
    void HostScrollWindow(int DX, int DY, const QRect& Area) override;
    void HostUpdate() override;
    void HostSetScrollBar(TScrollBarKind Kind, const TCodeScrollBarInfo& Info) override;
    void HostCreateCaret(int Width, int Height) override;
    void HostDestroyCaret() override;
    void HostSetCaretPos(int X, int Y) override;
    void HostShowCaret() override;
    void HostHideCaret() override;
    QSize HostScrollHintSize(const std::string& Text) const override;
    void HostShowScrollHint(const std::string& Text, TColor Color, const QRect& ClientRect) override;
    void HostHideScrollHint() override;
    int HostWheelScrollLines() const override;
    int HostScrollArrowHeight() const override;
    void HostSetCursor(Qt::CursorShape Shape) override;

    // -- Qt events: view
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    // The core scrolls the pixels itself.
    void scrollContentsBy(int, int) override {}
    void changeEvent(QEvent* Event) override;

    // -- Qt events: input. Keyboard, focus, input method, mouse and drag and drop are forwarded
    // to the core's input routines (CodeEditInput.cpp, CodeEditMouse.cpp); until those exist,
    // focus only creates and removes the caret.
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;

private:
    void ScrollBarAction(TScrollBarKind Kind, int Action);
    void ScrollBarReleased(TScrollBarKind Kind);
    void RestartBlink();
    void UpdateCaretArea();

    bool FInPaint = false;
    int FSettingBars = 0;
    // Caret as created, placed and shown by the core; the blink phase.
    bool FCaretCreated = false;
    bool FCaretOn = false;
    bool FBlinkPhase = true;
    QPoint FCaretPos;
    QSize FCaretSizeSet;
    QTimer FBlinkTimer;
};
