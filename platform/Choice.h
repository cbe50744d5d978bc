// Which of Qt's platforms the game asks for, and the names of the displays it runs on.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The platforms Qt is to try, in order, without their options; where the user's QT_QPA_PLATFORM
// decides, its value as set (and then perhaps no platform at all, as in ";;;").
struct TPlatformChoice {
    QStringList platforms;
    QString usersValue;

    bool TriesWayland() const;
};

// Whether a platform name is one of Qt's Wayland platforms ("wayland", "wayland-egl", ...).
bool IsWaylandPlatform(const QString &platform);

// What the choice reads of the environment: QT_QPA_PLATFORM, WAYLAND_DISPLAY, XDG_SESSION_TYPE and
// DISPLAY; and of the machine, whether Qt's Wayland buffers show their colours true there (W18).
struct TPlatformSurroundings {
    QString qpaPlatform, waylandDisplay, sessionType, xDisplay;
    bool waylandTrueColours = true;

    static TPlatformSurroundings OfEnvironment();
};

// The user's QT_QPA_PLATFORM (its names as Qt reads them), else in a Wayland session with an X
// display named too Wayland where the compositor draws the title bars and X where it does not (or
// where Wayland would show the colours wrong), else Qt's default (X). The compositor is asked only
// where the answer decides. See docs/workarounds.md, entries W10 and W18.
TPlatformChoice ChoosePlatform(const TPlatformSurroundings &surroundings,
                               const std::function<bool()> &compositorDrawsTitleBars);

// The choice for the environment, handed to Qt where the game made it; call it before the
// application object.
TPlatformChoice ChoosePlatform();

// The display the program runs on, or would, as the user named it (WAYLAND_DISPLAY, else
// wayland-0, on Wayland; DISPLAY on X11), quoted; a description when it names none.
QString DisplayName(bool wayland);
