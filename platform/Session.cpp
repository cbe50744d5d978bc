// The phases of the program on its platform, and its one handler of Qt's messages.
#include "Session.h"

#include "Bus.h"
#include "Descriptors.h"
#include "Faces.h"
#include "FailedStart.h"
#include "Messages.h"
#include "ScreenMove.h"
#include "Screens.h"
#include "Signals.h"
#include "Wayland.h"
#include "X11.h"

#include <QGuiApplication>

#include <atomic>

namespace {

// The handler in place before the session's (Qt's own, unless someone installed another).
QtMessageHandler HandlerBefore = nullptr;
// The platforms tried, for the line of a failed start.
TPlatformChoice Tried;
// Until the application object stands: a fatal message of Qt's is the failed start.
std::atomic<bool> Starting = false;
// While the session lasts: Qt's word of a lost connection is the display's loss.
std::atomic<bool> Watching = false;

QString LossLine(bool wayland) {
    return QStringLiteral("the connection to the %1display %2 was lost; the game has ended")
        .arg(wayland ? QStringLiteral("Wayland ") : QString(), DisplayName(wayland));
}

// Qt's fatal message at start-up and its word of a broken connection end the game with its line,
// whatever the logging rules (see docs/workarounds.md, entries W7, W4, W5). The default
// category's warnings that the rules would not show are dropped, and so, under the quiet rules,
// are Qt's critical notes at start-up; the rest goes on. Qt calls it from its own frames, where
// no exception may arrive: a note that cannot be handled (out of memory: the lines and the checks
// allocate) is dropped, and a fatal one still ends the program, as Qt aborts after it.
void HandleQtMessage(QtMsgType type, const QMessageLogContext &context,
                     const QString &message) noexcept {
    try {
        if (type == QtFatalMsg && Starting)
            EndWithLine(FailedStartLine(message, Tried.platforms, Tried.usersValue));
        if (Watching && type == QtWarningMsg && IsWaylandLossMessage(message))
            EndWithLine(LossLine(true));
        if (Watching && type == QtWarningMsg && IsXLossMessage(message))
            EndWithPreparedLine();
        if (!MessageShown(type, context.category) ||
            (!UserLoggingRules() && type == QtCriticalMsg && Starting))
            return;
        HandlerBefore(type, context, message);
    } catch (...) {
    }
}

// What comes before anything else: descriptors that nothing can take from the terminal, the
// ending signals caught, then the platform chosen (which may connect to the compositor).
TPlatformChoice FirstSteps() {
    OpenClosedStandardDescriptors();
    CatchEndingSignals();
    return ChoosePlatform();
}

bool OnWayland() {
    return IsWaylandPlatform(QGuiApplication::platformName());
}

} // namespace

TPlatformSession::TPlatformSession() : choice(FirstSteps()) {
    StartNoSessionBus();
    QuietQtMessages();
    Tried = choice;
    Starting = true;
    HandlerBefore = qInstallMessageHandler(HandleQtMessage);
    MuteWaylandLog(true, choice.TriesWayland());
    PrepareEndingLine(LossLine(false));
    Watching = true;
    WatchXDisplay();
}

TPlatformSession::~TPlatformSession() {
    Watching = false;
    StopWatchingXDisplay();
    qInstallMessageHandler(HandlerBefore);
}

void TPlatformSession::ApplicationMade() {
    Starting = false;
    MuteWaylandLog(false, choice.TriesWayland());
    EndWithoutScreen();
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        StopWatchingXDisplay();
    if (OnWayland())
        ChooseWaylandClientBuffers();
}

void TPlatformSession::BeforeFirstWindow(const QSize &window) {
    EndBelowFifteenBits();
    EndAtRatioWithoutWindow(window);
    EndWithoutPicturesMemory(window);
    if (const QString line = MissingFacesLine(); !line.isEmpty())
        SayLine(line);
}

void TPlatformSession::WindowShown() {
    QuitOnTermination();
    // See docs/workarounds.md, entry W16.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        KeepFixedSizesAcrossScreens();
}

int TPlatformSession::EventLoopEnded(int code) {
    EventLoopDone();
    if (OnWayland())
        EndBeforeWaylandTeardown(code);
    return code;
}
