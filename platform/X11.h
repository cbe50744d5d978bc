// The game on X11: the loss of the X display, however it is found, ends the game with the
// prepared line (Messages.h).
#pragma once

#include <QString>

#include <string>

// From here until StopWatchingXDisplay, the loss of the X display ends the game with the
// prepared line: an Xlib call that finds the connection broken, a write to the dead server, a
// crash on replies it never sent, libX11's assertion once it is gone (docs/workarounds.md, W1
// to W3, W17). Called before the application object, as Qt's opening of the display makes round
// trips of its own.
void WatchXDisplay();
void StopWatchingXDisplay();

// Whether a message of Qt's says that its X connection broke (docs/workarounds.md, W4). Qt says
// it as a warning of the default category, which reaches the program's handler under any logging
// rules only because QuietQtMessages lets those warnings through.
bool IsXLossMessage(const QString &message);

// The file-system socket of the local X server that a display name reaches (":N", ":N.S",
// "unix:N"): "/tmp/.X11-unix/XN" (its abstract twin has the same name); empty for a display
// elsewhere (another host, a malformed name).
std::string LocalServerSocket(const QString &display);
