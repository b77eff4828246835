// The editor widget: paints the viewport through the core, runs the scroll bars, the wheel, the
// blinking caret and the scroll hint, and answers the core's host hooks.
#include "editor/CodeEditView.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QFile>
#include <QFocusEvent>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>

#include "editor/CodeEditKeyTranslate.h"
#include "platform/Seams.h"

namespace {

// One scroll-hint window for the process, shared by every editor while it lives.
QPointer<QLabel>& HintWindow()
{
    static QPointer<QLabel> hint;
    return hint;
}

TShiftState ShiftOf(Qt::KeyboardModifiers m)
{
    return QtModifiersToShiftState(m);
}

// Shift, Ctrl, Alt and the buttons held.
TShiftState MouseShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons buttons)
{
    TShiftState s = ShiftOf(m);
    if (buttons & Qt::LeftButton) s.Include(ssLeft);
    if (buttons & Qt::RightButton) s.Include(ssRight);
    if (buttons & Qt::MiddleButton) s.Include(ssMiddle);
    return s;
}

bool ButtonOf(Qt::MouseButton b, TMouseButton& button)
{
    switch (b) {
    case Qt::LeftButton: button = mbLeft; return true;
    case Qt::RightButton: button = mbRight; return true;
    case Qt::MiddleButton: button = mbMiddle; return true;
    default: return false;
    }
}

// Text as 8-bit characters; false when a character has no 8-bit code.
bool ToLatin1(const QString& Text, std::string& Bytes)
{
    Bytes.clear();
    Bytes.reserve(static_cast<std::size_t>(Text.size()));
    for (const QChar c : Text) {
        if (c.unicode() > 0xFF) return false;
        Bytes += static_cast<char>(c.unicode());
    }
    return true;
}

// A key types its characters unless Ctrl or Alt alone is held (a command key or a menu key);
// both together are AltGr on some systems.
bool KeyTypesText(Qt::KeyboardModifiers m)
{
    if (m & Qt::MetaModifier) return false;
    return static_cast<bool>(m & Qt::ControlModifier) == static_cast<bool>(m & Qt::AltModifier);
}

// The local files of a drag, in the file system's encoding; names are passed whole.
std::vector<std::string> DroppedFiles(const QMimeData* Data)
{
    std::vector<std::string> files;
    if (!Data || !Data->hasUrls()) return files;
    for (const QUrl& url : Data->urls())
        if (url.isLocalFile()) files.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    return files;
}

// The drag of an editor's text in progress in this process.
struct TActiveDrag {
    QPointer<TCodeEdit> Source;
    const QMimeData* Data = nullptr;
};
TActiveDrag& ActiveDrag()
{
    static TActiveDrag drag;
    return drag;
}

TCodeEdit::TDragExecutor& DragExecutor()
{
    static TCodeEdit::TDragExecutor executor;
    return executor;
}

} // namespace

