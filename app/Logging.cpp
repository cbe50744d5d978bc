// The program's messages on standard error and the rules that keep Qt's quiet.
#include "Logging.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QString>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

// The handler in place before TStartReport (Qt's own, unless someone installed another).
QtMessageHandler HandlerBefore = nullptr;

// The platform the program asked Qt for: QT_QPA_PLATFORM without its options, or empty for
// Qt's default.
QString RequestedPlatform() {
    return qEnvironmentVariable("QT_QPA_PLATFORM").section(QLatin1Char(':'), 0, 0);
}

// Whether the program runs, or is about to run, on X11 (Qt's default platform here).
bool OnX11() {
    QString platform = QGuiApplication::platformName();
    if (platform.isEmpty())
        platform = RequestedPlatform();
    return platform.isEmpty() || platform == QLatin1String("xcb");
}

void ReportFailedStart(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (type != QtFatalMsg) {
        HandlerBefore(type, context, message);
        return;
    }
    if (OnX11() && qEnvironmentVariableIsEmpty("DISPLAY"))
        SayLine(QStringLiteral("cannot open the game's window: no display is set (DISPLAY is "
                               "empty); start the game from a desktop session"));
    else if (OnX11())
        SayLine(QStringLiteral("cannot open the game's window: cannot connect to the display %1; "
                               "check that its X server runs and accepts this user")
                    .arg(DisplayDescription()));
    else
        SayLine(QStringLiteral("cannot open the game's window: Qt's platform \"%1\" did not start; "
                               "QT_LOGGING_RULES=\"qt.qpa.*=true\" shows why")
                    .arg(RequestedPlatform()));
    std::_Exit(1);
}

std::atomic<bool> InEventLoop = false;

void ReportExitFromEventLoop() {
    if (InEventLoop)
        SayLine(QStringLiteral("the connection to the display %1 was lost; the game has ended")
                    .arg(DisplayDescription()));
}

} // namespace

void SayLine(const QString &line) {
    std::fprintf(stderr, "vorbik: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

void QuietQtMessages() {
    if (qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        return;
    QLoggingCategory::setFilterRules(
        QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
}

TStartReport::TStartReport() {
    HandlerBefore = qInstallMessageHandler(ReportFailedStart);
}

TStartReport::~TStartReport() {
    qInstallMessageHandler(HandlerBefore);
    HandlerBefore = nullptr;
}

int RunEventLoop() {
    static const bool registered = std::atexit(ReportExitFromEventLoop) == 0;
    InEventLoop = registered;
    const int code = QGuiApplication::exec();
    InEventLoop = false;
    return code;
}

QString DisplayDescription() {
    const QString name = qEnvironmentVariable(OnX11() ? "DISPLAY" : "WAYLAND_DISPLAY");
    return name.isEmpty() ? QStringLiteral("(none named)") : u'"' + name + u'"';
}
