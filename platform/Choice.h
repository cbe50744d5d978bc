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

// The user's QT_QPA_PLATFORM, else in a Wayland session with an X display named too Wayland where
// the compositor draws the title bars and X where it does not (or where Wayland would show the
// colours wrong), else Qt's default (X). Handed to Qt; call it before the application object.
// See docs/workarounds.md, entries W10 and W18.
TPlatformChoice ChoosePlatform();

// The display the program runs on, or would, as the user named it (WAYLAND_DISPLAY, else
// wayland-0, on Wayland; DISPLAY on X11), quoted; a description when it names none.
QString DisplayName(bool wayland);
