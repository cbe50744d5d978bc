// The program's messages on standard error and the rules that keep Qt's quiet.
#include "Logging.h"

#include "Platform.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QString>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#if __has_include(<unistd.h>)
#include <unistd.h>
#endif

#ifdef VORBIK_XLIB
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
// Last: its macros (None, Bool) would change the names in Qt's headers.
#include <X11/Xlib.h>
#endif

namespace {

// A line as written on standard error: after the program's name, in the locale's encoding.
QByteArray LineBytes(const QString &line) {
    return "vorbik: " + line.toLocal8Bit() + '\n';
}

// The handler in place before TStartReport (Qt's own, unless someone installed another).
QtMessageHandler HandlerBefore = nullptr;

// The platform the program asks Qt for first: the first of QT_QPA_PLATFORM's list without its
// options, or empty for Qt's default.
QString RequestedPlatform() {
    return qEnvironmentVariable("QT_QPA_PLATFORM")
        .section(QLatin1Char(';'), 0, 0)
        .section(QLatin1Char(':'), 0, 0);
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

// Whether a TLostDisplayReport is in force, the line it says (made when it starts, so that a
// signal handler can write it), and whether the line has been said.
std::atomic<bool> WatchingDisplay = false;
QByteArray LossLine;
std::atomic_flag LossSaid = ATOMIC_FLAG_INIT;

// Says the loss once and ends the program at once: no exit handlers or destructors run, since
// they could reach the broken connection again and print more. A second caller (another thread)
// waits for the first one's exit. Safe in a signal handler.
[[noreturn]] void EndForLostDisplay() {
#if __has_include(<unistd.h>)
    if (LossSaid.test_and_set()) {
        for (;;)
            pause();
    }
    for (qsizetype at = 0; at < LossLine.size();) {
        const ssize_t wrote = write(STDERR_FILENO, LossLine.constData() + at,
                                    static_cast<std::size_t>(LossLine.size() - at));
        if (wrote <= 0 && errno != EINTR)
            break;
        at += wrote > 0 ? wrote : 0;
    }
#else
    if (LossSaid.test_and_set()) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    }
    std::fputs(LossLine.constData(), stderr);
    std::fflush(stderr);
#endif
    std::_Exit(1);
}

// Qt calls exit(1) when its event reader finds the connection broken.
void ReportExitWhileWatching() {
    if (WatchingDisplay)
        EndForLostDisplay();
}

#ifdef VORBIK_XLIB
// Called by Xlib when one of its calls finds the connection broken, in place of its own handler
// that prints two lines; Xlib exits when a handler returns, so this one does not return.
int ReportXlibIOError(Display *) {
    EndForLostDisplay();
}

// The local socket of the X server that DISPLAY names (":N", ":N.S", "unix:N"), for the check of
// a crash below; empty for a display elsewhere, which is not checked.
std::string ServerSocket;

// Whether the X server is gone: it answers no request for a connection at its socket, in the
// abstract namespace (where Xlib looks first) or in the file system. A server that is dying may
// still have its socket accept one, so it must answer: any reply to the opening of a connection
// (even a refusal for want of authorisation) is an answer. Safe in a signal handler.
bool ServerGone() {
    if (ServerSocket.empty())
        return false;
    // The opening of a connection: little-endian ('l'), X11.0, without authorisation.
    const char opening[12] = {'l', 0, 11, 0};
    for (const bool abstract : {true, false}) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ServerSocket.copy(address.sun_path + (abstract ? 1 : 0), sizeof address.sun_path - 2);
        const auto length =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + (abstract ? 1 : 0) +
                                   ServerSocket.size() + (abstract ? 0 : 1));
        const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (probe < 0)
            return false;
        bool answered = false;
        if (connect(probe, reinterpret_cast<const sockaddr *>(&address), length) == 0 &&
            send(probe, opening, sizeof opening, MSG_NOSIGNAL) == sizeof opening) {
            pollfd reply{probe, POLLIN, 0};
            char byte = 0;
            answered = poll(&reply, 1, 3000) == 1 && read(probe, &byte, 1) == 1;
        }
        close(probe);
        if (answered)
            return false;
    }
    return true;
}

// The actions in place before the program's own for a crash.
struct sigaction SegvBefore, BusBefore;

// Qt reads replies that a dead server never sent as if they had come, and can crash on them
// (while it makes its screens, say). A crash while the X server is gone is the loss of the
// display; any other goes on to the action that was in place (a core dump, or a sanitizer's
// report) when the handler returns and the faulting instruction runs again.
void ReportCrashWithoutServer(int signal) {
    if (WatchingDisplay && ServerGone())
        EndForLostDisplay();
    sigaction(signal, signal == SIGSEGV ? &SegvBefore : &BusBefore, nullptr);
}

// A write to the dead server's socket raises SIGPIPE, whose default action would end the program
// without a word. Caught (not ignored, which programs started by Qt would inherit), the write
// fails with EPIPE instead, and the loss is found and said as any other.
void LeaveBrokenPipesToTheWriter(int) {}

