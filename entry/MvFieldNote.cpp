#include "entry/MvFieldNote.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QToolTip>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <optional>
#include <vector>

namespace {
FieldNoteHandler g_handler;
int g_count = 0;
QString g_last;
} // namespace

void ShowFieldNote(QWidget& field, const QString& text)
{
    ++g_count;
    g_last = text;
    if (g_handler)
        g_handler(FieldNote{&field, QRect(field.mapToGlobal(QPoint(0, 0)), field.size()), text});
}

void SetFieldNoteHandler(FieldNoteHandler handler) { g_handler = std::move(handler); }
int FieldNoteCount() { return g_count; }
QString LastFieldNote() { return g_last; }

void ResetFieldNotes()
{
    g_count = 0;
    g_last.clear();
}

namespace {

// Space between the note and what it keeps clear of.
constexpr int kGap = 2;
// Wider notes wrap: a long line would leave no room beside the field.
constexpr int kWidest = 400;

// A tool tip would take the click that lands on it, and closes when the pointer rests on it or
// a button comes up. The note is a plain label in a window of its own that takes no input at all.
class NoteWindow : public QLabel {
public:
    explicit NoteWindow(QWidget* owner)
        : QLabel(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput
                            | Qt::WindowDoesNotAcceptFocus)
    {
        setObjectName(QStringLiteral("FieldNote"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFocusPolicy(Qt::NoFocus);
        setPalette(QToolTip::palette());
        setFont(QToolTip::font());
        setForegroundRole(QPalette::ToolTipText);
        setBackgroundRole(QPalette::ToolTipBase);
        setAutoFillBackground(true);
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
        setMargin(3);
        setTextFormat(Qt::PlainText);
    }
};

QPointer<NoteWindow> g_note;
QPointer<QWidget> g_noteOwner;

// Closes the note when the user clicks or scrolls anywhere (the click itself goes on to where
// it was aimed), when its window moves, hides or gives way to another, and when the program is
// left.
class NoteCloser : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::Wheel: HideFieldNote(); break;
        case QEvent::Move:
        case QEvent::Hide:
        case QEvent::Close:
        case QEvent::WindowDeactivate: // another window (a dialog) takes over
            if (watched == g_noteOwner)
                HideFieldNote();
            break;
        default: break;
        }
        return false;
    }
};

NoteCloser* Closer()
{
    static QPointer<NoteCloser> closer;
    if (!closer) {
        closer = new NoteCloser(qApp);
        QObject::connect(qApp, &QGuiApplication::applicationStateChanged, closer, [](Qt::ApplicationState s) {
            if (s != Qt::ApplicationActive)
                HideFieldNote();
        });
    }
    return closer;
}

bool IsInput(const QWidget& w)
{
    if (!w.isEnabled())
        return false;
    if (w.focusPolicy() & Qt::ClickFocus)
        return true;
    if (qobject_cast<const QAbstractButton*>(&w) || qobject_cast<const QAbstractSlider*>(&w)
        || qobject_cast<const QMenuBar*>(&w) || qobject_cast<const QTabBar*>(&w))
        return true;
    // A label that reacts to a click shows it by its pointer.
    return w.testAttribute(Qt::WA_SetCursor) && w.cursor().shape() == Qt::PointingHandCursor;
}

// The places (global) of the inputs of a window; an input's children lie within it.
void CollectInputs(const QWidget& parent, std::vector<QRect>& inputs)
{
    for (QObject* o : parent.children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || !w->isVisible())
            continue;
        if (IsInput(*w))
            inputs.emplace_back(w->mapToGlobal(QPoint(0, 0)), w->size());
        else
            CollectInputs(*w, inputs);
    }
}

enum class Side { Below, Right, Above, Left };

// The note put on one side of the field and pushed outwards past every input in its way; none
// when it would leave the screen first.
std::optional<QRect> PlaceOnSide(Side side, const QRect& field, const QSize& size,
                                 const std::vector<QRect>& inputs, const QRect& room)
{
    const auto clampTo = [](int v, int lo, int hi) { return std::clamp(v, lo, std::max(lo, hi)); };
    const int x = clampTo(field.left(), room.left(), room.right() + 1 - size.width());
    const int y = clampTo(field.top(), room.top(), room.bottom() + 1 - size.height());
    QRect r;
    switch (side) {
    case Side::Below: r = QRect(QPoint(x, field.bottom() + 1 + kGap), size); break;
    case Side::Right: r = QRect(QPoint(field.right() + 1 + kGap, y), size); break;
    case Side::Above: r = QRect(QPoint(x, field.top() - kGap - size.height()), size); break;
    case Side::Left: r = QRect(QPoint(field.left() - kGap - size.width(), y), size); break;
    }
    for (std::size_t step = 0; step <= inputs.size(); ++step) {
        if (!room.contains(r))
            return std::nullopt;
        bool hit = false;
        int edge = 0;
        for (const QRect& in : inputs) {
            if (!in.intersects(r))
                continue;
            switch (side) {
            case Side::Below: edge = hit ? std::max(edge, in.bottom()) : in.bottom(); break;
            case Side::Right: edge = hit ? std::max(edge, in.right()) : in.right(); break;
            case Side::Above: edge = hit ? std::min(edge, in.top()) : in.top(); break;
            case Side::Left: edge = hit ? std::min(edge, in.left()) : in.left(); break;
            }
            hit = true;
        }
        if (!hit)
            return r;
        switch (side) {
        case Side::Below: r.moveTop(edge + 1 + kGap); break;
        case Side::Right: r.moveLeft(edge + 1 + kGap); break;
        case Side::Above: r.moveBottom(edge - 1 - kGap); break;
        case Side::Left: r.moveRight(edge - 1 - kGap); break;
        }
    }
    return std::nullopt;
}

