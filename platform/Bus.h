// The game and the desktop's session bus.
#pragma once

// Where the environment names no session bus and the user has none at its usual socket
// ($XDG_RUNTIME_DIR/bus), tells D-Bus that there is none, so that Qt's first look for the bus
// (its accessibility bridge, and from Qt 6.8 its desktop services) starts no bus daemon of its
// own for the X display, which would outlive the game. A bus that the environment names, even
// "autolaunch:", is left to D-Bus. See docs/workarounds.md, entry W15. Called before the
// application object, while the program has one thread.
void StartNoSessionBus();
