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

void NoteSignal(int) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = write(SignalPipe[1], &byte, 1);
}

} // namespace

void QuitOnTermination() {
    if (pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier =
        new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] { QCoreApplication::quit(); });
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigset_t endings;
    sigemptyset(&endings);
    for (const int signal : std::array{SIGTERM, SIGINT, SIGHUP}) {
        sigaction(signal, &action, nullptr);
        sigaddset(&endings, signal);
    }
    sigprocmask(SIG_UNBLOCK, &endings, nullptr);
}
