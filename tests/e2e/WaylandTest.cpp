// The real program natively on Wayland: a headless compositor of the test's own and the game on
// Qt's Wayland platform with no X display at all. Under weston, which draws no title bars, the
// compositor's protocol log shows the game's surface appear and what the game asked of it;
// weston's screenshooter reads the screen. Weston never asks a client to close, and it takes no
// input from a test, so the game is closed the way a screen reader user would close it: its exit
// button pressed over the accessibility bus. Under sway, which draws the title bars of the
// windows that ask it to, sway's window tree shows the window and sway closes it.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QtEndian>

// After GoogleTest and Qt, whose names X11's macros (None, Bool, Status) would replace.
#include "Compositors.h"
#include "GameUnderTest.h"
#include "StartUpMoments.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>

namespace {

namespace fs = std::filesystem;

const std::string Caption =
    "　　　　　　　　　　　　　　　　　　　　　　　　　　　　　　　パズルゲーム　ゾボ";

// A line of the compositor's protocol log split into the client that caused it and its message,
// a request ("rq") or an event sent to it ("ev"), without the time stamp: "rq
// xdg_toplevel@14.set_title(...)". weston 13 and later put "(PID n) " between the two
// (docs/workarounds.md, entry V2).
std::optional<std::pair<std::string, std::string>> ProtocolLine(const std::string &line) {
    static const std::string marker = "[proto] client ";
    const auto at = line.find(marker);
    if (at == std::string::npos)
        return std::nullopt;
    const auto start = at + marker.size(), end = line.find(' ', start);
    if (end == std::string::npos)
        return std::nullopt;
    auto message = end + 1;
    if (line.compare(message, 5, "(PID ") == 0) {
        const auto close = line.find(") ", message);
        if (close == std::string::npos)
            return std::nullopt;
        message = close + 2;
    }
    return std::pair{line.substr(start, end - start), line.substr(message)};
}

// The compositor's log lines that one client caused, as ProtocolLine gives their messages.
std::vector<std::string> ClientMessages(const std::string &log, const std::string &client) {
    std::vector<std::string> messages;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (const auto parsed = ProtocolLine(line); parsed && parsed->first == client)
            messages.push_back(parsed->second);
    return messages;
}

// The client that gave a top-level surface the game's caption, or an empty name.
std::string GameClient(const std::string &log) {
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (const auto parsed = ProtocolLine(line);
            parsed && parsed->second.find(".set_title(\"" + Caption) != std::string::npos)
            return parsed->first;
    return {};
}

// Whether one of the messages holds the part given, and the second part too when one is given.
bool Has(const std::vector<std::string> &messages, const std::string &part,
         const std::string &second = {}) {
    return std::any_of(messages.begin(), messages.end(), [&](const std::string &message) {
        return message.find(part) != std::string::npos && message.find(second) != std::string::npos;
    });
}

// The accessibility bus as a screen reader sees it: reached through the session bus, it lists
// the programs that show accessible objects and lets their objects be read and acted on.
class TAccessibility {
public:
    explicit TAccessibility(const std::string &sessionAddress) {
        const QDBusConnection session = QDBusConnection::connectToBus(
            QString::fromStdString(sessionAddress), QStringLiteral("vorbik-test-session"));
        const QDBusMessage reply =
            session.call(QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus",
                                                        "org.a11y.Bus", "GetAddress"),
                         QDBus::Block, CallTimeout);
        QDBusConnection::disconnectFromBus(QStringLiteral("vorbik-test-session"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        bus.emplace(QDBusConnection::connectToBus(reply.arguments().at(0).toString(),
                                                  QStringLiteral("vorbik-test-a11y")));
    }
    ~TAccessibility() {
        bus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("vorbik-test-a11y"));
    }

    bool Connected() const { return bus && bus->isConnected(); }

    // An accessible object: the bus name of its program and its path there.
    struct TObject {
        QString service;
        QDBusObjectPath path;
    };

    // The programs on the bus, by their root objects.
    std::vector<TObject> Programs() {
        return Children(
            {"org.a11y.atspi.Registry", QDBusObjectPath("/org/a11y/atspi/accessible/root")});
    }

