// The platform wing's hooks where the game is built for a system other than Linux: no X11 or
// Wayland of the game's own to watch, no POSIX signals, no session bus to keep from starting. They
// keep the Linux rooms' declarations, so that the rest of the wing is the same everywhere.
#include "Bus.h"
#include "Descriptors.h"
#include "Memory.h"
#include "Signals.h"
#include "Wayland.h"
#include "X11.h"

#include <cstdlib>

void WatchXDisplay() {}
void StopWatchingXDisplay() {}
bool IsXLossMessage(const QString &) {
    return false;
}
std::string LocalServerSocket(const QString &) {
    return {};
}

void MuteWaylandLog(bool, bool) {}
bool CompositorDrawsDecorations() {
    return false;
}
bool WaylandShowsTrueColours() {
    return true;
}
void ChooseWaylandClientBuffers() {}
bool IsWaylandLossMessage(const QString &) {
    return false;
}
void EndBeforeWaylandTeardown(int code) {
    std::exit(code);
}

void CatchEndingSignals() {}
void QuitOnTermination() {}
void EventLoopDone() {}
void OpenClosedStandardDescriptors() {}
bool MemoryCanBeHad(qint64) {
    return true;
}
std::optional<TBusSocket> FirstBusSocket(const QString &) {
    return std::nullopt;
}
TBusAnswer AskBus(const TBusSocket &, int) {
    return TBusAnswer::Unreachable;
}
void StartNoSessionBus() {}
