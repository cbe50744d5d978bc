// What the tests of the real program share: processes started and ended by the test, and those
// left behind; files for their output; an Xvfb and a session bus of the test's own; and the X side
// of the game's windows (finding them, reading them, sending them input).
#pragma once

#include "CloseRequest.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char **environ;

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Long enough for a sanitizer build on a busy machine.
constexpr auto StartTimeout = 60s;
constexpr auto StepTimeout = 20s;

// A row of a table of cases, named by its name in the tests' names and in their messages.
struct TNamedCase {
    const char *name;
};

inline std::ostream &operator<<(std::ostream &out, const TNamedCase &row) {
    return out << row.name;
}

// Names each test of a table after its row.
struct TCaseName {
    template <typename TCase>
    std::string operator()(const ::testing::TestParamInfo<TCase> &info) const {
        return info.param.name;
    }
};

// Polls a condition until it holds or the time is up.
inline bool WaitFor(const std::function<bool()> &condition, Clock::duration timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// A file for a child's output, removed when the test ends.
class TOutputFile {
public:
    TOutputFile() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vorbik-e2e-XXXXXX").string();
        fd = mkstemp(pattern.data());
        if (fd >= 0)
            unlink(pattern.c_str());
    }
    ~TOutputFile() {
        if (fd >= 0)
            close(fd);
    }
    int Fd() const { return fd; }
    std::string Text() const {
        std::string text;
        char buffer[4096];
        for (off_t at = 0;;) {
            const ssize_t got = pread(fd, buffer, sizeof buffer, at);
            if (got <= 0)
                break;
            text.append(buffer, static_cast<std::size_t>(got));
            at += got;
        }
        return text;
    }

private:
    int fd = -1;
};

// The processes the test started itself (TChild), as opposed to those that came back to it when
// their parent ended.
inline std::set<pid_t> &StartedByTheTest() {
    static std::set<pid_t> started;
    return started;
}

// Every process the test starts has a mark of its own in its environment, which the processes it
// starts inherit: the programs by their marks, so that a process left behind tells whose it is.
constexpr const char *ChildMark = "VORBIK_TEST_CHILD=";
inline std::vector<std::string> &MarkedPrograms() {
    static std::vector<std::string> programs;
    return programs;
}

