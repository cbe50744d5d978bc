// The real program in a real X server: the test starts its own Xvfb on a free display, starts the
// built game there, drives it with real input events (XTest) and reads the window back from the
// screen. What it expects comes from the board library, played through the same moves.
#include "BoardFixture.h"
#include "Handlers.h"
#include "Picture.h"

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

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int ClientWidth = 663, ClientHeight = 481;
constexpr int ImageTop = 57; // the board image's top inside the client area

// Long enough for a sanitizer build on a busy machine.
constexpr auto StartTimeout = 60s;
constexpr auto StepTimeout = 20s;

// Polls a condition until it holds or the time is up.
bool WaitFor(const std::function<bool()> &condition, Clock::duration timeout) {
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
        if (pid > 0 && waitpid(pid, &raw, WNOHANG) == pid)
            status = raw;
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
        }
    }

private:
    pid_t pid = -1;
    std::optional<int> status;
};

std::string Describe(int status) {
    if (WIFEXITED(status))
        return "exit code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

bool OnPath(const std::string &program) {
    const char *path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

// The environment for a child: this one, and for a client of the test's server, its display
// and Qt on its X platform.
std::vector<std::string> ChildEnvironment(const std::string &display = {}) {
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

// X errors (a window gone between two requests) are noted, not fatal.
int LastXError = 0;
int NoteXError(Display *, XErrorEvent *event) {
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
        std::vector<std::uint32_t> pixels;
        XSync(x, False);
        XImage *image = XGetImage(x, window, 0, 0, static_cast<unsigned>(width),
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

    // What a window manager sends when the player clicks the window's close box.
    void AskToClose(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(x, window, False, NoEventMask, &event);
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

// The board as the window shows it, from its pixels (Picture.h).
std::string WindowPicture(const std::vector<std::uint32_t> &pixels) {
    if (pixels.size() != static_cast<std::size_t>(ClientWidth) * ClientHeight)
        return "(no picture)";
    return ShownPicture([&](int x, int y) {
        return pixels[static_cast<std::size_t>(ImageTop + y) * ClientWidth +
                      static_cast<std::size_t>(x)];
    });
}

// The first hidden cell of the area, in reading order, that holds a mine or not; for a
// mine-free one, preferably one with no mine around it, so that its press opens a region.
std::pair<int, int> HiddenCell(bool mine) {
    const auto cells = HiddenCells(mine);
    if (cells.empty())
        return {0, 0};
    for (const auto &[row, column] : cells)
        if (!mine && Board[row][column].Adjacent == 0)
            return {row, column};
    return cells.front();
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        const char *executable = std::getenv("VORBIK_EXECUTABLE");
        ASSERT_TRUE(executable && *executable)
            << "VORBIK_EXECUTABLE must name the built game (CTest sets it)";
        game = executable;
        ASSERT_TRUE(OnPath("Xvfb")) << "No Xvfb found: install the Debian package xvfb "
                                       "(scripts/test installs it)";

        // Xvfb picks a free display number itself and writes it to the pipe once it is ready.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        xvfb.emplace(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(ready[1]),
                                              "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                     ChildEnvironment(), xvfbLog.Fd(), xvfbLog.Fd(), ready[1]);
        close(ready[1]);
        std::string number;
        pollfd wait{ready[0], POLLIN, 0};
        const auto deadline = Clock::now() + StartTimeout;
        while (number.find('\n') == std::string::npos && Clock::now() < deadline &&
               poll(&wait, 1, 100) >= 0) {
            char c = 0;
            if ((wait.revents & (POLLIN | POLLHUP)) && read(ready[0], &c, 1) == 1)
                number += c;
            else if (wait.revents & POLLHUP)
                break;
        }
        close(ready[0]);
        ASSERT_TRUE(xvfb->Started() && number.find('\n') != std::string::npos)
            << "Xvfb did not start:\n"
            << xvfbLog.Text();
        display = ":" + number.substr(0, number.find('\n'));
        x = XOpenDisplay(display.c_str());
        ASSERT_NE(x, nullptr) << "cannot connect to Xvfb at " << display;
        int event = 0, error = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(x, &event, &error, &major, &minor))
            << "Xvfb has no XTest extension";
        server.emplace(x);
    }

    void TearDown() override {
        // The game first, then the server it uses.
        if (vorbik)
            vorbik->Stop();
        if (x)
            XCloseDisplay(x);
        if (xvfb)
            xvfb->Stop();
    }

    void StartGameProcess() {
        vorbik.emplace(std::vector<std::string>{game}, ChildEnvironment(display), out.Fd(),
                       err.Fd());
        ASSERT_TRUE(vorbik->Started());
        ASSERT_TRUE(WaitFor(
            [&] {
                for (Window window : server->Windows(vorbik->Pid()))
                    if (server->Title(window).find("パズルゲーム") != std::string::npos)
                        mainWindow = window;
                return mainWindow != 0 || vorbik->Ended();
            },
            StartTimeout))
            << "the game's window did not appear";
        ASSERT_NE(mainWindow, 0u) << "the game ended at start: " << Describe(*vorbik->Ended())
                                  << "\n"
                                  << err.Text();
    }

    std::vector<std::uint32_t> Pixels() {
        return server->Pixels(mainWindow, ClientWidth, ClientHeight);
    }

    // Waits until the window shows the model's board; on failure the two pictures differ. Each
    // step must change the picture, so that the wait cannot end on the one before it.
    void ExpectBoardShown(const char *when) {
        const std::string expected = ModelPicture();
        EXPECT_NE(expected, lastExpected) << when << ": the model shows no change to wait for";
        lastExpected = expected;
        std::string shown;
        WaitFor(
            [&] {
                shown = WindowPicture(Pixels());
                return shown == expected;
            },
            StepTimeout);
        EXPECT_EQ(shown, expected) << when;
    }

    // The centre of a cell on the screen.
    std::pair<int, int> CellOnScreen(std::pair<int, int> cell) {
        const auto [left, top] = server->Origin(mainWindow);
        return {left + cell.second * CellSize + CellSize / 2,
                top + ImageTop + cell.first * CellSize + CellSize / 2};
    }

    void LeftClick(std::pair<int, int> cell) {
        const auto [left, top] = CellOnScreen(cell);
        server->Click(left, top, Button1);
    }

    // An accelerator: the window gets the keyboard, then Alt and the letter.
    void Accelerator(KeySym letter) {
        server->Focus(mainWindow);
        server->Key(letter, true);
    }

    std::vector<Window> OtherWindows() {
        std::vector<Window> others;
        for (Window window : server->Windows(vorbik->Pid()))
            if (window != mainWindow)
                others.push_back(window);
        return others;
    }

    std::string game, display;
    TOutputFile xvfbLog, out, err;
    std::optional<TChild> xvfb, vorbik;
    Display *x = nullptr;
    std::optional<TXConnection> server;
    Window mainWindow = 0;
    std::string lastExpected;
};

TEST_F(EndToEnd, ThePlayersWayThroughAGameOnTheRealProgram) {
    StartGameProcess();
    if (HasFatalFailure())
        return;

    // The window's client area is the program's: no window manager frames it here.
    const XWindowAttributes attributes = server->Attributes(mainWindow);
    EXPECT_EQ(attributes.width, ClientWidth);
    EXPECT_EQ(attributes.height, ClientHeight);
    EXPECT_EQ(server->Origin(mainWindow), (std::pair{192, 107}));
    ASSERT_EQ(std::pair(attributes.width, attributes.height), std::pair(ClientWidth, ClientHeight));

    // The start-up layout, shown revealed, as the board library lays it out.
    ProgramStartLayout();
    ExpectBoardShown("at start-up");

    // Alt+B starts a game: the area covered, the centre region opened.
    BeginGame();
    const auto [centreLeft, centreTop] = CellOnScreen({CenterRow, CenterCol});
    server->MovePointer(centreLeft, centreTop);
    Accelerator(XK_b);
    ExpectBoardShown("after Alt+B");

    // A left click on a hidden mine-free cell opens it.
    const std::pair<int, int> safe = HiddenCell(false);
    ASSERT_NE(safe.first, 0) << "the opening left no hidden mine-free cell";
    BoardPress(static_cast<std::uint8_t>(safe.first), static_cast<std::uint8_t>(safe.second),
               mbLeft);
    LeftClick(safe);
    ExpectBoardShown("after a left click on a mine-free cell");
    EXPECT_TRUE(OtherWindows().empty()) << "a message box after a mine-free cell";

    // A left click on a hidden mine loses: a message box captioned with the title.
    const std::pair<int, int> mine = HiddenCell(true);
    ASSERT_NE(mine.first, 0);
    BoardPress(static_cast<std::uint8_t>(mine.first), static_cast<std::uint8_t>(mine.second),
               mbLeft);
    LeftClick(mine);
    std::vector<Window> boxes;
    ASSERT_TRUE(WaitFor(
        [&] {
            boxes = OtherWindows();
            return !boxes.empty();
        },
        StepTimeout))
        << "no message box after a left click on a mine";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(server->Title(boxes.front()), "ゾボ");

    // A key press closes it, and the board shows the loss.
    server->Focus(boxes.front());
    server->Key(XK_Return, false);
    EXPECT_TRUE(WaitFor([&] { return OtherWindows().empty(); }, StepTimeout))
        << "the message box stayed open after Return";
    ExpectBoardShown("after the loss");

    // The window is back in its setup phase: Alt+S lays a fresh layout out covered, and the
    // board takes no press on it.
    SetNewLayout();
    Accelerator(XK_s);
    ExpectBoardShown("after Alt+S");
    const std::vector<std::uint32_t> before = Pixels();
    LeftClick(HiddenCell(false));
    LeftClick(HiddenCell(true));
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(Pixels() == before) << "the board reacted to a click in the setup phase";
    EXPECT_TRUE(OtherWindows().empty()) << "a message box after a click in the setup phase";

    // Alt+X ends the program at once, with exit code 0 and nothing printed.
    Accelerator(XK_x);
    ASSERT_TRUE(WaitFor([&] { return vorbik->Ended().has_value(); }, StepTimeout))
        << "the game still runs after Alt+X";
    EXPECT_TRUE(WIFEXITED(*vorbik->Ended()) && WEXITSTATUS(*vorbik->Ended()) == 0)
        << Describe(*vorbik->Ended());
    EXPECT_EQ(out.Text(), "");
    EXPECT_EQ(err.Text(), "");
}

TEST_F(EndToEnd, TheCaptionAsTheServerSeesItAndTheCloseBox) {
    StartGameProcess();
    if (HasFatalFailure())
        return;
    // Thirty-one ideographic spaces, the name of the genre, one more, and the title; nothing
    // appended by the toolkit.
    std::string ideographic31;
    for (int i = 0; i < 31; ++i)
        ideographic31 += "\u3000";
    EXPECT_EQ(server->Title(mainWindow), ideographic31 + "パズルゲーム\u3000ゾボ");
    // Task bars that show the icon name show the application title.
    EXPECT_EQ(server->IconName(mainWindow), "ゾボ");

    // The close box ends the program at once, without a message, with exit code 0.
    server->AskToClose(mainWindow);
    ASSERT_TRUE(WaitFor([&] { return vorbik->Ended().has_value(); }, StepTimeout))
        << "the game still runs after its close box";
    EXPECT_TRUE(WIFEXITED(*vorbik->Ended()) && WEXITSTATUS(*vorbik->Ended()) == 0)
        << Describe(*vorbik->Ended());
    EXPECT_EQ(out.Text(), "");
    EXPECT_EQ(err.Text(), "");
}

// Two accelerators typed in quick succession act twice, in order: Alt+S twice, 30 ms apart,
// shows the second of two fresh layouts.
TEST_F(EndToEnd, TwoQuickAcceleratorsEachAct) {
    StartGameProcess();
    if (HasFatalFailure())
        return;
    ProgramStartLayout();
    ExpectBoardShown("at start-up");
    SetNewLayout();
    SetNewLayout();
    server->Focus(mainWindow);
    server->Key(XK_s, true);
    std::this_thread::sleep_for(30ms);
    server->Key(XK_s, true);
    ExpectBoardShown("after Alt+S twice, 30 ms apart");
}

} // namespace