    std::vector<TObject> Children(const TObject &object) {
        std::vector<TObject> children;
        const QDBusMessage reply = Call(object, "org.a11y.atspi.Accessible", "GetChildren");
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return children;
        const auto list = reply.arguments().at(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            TObject child;
            list.beginStructure();
            list >> child.service >> child.path;
            list.endStructure();
            children.push_back(child);
        }
        list.endArray();
        return children;
    }

    std::string Name(const TObject &object) {
        const QDBusMessage reply =
            Call(object, "org.freedesktop.DBus.Properties", "Get",
                 {QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name")});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().at(0).value<QDBusVariant>().variant().toString().toStdString();
    }

    std::string Role(const TObject &object) {
        const QDBusMessage reply = Call(object, "org.a11y.atspi.Accessible", "GetRoleName");
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().at(0).toString().toStdString();
    }

    // The first object under the root, depth first, with the role and name given.
    std::optional<TObject> Find(const TObject &root, const std::string &role,
                                const std::string &name, int depth = 6) {
        for (const TObject &child : Children(root)) {
            if (Role(child) == role && Name(child) == name)
                return child;
            if (depth > 0)
                if (auto found = Find(child, role, name, depth - 1))
                    return found;
        }
        return std::nullopt;
    }

    // Carries out the object's first action (a button's press); true when the program took it.
    bool Press(const TObject &object) {
        const QDBusMessage reply = Call(object, "org.a11y.atspi.Action", "DoAction", {0});
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
               reply.arguments().at(0).toBool();
    }

    // Asks for the object's first action without waiting for the reply: a press that opens a
    // modal box answers only once the box has closed.
    void PressWithoutWaiting(const TObject &object) {
        QDBusMessage call = QDBusMessage::createMethodCall(object.service, object.path.path(),
                                                           "org.a11y.atspi.Action", "DoAction");
        call.setArguments({0});
        bus->send(call);
    }

private:
    static constexpr int CallTimeout = 20000;

    QDBusMessage Call(const TObject &object, const QString &interface, const QString &method,
                      const QVariantList &arguments = {}) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(object.service, object.path.path(), interface, method);
        call.setArguments(arguments);
        return bus->call(call, QDBus::Block, CallTimeout);
    }

    std::optional<QDBusConnection> bus;
};

// The compositors the game is shown on: weston draws no title bars, sway draws them for the
// windows that ask it to (it offers server-side decorations).
enum class TCompositor { Weston, Sway };

std::string Name(TCompositor compositor) {
    return compositor == TCompositor::Weston ? "weston" : "sway";
}

// The game's top-level window as the compositor knows it.
struct TWindowSeen {
    std::string title, appId;
    // The window's geometry: the client area, and Qt's frame around it when Qt draws one.
    int width = 0, height = 0;
    // Whether the compositor draws a title bar above the window.
    bool compositorTitleBar = false;
    // What the compositor said of the window, for the messages of failed checks.
    std::string said;
};

// The game under a headless compositor and a session bus of the test's own; under weston, with the
// game's accessibility on, for the accessibility bus that the game and the test share. Nothing of
// the test's own surroundings (a display, a bus, Qt's platform) reaches the game.
class TWaylandProgram : public TGameUnderTest {
protected:
    explicit TWaylandProgram(TCompositor shownOn) : compositor(shownOn) {}

    static void SetUpTestSuite() {
        // Qt's D-Bus client wants an application object for its connections.
        static int argc = 1;
        static char name[] = "wayland_test";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            application = std::make_unique<QCoreApplication>(argc, argv);
    }
    static void TearDownTestSuite() { application.reset(); }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(TGameUnderTest::SetUp());
        ASSERT_FALSE(runtime.Path().empty()) << "cannot make a private runtime folder";
        const std::vector<std::string> programs =
            compositor == TCompositor::Weston
                ? std::vector<std::string>{"weston", "weston-screenshooter"}
                : std::vector<std::string>{"sway", "swaymsg"};
        for (const std::string &program : programs)
            ASSERT_TRUE(OnPath(program))
                << "No " << program
                << " found: install the Debian packages weston, sway, qt6-wayland, dbus-daemon "
                   "and at-spi2-core (scripts/test installs them)";
    }

