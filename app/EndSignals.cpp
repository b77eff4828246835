#include "app/EndSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "platform/Printing.h"

namespace app {

namespace {

// The signal handler only writes a byte into this pipe; the event loop reads it.
int g_endPipe[2] = {-1, -1};
bool g_ending = false;
bool g_failed = false;
// Set by the handler, read by any thread.
std::atomic<bool> g_endAsked{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set in a signal handler");

extern "C" void OnEndSignal(int sig)
{
    const int saved = errno;
    if (sig == SIGINT && g_endAsked.load()) {
        // Ctrl+C again: whoever pressed it will not wait for the end. SIGINT is blocked while its
        // handler runs, so the signal raised here comes as soon as the handler returns. A print
        // that went straight into its file leaves it cut: the last word says which.
        platform::SayPrintTargetCut();
        struct sigaction action{};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, nullptr);
        ::raise(SIGINT);
        errno = saved;
        return;
    }
    g_endAsked.store(true);
    const char byte = static_cast<char>(sig);
    // A full pipe already holds a request to end.
    [[maybe_unused]] const ssize_t n = ::write(g_endPipe[1], &byte, 1);
    errno = saved;
}

extern "C" void OnFileSizeSignal(int) {}

} // namespace

void IgnoreFileSizeSignal()
{
    struct sigaction action{};
    action.sa_handler = OnFileSizeSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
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
    for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
        struct sigaction before{};
        if (::sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        ::sigaction(sig, &action, nullptr);
    }
}

bool EndAsked() { return g_endAsked.load(); }

bool EndingOnSignal() { return g_ending; }

void NoteFailedEnd() { g_failed = true; }

bool EndFailed() { return g_failed; }

} // namespace app
