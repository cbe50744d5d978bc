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

// The logical DPI that QT_FONT_DPI gives for a device pixel ratio of 1.
constexpr double DpiOfRatioOne = 96;

// The advice for a ratio, in the words of the variables set: all of them QT_FONT_DPI, or any of
// the scale factors.
QString RatioAdvice(const QStringList &variables, double largest, bool positive) {
    const bool dpiOnly = std::all_of(variables.begin(), variables.end(), [](const QString &set) {
        return set.startsWith(QLatin1String("QT_FONT_DPI="));
    });
    if (dpiOnly && !positive)
        return QStringLiteral("a positive DPI such as 96 or 192");
    if (dpiOnly && largest > 0)
        return QStringLiteral("a DPI of at most %1 (a ratio of %2)")
            .arg(largest * DpiOfRatioOne)
            .arg(largest);
    if (dpiOnly)
        return QStringLiteral("a DPI such as 96 or 192");
    if (!positive)
        return QStringLiteral("a positive ratio such as 1 or 2");
    if (largest > 0)
        return QStringLiteral("a ratio of at most %1").arg(largest);
    return QStringLiteral("a ratio such as 1 or 2");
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

QStringList ScaleVariables() {
    QStringList set;
    for (const char *name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI"})
        if (!qEnvironmentVariableIsEmpty(name))
            set << QLatin1String(name) + u'=' + qEnvironmentVariable(name);
    return set;
}

namespace {

// The line of a ratio that cannot show the window, from the problem and the advice.
QString RatioProblemLine(const QString &screen, qreal ratio, const QString &problem,
                         const QString &advice, const QStringList &variables) {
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

QString Takes(const QSize &window, qreal ratio) {
    return QStringLiteral("at which its %1 x %2 pixels would take %3 on the display")
        .arg(window.width())
        .arg(window.height())
        .arg(DeviceSize(window, ratio));
}

} // namespace

QString RatioLine(const QString &screen, qreal ratio, const QSize &window,
                  const QStringList &variables) {
    const int longest = std::max(window.width(), window.height());
    QString problem;
    QString advice;
    if (!std::isfinite(ratio) || !(ratio > 0)) {
        problem = QStringLiteral("at which no window can be shown");
        advice = RatioAdvice(variables, 0, false);
    } else if (DeviceSide(longest, ratio) > LargestSide) {
        problem = Takes(window, ratio) +
                  QStringLiteral(", beyond the %1 a side that it can map").arg(LargestSide);
        advice = RatioAdvice(variables, std::floor(LargestSide / longest), true);
    } else if (DeviceSide(std::min(window.width(), window.height()), ratio) < 1) {
        problem = Takes(window, ratio);
        advice = RatioAdvice(variables, 0, true);
    } else {
        return {};
    }
    return RatioProblemLine(screen, ratio, problem, advice, variables);
}

qint64 PicturesBytes(qreal ratio, const QSize &window) {
    // The backing store, and the board's bitmap, which lies inside the window.
    return 2 * static_cast<qint64>(DeviceSide(window.width(), ratio)) *
           static_cast<qint64>(DeviceSide(window.height(), ratio)) * 4;
}

QString MemoryLine(const QString &screen, qreal ratio, const QSize &window, qint64 bytes,
                   const QStringList &variables) {
    const QString problem =
        Takes(window, ratio) +
        QStringLiteral(" and %1 MB of memory for its pictures, more than the game can have")
            .arg(QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 0));
    return RatioProblemLine(screen, ratio, problem, RatioAdvice(variables, 0, true), variables);
}
