// What a screen reader is told the window's parts are. Qt exposes a plain QWidget window as a
// filler and a plain QFrame as a window frame; a screen reader then takes the panel around the
// focused control for its window, finds that "window" not active and says nothing of the focus.
#pragma once

// From now on the game's window is exposed as a window, and every plain frame (the panels, which
// draw the bevels) as a pane. Call once the application object exists, before the window is
// built.
void ExposeWindowRoles();
