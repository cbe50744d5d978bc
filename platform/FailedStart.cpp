// The lines of a failed start. Qt says why no platform started only in the words of its fatal
// message, which the line is read from: see docs/workarounds.md, entry W7.
#include "FailedStart.h"

#include "Choice.h"

#include <QRegularExpression>

namespace {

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
            .arg(DisplayName(true));
    if (IsWaylandPlatform(platform)) {
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") &&
            !qEnvironmentVariable("WAYLAND_DISPLAY").startsWith(u'/'))
            return QStringLiteral("cannot connect to the Wayland display %1: XDG_RUNTIME_DIR, the "
                                  "folder of its socket, is not set")
                .arg(DisplayName(true));
        return QStringLiteral("cannot connect to the Wayland display %1; check that its "
                              "compositor runs")
            .arg(DisplayName(true));
    }
    if (platform == QLatin1String("xcb") && !installed && !available.isEmpty())
        return QStringLiteral("Qt's X11 platform is not installed; install the Debian package "
                              "libqt6gui6");
    if (platform == QLatin1String("xcb") && qEnvironmentVariableIsEmpty("DISPLAY"))
        return QStringLiteral("no display is set (DISPLAY is empty); start the game from a "
                              "desktop session");
    if (platform == QLatin1String("xcb"))
        return QStringLiteral("cannot connect to the display %1; check that its X server runs "
                              "and accepts this user")
            .arg(DisplayName(false));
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

} // namespace

QString FailedStartLine(const QString &qtMessage, const QStringList &tried,
                        const QString &usersValue) {
    static const QString prefix = QStringLiteral("cannot open the game's window: ");
    if (!qtMessage.contains(QLatin1String("no Qt platform plugin could be initialized")))
        return prefix + QStringLiteral("Qt stopped: ") + qtMessage.section(u'\n', 0, 0);
    const QStringList available = AvailablePlatforms(qtMessage);
    if (tried.isEmpty())
        return prefix + QStringLiteral("QT_QPA_PLATFORM=\"%1\" names no platform; unset it or "
                                       "name one of Qt's: %2")
                            .arg(usersValue, available.join(QStringLiteral(", ")));
    QStringList reasons;
    for (const QString &platform : tried)
        reasons << Reason(platform, available);
    reasons.removeDuplicates();
    return prefix + reasons.join(QStringLiteral("; and "));
}