TCodeEdit::TCodeEdit(QWidget* Parent) : QAbstractScrollArea(Parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    // The core covers every pixel of the viewport.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, true);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::IBeamCursor);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    resize(200, 150);

    for (TScrollBarKind kind : {sbHorizontal, sbVertical}) {
        QScrollBar* bar = kind == sbHorizontal ? horizontalScrollBar() : verticalScrollBar();
        bar->setSingleStep(1);
        connect(bar, &QAbstractSlider::actionTriggered, this, [this, kind](int action) { ScrollBarAction(kind, action); });
        connect(bar, &QAbstractSlider::sliderReleased, this, [this, kind] { ScrollBarReleased(kind); });
    }
    verticalScrollBar()->installEventFilter(this);

    viewport()->setMouseTracking(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    FScrollTimer.setSingleShot(false);
    connect(&FScrollTimer, &QTimer::timeout, this, [this] { ScrollTimerHandler(); });

    FBlinkTimer.setSingleShot(false);
    connect(&FBlinkTimer, &QTimer::timeout, this, [this] {
        FBlinkPhase = !FBlinkPhase;
        UpdateCaretArea();
    });

    // Now that the window exists: metrics, bars and caret.
    RecalcCharExtent();
    SizeOrFontChanged(true);
    UpdateScrollBars();
}

TCodeEdit::~TCodeEdit()
{
    FBlinkTimer.stop();
    FScrollTimer.stop();
}

int TCodeEdit::ClientWidth() const
{
    return viewport()->width();
}

int TCodeEdit::ClientHeight() const
{
    return viewport()->height();
}

bool TCodeEdit::Focused() const
{
    return hasFocus();
}

void TCodeEdit::InvalidateRect(const QRect& aRect, bool)
{
    viewport()->update(aRect);
}

void TCodeEdit::HostScrollWindow(int DX, int DY, const QRect& Area)
{
    // The caret is painted over the text: keep its pixels out of the moved area.
    const QRect caret = PaintedCaretRect();
    viewport()->scroll(DX, DY, Area);
    if (FCaretOn) {
        viewport()->update(caret);
        viewport()->update(caret.translated(DX, DY));
    }
}

void TCodeEdit::HostUpdate()
{
    // Qt paints the pending areas as soon as the current event returns.
}

void TCodeEdit::HostSetScrollBar(TScrollBarKind Kind, const TCodeScrollBarInfo& Info)
{
    QScrollBar* bar = Kind == sbHorizontal ? horizontalScrollBar() : verticalScrollBar();
    ++FSettingBars;
    const Qt::ScrollBarPolicy policy = Info.Visible ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (Kind == sbHorizontal) {
        if (horizontalScrollBarPolicy() != policy) setHorizontalScrollBarPolicy(policy);
    } else if (verticalScrollBarPolicy() != policy) {
        setVerticalScrollBarPolicy(policy);
    }
    // The thumb spans Page positions: it moves from Min to Max - Page + 1.
    const int page = std::max(Info.Page, 1);
    const int maximum = std::max(Info.Min, Info.Max - page + 1);
    bar->setRange(Info.Min, maximum);
    bar->setPageStep(page);
    if (!bar->isSliderDown()) bar->setValue(std::clamp(Info.Pos, Info.Min, maximum));
    bar->setEnabled(Info.EnableLow || Info.EnableHigh);
    --FSettingBars;
}

void TCodeEdit::ScrollBarAction(TScrollBarKind Kind, int Action)
{
    if (FSettingBars > 0) return;
    QScrollBar* bar = Kind == sbHorizontal ? horizontalScrollBar() : verticalScrollBar();
    TScrollCode code;
    switch (Action) {
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
    case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
    case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
    default: return;
    }
    const int thumb = bar->sliderPosition();
    if (Kind == sbHorizontal)
        WMHScroll(code, thumb);
    else
        WMVScroll(code, thumb);
    // Qt moves the slider for a wheel turn or a key on the bar too: only a dragged thumb tracks,
    // any other move ends at once (no hint stays behind, no scroll stays open).
    if (code == SB_THUMBTRACK && !bar->isSliderDown()) {
        if (Kind == sbHorizontal)
            WMHScroll(SB_ENDSCROLL, 0);
        else
            WMVScroll(SB_ENDSCROLL, 0);
    }
    // The bar shows where the core went, not where the action would have taken it; a dragged
    // thumb stays under the pointer.
    UpdateScrollBars();
    if (!bar->isSliderDown()) {
        ++FSettingBars;
        bar->setSliderPosition(bar->value());
        --FSettingBars;
    }
}

void TCodeEdit::ScrollBarReleased(TScrollBarKind Kind)
{
    if (Kind == sbHorizontal)
        WMHScroll(SB_ENDSCROLL, 0);
    else
        WMVScroll(SB_ENDSCROLL, 0);
    UpdateScrollBars();
}

// ---- Caret

void TCodeEdit::HostCreateCaret(int Width, int Height)
{
    UpdateCaretArea();
    FCaretCreated = true;
    FCaretOn = false;
    FCaretSizeSet = QSize(Width, Height);
}

void TCodeEdit::HostDestroyCaret()
{
    UpdateCaretArea();
    FCaretCreated = false;
    FCaretOn = false;
    FBlinkTimer.stop();
}

void TCodeEdit::HostSetCaretPos(int X, int Y)
{
    if (FCaretPos == QPoint(X, Y)) return;
    UpdateCaretArea();
    FCaretPos = QPoint(X, Y);
    RestartBlink();
    UpdateCaretArea();
}

void TCodeEdit::HostShowCaret()
{
    if (!FCaretCreated || FCaretOn) return;
    if (FInPaint) {
        // The paint hides and shows the caret around the text: the blink goes on undisturbed.
        FCaretOn = true;
        return;
    }
    FCaretOn = true;
    RestartBlink();
    UpdateCaretArea();
}

void TCodeEdit::HostHideCaret()
{
    if (!FCaretOn) return;
    if (FInPaint) {
        FCaretOn = false;
        return;
    }
    FCaretOn = false;
    FBlinkTimer.stop();
    UpdateCaretArea();
}

void TCodeEdit::RestartBlink()
{
    FBlinkPhase = true;
    const int flash = QApplication::cursorFlashTime();
    if (FCaretOn && flash > 0)
        FBlinkTimer.start(flash / 2);
    else
        FBlinkTimer.stop();
}

void TCodeEdit::UpdateCaretArea()
{
    // Inside a paint the caret is drawn after the text anyway.
    if (FInPaint || !FCaretCreated) return;
    viewport()->update(PaintedCaretRect());
}

// ---- Scroll hint

QLabel* TCodeEdit::ScrollHintWindow()
{
    return HintWindow().data();
}

QSize TCodeEdit::HostScrollHintSize(const std::string& Text) const
{
    const QString text = QString::fromLatin1(Text.data(), static_cast<int>(Text.size()));
    const QFontMetrics fm(QApplication::font("QTipLabel"));
    const QRect r = fm.boundingRect(QRect(0, 0, 200 - 8, 10000), Qt::TextWordWrap, text);
    return QSize(std::min(r.width() + 8, 200), r.height() + 6);
}

void TCodeEdit::HostShowScrollHint(const std::string& Text, TColor Color, const QRect& ClientRect)
{
    QPointer<QLabel>& hint = HintWindow();
    if (!hint) {
        hint = new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint);
        hint->setObjectName(QStringLiteral("CodeEditScrollHint"));
        hint->setFont(QApplication::font("QTipLabel"));
        hint->setMargin(2);
        hint->setWordWrap(true);
        hint->setAutoFillBackground(true);
    }
    QPalette pal = hint->palette();
    pal.setColor(QPalette::Window, ColorToQColor(Color));
    pal.setColor(QPalette::WindowText, ColorToQColor(clInfoText));
    hint->setPalette(pal);
    hint->setText(QString::fromLatin1(Text.data(), static_cast<int>(Text.size())));
    hint->setGeometry(QRect(viewport()->mapToGlobal(ClientRect.topLeft()), ClientRect.size()));
    hint->show();
    hint->repaint();
}

