#pragma once
// The programs this one starts.
class QProcess;

namespace platform {

// The program that process starts runs apart from this one, as a desktop starts a program:
// - in a session of its own, so that Ctrl+C in this program's terminal, or the terminal closing,
//   does not reach it (a mail program's compose window may outlive this program, unsent text
//   and all);
// - with every signal at its default and none blocked, whatever this process ignores, catches or
//   blocks for itself: a program that does not check its writes counts on the file-size limit
//   stopping it rather than leaving a file cut short.
// Every QProcess of the program goes through this before it starts.
void StartApart(QProcess& process);

} // namespace platform
