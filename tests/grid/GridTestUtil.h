#pragma once
// Shared helpers for the widget tests of the entry controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <QTest>
#include <QWidget>

#include "entry/MvFieldNote.h"
#include "entry/MvFmtEdit.h"
#include "platform/Seams.h"

namespace gridtest {

// Shows a top-level window and makes it the active window, so that focus changes are real.
inline void ShowActive(QWidget& w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

// Runs the deferred work of the event loop (zero-delay timers).
inline void Settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Beeps since the last call.
class BeepWatch {
public:
    BeepWatch() { platform::ResetBeepCount(); }
    int Count() const { return platform::BeepCount(); }
    void Reset() { platform::ResetBeepCount(); }
};

// Notes given at fields since construction.
class NoteWatch {
public:
    NoteWatch() { ResetFieldNotes(); }
    int Count() const { return FieldNoteCount(); }
    QString Last() const { return LastFieldNote(); }
};

// The user's locale, as the number fields see it, for the life of the object.
class UserLocale {
public:
    explicit UserLocale(const QLocale& locale) { SetTypingLocale(locale); }
    ~UserLocale() { SetTypingLocale(std::nullopt); }
    UserLocale(const UserLocale&) = delete;
    UserLocale& operator=(const UserLocale&) = delete;
};

inline QLocale CommaLocale() { return QLocale(QLocale::German, QLocale::Germany); }
inline QLocale PointLocale() { return QLocale(QLocale::English, QLocale::UnitedStates); }

} // namespace gridtest
