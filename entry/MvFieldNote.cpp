#include "entry/MvFieldNote.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

#include <algorithm>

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

void ShowToolTipNote(const QPointer<QWidget>& window, const QRect& place, const QString& text, int waits)
{
    if (!window || !window->isVisible())
        return;
    // A tip closes when a mouse button is let go: the click that committed the value would take
    // its note away at once. It shows once the buttons are up (for a while at most).
    if (QGuiApplication::mouseButtons() != Qt::NoButton && waits > 0) {
        QTimer::singleShot(50, qApp, [window, place, text, waits] { ShowToolTipNote(window, place, text, waits - 1); });
        return;
    }
    QToolTip::showText(place.bottomLeft(), text, window);
    // The tip goes below the pointer's height from the given point; a note belongs right at its
    // field, not over the row beneath.
    for (QWidget* tip : QApplication::topLevelWidgets()) {
        if (!tip->isVisible() || !tip->inherits("QTipLabel"))
            continue;
        const QSize size = tip->frameGeometry().size();
        QPoint at = place.bottomLeft() + QPoint(0, 1);
        if (const QScreen* screen = window->screen()) {
            const QRect room = screen->availableGeometry();
            if (at.y() + size.height() - 1 > room.bottom())
                at.setY(place.top() - size.height());
            at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - size.width())));
        }
        tip->move(at);
    }
}

} // namespace

void ShowFieldNoteAsToolTip(const FieldNote& note)
{
    if (!note.field)
        return;
    // The tip belongs to the field's window: the grid's editor may be hidden by the time it shows.
    QPointer<QWidget> window(note.field->window());
    const QRect place = note.place;
    const QString text = note.text;
    QTimer::singleShot(0, qApp, [window, place, text] { ShowToolTipNote(window, place, text, 100); });
}
