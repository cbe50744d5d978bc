// The platform the game asks Qt for.
#include "Choice.h"

#include "Wayland.h"

#include <algorithm>

namespace {

// Whether the session is a Wayland one, as Qt decides it: a Wayland display is named, or the
// session says so.
bool WaylandSession() {
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
}

// QT_QPA_PLATFORM's list of platforms without their options, as Qt reads it.
QStringList RequestedPlatforms() {
    QStringList names;
    for (const QString &entry :
         qEnvironmentVariable("QT_QPA_PLATFORM").split(u';', Qt::SkipEmptyParts))
        if (const QString name = entry.section(u':', 0, 0).toLower(); !name.isEmpty())
            names << name;
    return names;
}

} // namespace

bool TPlatformChoice::TriesWayland() const {
    return std::any_of(platforms.begin(), platforms.end(), IsWaylandPlatform);
}

bool IsWaylandPlatform(const QString &platform) {
    return platform.startsWith(QLatin1String("wayland"));
}

// See docs/workarounds.md, entry W10.
TPlatformChoice ChoosePlatform() {
    if (const QStringList requested = RequestedPlatforms(); !requested.isEmpty())
        return {requested};
    // Qt's default here, where it is not told.
    if (!WaylandSession())
        return {{QStringLiteral("xcb")}};
    const QString wayland = QStringLiteral("wayland"), x = QStringLiteral("xcb");
    // Without an X display named, X cannot answer, and the line on failure speaks of Wayland
    // alone. Where Wayland would show the colours wrong (W18), X wherever it answers.
    const bool waylandFirst = WaylandShowsTrueColours() && CompositorDrawsDecorations();
    const TPlatformChoice choice = qEnvironmentVariableIsEmpty("DISPLAY")
                                       ? TPlatformChoice{{wayland}}
                                   : waylandFirst ? TPlatformChoice{{wayland, x}}
                                                  : TPlatformChoice{{x, wayland}};
    qputenv("QT_QPA_PLATFORM", choice.platforms.join(u';').toLatin1());
    return choice;
}

QString DisplayName(bool wayland) {
    if (wayland) {
        const QString name = qEnvironmentVariable("WAYLAND_DISPLAY");
        return u'"' + (name.isEmpty() ? QStringLiteral("wayland-0") : name) + u'"';
    }
    const QString name = qEnvironmentVariable("DISPLAY");
    return name.isEmpty() ? QStringLiteral("(none named)") : u'"' + name + u'"';
}
