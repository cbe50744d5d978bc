// The checks of the screens before the first window, and their lines.
#include "Screens.h"

#include "Choice.h"
#include "Memory.h"
#include "Messages.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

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

// See docs/workarounds.md, entry W11.
void EndWithoutScreen() {
    if (!QGuiApplication::primaryScreen())
        EndWithLine(NoScreenLine(QGuiApplication::platformName()));
}

// See docs/workarounds.md, entry W12.
void EndBelowFifteenBits() {
    if (const QScreen *screen = QGuiApplication::primaryScreen(); screen->depth() < 15)
        EndWithLine(ColourDepthLine(DisplayName(IsWaylandPlatform(QGuiApplication::platformName())),
                                    screen->depth()));
}

// See docs/workarounds.md, entry W14.
void EndAtRatioWithoutWindow(const QSize &window) {
    const QStringList variables = ScaleVariables();
    for (const QScreen *screen : QGuiApplication::screens())
        if (const QString line =
                RatioLine(screen->name(), screen->devicePixelRatio(), window, variables);
            !line.isEmpty())
            EndWithLine(line);
}

// See docs/workarounds.md, entry W20.
void EndWithoutPicturesMemory(const QSize &window) {
    const QStringList variables = ScaleVariables();
    for (const QScreen *screen : QGuiApplication::screens()) {
        const qreal ratio = screen->devicePixelRatio();
        if (const qint64 bytes = PicturesBytes(ratio, window); !MemoryCanBeHad(bytes))
            EndWithLine(MemoryLine(screen->name(), ratio, window, bytes, variables));
    }
}
