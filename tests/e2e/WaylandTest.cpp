// The real program natively on Wayland: a headless weston of the test's own and the game on Qt's
// Wayland platform with no X display at all. The compositor's protocol log shows the game's
// surface appear and what the game asked of it; weston's screenshooter reads the screen. Weston
// never asks a client to close, and it takes no input from a test, so the game is closed the way
// a screen reader user would close it: its exit button pressed over the accessibility bus.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QImage>

// After GoogleTest and Qt, whose names X11's macros (None, Bool, Status) would replace.
#include "RealProgram.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

namespace fs = std::filesystem;

const std::string Caption =
    "　　　　　　　　　　　　　　　　　　　　　　　　　　　　　　　パズルゲーム　ゾボ";

// A folder of the test's own, 0700 as a runtime folder must be, removed with all in it.
class TPrivateFolder {
public:
    TPrivateFolder() {
        std::string pattern = (fs::temp_directory_path() / "vorbik-wayland-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    ~TPrivateFolder() {
        std::error_code ignored;
        if (!path.empty())
            fs::remove_all(path, ignored);
    }
    const fs::path &Path() const { return path; }

private:
    fs::path path;
};

// The compositor's log lines that one client caused, its requests ("rq") and the events sent to
// it ("ev"), without the time stamp: "rq xdg_toplevel@14.set_title(...)".
std::vector<std::string> ClientMessages(const std::string &log, const std::string &client) {
    std::vector<std::string> messages;
    std::istringstream in(log);
    const std::string marker = "[proto] client " + client + " ";
    for (std::string line; std::getline(in, line);)
        if (const auto at = line.find(marker); at != std::string::npos)
            messages.push_back(line.substr(at + marker.size()));
    return messages;
}

// The client that gave a top-level surface the game's caption, or an empty name.
std::string GameClient(const std::string &log) {
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        const auto client = line.find("[proto] client ");
        if (client != std::string::npos &&
            line.find(".set_title(\"" + Caption) != std::string::npos)
            return line.substr(client + 15, line.find(' ', client + 15) - client - 15);
    }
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

// The game under a headless weston of the test's own, with a session bus of its own for the
// accessibility bus that the game and the test share.
class TWaylandProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The compositor's own clients and the accessibility bus's services, started by weston
        // and the session bus, come back to the test when those end, to be reaped here.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        // Qt's D-Bus client wants an application object for its connections.
        static int argc = 1;
        static char name[] = "wayland_test";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            application = std::make_unique<QCoreApplication>(argc, argv);
    }
    static void TearDownTestSuite() { application.reset(); }

    void SetUp() override {
        const char *executable = std::getenv("VORBIK_EXECUTABLE");
        ASSERT_TRUE(executable && *executable)
            << "VORBIK_EXECUTABLE must name the built game (CTest sets it)";
        game = executable;
        for (const char *program : {"weston", "weston-screenshooter", "dbus-daemon"})
            ASSERT_TRUE(OnPath(program))
                << "No " << program
                << " found: install the Debian packages weston, qt6-wayland, dbus-daemon and "
                   "at-spi2-core (scripts/test installs them)";
        ASSERT_FALSE(runtime.Path().empty()) << "cannot make a private runtime folder";
    }

    void TearDown() override {
        if (vorbik)
            vorbik->Stop();
        if (bus)
            bus->Stop();
        if (weston)
            weston->Stop();
        // What they started ends with them; whatever does not, in time, is ended here.
        if (!WaitFor([] { return ReapOrphans(); }, StepTimeout))
            for (const pid_t orphan : Orphans())
                kill(orphan, SIGKILL);
        WaitFor([] { return ReapOrphans(); }, StepTimeout);
    }

    // Reaps the processes that came back to the test; true once none is left.
    static bool ReapOrphans() {
        for (;;) {
            const pid_t pid = waitpid(-1, nullptr, WNOHANG);
            if (pid < 0)
                return true;
            if (pid == 0)
                return false;
        }
    }

    // The test's child processes that are still running.
    static std::vector<pid_t> Orphans() {
        std::vector<pid_t> orphans;
        for (const auto &entry : fs::directory_iterator("/proc")) {
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
                continue;
            // After the name in parentheses: the state, then the parent's id.
            std::istringstream rest(line.substr(line.rfind(')') + 1));
            std::string state;
            pid_t parent = 0;
            if (rest >> state >> parent && parent == getpid())
                orphans.push_back(std::atoi(entry.path().filename().c_str()));
        }
        return orphans;
    }

    // This environment less anything that would choose a display, a bus or Qt's platform.
    std::vector<std::string> Environment() const {
        std::vector<std::string> environment = ChildEnvironment();
        std::erase_if(environment, [](const std::string &variable) {
            for (const char *name :
                 {"DISPLAY=", "WAYLAND_DISPLAY=", "WAYLAND_SOCKET=", "XDG_RUNTIME_DIR=",
                  "QT_QPA_PLATFORM=", "DBUS_SESSION_BUS_ADDRESS=", "QT_WAYLAND_",
                  "QT_LINUX_ACCESSIBILITY_ALWAYS_ON="})
                if (variable.rfind(name, 0) == 0)
                    return true;
            return false;
        });
        environment.push_back("XDG_RUNTIME_DIR=" + runtime.Path().string());
        return environment;
    }

    // Weston on its headless back end, drawing in memory so that the screen can be read, with
    // every protocol message in its log.
    void StartCompositor() {
        weston.emplace(std::vector<std::string>{"weston", "--backend=headless-backend.so",
                                                "--socket=" + Socket, "--use-pixman", "--debug",
                                                "--no-config", "--idle-time=0",
                                                "--logger-scopes=log,proto"},
                       Environment(), westonLog.Fd(), westonLog.Fd());
        ASSERT_TRUE(weston->Started());
        ASSERT_TRUE(WaitFor([&] { return fs::exists(runtime.Path() / Socket) || weston->Ended(); },
                            StartTimeout) &&
                    !weston->Ended())
            << "weston did not start:\n"
            << westonLog.Text();
    }

    // A session bus that starts the accessibility bus on demand, as a desktop session's does.
    void StartBus() {
        const fs::path socket = runtime.Path() / "bus";
        busAddress = "unix:path=" + socket.string();
        bus.emplace(std::vector<std::string>{"dbus-daemon", "--session", "--nofork",
                                             "--address=" + busAddress},
                    Environment(), busLog.Fd(), busLog.Fd());
        ASSERT_TRUE(bus->Started());
        ASSERT_TRUE(WaitFor([&] { return fs::exists(socket) || bus->Ended(); }, StartTimeout) &&
                    !bus->Ended())
            << "dbus-daemon did not start:\n"
            << busLog.Text();
    }

    // The game natively on the compositor, with its accessibility on when there is a bus, and
    // with the variables given (NAME=value) besides.
    void StartGame(const std::vector<std::string> &variables = {}) {
        std::vector<std::string> environment = Environment();
        environment.insert(environment.end(),
                           {"WAYLAND_DISPLAY=" + Socket, "QT_QPA_PLATFORM=wayland"});
        if (!busAddress.empty())
            environment.insert(environment.end(), {"DBUS_SESSION_BUS_ADDRESS=" + busAddress,
                                                   "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"});
        environment.insert(environment.end(), variables.begin(), variables.end());
        vorbik.emplace(std::vector<std::string>{game}, environment, out.Fd(), err.Fd());
        ASSERT_TRUE(vorbik->Started());
    }

    // Waits until the compositor has put a surface of the game on its output, or the game has
    // ended; the game's client in the compositor's log when it has.
    std::string SurfaceShown() {
        std::string client;
        WaitFor(
            [&] {
                const std::string log = westonLog.Text();
                client = GameClient(log);
                return (!client.empty() &&
                        Has(ClientMessages(log, client), "ev wl_surface@", ".enter(")) ||
                       vorbik->Ended();
            },
            StartTimeout);
        return vorbik->Ended() ? std::string{} : client;
    }

    // The compositor's output as weston's screenshooter saves it; a null image when it did not.
    QImage Screenshot() {
        const TPrivateFolder shots;
        TChild shooter(
            {"sh", "-c", "cd \"$1\" && exec weston-screenshooter", "sh", shots.Path().string()},
            With("WAYLAND_DISPLAY=" + Socket), shooterLog.Fd(), shooterLog.Fd());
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

    inline static const std::string Socket = "vorbik-test";
    inline static std::unique_ptr<QCoreApplication> application;
    std::string game, busAddress;
    TPrivateFolder runtime;
    TOutputFile westonLog, busLog, shooterLog, out, err;
    std::optional<TChild> weston, bus, vorbik;
};

