// The platform the game asks Qt for.
#include "Choice.h"

#include "Wayland.h"

#include <algorithm>

namespace {

// QT_QPA_PLATFORM's list of platforms without their options, as Qt reads it: entries apart by
// ';', the name the first of an entry's parts apart by ':', empty parts skipped.
QStringList RequestedPlatforms(const QString &value) {
    QStringList names;
    for (const QString &entry : value.split(u';', Qt::SkipEmptyParts))
        if (const QString name = entry.split(u':', Qt::SkipEmptyParts).value(0).toLower();
            !name.isEmpty())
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

TPlatformSurroundings TPlatformSurroundings::OfEnvironment() {
    return {qEnvironmentVariable("QT_QPA_PLATFORM"), qEnvironmentVariable("WAYLAND_DISPLAY"),
            qEnvironmentVariable("XDG_SESSION_TYPE"), qEnvironmentVariable("DISPLAY"),
            WaylandShowsTrueColours()};
}

// See docs/workarounds.md, entry W10.
TPlatformChoice ChoosePlatform(const TPlatformSurroundings &surroundings,
                               const std::function<bool()> &compositorDrawsTitleBars) {
    if (!surroundings.qpaPlatform.isEmpty())
        return {RequestedPlatforms(surroundings.qpaPlatform), surroundings.qpaPlatform};
    const QString wayland = QStringLiteral("wayland"), x = QStringLiteral("xcb");
    // Whether the session is a Wayland one, as Qt decides it: a Wayland display is named, or
    // the session says so. Qt's default elsewhere, where it is not told, is X.
    if (surroundings.waylandDisplay.isEmpty() &&
        surroundings.sessionType != QLatin1String("wayland"))
        return {{x}, {}};
    // Without an X display named, X cannot answer, and the line on failure speaks of Wayland
    // alone. Where Wayland would show the colours wrong (W18), X wherever it answers.
    if (surroundings.xDisplay.isEmpty())
        return {{wayland}, {}};
    return surroundings.waylandTrueColours && compositorDrawsTitleBars()
               ? TPlatformChoice{{wayland, x}, {}}
               : TPlatformChoice{{x, wayland}, {}};
}

TPlatformChoice ChoosePlatform() {
    const TPlatformSurroundings surroundings = TPlatformSurroundings::OfEnvironment();
    const TPlatformChoice choice = ChoosePlatform(surroundings, CompositorDrawsDecorations);
    // Qt's own default would try Wayland first in a Wayland session.
    if (choice.usersValue.isEmpty() && choice.platforms != QStringList{QStringLiteral("xcb")})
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