void CatchBrokenPipes() {
    struct sigaction action {};
    action.sa_handler = LeaveBrokenPipesToTheWriter;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}

void WatchForCrashesWithoutServer() {
    // A local display: an empty host or "unix", the display number, perhaps a screen's.
    const QString display = qEnvironmentVariable("DISPLAY");
    const QString host = display.section(u':', 0, 0);
    const QString number = display.section(u':', 1).section(u'.', 0, 0);
    bool numbered = false;
    number.toUInt(&numbered);
    if ((!host.isEmpty() && host != QLatin1String("unix")) || !numbered || display.count(u':') != 1)
        return;
    ServerSocket = "/tmp/.X11-unix/X" + number.toStdString();
    struct sigaction action {};
    action.sa_handler = ReportCrashWithoutServer;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &SegvBefore);
    sigaction(SIGBUS, &action, &BusBefore);
}
#endif

} // namespace

#ifdef VORBIK_XLIB
// Qt's X11 platform puts a handler of its own in place as soon as it has connected, one that
// lets Xlib print its two lines and exit, and its first Xlib calls come before the application
// object stands. This definition, exported from the program (app/CMakeLists.txt), stands in for
// Xlib's in every library, and keeps the program's handler in place whichever one is asked for.
extern "C" XIOErrorHandler XSetIOErrorHandler(XIOErrorHandler) {
    using TSetter = XIOErrorHandler (*)(XIOErrorHandler);
    static const auto xlibSetter =
        reinterpret_cast<TSetter>(dlsym(RTLD_NEXT, "XSetIOErrorHandler"));
    return xlibSetter ? xlibSetter(ReportXlibIOError) : nullptr;
}
#endif

void SayLine(const QString &line) {
    std::fputs(LineBytes(line).constData(), stderr);
    std::fflush(stderr);
}

// The rules that keep Qt's debug, info and warning messages quiet.
constexpr char QuietRules[] = "*.debug=false\n*.info=false\n*.warning=false";

void QuietQtMessages() {
    if (qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        return;
    QLoggingCategory::setFilterRules(QString::fromLatin1(QuietRules));
}

namespace {

// The handler in place before TLostDisplayReport::PlatformStarted on Wayland.
QtMessageHandler HandlerBeforeWatch = nullptr;

// Qt's Wayland platform says that its connection broke in a warning of the default category and
// then ends the program with _exit, which no exit hook sees: the warning is the loss. The default
// category's other warnings are dropped here, as the quiet rules would, unless QT_LOGGING_RULES
// decides.
void ReportWaylandLoss(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    const bool quiet = !qEnvironmentVariableIsSet("QT_LOGGING_RULES");
    const bool loss = message.startsWith(QLatin1String("The Wayland connection"));
    if (!quiet || (!loss && type != QtWarningMsg))
        HandlerBeforeWatch(type, context, message);
    if (loss && WatchingDisplay)
        EndForLostDisplay();
}

} // namespace

TStartReport::TStartReport() {
    HandlerBefore = qInstallMessageHandler(ReportFailedStart);
    MuteWaylandLog(true);
}

TStartReport::~TStartReport() {
    MuteWaylandLog(false);
    qInstallMessageHandler(HandlerBefore);
    HandlerBefore = nullptr;
}

TLostDisplayReport::TLostDisplayReport() {
    LossLine = LineBytes(QStringLiteral("the connection to the display %1 was lost; the game has "
                                        "ended")
                             .arg(DisplayDescription()));
    static const bool registered = std::atexit(ReportExitWhileWatching) == 0;
    WatchingDisplay = registered;
#ifdef VORBIK_XLIB
    // In place before Qt opens the display: the opening makes round trips of its own.
    XSetIOErrorHandler(ReportXlibIOError);
    CatchBrokenPipes();
    WatchForCrashesWithoutServer();
#endif
}

void TLostDisplayReport::PlatformStarted() {
    if (!OnWaylandPlatform())
        return;
    LossLine = LineBytes(QStringLiteral("the connection to the Wayland display %1 was lost; the "
                                        "game has ended")
                             .arg(DisplayDescription()));
    // The warning that tells of the loss must reach the handler: the default category's warnings
    // are let through the quiet rules, and the handler drops the others.
    if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        QLoggingCategory::setFilterRules(QString::fromLatin1(QuietRules) +
                                         QStringLiteral("\ndefault.warning=true"));
    HandlerBeforeWatch = qInstallMessageHandler(ReportWaylandLoss);
}

TLostDisplayReport::~TLostDisplayReport() {
    WatchingDisplay = false;
    if (HandlerBeforeWatch)
        qInstallMessageHandler(HandlerBeforeWatch);
}

QString DisplayDescription() {
    const QString name = qEnvironmentVariable(OnX11() ? "DISPLAY" : "WAYLAND_DISPLAY");
    return name.isEmpty() ? QStringLiteral("(none named)") : u'"' + name + u'"';
}