// A process started by the test. It is ended by its process id and reaped when the object goes,
// whatever ends the test, and dies with the test if the test itself is killed.
class TChild {
public:
    // Runs the program with the environment given as NAME=value strings, its standard output and
    // error into the given descriptors; keepOpen names one more descriptor the program inherits.
    TChild(const std::vector<std::string> &arguments, const std::vector<std::string> &environment,
           int out, int err, int keepOpen = -1) {
        std::vector<char *> argv, envp;
        for (const std::string &argument : arguments)
            argv.push_back(const_cast<char *>(argument.c_str()));
        argv.push_back(nullptr);
        for (const std::string &variable : environment)
            envp.push_back(const_cast<char *>(variable.c_str()));
        const std::string mark = ChildMark + std::to_string(MarkedPrograms().size());
        MarkedPrograms().push_back(arguments.at(0));
        envp.push_back(const_cast<char *>(mark.c_str()));
        envp.push_back(nullptr);
        const pid_t parent = getpid();
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(127);
            const int in = open("/dev/null", O_RDONLY);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            for (int fd = 3; fd < 1024; ++fd)
                if (fd != keepOpen)
                    close(fd);
            execvpe(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        if (pid > 0)
            StartedByTheTest().insert(pid);
    }
    ~TChild() { Stop(); }
    TChild(const TChild &) = delete;
    TChild &operator=(const TChild &) = delete;

    pid_t Pid() const { return pid; }
    bool Started() const { return pid > 0; }

    // The wait status once the process has ended, or nothing while it runs.
    std::optional<int> Ended() {
        if (status)
            return status;
        int raw = 0;
        if (pid > 0 && waitpid(pid, &raw, WNOHANG) == pid) {
            status = raw;
            StartedByTheTest().erase(pid);
        }
        return status;
    }

    // Ends the process if it still runs: a request first, then a kill.
    void Stop() {
        if (pid <= 0 || Ended())
            return;
        kill(pid, SIGTERM);
        if (!WaitFor([this] { return Ended().has_value(); }, 3s)) {
            kill(pid, SIGKILL);
            int raw = 0;
            waitpid(pid, &raw, 0);
            status = raw;
            StartedByTheTest().erase(pid);
        }
    }

private:
    pid_t pid = -1;
    std::optional<int> status;
};

inline std::string Describe(int status) {
    if (WIFEXITED(status))
        return "exit code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// A process that came back to the test when its parent ended (the test is its subreaper): its
// command, and the program of the test's that it comes from, as its mark says (empty when it has
// none).
struct TOrphan {
    pid_t pid;
    std::string command, startedBy;
};

// The processes that came back to the test; zombies among them are reaped.
inline std::vector<TOrphan> Orphans() {
    std::vector<TOrphan> orphans;
    for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
        const pid_t pid = std::atoi(entry.path().filename().c_str());
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (pid <= 0 || StartedByTheTest().count(pid) || !std::getline(stat, line) ||
            line.rfind(')') == std::string::npos)
            continue;
        // After the name in parentheses: the state, then the parent's id.
        std::istringstream rest(line.substr(line.rfind(')') + 1));
        std::string state;
        pid_t parent = 0;
        if (!(rest >> state >> parent) || parent != getpid())
            continue;
        if (state == "Z") {
            waitpid(pid, nullptr, WNOHANG);
            continue;
        }
        TOrphan orphan{pid, {}, {}};
        std::ifstream cmdline(entry.path() / "cmdline");
        std::getline(cmdline, orphan.command, '\0');
        std::ifstream environment(entry.path() / "environ");
        for (std::string variable; std::getline(environment, variable, '\0');)
            if (variable.rfind(ChildMark, 0) == 0) {
                const std::size_t index = std::stoul(variable.substr(std::strlen(ChildMark)));
                if (index < MarkedPrograms().size())
                    orphan.startedBy = MarkedPrograms()[index];
            }
        orphans.push_back(orphan);
    }
    return orphans;
}

// The processes that came back to the test from a run of the program named (by its file name).
inline std::vector<TOrphan> OrphansOf(const std::string &program) {
    std::vector<TOrphan> left = Orphans();
    std::erase_if(left, [&](const TOrphan &orphan) {
        return std::filesystem::path(orphan.startedBy).filename() !=
               std::filesystem::path(program).filename();
    });
    return left;
}

// Ends the processes that came back to the test and reaps them.
inline void EndOrphans() {
    for (const TOrphan &orphan : Orphans())
        kill(orphan.pid, SIGKILL);
    WaitFor([] { return Orphans().empty(); }, StepTimeout);
}

// Reads from a pipe that a child was given until the child writes a whole line or the time is
// up; the line without its end, or nothing.
inline std::string ReadyLine(int fd) {
    std::string line;
    pollfd wait{fd, POLLIN, 0};
    const auto deadline = Clock::now() + StartTimeout;
    while (line.find('\n') == std::string::npos && Clock::now() < deadline &&
           poll(&wait, 1, 100) >= 0) {
        char c = 0;
        if ((wait.revents & (POLLIN | POLLHUP)) && read(fd, &c, 1) == 1)
            line += c;
        else if (wait.revents & POLLHUP)
            break;
    }
    if (line.find('\n') == std::string::npos)
        return {};
    return line.substr(0, line.find('\n'));
}

inline bool OnPath(const std::string &program) {
    const char *path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

// The built game, as CTest names it in VORBIK_EXECUTABLE, and Xvfb on the PATH, which every
// test of the real program needs; a fatal failure if either is missing.
inline void FindGameAndXvfb(std::string &game) {
    const char *executable = std::getenv("VORBIK_EXECUTABLE");
    ASSERT_TRUE(executable && *executable)
        << "VORBIK_EXECUTABLE must name the built game (CTest sets it)";
    game = executable;
    ASSERT_TRUE(OnPath("Xvfb")) << "No Xvfb found: install the Debian package xvfb "
                                   "(scripts/test installs it)";
}

// The environment for a child: this one, and for a client of the test's server, its display
// and Qt on its X platform.
inline std::vector<std::string> ChildEnvironment(const std::string &display = {}) {
    std::vector<std::string> environment;
    for (char **variable = environ; *variable; ++variable) {
        const std::string text = *variable;
        if (display.empty() ||
            (text.rfind("DISPLAY=", 0) != 0 && text.rfind("QT_QPA_PLATFORM=", 0) != 0))
            environment.push_back(text);
    }
    if (!display.empty()) {
        environment.push_back("DISPLAY=" + display);
        environment.push_back("QT_QPA_PLATFORM=xcb");
    }
    return environment;
}

// The environment with a variable set (NAME=value) or, given a bare NAME, removed.
inline std::vector<std::string> With(std::vector<std::string> environment,
                                     const std::vector<std::string> &changes) {
    for (const std::string &change : changes) {
        const std::string name = change.substr(0, change.find('='));
        std::erase_if(environment, [&](const std::string &variable) {
            return variable.rfind(name + "=", 0) == 0;
        });
        if (change.find('=') != std::string::npos)
            environment.push_back(change);
    }
    return environment;
}

// The lines of a text.
inline std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The game's standard error holds exactly one line of its own, ended by its newline, which
// contains every one of the words given.
inline void ExpectOneLineSaying(const std::string &err, const std::vector<std::string> &words) {
    const std::vector<std::string> lines = Lines(err);
    ASSERT_EQ(lines.size(), 1u) << "standard error:\n" << err;
    EXPECT_EQ(err.back(), '\n') << "the line has no newline: " << err;
    EXPECT_EQ(lines.front().rfind("vorbik: ", 0), 0u) << lines.front();
    for (const std::string &word : words)
        EXPECT_NE(lines.front().find(word), std::string::npos)
            << "\"" << word << "\" missing from: " << lines.front();
}

// Under logging rules of the user's, which let Qt's own notes through (from any of its threads,
// before the game's line or after it): exactly one line on standard error is the game's, ended by
// its newline, and it holds every one of the words given.
inline void ExpectTheGamesOneLineAmongQts(const std::string &err,
                                          const std::vector<std::string> &words) {
    std::vector<std::string> games = Lines(err);
    std::erase_if(games, [](const std::string &line) { return line.rfind("vorbik: ", 0) != 0; });
    ASSERT_EQ(games.size(), 1u) << "standard error:\n" << err;
    EXPECT_NE(err.find(games.front() + '\n'), std::string::npos) << "no newline: " << err;
    for (const std::string &word : words)
        EXPECT_NE(games.front().find(word), std::string::npos)
            << "\"" << word << "\" missing from: " << games.front();
}

inline void ExpectExitCode(int status, int code) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == code)
        << Describe(status) << " where exit code " << code << " was expected";
}

