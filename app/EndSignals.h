#pragma once
// Signals from outside that would end the program without a word: a write past the file-size
// limit (SIGXFSZ), and the requests to end of a log-out, a closed terminal or `kill` (SIGHUP,
// SIGTERM).
#include <functional>

namespace app {

// A write past the file-size limit then fails with EFBIG, which the writer reports as it reports
// a full disk, instead of ending the program. Call before anything writes a file.
void IgnoreFileSizeSignal();

// SIGTERM and SIGHUP are taken to the GUI thread's event loop (whichever loop runs, also a
// dialog's), where OnEnd runs once. Needs the application object.
void WatchEndSignals(std::function<void()> OnEnd);

// True once an end signal has been taken up: from then on nothing may wait for the user.
bool EndingOnSignal();

// True once an end signal has come, also while the event loop has not yet taken it up (work that
// keeps the loop busy, such as a print job, asks this to stop in time).
bool EndAsked();

} // namespace app
