// The platform the game asks Qt for, and the lines that say why it could not start.
#include "Platform.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QStringList>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {

// Whether the session is a Wayland one, as Qt decides it: a Wayland display is named, or the
// session says so.
bool WaylandSession() {
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
}

// The platforms Qt tries, in order, without their options: QT_QPA_PLATFORM's list, or X (Qt's
// default here) when it is empty.
QStringList TriedPlatforms() {
    QString requested = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (requested.isEmpty())
        requested = QStringLiteral("xcb");
    QStringList names;
    for (const QString &entry : requested.split(u';', Qt::SkipEmptyParts))
        if (const QString name = entry.section(u':', 0, 0).toLower(); !name.isEmpty())
            names << name;
    return names;
}

// The Wayland display as libwayland looks for it, quoted.
QString WaylandDisplayName() {
    const QString name = qEnvironmentVariable("WAYLAND_DISPLAY");
    return u'"' + (name.isEmpty() ? QStringLiteral("wayland-0") : name) + u'"';
}

// The platforms that Qt's fatal message lists as installed; nothing if it lists none.
QStringList AvailablePlatforms(const QString &qtMessage) {
    static const QRegularExpression list(
        QStringLiteral("Available platform plugins are: ([^\\n]*)\\."));
    const QRegularExpressionMatch match = list.match(qtMessage);
    QStringList platforms;
    if (match.hasMatch())
        platforms = match.captured(1).split(QStringLiteral(", "), Qt::SkipEmptyParts);
    platforms.sort();
    return platforms;
}

// Why one platform did not start.
QString Reason(const QString &platform, const QStringList &available) {
    const bool installed = available.contains(platform);
    if (IsWaylandPlatform(platform) && !installed)
        return QStringLiteral(
                   "Qt's Wayland platform, for the Wayland display %1, is not installed; "
                   "install the Debian package qt6-wayland")
            .arg(WaylandDisplayName());
    if (IsWaylandPlatform(platform)) {
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") &&
            !qEnvironmentVariable("WAYLAND_DISPLAY").startsWith(u'/'))
            return QStringLiteral("cannot connect to the Wayland display %1: XDG_RUNTIME_DIR, the "
                                  "folder of its socket, is not set")
                .arg(WaylandDisplayName());
        return QStringLiteral("cannot connect to the Wayland display %1; check that its "
                              "compositor runs")
            .arg(WaylandDisplayName());
    }
    if (platform == QLatin1String("xcb") && !installed && !available.isEmpty())
        return QStringLiteral("Qt's X11 platform is not installed; install the Debian package "
                              "libqt6gui6");
    if (platform == QLatin1String("xcb") && qEnvironmentVariableIsEmpty("DISPLAY"))
        return QStringLiteral("no display is set (DISPLAY is empty); start the game from a "
                              "desktop session");
    if (platform == QLatin1String("xcb"))
        return QStringLiteral("cannot connect to the display \"%1\"; check that its X server runs "
                              "and accepts this user")
            .arg(qEnvironmentVariable("DISPLAY"));
    if (available.isEmpty())
        return QStringLiteral("Qt finds none of its platforms; reinstall the Debian package "
                              "libqt6gui6");
    if (!installed)
        return QStringLiteral("Qt has no platform \"%1\" (QT_QPA_PLATFORM names it; Qt has %2)")
            .arg(platform, available.join(QStringLiteral(", ")));
    return QStringLiteral("Qt's platform \"%1\" did not start; QT_LOGGING_RULES=\"qt.qpa.*=true\" "
                          "shows why")
        .arg(platform);
}

std::atomic<bool> WaylandMuted = false;

// libwayland's own log handler, which is vfprintf to standard error, unless muted.
__attribute__((format(printf, 1, 0))) void WaylandLog(const char *format, va_list arguments) {
    if (!WaylandMuted)
        std::vfprintf(stderr, format, arguments);
}

// Puts WaylandLog in place of libwayland's handler, in the library that the Wayland platform
// loads, loaded here first and kept; without the library there is no Wayland platform either and
// nothing to mute.
bool SetWaylandLogHandler() {
    using LogFunction = void (*)(const char *, va_list);
    void *library = dlopen("libwayland-client.so.0", RTLD_LAZY);
    void *symbol = library ? dlsym(library, "wl_log_set_handler_client") : nullptr;
    if (!symbol)
        return false;
    reinterpret_cast<void (*)(LogFunction)>(symbol)(WaylandLog);
    return true;
}

} // namespace

bool IsWaylandPlatform(const QString &platform) {
    return platform.startsWith(QLatin1String("wayland"));
}

bool OnWaylandPlatform() {
    return IsWaylandPlatform(QGuiApplication::platformName());
}

void ChoosePlatform() {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !WaylandSession())
        return;
    // Qt itself would take Wayland first. X is tried only where a display is named: without one
    // it cannot answer, and the line on failure then speaks of Wayland alone.
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "wayland" : "xcb;wayland");
}

void MuteWaylandLog(bool mute) {
    // Once set, the handler stays; unmuted, it writes what libwayland's own would.
    static bool handlerSet = false;
    if (mute && !handlerSet && !qEnvironmentVariableIsSet("QT_LOGGING_RULES")) {
        const QStringList tried = TriedPlatforms();
        if (std::any_of(tried.begin(), tried.end(), IsWaylandPlatform))
            handlerSet = SetWaylandLogHandler();
    }
    WaylandMuted = mute && handlerSet;
}

QString FailedStartLine(const QString &qtMessage) {
    static const QString prefix = QStringLiteral("cannot open the game's window: ");
    if (!qtMessage.contains(QLatin1String("no Qt platform plugin could be initialized")))
        return prefix + QStringLiteral("Qt stopped: ") + qtMessage.section(u'\n', 0, 0);
    const QStringList available = AvailablePlatforms(qtMessage);
    QStringList reasons;
    for (const QString &platform : TriedPlatforms())
        reasons << Reason(platform, available);
    reasons.removeDuplicates();
    return prefix + reasons.join(QStringLiteral("; and "));
}

QString NoScreenLine() {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("linuxfb"))
        return QStringLiteral("cannot open the game's window: Qt's platform \"linuxfb\" found no "
                              "screen, as no framebuffer device can be opened; check /dev/fb0 "
                              "(or the device that QT_QPA_PLATFORM names with fb=) and this "
                              "user's access to it");
    return QStringLiteral("cannot open the game's window: Qt's platform \"%1\" found no screen "
                          "to show it on")
        .arg(platform);
}
