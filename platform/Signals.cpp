// Turns the ending signals into a quit of the event loop: the handler only writes a byte to a
// pipe, whose reading end the event loop watches.
#include "Signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>

namespace {

int SignalPipe[2] = {-1, -1};

constexpr std::array Endings{SIGTERM, SIGINT, SIGHUP};

// The ending signals that the program's starter set to be ignored, as nohup does with SIGHUP and
// a shell with SIGINT for a program in the background: they stay ignored.
sigset_t IgnoredFromTheStart;

sigset_t EndingSignals() {
    sigset_t endings;
    sigemptyset(&endings);
    for (const int signal : Endings)
        sigaddset(&endings, signal);
    return endings;
}

void NoteSignal(int) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = write(SignalPipe[1], &byte, 1);
}

} // namespace

void HoldEndingSignals() {
    sigemptyset(&IgnoredFromTheStart);
    for (const int signal : Endings) {
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            sigaddset(&IgnoredFromTheStart, signal);
    }
    const sigset_t endings = EndingSignals();
    pthread_sigmask(SIG_BLOCK, &endings, nullptr);
}

void QuitOnTermination() {
    const sigset_t endings = EndingSignals();
    // Without a pipe the signals are let through to their default action, which ends the game.
    if (pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        pthread_sigmask(SIG_UNBLOCK, &endings, nullptr);
        return;
    }
    auto *notifier =
        new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] { QCoreApplication::quit(); });
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : Endings)
        if (sigismember(&IgnoredFromTheStart, signal) != 1)
            sigaction(signal, &action, nullptr);
    pthread_sigmask(SIG_UNBLOCK, &endings, nullptr);
}
