// The game on X11: the loss of the X display, however it is found, ends the game with the
// prepared line (Messages.h).
#pragma once

#include <QString>

// From here until StopWatchingXDisplay, a write to the dead server and a crash on replies it
// never sent are the loss of the X display, said with the prepared line (docs/workarounds.md, W2
// and W3). Called before the application object, whose opening of the display can meet both.
void WatchXDisplay();
void StopWatchingXDisplay();

// Whether a message of Qt's says that its X connection broke (docs/workarounds.md, W4 and W1).
bool IsXLossMessage(const QString &message);
