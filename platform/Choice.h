// Which of Qt's platforms the game asks for, and the names of the displays it runs on.
#pragma once

#include <QString>
#include <QStringList>

// The platforms Qt is to try, in order, without their options.
struct TPlatformChoice {
    QStringList platforms;

    bool TriesWayland() const;
};

// Whether a platform name is one of Qt's Wayland platforms ("wayland", "wayland-egl", ...).
bool IsWaylandPlatform(const QString &platform);

// A user's QT_QPA_PLATFORM decides alone. Otherwise, in a Wayland session where an X server is
// named too, the game takes Wayland where the compositor draws the title bars, and X (XWayland)
// where it does not: Qt's own frame is the worse one (see docs/workarounds.md, entry W10).
// Elsewhere Qt's default (X) stays. The choice is handed to Qt; call it before the application
// object.
TPlatformChoice ChoosePlatform();

// The display the program runs on, or would, as the user named it (WAYLAND_DISPLAY, else
// wayland-0, on Wayland; DISPLAY on X11), quoted; a description when it names none.
QString DisplayName(bool wayland);
