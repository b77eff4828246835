#include "platform/ChildProcess.h"

#include <QProcess>
#include <csignal>
#include <unistd.h>

namespace platform {

namespace {

// Runs in the child between fork and exec: only calls that are safe there.
void Apart()
{
    ::setsid();
    struct sigaction action{};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    // A caught signal falls back to its default at exec anyway; an ignored one would stay ignored.
    // The two that cannot be changed, and those the C library keeps for itself, refuse quietly.
    for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &action, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

} // namespace

void StartApart(QProcess& process) { process.setChildProcessModifier(Apart); }

} // namespace platform
