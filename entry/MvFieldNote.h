#pragma once
// A short note shown at an input field to say what its beep was about: a refused key or paste,
// a value set to its limit. Many desktops do not sound the beep, so the beep alone can leave a
// changed value unnoticed. The program shows the note as a tool tip at the field; tests install
// their own handler or read the last note.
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

// The program's handler: a tool tip just below the field (above it at the screen's foot), once
// the focus moves that a commit sets off have passed (a tool tip closes on every focus change).
void ShowFieldNoteAsToolTip(const FieldNote& note);
