#pragma once
// A short note shown at an input field to say what its beep was about: a refused key or paste,
// a value set to its limit. Many desktops do not sound the beep, so the beep alone can leave a
// changed value unnoticed. The program shows the note in a small window beside the field; tests
// install their own handler or read the last note.
#include <functional>

#include <QRect>
#include <QString>

class QWidget;

struct FieldNote {
    QWidget* field = nullptr;
    QRect place; // the field on the screen (global coordinates) when the note was given
    QString text;
};

using FieldNoteHandler = std::function<void(const FieldNote&)>;

// Gives the note for the field (the beep is the caller's).
void ShowFieldNote(QWidget& field, const QString& text);
// Without a handler the note is only counted and kept.
void SetFieldNoteHandler(FieldNoteHandler handler);
int FieldNoteCount();
QString LastFieldNote();
void ResetFieldNotes();

// The program's handler: a tool-tip-like window at the field, shown once the commit that set it
// off is done. It never takes the mouse or the focus (a click goes to what lies under it and
// closes it), keeps clear of the window's other inputs where the screen has room for it, and
// closes on its own after a while, or when its window moves, hides or is no longer the active
// one.
void ShowFieldNoteAsToolTip(const FieldNote& note);
// The note window on show, or none.
QWidget* ShownFieldNote();
void HideFieldNote();