// X errors (a window gone between two requests) are noted, not fatal.
inline int LastXError = 0;
inline int NoteXError(Display *, XErrorEvent *event) {
    LastXError = event->error_code;
    return 0;
}

// The X side: the connection, the windows of the game, input events and the screen.
class TXConnection {
public:
    explicit TXConnection(Display *display) : x(display) {
        XSetErrorHandler(NoteXError);
        netWmPid = XInternAtom(x, "_NET_WM_PID", False);
        netWmName = XInternAtom(x, "_NET_WM_NAME", False);
        netWmIconName = XInternAtom(x, "_NET_WM_ICON_NAME", False);
        utf8 = XInternAtom(x, "UTF8_STRING", False);
    }

    // The game's mapped top-level windows.
    std::vector<Window> Windows(pid_t pid) {
        std::vector<Window> found;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        XSync(x, False);
        if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count))
            return found;
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(x, children[i], &attributes) &&
                attributes.map_state == IsViewable && OwnerPid(children[i]) == pid)
                found.push_back(children[i]);
        }
        XFree(children);
        return found;
    }

    // The window's caption, and the name that task bars show for it.
    std::string Title(Window window) { return Utf8Property(window, netWmName); }
    std::string IconName(Window window) { return Utf8Property(window, netWmIconName); }

    XWindowAttributes Attributes(Window window) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(x, window, &attributes);
        return attributes;
    }

    // The window's top-left corner on the screen.
    std::pair<int, int> Origin(Window window) {
        int left = 0, top = 0;
        Window child = 0;
        XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &left, &top, &child);
        return {left, top};
    }

    // The window's pixels as 0xRRGGBB, row by row; empty if they cannot be read.
    std::vector<std::uint32_t> Pixels(Window window, int width, int height) {
        return ReadPixels(window, 0, 0, width, height);
    }

    // What the screen shows in a rectangle of the root window: the X server's own picture, as a
    // screenshot takes it, rather than any one window's contents.
    std::vector<std::uint32_t> ScreenPixels(int left, int top, int width, int height) {
        return ReadPixels(DefaultRootWindow(x), left, top, width, height);
    }

