// What a screen reader is told the window's parts are. Qt exposes a plain QWidget window as a
// filler and a plain QFrame as a window frame; a screen reader then takes the panel around the
// focused control for its window, finds that "window" not active and says nothing of the focus.
#pragma once

class QWidget;

// From now on the game's window is exposed as a window, the board as an image, and every plain
// frame (the panels, which draw the bevels) as a pane. Call once the application object exists,
// before the window is built.
void ExposeWindowRoles();

// Tells a screen reader the window's new accessible name as a notification of the window's,
// which it says whatever control has the focus, where Qt's accessibility bridge sends the change
// of a name without the name (Qt 6.4; ledger entry A12). For a change that no move of the focus
// and no activation of the window tells.
void AnnounceNewNameWhereQtLosesIt(QWidget &window);
