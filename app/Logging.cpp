// The program's messages on standard error and the rules that keep Qt's quiet.
#include "Logging.h"

#include "Platform.h"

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
    // Qt's critical notes while it tries its platforms (a Wayland display it could not reach)
    // say in Qt's words what the game's own line says: with Qt's notes quiet, they are dropped.
    if (type == QtCriticalMsg && !qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        return;
    if (type != QtFatalMsg) {
        HandlerBefore(type, context, message);
        return;
    }
    SayLine(FailedStartLine(message));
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
    MuteWaylandLog(true);
}

TStartReport::~TStartReport() {
    MuteWaylandLog(false);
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