private:
    std::vector<std::uint32_t> ReadPixels(Window window, int left, int top, int width, int height) {
        std::vector<std::uint32_t> pixels;
        XSync(x, False);
        XImage *image = XGetImage(x, window, left, top, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (!image)
            return pixels;
        if (image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
            image->blue_mask == 0xFF) {
            pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
            for (int y = 0; y < height; ++y)
                for (int xx = 0; xx < width; ++xx)
                    pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, xx, y)) &
                                     0xFFFFFFu);
        }
        XDestroyImage(image);
        return pixels;
    }

public:
    // What a window manager sends when the player clicks the window's close box.
    void AskToClose(Window window) {
        SendCloseRequest(x, window);
        XSync(x, False);
    }

    // Gives the window the keyboard, as a window manager would on a click on it.
    void Focus(Window window) {
        XSetInputFocus(x, window, RevertToPointerRoot, CurrentTime);
        XSync(x, False);
    }

    // Presses and releases a key, with Alt held when asked.
    void Key(KeySym key, bool alt) {
        const KeyCode altCode = XKeysymToKeycode(x, XK_Alt_L);
        const KeyCode code = XKeysymToKeycode(x, key);
        if (alt)
            XTestFakeKeyEvent(x, altCode, True, CurrentTime);
        XTestFakeKeyEvent(x, code, True, CurrentTime);
        XTestFakeKeyEvent(x, code, False, CurrentTime);
        if (alt)
            XTestFakeKeyEvent(x, altCode, False, CurrentTime);
        XSync(x, False);
    }

    // Moves the pointer to a point of the screen and clicks a button there.
    void Click(int left, int top, unsigned int button) {
        XTestFakeMotionEvent(x, DefaultScreen(x), left, top, CurrentTime);
        XTestFakeButtonEvent(x, button, True, CurrentTime);
        XTestFakeButtonEvent(x, button, False, CurrentTime);
        XSync(x, False);
    }

    void MovePointer(int left, int top) {
        XTestFakeMotionEvent(x, DefaultScreen(x), left, top, CurrentTime);
        XSync(x, False);
    }

private:
    std::string Utf8Property(Window window, Atom property) {
        std::string text;
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(x, window, property, 0, 1024, False, utf8, &type, &format, &items,
                               &after, &data) == Success &&
            data) {
            text.assign(reinterpret_cast<char *>(data), items);
            XFree(data);
        }
        return text;
    }

    pid_t OwnerPid(Window window) {
        pid_t pid = 0;
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(x, window, netWmPid, 0, 1, False, XA_CARDINAL, &type, &format,
                               &items, &after, &data) == Success &&
            data) {
            if (items == 1 && format == 32)
                pid = static_cast<pid_t>(*reinterpret_cast<unsigned long *>(data));
            XFree(data);
        }
        return pid;
    }

    Display *x;
    Atom netWmPid, netWmName, netWmIconName, utf8;
};

// Starts Xvfb with one screen ("WIDTHxHEIGHTxDEPTH") on a display it picks itself and returns its
// name (":N") once it accepts connections; an empty name if it did not start (its output is in
// the log). Options given are added to Xvfb's command line.
inline std::string StartXvfb(std::optional<TChild> &xvfb, const TOutputFile &log,
                             const std::string &screen,
                             const std::vector<std::string> &options = {}) {
    // Xvfb writes the display number to the pipe once it is ready.
    int ready[2];
    if (pipe(ready) != 0)
        return {};
    std::vector<std::string> command = {
        "Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", screen, "-nolisten", "tcp"};
    command.insert(command.end(), options.begin(), options.end());
    xvfb.emplace(command, ChildEnvironment(), log.Fd(), log.Fd(), ready[1]);
    close(ready[1]);
    const std::string number = ReadyLine(ready[0]);
    close(ready[0]);
    if (!xvfb->Started() || number.empty())
        return {};
    return ":" + number;
}