void TCodeEdit::HostHideScrollHint()
{
    if (QLabel* hint = HintWindow()) hint->hide();
}

int TCodeEdit::HostWheelScrollLines() const
{
    return QApplication::wheelScrollLines();
}

int TCodeEdit::HostScrollArrowHeight() const
{
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
}

void TCodeEdit::HostSetCursor(Qt::CursorShape Shape)
{
    viewport()->setCursor(Shape);
}

// ---- Qt events

void TCodeEdit::paintEvent(QPaintEvent* Event)
{
    QPainter painter(viewport());
    FInPaint = true;
    Paint(painter, Event->rect());
    FInPaint = false;
    if (FCaretOn && FBlinkPhase && !Options().Contains(eoNoCaret)) {
        const QRect caret = PaintedCaretRect();
        if (caret.intersects(Event->rect())) {
            // Inverted cells, as a system caret shows.
            painter.setCompositionMode(QPainter::CompositionMode_Difference);
            painter.fillRect(caret, Qt::white);
        }
    }
}

void TCodeEdit::resizeEvent(QResizeEvent* Event)
{
    QAbstractScrollArea::resizeEvent(Event);
    WMSize();
}

void TCodeEdit::wheelEvent(QWheelEvent* Event)
{
    const int delta = Event->angleDelta().y();
    if (delta == 0) {
        QAbstractScrollArea::wheelEvent(Event);
        return;
    }
    WMMouseWheel(delta, ShiftOf(Event->modifiers()));
    UpdateScrollBars();
    Event->accept();
}

bool TCodeEdit::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == verticalScrollBar() && Event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(Event);
        if (wheel->angleDelta().y() != 0) {
            wheelEvent(wheel);
            return true;
        }
    }
    return QAbstractScrollArea::eventFilter(Watched, Event);
}