    // The game first, then the bus and the compositor; what they started ends with them, and
    // whatever does not, in time, is ended here.
    void TearDown() override {
        EndGame();
        bus.reset();
        weston.reset();
        sway.reset();
        WaitFor([] { return Orphans().empty(); }, StepTimeout);
        TGameUnderTest::TearDown();
    }

    std::vector<std::string> BusEnvironment() const override { return Environment(); }

    // This environment less anything that would choose a display, a bus or Qt's platform.
    std::vector<std::string> Environment() const {
        std::vector<std::string> environment = ChildEnvironment();
        std::erase_if(environment, [](const std::string &variable) {
            for (const char *name :
                 {"DISPLAY=", "WAYLAND_DISPLAY=", "WAYLAND_SOCKET=", "XDG_RUNTIME_DIR=",
                  "QT_QPA_PLATFORM=", "DBUS_SESSION_BUS_ADDRESS=", "QT_WAYLAND_",
                  "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=", "SWAYSOCK=", "WLR_"})
                if (variable.rfind(name, 0) == 0)
                    return true;
            return false;
        });
        environment.push_back("XDG_RUNTIME_DIR=" + runtime.Path().string());
        return environment;
    }

    // The compositor; under weston, the game's accessibility, over which its window is closed.
    void StartCompositor() {
        if (compositor == TCompositor::Weston) {
            ASSERT_NO_FATAL_FAILURE(StartWeston());
            accessible = true;
        } else {
            ASSERT_NO_FATAL_FAILURE(StartSway());
        }
    }

    void StartWeston() {
        weston.emplace(runtime.Path(), Environment());
        ASSERT_TRUE(weston->Ready()) << "weston did not start:\n" << weston->Log();
        socket = TWeston::Socket;
    }

    void StartSway() {
        sway.emplace(runtime.Path(), Environment());
        ASSERT_TRUE(sway->Ready()) << "sway did not start:\n" << sway->Log();
        socket = sway->Socket();
        control = sway->Control();
    }

    // What the compositor has logged so far.
    std::string CompositorLog() const {
        return weston ? weston->Log() : sway ? sway->Log() : std::string();
    }

    // The game's environment natively on the compositor, with its accessibility on when there is
    // a bus, and with the variables given (NAME=value) set besides.
    std::vector<std::string> GameEnvironment(const std::vector<std::string> &variables = {}) const {
        std::vector<std::string> environment = Environment();
        environment.insert(environment.end(),
                           {"WAYLAND_DISPLAY=" + socket, "QT_QPA_PLATFORM=wayland"});
        environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus->Address());
        // The test machines have no GPU: Mesa, which Qt's EGL client buffers load, renders in
        // software at once rather than after warnings of its own about the missing device
        // (docs/workarounds.md, entry V6).
        environment.push_back("LIBGL_ALWAYS_SOFTWARE=1");
        if (accessible)
            environment.push_back("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1");
        return ::With(environment, variables);
    }

    void StartGame(const std::vector<std::string> &variables = {}) {
        ASSERT_NO_FATAL_FAILURE(TGameUnderTest::StartGame(GameEnvironment(variables)));
    }

    // Waits until the compositor has put a surface of the game on its output, or the game has
    // ended; the game's client in weston's log when it has. Given a run, the surface is that
    // run's.
    std::string SurfaceShown() { return SurfaceShown(*vorbik); }
    std::string SurfaceShown(TChild &run) {
        std::string client;
        WaitFor(
            [&] {
                const std::string log = CompositorLog();
                client = GameClient(log);
                return (!client.empty() &&
                        Has(ClientMessages(log, client), "ev wl_surface@", ".enter(")) ||
                       run.Ended();
            },
            StartTimeout);
        return run.Ended() ? std::string{} : client;
    }

    // Waits until the compositor shows the game's window; nothing when the game ends first.
    std::optional<TWindowSeen> WindowShown() {
        return compositor == TCompositor::Weston ? WindowInWestonsLog() : WindowInSwaysTree();
    }

