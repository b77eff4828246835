#pragma once
// Shared helpers for the widget tests of the entry controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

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

} // namespace gridtest
