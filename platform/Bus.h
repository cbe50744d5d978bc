// The game and the desktop's session bus.
#pragma once

#include <QString>

#include <optional>
#include <string>

// The local socket that a D-Bus address reaches first: its first entry's unix:path= or
// unix:abstract=, unescaped; none for another transport (tcp:, autolaunch:, ...) or a malformed
// entry.
struct TBusSocket {
    std::string name;
    bool abstract = false;
};
std::optional<TBusSocket> FirstBusSocket(const QString &address);

// Whether a bus at the socket answers the opening of a connection within the time given: Yes; No
// where it takes the connection and says nothing; Unreachable where nothing takes it, which D-Bus
// itself finds at once. Safe to call while the program has one thread.
enum class TBusAnswer { Yes, No, Unreachable };
TBusAnswer AskBus(const TBusSocket &socket, int milliseconds);

// Where the environment names no session bus and the user has none at its usual socket
// ($XDG_RUNTIME_DIR/bus), tells D-Bus that there is none, so that Qt's first look for the bus
// (its accessibility bridge, and from Qt 6.8 its desktop services) starts no bus daemon of its
// own for the X display, which would outlive the game. A bus that is named or found there, but
// takes the connection and does not answer within a second, is set aside the same way, with a
// line that says so: Qt would wait on it without end. Any other bus that the environment names,
// even "autolaunch:", is left to D-Bus. See docs/workarounds.md, entries W15 (NoSessionBusToJoin)
// and W19 (SilentSessionBus). Called before the application object, while the program has one
// thread.
void StartNoSessionBus();