void TCodeEdit::changeEvent(QEvent* Event)
{
    QAbstractScrollArea::changeEvent(Event);
    if (Event->type() == QEvent::PaletteChange || Event->type() == QEvent::ApplicationPaletteChange)
        viewport()->update();
}

void TCodeEdit::focusInEvent(QFocusEvent* Event)
{
    QAbstractScrollArea::focusInEvent(Event);
    WMSetFocus();
}

void TCodeEdit::focusOutEvent(QFocusEvent* Event)
{
    QAbstractScrollArea::focusOutEvent(Event);
    WMKillFocus();
    // A selection drag cannot go on without the window (a menu or a dialog took over).
    if (MouseCapture()) WMCaptureChanged();
}

// ---- Keyboard and input method

bool TCodeEdit::KeyWanted(const QKeyEvent& Event) const
{
    // Tab and Enter stay the window's unless the editor wants them.
    const int qtKey = Event.key();
    if ((qtKey == Qt::Key_Tab || qtKey == Qt::Key_Backtab) && !WantTabs()) return false;
    if ((qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) && !WantReturns()) return false;
    const TCodeEditVirtualKey key = TranslateQtKey(Event);
    if (key.Key == 0) return false;
    return KeyStrokeWanted(*FKeystrokes, key, TCodeEditVirtualKey{FLastKey, FLastShiftState});
}

