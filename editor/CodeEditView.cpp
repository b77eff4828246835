// The editor widget: paints the viewport through the core, runs the scroll bars, the wheel, the
// blinking caret and the scroll hint, and answers the core's host hooks.
#include "editor/CodeEditView.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>

namespace {

// One scroll-hint window for the process, shared by every editor while it lives.
QPointer<QLabel>& HintWindow()
{
    static QPointer<QLabel> hint;
    return hint;
}

TShiftState ShiftOf(Qt::KeyboardModifiers m)
{
    TShiftState s;
    if (m & Qt::ShiftModifier) s.Include(ssShift);
    if (m & Qt::AltModifier) s.Include(ssAlt);
    if (m & Qt::ControlModifier) s.Include(ssCtrl);
    return s;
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

void TCodeEdit::changeEvent(QEvent* Event)
{
    QAbstractScrollArea::changeEvent(Event);
    if (Event->type() == QEvent::PaletteChange || Event->type() == QEvent::ApplicationPaletteChange)
        viewport()->update();
}

void TCodeEdit::focusInEvent(QFocusEvent* Event)
{
    QAbstractScrollArea::focusInEvent(Event);
    InitializeCaret();
}

void TCodeEdit::focusOutEvent(QFocusEvent* Event)
{
    QAbstractScrollArea::focusOutEvent(Event);
    if (!ShowCaretUnfocused()) {
        HideCaret();
        HostDestroyCaret();
    }
    if (HideSelection() && SelAvail()) InvalidateSelection();
}
