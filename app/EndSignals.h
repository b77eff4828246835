#pragma once
// Signals from outside that would end the program without a word: a write past the file-size
// limit (SIGXFSZ), and the requests to end of a log-out, a closed terminal, Ctrl+C or `kill`
// (SIGHUP, SIGINT, SIGTERM).
#include <functional>

namespace app {

// A write past the file-size limit then fails with EFBIG, which the writer reports as it reports
// a full disk, instead of ending the program. Call before anything writes a file. The signal is
// caught by a handler that does nothing rather than ignored, so that the programs this one starts
// get it at its default.
void IgnoreFileSizeSignal();

// SIGTERM, SIGHUP and SIGINT are taken to the GUI thread's event loop (whichever loop runs, also
// a dialog's), where OnEnd runs once. A SIGINT that comes once an end was asked (a second Ctrl+C
// while the program ends, or while it is busy and its loop does not run) takes its default
// action and ends the program at once, so a user can always stop it from the terminal. A signal
// that was ignored when the program started stays ignored (nohup, a background job of a script).
// Needs the application object.
void WatchEndSignals(std::function<void()> OnEnd);

// True from the moment an end signal has come, before any event loop has taken it up: a long job
// that keeps the loop from running asks it to stop in time. Safe to ask from any thread.
bool EndAsked();

// True once an end signal has been taken up: from then on nothing may wait for the user.
bool EndingOnSignal();

// A write that the end on a signal had to make failed (its text went to the error output, if
// anywhere): the program's exit status says so.
void NoteFailedEnd();
bool EndFailed();

} // namespace app
