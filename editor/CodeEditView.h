#pragma once
// TCodeEdit, the editor control as a Qt widget: a scroll area whose viewport the core paints,
// with the core's scroll bars, its own blinking caret and the scroll hint. It answers the core's
// host hooks and turns Qt's paint, resize, scroll-bar, wheel, key, input-method, focus, mouse and
// drag-and-drop events into the core's calls; the clipboard is the system's (QClipboard).
#include <QAbstractScrollArea>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

#include "editor/CodeEdit.h"

class QLabel;
class QMimeData;
class QDropEvent;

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
    // Where the composition window goes (the caret) and in which font.
    QVariant inputMethodQuery(Qt::InputMethodQuery Query) const override;
    // The hint window shared by the editors of the process (null before the first hint).
    static QLabel* ScrollHintWindow();

    // The clipboard format of the selection-mode block (mode byte, text, zero byte); dragged text
    // travels in it too, so only editors take it.
    static QString ClipboardBlockFormat();
    // Runs the drag of an editor's selected text until it ends and answers the action taken; it
    // takes Data. By default a QDrag; tests replace it (headless platforms end drags at once).
    // Null restores the default.
    using TDragExecutor = std::function<Qt::DropAction(TCodeEdit& Source, std::unique_ptr<QMimeData> Data)>;
    static void SetDragExecutor(TDragExecutor Executor);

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
    void HostSetImePos(int X, int Y) override;
    void HostStartScrollTimer(int Interval) override;
    void HostStopScrollTimer() override;
    QPoint HostPointerPos() const override;
    TShiftState HostShiftState() const override;
    int HostDragThreshold() const override;
    void HostBeginDrag() override;
    void HostSetFocus() override;
    bool HostSetClipboard(const std::string& Text, const std::string& Block) override;
    bool HostClipboardHasText() const override;
    bool HostGetClipboard(std::string& Text, std::string& Block) override;
    // -- Host hooks of the options: the frame follows BorderStyle; a registered focus
    // control (a QWidget) takes the focus.
    void HostBorderStyleChanged() override;
    void HostFocusControl(void* Control) override;

    // -- Qt events: view
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    // A wheel turn over the vertical bar scrolls as over the text.
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    // The core scrolls the pixels itself.
    void scrollContentsBy(int, int) override {}
    void changeEvent(QEvent* Event) override;

    // -- Qt events: input, forwarded to the core's input routines (CodeEditInput.cpp,
    // CodeEditMouse.cpp). Keys bound in the key table are taken before window shortcuts.
    bool event(QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void keyReleaseEvent(QKeyEvent* Event) override;
    void inputMethodEvent(QInputMethodEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dragLeaveEvent(QDragLeaveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

private:
    void ScrollBarAction(TScrollBarKind Kind, int Action);
    void ScrollBarReleased(TScrollBarKind Kind);
    void RestartBlink();
    void UpdateCaretArea();
    // Whether the key table wants this key (ShortcutOverride).
    bool KeyWanted(const QKeyEvent& Event) const;
    void RememberPointer(const QPoint& Pos, Qt::KeyboardModifiers Modifiers);
    // Remembers the pointer; false (event ignored) for a button the editor does not use.
    bool PointerButton(QMouseEvent* Event, TMouseButton& Button);
    // The editor whose text is dragged, null for other drags.
    TCodeEdit* DragSourceOf(const QDropEvent& Event) const;
    void DragEvent(QDropEvent& Event, TDragState State);

    bool FInPaint = false;
    int FSettingBars = 0;
    // Caret as created, placed and shown by the core; the blink phase.
    bool FCaretCreated = false;
    bool FCaretOn = false;
    bool FBlinkPhase = true;
    QPoint FCaretPos;
    QSize FCaretSizeSet;
    QTimer FBlinkTimer;
    // Auto-scroll of a mouse selection; the pointer and the modifier keys as last seen.
    QTimer FScrollTimer;
    QPoint FPointer;
    Qt::KeyboardModifiers FModifiers;
    // The editor whose drag is over this one (for the leave).
    QPointer<TCodeEdit> FDragOverSource;
};
