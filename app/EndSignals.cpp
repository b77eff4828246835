#include "app/EndSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace app {

namespace {

// The signal handler only writes a byte into this pipe; the event loop reads it.
int g_endPipe[2] = {-1, -1};
bool g_ending = false;

extern "C" void OnEndSignal(int sig)
{
    const int saved = errno;
    const char byte = static_cast<char>(sig);
    // A full pipe already holds a request to end.
    [[maybe_unused]] const ssize_t n = ::write(g_endPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

void IgnoreFileSizeSignal()
{
    struct sigaction action{};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGXFSZ, &action, nullptr);
}

void WatchEndSignals(std::function<void()> OnEnd)
{
    if (g_endPipe[0] < 0 && ::pipe2(g_endPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(g_endPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [OnEnd = std::move(OnEnd)] {
        char bytes[64];
        while (::read(g_endPipe[0], bytes, sizeof bytes) > 0) {
        }
        if (g_ending) return;
        g_ending = true;
        if (OnEnd) OnEnd();
    });
    struct sigaction action{};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

bool EndingOnSignal() { return g_ending; }

bool EndAsked()
{
    if (g_ending) return true;
    if (g_endPipe[0] < 0) return false;
    // The byte stays in the pipe for the event loop.
    pollfd waiting{g_endPipe[0], POLLIN, 0};
    return ::poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLIN);
}

} // namespace app
