#pragma once
// The programs this one starts.
class QProcess;

namespace platform {

// The program that process starts gets every signal at its default and none blocked, as a shell
// starts it, whatever this process ignores, catches or blocks for itself: a program that does not
// check its writes counts on the file-size limit stopping it rather than leaving a file cut short.
// Every QProcess of the program goes through this before it starts.
void UseDefaultSignals(QProcess& process);

} // namespace platform