bool TCodeEdit::event(QEvent* Event)
{
    switch (Event->type()) {
    case QEvent::ShortcutOverride:
        // A key of the key table belongs to the editor, not to a window shortcut.
        if (KeyWanted(*static_cast<QKeyEvent*>(Event))) {
            Event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress: {
        // Tab reaches the editor instead of moving the focus when it wants tabs.
        auto* key = static_cast<QKeyEvent*>(Event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && WantTabs()) {
            // Ctrl+Tab still moves the focus on (Ctrl+Shift+Tab back), unless the key table
            // binds it.
            if ((key->modifiers() & Qt::ControlModifier) && !KeyWanted(*key)) {
                const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
                focusNextPrevChild(!back);
                return true;
            }
            keyPressEvent(key);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QAbstractScrollArea::event(Event);
}

void TCodeEdit::keyPressEvent(QKeyEvent* Event)
{
    FModifiers = Event->modifiers();
    const int qtKey = Event->key();
    // Keys a dialog keeps unless the editor wants them (WMGetDlgCode).
    if (((qtKey == Qt::Key_Tab || qtKey == Qt::Key_Backtab) && !WantTabs()) ||
        ((qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) && !WantReturns())) {
        Event->ignore();
        return;
    }
    const TCodeEditVirtualKey vk = TranslateQtKey(*Event);
    uint16_t key = vk.Key;
    KeyDown(key, vk.Shift);
    bool used = vk.Key != 0 && key == 0;

    const QString text = Event->text();
    if (!text.isEmpty() && KeyTypesText(Event->modifiers())) {
        std::string bytes;
        if (!ToLatin1(text, bytes)) {
            // Not storable in the 8-bit text: refused, unless the key ran a command.
            if (StateFlags().Contains(TCodeStateFlag::IgnoreNextChar))
                FStateFlags -= {TCodeStateFlag::IgnoreNextChar};
            else
                platform::Beep();
            used = true;
        } else {
            for (char c : bytes) {
                KeyPress(c);
                const unsigned char u = static_cast<unsigned char>(c);
                if (u >= 32 && u != 127) used = true;
            }
        }
    }
    // Keys the editor has no use for go on to the window (Escape closes a dialog).
    Event->setAccepted(used);
}

void TCodeEdit::keyReleaseEvent(QKeyEvent* Event)
{
    FModifiers = Event->modifiers();
    // A held key repeats its presses only.
    if (Event->isAutoRepeat()) return;
    const TCodeEditVirtualKey vk = TranslateQtKey(*Event);
    uint16_t key = vk.Key;
    KeyUp(key, vk.Shift);
    Event->setAccepted(vk.Key != 0 && key == 0);
}

void TCodeEdit::inputMethodEvent(QInputMethodEvent* Event)
{
    const QString commit = Event->commitString();
    if (!commit.isEmpty()) {
        std::string bytes;
        if (ToLatin1(commit, bytes))
            WMImeComposition(bytes, 0);
        else
            platform::Beep();
    }
    Event->accept();
}

QVariant TCodeEdit::inputMethodQuery(Qt::InputMethodQuery Query) const
{
    switch (Query) {
    case Qt::ImEnabled:
        return !ReadOnly();
    case Qt::ImCursorRectangle:
        // The composition window follows the caret.
        return QRectF(CaretRect().translated(viewport()->geometry().topLeft()));
    case Qt::ImFont:
        return QVariant::fromValue(static_cast<const QFont&>(Font()));
    default:
        return QAbstractScrollArea::inputMethodQuery(Query);
    }
}

void TCodeEdit::HostSetImePos(int, int)
{
    if (hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

// ---- Mouse

void TCodeEdit::RememberPointer(const QPoint& Pos, Qt::KeyboardModifiers Modifiers)
{
    FPointer = Pos;
    FModifiers = Modifiers;
}

QPoint TCodeEdit::HostPointerPos() const
{
    return FPointer;
}

TShiftState TCodeEdit::HostShiftState() const
{
    return ShiftOf(FModifiers);
}

int TCodeEdit::HostDragThreshold() const
{
    return QApplication::startDragDistance();
}

void TCodeEdit::HostSetFocus()
{
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
}

void TCodeEdit::HostStartScrollTimer(int Interval)
{
    FScrollTimer.start(Interval);
}

void TCodeEdit::HostStopScrollTimer()
{
    FScrollTimer.stop();
}

bool TCodeEdit::PointerButton(QMouseEvent* Event, TMouseButton& Button)
{
    RememberPointer(Event->position().toPoint(), Event->modifiers());
    if (ButtonOf(Event->button(), Button)) return true;
    Event->ignore();
    return false;
}

void TCodeEdit::mousePressEvent(QMouseEvent* Event)
{
    TMouseButton button;
    if (!PointerButton(Event, button)) return;
    const QPoint p = Event->position().toPoint();
    MouseDown(button, MouseShiftOf(Event->modifiers(), Event->buttons()), p.x(), p.y());
    UpdateMouseCursor();
    Event->accept();
}

void TCodeEdit::mouseDoubleClickEvent(QMouseEvent* Event)
{
    TMouseButton button;
    if (!PointerButton(Event, button)) return;
    const QPoint p = Event->position().toPoint();
    TShiftState shift = MouseShiftOf(Event->modifiers(), Event->buttons());
    shift.Include(ssDouble);
    // The second press of a double click: the word, then the press that knows it was one.
    if (button == mbLeft) DblClick(p.x(), p.y());
    MouseDown(button, shift, p.x(), p.y());
    Event->accept();
}

void TCodeEdit::mouseMoveEvent(QMouseEvent* Event)
{
    const QPoint p = Event->position().toPoint();
    RememberPointer(p, Event->modifiers());
    MouseMove(MouseShiftOf(Event->modifiers(), Event->buttons()), p.x(), p.y());
    UpdateMouseCursor();
    Event->accept();
}

void TCodeEdit::mouseReleaseEvent(QMouseEvent* Event)
{
    TMouseButton button;
    if (!PointerButton(Event, button)) return;
    const QPoint p = Event->position().toPoint();
    MouseUp(button, MouseShiftOf(Event->modifiers(), Event->buttons()), p.x(), p.y());
    UpdateMouseCursor();
    Event->accept();
}

// ---- Drag and drop

QString TCodeEdit::ClipboardBlockFormat()
{
    return QStringLiteral("CodeEdit Control Block Type");
}

void TCodeEdit::SetDragExecutor(TDragExecutor Executor)
{
    DragExecutor() = std::move(Executor);
}

void TCodeEdit::HostBeginDrag()
{
    auto data = std::make_unique<QMimeData>();
    const std::string block = EncodeClipboardBlock(SelText(), ActiveSelectionMode());
    data->setData(ClipboardBlockFormat(), QByteArray(block.data(), static_cast<qsizetype>(block.size())));
    ActiveDrag() = TActiveDrag{this, data.get()};
    // The drag runs its own event loop, in which the window may go.
    const QPointer<TCodeEdit> self(this);
    Qt::DropAction action;
    if (DragExecutor()) {
        action = DragExecutor()(*this, std::move(data));
    } else {
        auto* drag = new QDrag(this); // deleted by Qt when the drag ends
        drag->setMimeData(data.release());
        action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    }
    ActiveDrag() = TActiveDrag{};
    if (self) EndDrag(action != Qt::IgnoreAction);
}

TCodeEdit* TCodeEdit::DragSourceOf(const QDropEvent& Event) const
{
    if (auto* source = dynamic_cast<TCodeEdit*>(Event.source())) return source;
    const TActiveDrag& drag = ActiveDrag();
    if (drag.Source && drag.Data && drag.Data == Event.mimeData()) return drag.Source.data();
    return nullptr;
}

void TCodeEdit::DragEvent(QDropEvent& Event, TDragState State)
{
    const QPoint p = Event.position().toPoint();
    RememberPointer(p, Event.modifiers());
    const TShiftState shift = ShiftOf(Event.modifiers());
    TCodeEdit* source = DragSourceOf(Event);
    FDragOverSource = source;
    if (!source && Options().Contains(eoDropFiles) && !DroppedFiles(Event.mimeData()).empty()) {
        Event.setDropAction(Qt::CopyAction);
        Event.accept();
        return;
    }
    bool accept = false;
    DragOver(source, p.x(), p.y(), State, shift, accept);
    if (!accept) {
        Event.ignore();
        return;
    }
    if (source) Event.setDropAction(DropMovesText(source, shift) ? Qt::MoveAction : Qt::CopyAction);
    Event.accept();
}

void TCodeEdit::dragEnterEvent(QDragEnterEvent* Event)
{
    DragEvent(*Event, dsDragEnter);
}

void TCodeEdit::dragMoveEvent(QDragMoveEvent* Event)
{
    DragEvent(*Event, dsDragMove);
}

void TCodeEdit::dragLeaveEvent(QDragLeaveEvent* Event)
{
    if (TCodeEdit* source = FDragOverSource.data()) {
        bool accept = false;
        DragOver(source, FPointer.x(), FPointer.y(), dsDragLeave, ShiftOf(FModifiers), accept);
    }
    FDragOverSource = nullptr;
    Event->accept();
}

void TCodeEdit::dropEvent(QDropEvent* Event)
{
    const QPoint p = Event->position().toPoint();
    RememberPointer(p, Event->modifiers());
    FDragOverSource = nullptr;
    TCodeEdit* source = DragSourceOf(*Event);
    if (!source && Options().Contains(eoDropFiles)) {
        const std::vector<std::string> files = DroppedFiles(Event->mimeData());
        if (!files.empty()) {
            WMDropFiles(files, p.x(), p.y());
            Event->setDropAction(Qt::CopyAction);
            Event->accept();
            return;
        }
    }
    DragDrop(source, p.x(), p.y(), ShiftOf(Event->modifiers()));
    // The text has moved already: the drag's source has nothing left to do.
    Event->setDropAction(Qt::CopyAction);
    Event->accept();
}

// ---- Clipboard

bool TCodeEdit::HostSetClipboard(const std::string& Text, const std::string& Block)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    auto* data = new QMimeData;
    data->setText(QString::fromLatin1(Text.data(), static_cast<qsizetype>(Text.size())));
    if (!Block.empty()) data->setData(ClipboardBlockFormat(), QByteArray(Block.data(), static_cast<qsizetype>(Block.size())));
    clipboard->setMimeData(data);
    return true;
}

bool TCodeEdit::HostClipboardHasText() const
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    return data && (data->hasText() || data->hasFormat(ClipboardBlockFormat()));
}

// -- Host hooks of the options

void TCodeEdit::HostBorderStyleChanged()
{
    if (BorderStyle() == bsNone)
        setFrameStyle(QFrame::NoFrame);
    else
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
}

void TCodeEdit::HostFocusControl(void* Control)
{
    if (auto* widget = static_cast<QWidget*>(Control)) widget->setFocus(Qt::OtherFocusReason);
}

bool TCodeEdit::HostGetClipboard(std::string& Text, std::string& Block)
{
    Text.clear();
    Block.clear();
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data) return false;
    if (data->hasFormat(ClipboardBlockFormat())) {
        const QByteArray block = data->data(ClipboardBlockFormat());
        Block.assign(block.constData(), static_cast<std::size_t>(block.size()));
    }
    if (data->hasText() && !ToLatin1(data->text(), Text)) {
        // A character the 8-bit text cannot hold: the whole paste is refused.
        Text.clear();
        Block.clear();
        platform::Beep();
        return false;
    }
    return data->hasText() || !Block.empty();
}