TEST_F(TWaylandProgram, ShowsItsWindowNativelyAndEndsCleanlyWhenClosed) {
    ASSERT_NO_FATAL_FAILURE(StartCompositor());
    ASSERT_NO_FATAL_FAILURE(StartBus());
    ASSERT_NO_FATAL_FAILURE(StartGame());

    const std::string client = SurfaceShown();
    ASSERT_FALSE(client.empty()) << "the game showed no surface; it ended with "
                                 << Describe(vorbik->Ended().value_or(0)) << ":\n"
                                 << err.Text() << "\nweston's log:\n"
                                 << westonLog.Text();

    // What the game asked of the compositor for its window: a fixed size, the caption, and the
    // desktop entry that names it and gives it its icon.
    const std::vector<std::string> messages = ClientMessages(westonLog.Text(), client);
    for (const std::string &request :
         {".set_title(\"" + Caption + "\")",
          std::string(".set_app_id(\"io.github.vorbik.Vorbik\")"),
          std::string(".set_min_size(663, 481)"), std::string(".set_max_size(663, 481)")})
        EXPECT_TRUE(Has(messages, "rq xdg_toplevel@", request))
            << "no request " << request << " from the game";

    // The game draws no OpenGL, so Qt's EGL client buffers (and Mesa behind them) stay unloaded;
    // Qt 6.4 then draws no frame around the window either, so its geometry is the client area.
    EXPECT_FALSE(BufferPluginLoaded()) << "the game loaded Qt's EGL client buffer plugin";
    EXPECT_TRUE(Has(messages, "rq xdg_surface@", ".set_window_geometry(0, 0, 663, 481)"));

    // The screen shows the board: mostly its aqua and lime cells, 663 pixels wide at most.
    int coloured = 0, left = INT_MAX, right = -1;
    WaitFor(
        [&] {
            const QImage screen = Screenshot().convertToFormat(QImage::Format_RGB32);
            coloured = 0;
            left = INT_MAX;
            right = -1;
            for (int y = 0; y < screen.height(); ++y)
                for (int x = 0; x < screen.width(); ++x) {
                    const QRgb pixel = screen.pixel(x, y) & 0xFFFFFF;
                    if (pixel == 0x00FFFF || pixel == 0x00FF00) {
                        ++coloured;
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
                }
            return coloured > 663 * 357 / 2 || vorbik->Ended();
        },
        StartTimeout);
    EXPECT_GT(coloured, 663 * 357 / 2) << "the board is not on the screen";
    EXPECT_LE(right - left + 1, 663) << "the board's cells spread wider than the board";

    // Closed through its exit button, as an accessibility client presses it.
    TAccessibility accessibility(busAddress);
    ASSERT_TRUE(accessibility.Connected()) << "no accessibility bus:\n" << busLog.Text();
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

    ASSERT_TRUE(WaitFor([&] { return vorbik->Ended().has_value(); }, StepTimeout))
        << "the game did not end when its exit button was pressed";
    EXPECT_EQ(Describe(*vorbik->Ended()), "exit code 0");
    EXPECT_EQ(out.Text(), "");
    EXPECT_EQ(err.Text(), "");
}

// A user's own choice of Qt's client buffers is kept: with EGL's, Qt loads them and draws its
// frame and title bar around the window again.
TEST_F(TWaylandProgram, KeepsTheUsersChoiceOfClientBuffers) {
    ASSERT_NO_FATAL_FAILURE(StartCompositor());
    ASSERT_NO_FATAL_FAILURE(StartGame({"QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=wayland-egl"}));

    const std::string client = SurfaceShown();
    ASSERT_FALSE(client.empty()) << "the game showed no surface:\n" << err.Text();
    EXPECT_TRUE(BufferPluginLoaded()) << "the user's choice of client buffers was not kept";
    EXPECT_FALSE(Has(ClientMessages(westonLog.Text(), client), "rq xdg_surface@",
                     ".set_window_geometry(0, 0, 663, 481)"))
        << "no frame around the window";
}

} // namespace