// A session bus of the test's own, as a desktop session has one: a dbus-daemon with the session
// bus's configuration, in the environment given, ended with the object. Its address is empty
// where it did not start.
class TSessionBus {
public:
    explicit TSessionBus(const std::vector<std::string> &environment = ChildEnvironment()) {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        daemon.emplace(std::vector<std::string>{"dbus-daemon", "--session", "--nofork",
                                                "--print-address=" + std::to_string(ready[1])},
                       environment, log.Fd(), log.Fd(), ready[1]);
        close(ready[1]);
        address = ReadyLine(ready[0]);
        close(ready[0]);
    }
    const std::string &Address() const { return address; }
    std::string Log() const { return log.Text(); }

private:
    TOutputFile log;
    std::optional<TChild> daemon;
    std::string address;
};

// A test of the real program: the built game, an Xvfb of the test's own and the test's
// connection to it. Whatever it started is ended when the test ends, the game first.
class TRealProgram : public ::testing::Test {
protected:
    // The test becomes the subreaper of what it starts, so that a process the game left behind
    // comes back to it; such leftovers of the test before, once it has checked them, are ended.
    // Its children find the test's own session bus in their environment.
    void SetUp() override {
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        // A test run started in the background (as Debian's CI runs its tests) has SIGINT and
        // SIGHUP ignored, which the game would inherit and keep; it starts here as from a
        // player's terminal. A test that wants one ignored sets that itself.
        for (const int ending : {SIGHUP, SIGINT, SIGTERM})
            signal(ending, SIG_DFL);
        EndOrphans();
        FindGameAndXvfb(game);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(OnPath("dbus-daemon")) << "No dbus-daemon found: install the Debian package "
                                              "dbus-daemon (scripts/test installs it)";
        bus.emplace();
        ASSERT_FALSE(bus->Address().empty()) << "dbus-daemon did not start:\n" << bus->Log();
        if (const char *before = std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            busBefore = before;
        setenv("DBUS_SESSION_BUS_ADDRESS", bus->Address().c_str(), 1);
    }

    // Whatever the test started is ended, the game first; no process the game started may be left
    // once it has ended. What the test's other programs leave (a compositor's helpers) is ended.
    void TearDown() override {
        if (vorbik)
            vorbik->Stop();
        for (const TOrphan &orphan : OrphansOf(game))
            ADD_FAILURE() << "process " << orphan.pid
                          << " outlived the game that started it: " << orphan.command;
        EndOrphans();
        Disconnect();
        if (xvfb)
            xvfb->Stop();
        bus.reset();
        if (busBefore)
            setenv("DBUS_SESSION_BUS_ADDRESS", busBefore->c_str(), 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    // An Xvfb with one screen ("WIDTHxHEIGHTxDEPTH"), and options of Xvfb's if given, and the
    // test's connection to it.
    void StartServer(const std::string &screen, const std::vector<std::string> &options = {}) {
        display = StartXvfb(xvfb, xvfbLog, screen, options);
        ASSERT_FALSE(display.empty()) << "Xvfb did not start:\n" << xvfbLog.Text();
        x = XOpenDisplay(display.c_str());
        ASSERT_NE(x, nullptr) << "cannot connect to Xvfb at " << display;
        server.emplace(x);
    }

    // Starts the server as StartServer does, for a test that drives it through XTest.
    void StartServerWithXTest(const std::string &screen,
                              const std::vector<std::string> &options = {}) {
        StartServer(screen, options);
        if (HasFatalFailure())
            return;
        int event = 0, error = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(x, &event, &error, &major, &minor))
            << "Xvfb has no XTest extension";
    }

    void Disconnect() {
        server.reset();
        if (x)
            XCloseDisplay(x);
        x = nullptr;
    }

    // Starts the game with the environment given.
    void StartGame(const std::vector<std::string> &environment) {
        vorbik.emplace(std::vector<std::string>{game}, environment, out.Fd(), err.Fd());
        ASSERT_TRUE(vorbik->Started());
    }

    // Waits until the game's main window is mapped or the game has ended; true for a window.
    bool WindowShown() {
        bool shown = false;
        WaitFor(
            [&] {
                for (Window window : server->Windows(vorbik->Pid()))
                    if (server->Title(window).find("パズルゲーム") != std::string::npos) {
                        mainWindow = window;
                        shown = true;
                    }
                return shown || vorbik->Ended();
            },
            StartTimeout);
        return shown;
    }

    std::string game, display;
    TOutputFile xvfbLog, out, err;
    std::optional<TChild> xvfb, vorbik;
    std::optional<TSessionBus> bus;
    std::optional<std::string> busBefore;
    Display *x = nullptr;
    std::optional<TXConnection> server;
    Window mainWindow = 0;
};
