// Turns the ending signals into an end of the game with exit code 0: while it starts, at once;
// once the event loop runs, as a quit of the loop, the handler only writing a byte to a pipe
// whose reading end the loop watches.
#include "Signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>

namespace {

int SignalPipe[2] = {-1, -1};

constexpr std::array Endings{SIGTERM, SIGINT, SIGHUP};

// How long the event loop has to end once it was asked to, before the program ends without it.
constexpr unsigned int LoopEndSeconds = 1;

// Whether the event loop takes the signals; until then they end the program at once.
std::atomic<bool> LoopTakes = false;
// Whether a signal has asked the running loop to end.
std::atomic_flag EndAsked = ATOMIC_FLAG_INIT;

static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");

sigset_t EndingSignals() {
    sigset_t endings;
    sigemptyset(&endings);
    for (const int signal : Endings)
        sigaddset(&endings, signal);
    return endings;
}

// Ends the program where the loop did not end in time. Safe in a signal handler.
void EndWithoutTheLoop(int) {
    _exit(0);
}

void NoteSignal(int) {
    if (!LoopTakes)
        _exit(0);
    // The pipe does not block: a full one already holds the loop's wake-up.
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = write(SignalPipe[1], &byte, 1);
    if (!EndAsked.test_and_set())
        alarm(LoopEndSeconds);
}

} // namespace

void CatchEndingSignals() {
    // Without a pipe the loop cannot be told, and the signals end the program as they do while
    // it starts.
    if (pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        SignalPipe[0] = SignalPipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : Endings) {
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
            sigaction(signal, &action, nullptr);
    }
    struct sigaction alarmAction {};
    alarmAction.sa_handler = EndWithoutTheLoop;
    sigemptyset(&alarmAction.sa_mask);
    sigaction(SIGALRM, &alarmAction, nullptr);
}

void QuitOnTermination() {
    const sigset_t endings = EndingSignals();
    if (SignalPipe[0] >= 0) {
        auto *notifier =
            new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier, &QSocketNotifier::activated, [] { QCoreApplication::quit(); });
        LoopTakes = true;
    }
    // One that the starter held is taken now, by the loop.
    pthread_sigmask(SIG_UNBLOCK, &endings, nullptr);
}

void EventLoopDone() {
    alarm(0);
}