    // The window from what the game asked of weston, which draws nothing around it.
    std::optional<TWindowSeen> WindowInWestonsLog() {
        const std::string client = SurfaceShown();
        if (client.empty())
            return std::nullopt;
        TWindowSeen window;
        for (const std::string &message : ClientMessages(CompositorLog(), client)) {
            // The argument of a request "rq xdg_toplevel@14.set_title("...")", quotes taken off.
            const auto argument = [&](const std::string &request) -> std::optional<std::string> {
                const auto at = message.find(request + "(");
                if (message.rfind("rq ", 0) != 0 || at == std::string::npos)
                    return std::nullopt;
                std::string text = message.substr(at + request.size() + 1);
                text = text.substr(0, text.rfind(')'));
                if (text.size() >= 2 && text.front() == '"')
                    text = text.substr(1, text.size() - 2);
                return text;
            };
            if (auto title = argument(".set_title"))
                window.title = *title;
            if (auto appId = argument(".set_app_id"))
                window.appId = *appId;
            if (auto geometry = argument(".set_window_geometry")) {
                int x = 0, y = 0;
                std::sscanf(geometry->c_str(), "%d, %d, %d, %d", &x, &y, &window.width,
                            &window.height);
            }
        }
        return window;
    }

    // The window from sway's tree of containers, once sway shows it and has given it its border:
    // sway takes a new window in with none for a moment, until the window's decorations are
    // agreed on ("normal" for its own title bar, "csd" for the client's).
    std::optional<TWindowSeen> WindowInSwaysTree() {
        std::optional<TWindowSeen> window;
        WaitFor(
            [&] {
                const QJsonDocument tree =
                    QJsonDocument::fromJson(QByteArray::fromStdString(Sway({"-t", "get_tree"})));
                const QJsonObject node = GameNode(tree.object());
                if (!node.isEmpty() && node["visible"].toBool() &&
                    node["border"].toString() != "none") {
                    const QJsonObject geometry = node["geometry"].toObject();
                    window = TWindowSeen{node["name"].toString().toStdString(),
                                         node["app_id"].toString().toStdString(),
                                         geometry["width"].toInt(),
                                         geometry["height"].toInt(),
                                         node["border"].toString() == "normal" &&
                                             node["deco_rect"].toObject()["height"].toInt() > 0,
                                         QJsonDocument(node).toJson().toStdString()};
                }
                return window.has_value() || vorbik->Ended();
            },
            StartTimeout);
        return vorbik->Ended() ? std::nullopt : window;
    }

    // The container of the game's process in a tree from sway, or an empty object.
    QJsonObject GameNode(const QJsonObject &node) const {
        if (node["pid"].toInt() == vorbik->Pid())
            return node;
        for (const char *children : {"nodes", "floating_nodes"})
            for (const QJsonValue child : node[children].toArray())
                if (const QJsonObject found = GameNode(child.toObject()); !found.isEmpty())
                    return found;
        return {};
    }

