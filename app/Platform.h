// Which of Qt's platforms the game starts on, and what it says when none of them starts.
#pragma once

#include <QString>

// Whether a platform name is one of Qt's Wayland platforms ("wayland", "wayland-egl", ...).
bool IsWaylandPlatform(const QString &platform);

// Whether the application object runs on a Wayland platform.
bool OnWaylandPlatform();

// In a Wayland session the game asks Qt for X first and for Wayland only where no X server
// answers: through XWayland its window keeps its place on the screen and the desktop's own title
// bar, which a Wayland client cannot ask for. Outside a Wayland session Qt's default (X) stays.
// A QT_QPA_PLATFORM of the user's decides alone. Called before the application object is made.
void ChoosePlatform();

// While muted, the lines that libwayland writes itself (a missing runtime folder, a compositor
// that cannot be reached) are dropped, as the game's own line says what went wrong; unmuted they
// go to standard error as before. QT_LOGGING_RULES keeps them on. Loads nothing unless a Wayland
// platform is about to be tried.
void MuteWaylandLog(bool mute);

// The line that says why none of the platforms Qt tried started, from the fatal message Qt gave
// (which lists the platforms it has).
QString FailedStartLine(const QString &qtMessage);

// The line that says that the platform started but found no screen to show the window on.
QString NoScreenLine();