// How far a place lies from the field, a step up or down counting double: a note on the
// field's own line reads as belonging to it.
int Distance(const QRect& a, const QRect& b)
{
    const int dx = std::max({0, a.left() - b.right(), b.left() - a.right()});
    const int dy = std::max({0, a.top() - b.bottom(), b.top() - a.bottom()});
    return dx + 2 * dy;
}

// Nearest to the field of the places that cover no input; without one, right below the field
// (above it at the screen's foot), on the screen.
QRect PlaceNote(const QRect& field, const QSize& size, const std::vector<QRect>& inputs, const QRect& room)
{
    std::optional<QRect> best;
    for (const Side side : {Side::Below, Side::Right, Side::Above}) {
        const std::optional<QRect> r = PlaceOnSide(side, field, size, inputs, room);
        if (r && (!best || Distance(*r, field) < Distance(*best, field)))
            best = r;
    }
    // Left of the field, away from where its text runs, only where there is no other place.
    if (!best)
        best = PlaceOnSide(Side::Left, field, size, inputs, room);
    if (best)
        return *best;
    QRect r(QPoint(field.left(), field.bottom() + 1 + kGap), size);
    if (r.bottom() > room.bottom())
        r.moveBottom(field.top() - 1 - kGap);
    r.moveLeft(std::clamp(r.left(), room.left(), std::max(room.left(), room.right() + 1 - size.width())));
    r.moveTop(std::clamp(r.top(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height())));
    return r;
}

void ShowNoteNow(const QPointer<QWidget>& window, const QRect& place, const QString& text)
{
    if (!window || !window->isVisible())
        return;
    HideFieldNote();
    const QScreen* screen = QGuiApplication::screenAt(place.center());
    if (!screen)
        screen = window->screen();
    const QRect room = screen ? screen->availableGeometry() : QRect(place.topLeft(), QSize(kWidest, kWidest));

    auto* note = new NoteWindow(window);
    note->setText(text);
    note->ensurePolished();
    QSize size = note->sizeHint();
    const int widest = std::min(kWidest, room.width());
    if (size.width() > widest) {
        note->setWordWrap(true);
        size = QSize(widest, note->heightForWidth(widest));
    }
    note->resize(size);

    std::vector<QRect> inputs{place};
    CollectInputs(*window, inputs);
    note->move(PlaceNote(place, size, inputs, room).topLeft());

    g_note = note;
    g_noteOwner = window;
    qApp->installEventFilter(Closer());
    // As long as a tool tip would stay.
    const int shown = 10000 + 40 * std::max(0, static_cast<int>(text.size()) - 100);
    QTimer::singleShot(shown, note, [note] {
        if (g_note == note)
            HideFieldNote();
    });
    note->show();
    // The window system learns of the input transparency only from a change of the flags of a
    // window on show (Qt 6.4 on X11 leaves it out when it creates and maps the window): without
    // it the note's window would take the clicks aimed at what it covers.
    if (QWindow* handle = note->windowHandle()) {
        handle->setFlags(handle->flags() & ~Qt::WindowTransparentForInput);
        handle->setFlags(handle->flags() | Qt::WindowTransparentForInput);
    }
}

} // namespace

QWidget* ShownFieldNote() { return g_note && g_note->isVisible() ? g_note.data() : nullptr; }

void HideFieldNote()
{
    if (!g_note)
        return;
    NoteWindow* note = g_note;
    g_note = nullptr;
    g_noteOwner = nullptr;
    qApp->removeEventFilter(Closer());
    note->hide();
    note->deleteLater();
}

void ShowFieldNoteAsToolTip(const FieldNote& note)
{
    if (!note.field)
        return;
    // The note belongs to the field's window: the grid's editor may be hidden by the time it
    // shows, once the commit that gave the note is done.
    QPointer<QWidget> window(note.field->window());
    const QRect place = note.place;
    const QString text = note.text;
    QTimer::singleShot(0, qApp, [window, place, text] { ShowNoteNow(window, place, text); });
}
