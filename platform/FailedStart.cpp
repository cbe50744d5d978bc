// The lines of a failed start. Qt says why no platform started only in the words of its fatal
// message, which the line is read from: see docs/workarounds.md, entry W7.
#include "FailedStart.h"

#include "Choice.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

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

// The largest side of a window in device pixels: X11's protocol limit (a window's width and
// height are 16-bit signed). No platform maps a larger one usefully, and the backing store of
// even that one is gigabytes, so the game keeps to it everywhere.
constexpr double LargestSide = 32767;

// Qt's variables that set the device pixel ratio, as the user set them ("QT_SCALE_FACTOR=-1").
QStringList ScaleVariables() {
    QStringList set;
    for (const char *name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS"})
        if (!qEnvironmentVariableIsEmpty(name))
            set << QLatin1String(name) + u'=' + qEnvironmentVariable(name);
    return set;
}

// A side of the window in device pixels, rounded as Qt rounds a window's size.
double DeviceSide(int side, qreal ratio) {
    return std::round(side * ratio);
}

QString DeviceSize(const QSize &window, qreal ratio) {
    return QStringLiteral("%1 x %2").arg(
        QString::number(DeviceSide(window.width(), ratio), 'g', 12),
        QString::number(DeviceSide(window.height(), ratio), 'g', 12));
}

} // namespace

QString FailedStartLine(const QString &qtMessage, const QStringList &tried) {
    static const QString prefix = QStringLiteral("cannot open the game's window: ");
    if (!qtMessage.contains(QLatin1String("no Qt platform plugin could be initialized")))
        return prefix + QStringLiteral("Qt stopped: ") + qtMessage.section(u'\n', 0, 0);
    const QStringList available = AvailablePlatforms(qtMessage);
    QStringList reasons;
    for (const QString &platform : tried)
        reasons << Reason(platform, available);
    reasons.removeDuplicates();
    return prefix + reasons.join(QStringLiteral("; and "));
}

QString NoScreenLine(const QString &platform) {
    if (platform == QLatin1String("linuxfb"))
        return QStringLiteral("cannot open the game's window: Qt's platform \"linuxfb\" found no "
                              "screen, as no framebuffer device can be opened; check /dev/fb0 "
                              "(or the device that QT_QPA_PLATFORM names with fb=) and this "
                              "user's access to it");
    return QStringLiteral("cannot open the game's window: Qt's platform \"%1\" found no screen "
                          "to show it on")
        .arg(platform);
}

QString ColourDepthLine(const QString &display, int depth) {
    return QStringLiteral("the display %1 has a colour depth of %2 bits, which the game cannot "
                          "draw at; use a display of 16 or 24 bits")
        .arg(display)
        .arg(depth);
}

QString RatioLine(const QString &screen, qreal ratio, const QSize &window) {
    const int longest = std::max(window.width(), window.height());
    const QString takes = QStringLiteral("at which its %1 x %2 pixels would take %3 on the display")
                              .arg(window.width())
                              .arg(window.height())
                              .arg(DeviceSize(window, ratio));
    QString problem;
    QString advice;
    if (!std::isfinite(ratio) || !(ratio > 0)) {
        problem = QStringLiteral("at which no window can be shown");
        advice = QStringLiteral("a positive ratio such as 1 or 2");
    } else if (DeviceSide(longest, ratio) > LargestSide) {
        problem = takes + QStringLiteral(", beyond the %1 a side that it can map").arg(LargestSide);
        advice = QStringLiteral("a ratio of at most %1").arg(std::floor(LargestSide / longest));
    } else if (DeviceSide(std::min(window.width(), window.height()), ratio) < 1) {
        problem = takes;
        advice = QStringLiteral("a ratio such as 1 or 2");
    } else {
        return {};
    }
    const QStringList variables = ScaleVariables();
    if (variables.isEmpty())
        return QStringLiteral("cannot open the game's window: the screen \"%1\" has a device pixel "
                              "ratio of %2, %3; check the display's scale setting")
            .arg(screen, QString::number(ratio), problem);
    return QStringLiteral("cannot open the game's window: %1 %2 the device pixel ratio %3, %4; "
                          "unset %5 or set %6")
        .arg(variables.join(QStringLiteral(" and ")),
             variables.size() > 1 ? QStringLiteral("make") : QStringLiteral("makes"),
             QString::number(ratio), problem,
             variables.size() > 1 ? QStringLiteral("them") : QStringLiteral("it"), advice);
}