    // What swaymsg prints for the arguments given.
    std::string Sway(const std::vector<std::string> &arguments) {
        TOutputFile reply;
        std::vector<std::string> command{"swaymsg"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        TChild swaymsg(command, With("SWAYSOCK=" + control), reply.Fd(), swayLog.Fd());
        WaitFor([&] { return swaymsg.Ended().has_value(); }, StepTimeout);
        return reply.Text();
    }

    // Asks the game to close its window as its user would: over sway's control socket (sway
    // sends the window a close request), or, weston sending none, by pressing its exit button
    // over the accessibility bus.
    void CloseWindow() {
        if (compositor == TCompositor::Sway) {
            ASSERT_NE(Sway({"[app_id=\"io.github.vorbik.Vorbik\"] kill"}).find("\"success\": true"),
                      std::string::npos)
                << "sway did not pass on the close request:\n"
                << swayLog.Text();
            return;
        }
        TAccessibility accessibility(bus->Address());
        ASSERT_TRUE(accessibility.Connected()) << "no accessibility bus:\n" << bus->Log();
        std::optional<TAccessibility::TObject> exitButton;
        WaitFor(
            [&] {
                for (const auto &program : accessibility.Programs())
                    if ((exitButton = accessibility.Find(program, "push button", "終了")))
                        return true;
                return vorbik->Ended().has_value();
            },
            StartTimeout);
        ASSERT_TRUE(exitButton) << "the game's exit button is not on the accessibility bus";
        ASSERT_TRUE(accessibility.Press(*exitButton));
    }

    // The compositor's output as weston's screenshooter saves it; a null image when it did not.
    QImage Screenshot() {
        const TFolder shots("vorbik-wayland-shots");
        TChild shooter(
            {"sh", "-c", "cd \"$1\" && exec weston-screenshooter", "sh", shots.Path().string()},
            With("WAYLAND_DISPLAY=" + socket), shooterLog.Fd(), shooterLog.Fd());
        if (!WaitFor([&] { return shooter.Ended().has_value(); }, StepTimeout))
            return {};
        for (const auto &entry : fs::directory_iterator(shots.Path()))
            if (entry.path().extension() == ".png")
                return QImage(QString::fromStdString(entry.path().string()));
        return {};
    }

    // Whether the game has mapped Qt's plugin of EGL client buffers.
    bool BufferPluginLoaded() const {
        std::ifstream maps("/proc/" + std::to_string(vorbik->Pid()) + "/maps");
        const std::string mapped{std::istreambuf_iterator<char>(maps), {}};
        return mapped.find("wayland-graphics-integration-client") != std::string::npos;
    }

    std::vector<std::string> With(const std::string &variable) const {
        std::vector<std::string> environment = Environment();
        environment.push_back(variable);
        return environment;
    }

    inline static std::unique_ptr<QCoreApplication> application;
    const TCompositor compositor;
    // The compositor's socket, and sway's control socket.
    std::string socket, control;
    // Whether the game's accessibility is on, for a test that acts on it over the bus.
    bool accessible = false;
    TFolder runtime{"vorbik-wayland"};
    std::optional<TWeston> weston;
    std::optional<TSway> sway;
    TOutputFile shooterLog, swayLog;
};

// How the game's window comes out on a compositor, with a user's setting of Qt's client
// buffers or none.
struct TWindowCase {
    TCompositor compositor;
    // A setting of QT_WAYLAND_CLIENT_BUFFER_INTEGRATION (NAME=value), or none.
    std::optional<std::string> setting;
    bool eglLoaded;
    // Who draws the title bar: the compositor, Qt's frame around the client area, or nobody.
    bool compositorTitleBar, qtFrame;
};

// The case as the Qt of this build shows it. The table gives Qt 6.4's window; from Qt 6.8 Qt
// maps its EGL client buffers only for OpenGL, which the game draws none of, and draws its own
// frame even without them (docs/workarounds.md, entry V3).
TWindowCase OnThisQt(TWindowCase window) {
    if (QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)) {
        window.eglLoaded = false;
        window.qtFrame = !window.compositorTitleBar;
    }
    return window;
}

std::ostream &operator<<(std::ostream &stream, const TWindowCase &window) {
    return stream << Name(window.compositor) << " with " << window.setting.value_or("no setting");
}

class WindowOnWayland : public TWaylandProgram, public ::testing::WithParamInterface<TWindowCase> {
protected:
    WindowOnWayland() : TWaylandProgram(GetParam().compositor) {}
};

