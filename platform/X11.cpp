// The game's watch over its X display, through Xlib, which Qt's X11 platform uses too.
#include "X11.h"

#include "Messages.h"

#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

// Last: its macros (None, Bool) would change the names in Qt's headers.
#include <X11/Xlib.h>

namespace {

// Whether a crash is to be read as the loss of the display.
std::atomic<bool> Watching = false;

// Called by Xlib when one of its calls finds the connection broken, in place of its own handler
// that prints two lines; Xlib exits when a handler returns, so this one does not return.
// See docs/workarounds.md, entry W1.
int ReportXlibIOError(Display *) {
    EndWithPreparedLine();
}

// The local socket of the X server that DISPLAY names, for the check of a crash below; empty for
// a display elsewhere, which is not checked.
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

// The signals of a crash, and the actions in place before the program's own for them. SIGABRT
// is libX11's own assertion on a connection already gone (see docs/workarounds.md, entry W17).
constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGABRT};
struct sigaction CrashActionsBefore[std::size(CrashSignals)];

struct sigaction &ActionBefore(int signal) {
    std::size_t at = 0;
    while (at + 1 < std::size(CrashSignals) && CrashSignals[at] != signal)
        ++at;
    return CrashActionsBefore[at];
}

// Qt reads replies that a dead server never sent as if they had come, and can crash on them
// (while it makes its screens, say). See docs/workarounds.md, entry W3. A crash while the X server
// is gone is the loss of the display; any other goes on to the action that was in place (a core
// dump, or a sanitizer's report) when the handler returns and the faulting instruction runs again.
// A signal that another process sent, or an abort, comes only once: it is raised again, to be
// taken by that action once the handler returns.
void ReportCrashWithoutServer(int signal, siginfo_t *info, void *) {
    if (Watching && ServerGone())
        EndWithPreparedLine();
    sigaction(signal, &ActionBefore(signal), nullptr);
    if (info->si_code <= 0)
        raise(signal);
}

// See docs/workarounds.md, entry W2. A write to the dead server's socket raises SIGPIPE, whose
// default action would end the program without a word. Caught (not ignored, which programs started
// by Qt would inherit), the write fails with EPIPE instead, and the loss is found and said as any
// other.
void LeaveBrokenPipesToTheWriter(int) {}

void CatchBrokenPipes() {
    struct sigaction action {};
    action.sa_handler = LeaveBrokenPipesToTheWriter;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}

void WatchForCrashesWithoutServer() {
    ServerSocket = LocalServerSocket(qEnvironmentVariable("DISPLAY"));
    if (ServerSocket.empty())
        return;
    struct sigaction action {};
    action.sa_sigaction = ReportCrashWithoutServer;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (const int signal : CrashSignals)
        sigaction(signal, &action, &ActionBefore(signal));
}

} // namespace

std::string LocalServerSocket(const QString &display) {
    // A local display: an empty host or "unix", the display number, perhaps a screen's.
    const QString host = display.section(u':', 0, 0);
    const QString number = display.section(u':', 1).section(u'.', 0, 0);
    bool numbered = false;
    number.toUInt(&numbered);
    if ((!host.isEmpty() && host != QLatin1String("unix")) || !numbered || display.count(u':') != 1)
        return {};
    return "/tmp/.X11-unix/X" + number.toStdString();
}

// Qt's X11 platform puts a handler of its own in place as soon as it has connected, one that
// lets Xlib print its two lines and exit (see docs/workarounds.md, entry W1). This definition,
// exported from the program (platform/CMakeLists.txt), stands in for Xlib's in every library and
// keeps the program's.
extern "C" XIOErrorHandler XSetIOErrorHandler(XIOErrorHandler) {
    using TSetter = XIOErrorHandler (*)(XIOErrorHandler);
    static const auto xlibSetter =
        reinterpret_cast<TSetter>(dlsym(RTLD_NEXT, "XSetIOErrorHandler"));
    return xlibSetter ? xlibSetter(ReportXlibIOError) : nullptr;
}

// libX11 asserts on the state of its connection (xcb_io.c: "_XAllocID: Assertion `ret !=
// inval_id' failed" where resource ids are 32 bits wide) when a request comes after libxcb found
// the connection gone and before anything told Xlib so; its message would come before the line
// and its abort after it. See docs/workarounds.md, entry W17. Exported from the program
// (platform/CMakeLists.txt), this stands in for the C library's in every library: one of libX11's
// own failing while the server is gone is the loss of the display; any other goes on as before.
extern "C" void __assert_fail(const char *assertion, const char *file, unsigned int line,
                              const char *function) noexcept {
    using TAssertFail = void (*)(const char *, const char *, unsigned int, const char *);
    const std::string_view source = file ? file : "";
    if (Watching && source.ends_with("xcb_io.c") && ServerGone())
        EndWithPreparedLine();
    static const auto failed = reinterpret_cast<TAssertFail>(dlsym(RTLD_NEXT, "__assert_fail"));
    if (failed)
        failed(assertion, file, line, function);
    std::abort();
}

void WatchXDisplay() {
    Watching = true;
    XSetIOErrorHandler(ReportXlibIOError);
    CatchBrokenPipes();
    WatchForCrashesWithoutServer();
}

void StopWatchingXDisplay() {
    Watching = false;
}

// See docs/workarounds.md, entry W4. The warning reaches the session's handler under any logging
// rules only because LetDefaultWarningsThrough (Messages.cpp) turns the default category's
// warnings on whatever the rules say (as if "default.warning=true"); that filter goes with this
// entry and W5.
bool IsXLossMessage(const QString &message) {
    return message.startsWith(QLatin1String("The X11 connection broke"));
}
