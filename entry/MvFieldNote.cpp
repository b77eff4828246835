#include "entry/MvFieldNote.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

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
        g_handler(FieldNote{&field, field.mapToGlobal(QPoint(0, field.height())), text});
}

void SetFieldNoteHandler(FieldNoteHandler handler) { g_handler = std::move(handler); }
int FieldNoteCount() { return g_count; }
QString LastFieldNote() { return g_last; }

void ResetFieldNotes()
{
    g_count = 0;
    g_last.clear();
}

void ShowFieldNoteAsToolTip(const FieldNote& note)
{
    if (!note.field)
        return;
    // The tip belongs to the field's window: the grid's editor may be hidden by the time it shows.
    QPointer<QWidget> window(note.field->window());
    const QPoint at = note.at;
    const QString text = note.text;
    QTimer::singleShot(0, qApp, [window, at, text] {
        if (window && window->isVisible())
            QToolTip::showText(at, text, window);
    });
}