// The game's window keeps its caption and a title bar with a close box: drawn by the compositor
// where it offers to, Qt's EGL client buffers (Mesa and LLVM behind them) then left unloaded as
// the game draws no OpenGL; drawn by Qt elsewhere, which in Qt 6.4 takes those client buffers
// (and Qt 6.8 does not).
// A user's own setting wins, even an empty one (Qt's default). The window ends the game cleanly
// when closed.
TEST_P(WindowOnWayland, HasItsCaptionAndTitleBarAndEndsCleanlyWhenClosed) {
    SCOPED_TRACE("Qt's and weston's behaviour: re-check docs/workarounds.md, entries W8, W9, V2 "
                 "and V3");
    const TWindowCase expected = OnThisQt(GetParam());
    ASSERT_NO_FATAL_FAILURE(StartCompositor());
    ASSERT_NO_FATAL_FAILURE(StartGame(expected.setting ? std::vector<std::string>{*expected.setting}
                                                       : std::vector<std::string>{}));

    const std::optional<TWindowSeen> window = WindowShown();
    ASSERT_TRUE(window) << "the game showed no window; it ended with "
                        << Describe(vorbik->Ended().value_or(0)) << ":\n"
                        << err.Text() << "\nthe compositor's log:\n"
                        << CompositorLog();
    EXPECT_EQ(window->title, Caption);
    EXPECT_EQ(window->appId, "io.github.vorbik.Vorbik");
    EXPECT_EQ(BufferPluginLoaded(), expected.eglLoaded);
    EXPECT_EQ(window->compositorTitleBar, expected.compositorTitleBar) << window->said;
    if (expected.qtFrame) {
        // Qt's frame: a border on each side and a title bar above, room for its caption.
        EXPECT_GT(window->width, 663);
        EXPECT_GE(window->height, 481 + 20);
    } else {
        EXPECT_EQ(window->width, 663);
        EXPECT_EQ(window->height, 481);
    }

    ASSERT_NO_FATAL_FAILURE(CloseWindow());
    ASSERT_TRUE(WaitFor([&] { return vorbik->Ended().has_value(); }, StepTimeout))
        << "the game did not end when its window was closed";
    EXPECT_EQ(Describe(*vorbik->Ended()), "exit code 0");
    EXPECT_EQ(out.Text(), "");
    EXPECT_EQ(err.Text(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Compositors, WindowOnWayland,
    ::testing::Values(TWindowCase{TCompositor::Weston, std::nullopt, true, false, true},
                      TWindowCase{TCompositor::Sway, std::nullopt, false, true, false},
                      // Without client buffers Qt 6.4 draws no frame: the user asked for a bare
                      // window (Qt 6.8 draws it all the same).
                      TWindowCase{TCompositor::Weston, "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=none",
                                  false, false, false},
                      // Qt's default, EGL, where the compositor draws the title bar all the same.
                      TWindowCase{TCompositor::Sway, "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=", true,
                                  true, false}),
    TCaseName{[](const TWindowCase &row) {
        return Name(row.compositor) + (!row.setting                 ? "ByDefault"
                                       : row.setting->back() == '=' ? "WithAnEmptySetting"
                                                                    : "WithTheUsersSetting");
    }});

class OnWeston : public TWaylandProgram {
protected:
    OnWeston() : TWaylandProgram(TCompositor::Weston) {}
};

// A colour of the game's window as the compositor shows it: on a big-endian machine Qt's buffers
// are labelled little-endian, so each opaque pixel's four bytes are read in reverse order, its
// alpha taken for blue (docs/workarounds.md, W18).
QRgb ShownOnWayland(QRgb colour) {
    const quint32 pixel = 0xFF000000u | colour;
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian)
        return pixel & 0xFFFFFF;
    return qbswap(pixel) & 0xFFFFFF;
}

// What the game asks of the compositor for its window, and the board on the screen: mostly its
// aqua and lime cells, as the compositor shows them (magenta both on a big-endian machine).
TEST_F(OnWeston, ShowsItsBoardInAWindowOfAFixedSize) {
    SCOPED_TRACE("weston's log: re-check docs/workarounds.md, entry V2");
    SCOPED_TRACE("Qt's buffer format on a big-endian machine: re-check docs/workarounds.md, W18");
    ASSERT_NO_FATAL_FAILURE(StartWeston());
    ASSERT_NO_FATAL_FAILURE(StartGame());

    const std::string client = SurfaceShown();
    ASSERT_FALSE(client.empty()) << "the game showed no surface; it ended with "
                                 << Describe(vorbik->Ended().value_or(0)) << ":\n"
                                 << err.Text() << "\nweston's log:\n"
                                 << CompositorLog();
    const std::vector<std::string> messages = ClientMessages(CompositorLog(), client);
    // The client area's size, smallest and largest alike (Qt 6.4 leaves its frame out of them).
    for (const std::string request : {".set_min_size(663, 481)", ".set_max_size(663, 481)"})
        EXPECT_TRUE(Has(messages, "rq xdg_toplevel@", request))
            << "no request " << request << " from the game";

    // The screen shows the board: mostly its aqua and lime cells, 663 pixels wide at most.
    int coloured = 0, left = INT_MAX, right = -1;
    std::map<QRgb, int> counts; // of the last screenshot's colours, for a failure's message
    WaitFor(
        [&] {
            const QImage screen = Screenshot().convertToFormat(QImage::Format_RGB32);
            counts.clear();
            coloured = 0;
            left = INT_MAX;
            right = -1;
            for (int y = 0; y < screen.height(); ++y)
                for (int x = 0; x < screen.width(); ++x) {
                    const QRgb pixel = screen.pixel(x, y) & 0xFFFFFF;
                    ++counts[pixel];
                    if (pixel == ShownOnWayland(0x00FFFF) || pixel == ShownOnWayland(0x00FF00)) {
                        ++coloured;
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
                }
            return coloured > 663 * 357 / 2 || vorbik->Ended();
        },
        StartTimeout);
    std::vector<std::pair<int, QRgb>> commonest;
    for (const auto &[colour, count] : counts)
        commonest.emplace_back(count, colour);
    std::sort(commonest.rbegin(), commonest.rend());
    std::string seen;
    for (std::size_t i = 0; i < std::min<std::size_t>(4, commonest.size()); ++i)
        seen += " " + QString::number(commonest[i].second, 16).toStdString() + " (" +
                std::to_string(commonest[i].first) + ")";
    EXPECT_GT(coloured, 663 * 357 / 2)
        << "the board is not on the screen; its commonest colours:" << seen;
    EXPECT_LE(right - left + 1, 663) << "the board's cells spread wider than the board";
}

// The end message is a transient child of the game's window: the game names the window as the
// box's parent (xdg_toplevel.set_parent), so that a compositor that honours it places the box
// over the game. The game started and given up over the accessibility bus.
TEST_F(OnWeston, TheEndMessageIsAChildOfTheGamesWindow) {
    ASSERT_NO_FATAL_FAILURE(StartCompositor());
    ASSERT_NO_FATAL_FAILURE(StartGame());
    const std::string client = SurfaceShown();
    ASSERT_FALSE(client.empty()) << "the game showed no surface:\n" << err.Text();
    TAccessibility accessibility(bus->Address());
    ASSERT_TRUE(accessibility.Connected()) << "no accessibility bus:\n" << bus->Log();
    auto button = [&](const std::string &name) {
        std::optional<TAccessibility::TObject> found;
        WaitFor(
            [&] {
                for (const auto &program : accessibility.Programs())
                    if ((found = accessibility.Find(program, "push button", name)))
                        return true;
                return vorbik->Ended().has_value();
            },
            StartTimeout);
        return found;
    };
    const auto begin = button("ゲーム開始");
    ASSERT_TRUE(begin) << "no button ゲーム開始 on the accessibility bus";
    ASSERT_TRUE(accessibility.Press(*begin));
    const auto end = button("ゲーム終了");
    ASSERT_TRUE(end) << "no button ゲーム終了 on the accessibility bus";
    accessibility.PressWithoutWaiting(*end);

    // The top-level that a request gave a title: "rq xdg_toplevel@14.set_title("...")".
    auto titled = [](const std::vector<std::string> &messages, const std::string &title) {
        for (const std::string &message : messages)
            if (message.rfind("rq xdg_toplevel@", 0) == 0 &&
                message.find(".set_title(\"" + title + "\")") != std::string::npos)
                return message.substr(3, message.find('.') - 3);
        return std::string();
    };
    std::string window, box;
    std::vector<std::string> messages;
    WaitFor(
        [&] {
            messages = ClientMessages(CompositorLog(), client);
            window = titled(messages, Caption);
            box = titled(messages, "ゾボ");
            return !box.empty() || vorbik->Ended();
        },
        StepTimeout);
    ASSERT_FALSE(window.empty()) << "no top-level with the game's caption; weston's log:\n"
                                 << CompositorLog();
    ASSERT_FALSE(box.empty()) << "no end message shown; weston's log:\n" << CompositorLog();
    EXPECT_TRUE(Has(messages, "rq " + box + ".set_parent(" + window + ")"))
        << "the end message (" << box << ") is not a child of the game's window (" << window
        << "); weston's log:\n"
        << CompositorLog();
}

struct TLossCase : TNamedCase {
    // One of Qt's Wayland platforms, as QT_QPA_PLATFORM names it.
    const char *platform;
    // The user's QT_LOGGING_RULES, or none.
    const char *rules = nullptr;
};

class CompositorLost : public OnWeston, public ::testing::WithParamInterface<TLossCase> {};

// A compositor that goes away under the game ends it as a lost X server does: one line naming the
// Wayland display, exit code 1, no signal (Qt's own ending there is an abort), on each of Qt's
// Wayland platforms. It is killed at moments spread over start-up, from before the game connects
// to after its window is shown, as fractions of the time a normal start takes to show it, and at
// last once the game is idle. Before the connection the one line says the display cannot be
// reached, after it that it was lost; either names the display. The user's logging rules, even
// ones that turn Qt's warnings off, change nothing of it.
TEST_P(CompositorLost, AtAnyMomentEndsTheGameWithOneLine) {
    SCOPED_TRACE("Qt's and Mesa's behaviour: re-check docs/workarounds.md, entries W5 and V6");
    std::vector<std::string> platform{"QT_QPA_PLATFORM=" + std::string(GetParam().platform)};
    if (GetParam().rules)
        platform.push_back("QT_LOGGING_RULES=" + std::string(GetParam().rules));
    ASSERT_NO_FATAL_FAILURE(StartWeston());
    TStartUpMoments moments;
    ASSERT_TRUE(moments.Measure([&] {
        StartGame(platform);
        return !HasFatalFailure() && !SurfaceShown().empty();
    })) << "the game showed no surface:\n"
        << err.Text();
    vorbik->Stop();

    // A fresh compositor, and the game started on it; the socket of the one killed before is
    // taken away first, so that the game cannot find it before the new one listens.
    const auto startBoth = [&](const TOutputFile &gameOut, const TOutputFile &gameErr) {
        weston.reset();
        fs::remove(runtime.Path() / socket);
        StartWeston();
        return std::make_unique<TChild>(std::vector<std::string>{game}, GameEnvironment(platform),
                                        gameOut.Fd(), gameErr.Fd());
    };
    const auto expectOneLine = [&](TChild &run, const TOutputFile &gameOut,
                                   const TOutputFile &gameErr) {
        ASSERT_TRUE(WaitFor([&] { return run.Ended().has_value(); }, StepTimeout))
            << "the game still runs after its compositor was killed";
        EXPECT_EQ(Describe(*run.Ended()), "exit code 1");
        EXPECT_EQ(gameOut.Text(), "");
        if (!GetParam().rules) {
            ExpectOneLineSaying(gameErr.Text(), {"Wayland display \"" + socket + "\""});
            return;
        }
        // The user's rules let Qt's and libwayland's own notes through beside the game's line.
        ExpectTheGamesOneLineAmongQts(gameErr.Text(), {"Wayland display \"" + socket + "\""});
    };
    const auto killAt = [&](const TStartUpMoments::TMoment &moment) {
        const TOutputFile gameOut, gameErr;
        const auto begun = Clock::now();
        const std::unique_ptr<TChild> run = startBoth(gameOut, gameErr);
        ASSERT_TRUE(run->Started());
        moment.WaitFrom(begun);
        kill(weston->Pid(), SIGKILL);
        expectOneLine(*run, gameOut, gameErr);
    };
    ASSERT_NO_FATAL_FAILURE(moments.ForEach(
        {0.0, 0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.2, 1.5},
        "killed after", killAt));

    SCOPED_TRACE("killed once the game is idle");
    const TOutputFile gameOut, gameErr;
    const std::unique_ptr<TChild> run = startBoth(gameOut, gameErr);
    ASSERT_FALSE(SurfaceShown(*run).empty()) << "the game showed no surface:\n" << gameErr.Text();
    kill(weston->Pid(), SIGKILL);
    expectOneLine(*run, gameOut, gameErr);
    std::vector<std::string> lines = Lines(gameErr.Text());
    std::erase_if(lines, [](const std::string &line) { return line.rfind("vorbik: ", 0) != 0; });
    const std::string said = lines.empty() ? "" : lines.front();
    EXPECT_NE(said.find("lost"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Platforms, CompositorLost,
    ::testing::Values(TLossCase{"Wayland", "wayland"}, TLossCase{"WaylandEgl", "wayland-egl"},
                      TLossCase{"WaylandWithoutWarnings", "wayland", "default.warning=false"}),
    TCaseName());

} // namespace
