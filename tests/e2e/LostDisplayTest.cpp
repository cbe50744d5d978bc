// The X server going away under the real program, by each way the game can find out: Qt's event
// reader finding the connection closed, an Xlib call finding it broken, a death at any moment of
// start-up and a crash after it. Each must give one line on standard error, exit code 1 and never
// a death by a signal; a crash while the server is alive stays the crash it is.

#include <gtest/gtest.h>

// After GoogleTest, whose names X11's macros (None) would replace.
#include "Emulation.h"
#include "RealProgram.h"

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <ostream>

namespace {

// A display of the test's own between the game and the test's Xvfb, served by a thread that
// passes every connection's bytes both ways. Armed, it breaks the connections at the client's
// next request that waits for a reply (a GetProperty), while the game handles the event that
// made it ask: it ends them there as a dying server would, or it refuses every write from then
// on, so that the request's write itself fails (EPIPE and SIGPIPE) with no end of the connection
// for the game's event reader to see.
class TDisplayProxy {
public:
    explicit TDisplayProxy(const std::string &serverDisplay)
        : serverSocket("/tmp/.X11-unix/X" + serverDisplay.substr(1)) {
        if (pipe(wake) != 0)
            return;
        // The display number is kept from X servers by its lock file, as the servers do; the
        // socket is in the abstract namespace that Xlib tries first, so no file is left behind.
        for (int number = 520; number < 720 && listener < 0; ++number) {
            const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            const int fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0444);
            if (fd < 0)
                continue;
            char pid[16];
            const int length = std::snprintf(pid, sizeof pid, "%10d\n", static_cast<int>(getpid()));
            const bool written = write(fd, pid, static_cast<std::size_t>(length)) == length;
            close(fd);
            const int socketFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (written && socketFd >= 0 &&
                BindAbstract(socketFd, "/tmp/.X11-unix/X" + std::to_string(number)) &&
                listen(socketFd, 8) == 0) {
                listener = socketFd;
                lockFile = lock;
                display = ":" + std::to_string(number);
            } else {
                if (socketFd >= 0)
                    close(socketFd);
                unlink(lock.c_str());
            }
        }
        if (listener >= 0)
            thread = std::thread([this] { Run(); });
    }

    ~TDisplayProxy() {
        Vanish();
        close(wake[0]);
        close(wake[1]);
        if (!lockFile.empty())
            unlink(lockFile.c_str());
    }

    TDisplayProxy(const TDisplayProxy &) = delete;
    TDisplayProxy &operator=(const TDisplayProxy &) = delete;

    // The display (":N") to give the game; empty if none could be made.
    const std::string &Display() const { return display; }

    // From now on the client's requests are read one by one, and its connection is ended at its
    // first GetProperty. Arm it while the client is idle, so that its next bytes begin a request.
    void CutAtNextPropertyRead() { armed = true; }

    // From now on every write of the client fails; returns once that holds, or false after a
    // generous bound.
    bool RefuseWrites() {
        refuse = true;
        const char c = 0;
        [[maybe_unused]] const ssize_t ignored = write(wake[1], &c, 1);
        return WaitFor([this] { return refusing.load(); }, StepTimeout);
    }

    // Whether a connection was ended at a GetProperty.
    bool Cut() const { return cut; }

    // Ends every connection and answers no more, as a server that died; the lock file still
    // keeps the display number from other servers. Returns once the display is gone.
    void Vanish() {
        stop = true;
        const char c = 0;
        [[maybe_unused]] const ssize_t ignored = write(wake[1], &c, 1);
        if (thread.joinable())
            thread.join();
        for (const TLink &link : links)
            Close(link);
        links.clear();
        if (listener >= 0)
            close(listener);
        listener = -1;
    }

private:
    struct TLink {
        int client, server;
        std::string requests; // the client's bytes not yet passed on, once armed
    };

    static constexpr unsigned char GetPropertyOpcode = 20;

    // Binds a socket to an abstract name: the name after a nul byte, its length counting.
    static bool BindAbstract(int fd, const std::string &name) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::copy(name.begin(), name.end(), address.sun_path + 1);
        const auto length =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        return bind(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0;
    }

    static void Close(const TLink &link) {
        close(link.client);
        close(link.server);
    }

    // Writes all of a buffer; false when the other side has gone.
    static bool WriteAll(int fd, const char *data, std::size_t size) {
        while (size > 0) {
            const ssize_t wrote = send(fd, data, size, MSG_NOSIGNAL);
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0)
                return false;
            data += wrote;
            size -= static_cast<std::size_t>(wrote);
        }
        return true;
    }

    // The length in bytes of the request at the start of the bytes, 0 while it is incomplete:
    // the 16-bit length in 4-byte units, or the 32-bit one after it when that is 0 (BIG-REQUESTS),
    // in the client's byte order, which is the test machine's own.
    static std::size_t RequestLength(const std::string &bytes) {
        if (bytes.size() < 4)
            return 0;
        std::uint16_t shortLength = 0;
        std::memcpy(&shortLength, bytes.data() + 2, sizeof shortLength);
        std::size_t length = 4u * shortLength;
        if (shortLength == 0) {
            if (bytes.size() < 8)
                return 0;
            std::uint32_t longLength = 0;
            std::memcpy(&longLength, bytes.data() + 4, sizeof longLength);
            length = 4u * longLength;
        }
        return length >= 4 && bytes.size() >= length ? length : 0;
    }

    // Passes the client's bytes to the server; false when the link is to end.
    bool FromClient(TLink &link, const char *data, std::size_t size) {
        if (!armed)
            return WriteAll(link.server, data, size);
        link.requests.append(data, size);
        while (const std::size_t length = RequestLength(link.requests)) {
            if (static_cast<unsigned char>(link.requests[0]) == GetPropertyOpcode) {
                cut = true;
                return false;
            }
            if (!WriteAll(link.server, link.requests.data(), length))
                return false;
            link.requests.erase(0, length);
        }
        return true;
    }

    void Accept() {
        const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        serverSocket.copy(address.sun_path, sizeof address.sun_path - 1);
        if (client >= 0 && server >= 0 &&
            connect(server, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
            links.push_back({client, server, {}});
            return;
        }
        if (client >= 0)
            close(client);
        if (server >= 0)
            close(server);
    }

    void Run() {
        char buffer[65536];
        while (!stop) {
            // The listener, the wake-up pipe, then each link's server side and client side.
            std::vector<pollfd> watched{{listener, POLLIN, 0}, {wake[0], POLLIN, 0}};
            for (const TLink &link : links) {
                watched.push_back({link.server, POLLIN, 0});
                // A client whose writes are refused reads nothing more from it.
                watched.push_back({refusing ? -1 : link.client, POLLIN, 0});
            }
            if (poll(watched.data(), watched.size(), -1) < 0)
                continue;
            if (watched[1].revents & POLLIN) {
                char drained[64];
                [[maybe_unused]] const ssize_t ignored = read(wake[0], drained, sizeof drained);
                if (refuse && !refusing) {
                    for (const TLink &link : links)
                        shutdown(link.client, SHUT_RD);
                    refusing = true;
                }
            }
            std::vector<TLink> kept;
            for (std::size_t i = 0; i < links.size(); ++i) {
                TLink &link = links[i];
                bool open = true;
                const auto ready = [&](std::size_t at) {
                    return open && (watched[at].revents & (POLLIN | POLLHUP | POLLERR));
                };
                if (ready(2 + 2 * i)) {
                    const ssize_t got = read(link.server, buffer, sizeof buffer);
                    open = got > 0 && WriteAll(link.client, buffer, static_cast<std::size_t>(got));
                }
                if (ready(3 + 2 * i)) {
                    const ssize_t got = read(link.client, buffer, sizeof buffer);
                    open = got > 0 && FromClient(link, buffer, static_cast<std::size_t>(got));
                }
                if (open)
                    kept.push_back(std::move(link));
                else
                    Close(link);
            }
            links = std::move(kept);
            if (watched[0].revents & POLLIN)
                Accept();
        }
    }

    const std::string serverSocket;
    std::string display, lockFile;
    int listener = -1;
    int wake[2] = {-1, -1};
    std::vector<TLink> links; // the thread's alone while it runs
    std::atomic<bool> stop = false, armed = false, cut = false, refuse = false, refusing = false;
    std::thread thread;
};

class LostDisplay : public TRealProgram {
protected:
    // The game's environment on a display, with Qt's own notes left as the game sets them.
    static std::vector<std::string> GameOn(const std::string &gameDisplay) {
        return With(ChildEnvironment(gameDisplay), {"QT_LOGGING_RULES"});
    }

    // Starts the game on the proxy's display. The proxy passes no file descriptors, which Qt's
    // shared-memory images would need.
    void StartGameThrough(const TDisplayProxy &proxy) {
        StartGame(With(GameOn(proxy.Display()), {"QT_XCB_NO_MITSHM=1"}));
    }

    // Waits for the game's end after the loss of its display and checks what it said.
    void ExpectTheLossSaidOnce(TChild &run, const TOutputFile &gameErr,
                               const std::string &gameDisplay) {
        ASSERT_TRUE(WaitFor([&] { return run.Ended().has_value(); }, StepTimeout))
            << "the game still runs without its display";
        ExpectExitCode(*run.Ended(), 1);
        ExpectOneLineSaying(gameErr.Text(), {"\"" + gameDisplay + "\"", "lost"});
    }
};

// How the connection breaks under the game.
enum class TBreak { ServerGoneAtTheRequest, WritesRefused };

struct TBreakCase : TNamedCase {
    TBreak how;
};

class BrokenUnderAnXlibCall : public LostDisplay,
                              public ::testing::WithParamInterface<TBreakCase> {};

// The connection breaking while Qt handles an event: a change of the window's _NET_WM_STATE
// makes Qt read the property back and wait for the reply, and the connection breaks there. Qt
// goes on with the event, and the Xlib flush that ends its handling of events is the first to
// find the connection broken, before Qt's own check of the connection at the next events. Where
// the request's write fails, the write raises SIGPIPE first.
TEST_P(BrokenUnderAnXlibCall, OneLineAndExitCodeOne) {
    SCOPED_TRACE("Xlib's and libxcb's behaviour: re-check docs/workarounds.md, entries W1 and W2");
    ASSERT_NO_FATAL_FAILURE(StartServer("1024x768x24"));
    TDisplayProxy proxy(display);
    ASSERT_FALSE(proxy.Display().empty()) << "no display could be made for the proxy";
    StartGameThrough(proxy);
    ASSERT_TRUE(WindowShown()) << err.Text();
    // Once the window is painted the game is idle, waiting for events.
    const XWindowAttributes window = server->Attributes(mainWindow);
    ASSERT_TRUE(WaitFor(
        [&] {
            const std::vector<std::uint32_t> pixels =
                server->Pixels(mainWindow, window.width, window.height);
            return std::any_of(pixels.begin(), pixels.end(),
                               [&](std::uint32_t pixel) { return pixel != pixels.front(); });
        },
        StartTimeout))
        << "the window was never painted";
    if (GetParam().how == TBreak::WritesRefused) {
        ASSERT_TRUE(proxy.RefuseWrites()) << "the proxy did not refuse the game's writes";
    } else {
        proxy.CutAtNextPropertyRead();
    }
    const Atom state = XInternAtom(x, "_NET_WM_STATE", False);
    XChangeProperty(x, mainWindow, state, XA_ATOM, 32, PropModeReplace, nullptr, 0);
    XSync(x, False);
    ExpectTheLossSaidOnce(*vorbik, err, proxy.Display());
    if (GetParam().how == TBreak::ServerGoneAtTheRequest) {
        EXPECT_TRUE(proxy.Cut()) << "the game ended before it read the property";
    }
}

INSTANTIATE_TEST_SUITE_P(Breaks, BrokenUnderAnXlibCall,
                         ::testing::Values(TBreakCase{"ServerGoneAtTheRequest",
                                                      TBreak::ServerGoneAtTheRequest},
                                           TBreakCase{"WritesRefused", TBreak::WritesRefused}),
                         TCaseName());

// The server killed at moments spread over start-up, from before the game connects to after its
// window is mapped, as fractions of the time a normal start takes to map the window here. Before
// the connection is made the one line says the display cannot be opened, after it that it was
// lost; either names the display.
TEST_F(LostDisplay, AServerKilledAtAnyMomentOfStartUpGivesOneLine) {
    SCOPED_TRACE("Qt's behaviour: re-check docs/workarounds.md, entries W3 and W4");
    ASSERT_NO_FATAL_FAILURE(StartServer("1024x768x24"));
    TStartUpMoments moments;
    ASSERT_TRUE(moments.Measure([&] {
        StartGame(GameOn(display));
        return !HasFatalFailure() && WindowShown();
    })) << err.Text();
    vorbik->Stop();
    const auto killAt = [&](const TStartUpMoments::TMoment &moment) {
        std::optional<TChild> killed;
        const TOutputFile serverLog, gameOut, gameErr;
        const std::string gameDisplay = StartXvfb(killed, serverLog, "1024x768x24");
        ASSERT_FALSE(gameDisplay.empty()) << "Xvfb did not start:\n" << serverLog.Text();
        const auto begun = Clock::now();
        TChild run({game}, GameOn(gameDisplay), gameOut.Fd(), gameErr.Fd());
        ASSERT_TRUE(run.Started());
        moment.WaitFrom(begun);
        kill(killed->Pid(), SIGKILL);
        ASSERT_TRUE(WaitFor([&] { return run.Ended().has_value(); }, StepTimeout))
            << "the game still runs after its server was killed";
        ExpectExitCode(*run.Ended(), 1);
        ExpectOneLineSaying(gameErr.Text(), {"\"" + gameDisplay + "\""});
        EXPECT_EQ(gameOut.Text(), "");
    };
    ASSERT_NO_FATAL_FAILURE(moments.ForEach({0.0,  0.05, 0.1,  0.15, 0.2,  0.25, 0.3,  0.35, 0.4,
                                             0.45, 0.5,  0.55, 0.6,  0.65, 0.7,  0.75, 0.8,  0.85,
                                             0.9,  0.95, 1.0,  1.05, 1.1,  1.2,  1.3,  1.5},
                                            "killed after", killAt));
}

// No core dumps for the processes started while it lasts.
class TNoCoreDumps {
public:
    TNoCoreDumps() {
        getrlimit(RLIMIT_CORE, &before);
        const rlimit none{0, before.rlim_max};
        setrlimit(RLIMIT_CORE, &none);
    }
    ~TNoCoreDumps() { setrlimit(RLIMIT_CORE, &before); }
    TNoCoreDumps(const TNoCoreDumps &) = delete;
    TNoCoreDumps &operator=(const TNoCoreDumps &) = delete;

private:
    rlimit before{};
};

// Whether a process is stopped (by SIGSTOP), as /proc shows its state.
bool Stopped(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t end = line.rfind(')');
    return end != std::string::npos && line.size() > end + 2 && line[end + 2] == 'T';
}

// The signal a crash of the game ends it with: AddressSanitizer's report ends in an abort
// (abort_on_error, as the sanitized tests run it).
#if defined(__SANITIZE_ADDRESS__)
constexpr int CrashSignal = SIGABRT;
#else
constexpr int CrashSignal = SIGSEGV;
#endif

// The game died by the crash (the signal sent, as the sanitizer turns SIGSEGV into its own), with
// no line of its own.
void ExpectACrashWithoutALine(TChild &run, const TOutputFile &gameErr, int sent = SIGSEGV) {
    ASSERT_TRUE(WaitFor([&] { return run.Ended().has_value(); }, StepTimeout))
        << "the game still runs after the signal";
    const int status = *run.Ended();
    const int expected = sent == SIGSEGV ? CrashSignal : sent;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == expected)
        << Describe(status) << " where signal " << expected << " was expected";
    for (const std::string &line : Lines(gameErr.Text()))
        EXPECT_NE(line.rfind("vorbik: ", 0), 0u) << line;
}

struct TCrashCase : TNamedCase {
    bool serverGone;
    int signal; // SIGSEGV, or SIGABRT as an assertion raises it
};

class ACrash : public LostDisplay, public ::testing::WithParamInterface<TCrashCase> {};

// A crash (SIGSEGV, or the SIGABRT of a failed assertion, here sent to the game) is the loss of
// the display only once the X server answers no more: with the server alive the game dies by the
// signal and says nothing of its own; with the server gone while the game is held stopped, so
// that the crash comes before anything else could find the loss, the one line and exit code 1.
// The game's server is the test's proxy, whose display number no other server takes once it is
// gone, where a killed Xvfb would leave its number to the next one to start.
TEST_P(ACrash, IsTheLossOfTheDisplayOnlyWithoutTheServer) {
    SCOPED_TRACE("Qt's behaviour: re-check docs/workarounds.md, entry W3");
    // qemu-user keeps SIGSEGV for faults of its own: one sent to an emulated process and taken
    // by its handler there ended it by the signal in two runs of three (arm64, s390x).
    if (GetParam().signal == SIGSEGV && GetParam().serverGone && !ProcessesEmulated().empty())
        GTEST_SKIP() << "a SIGSEGV sent to the game is the emulator's to take: "
                     << ProcessesEmulated();
    ASSERT_NO_FATAL_FAILURE(StartServer("1024x768x24"));
    TDisplayProxy proxy(display);
    ASSERT_FALSE(proxy.Display().empty()) << "no display could be made for the proxy";
    {
        const TNoCoreDumps noCores;
        StartGameThrough(proxy);
    }
    ASSERT_TRUE(WindowShown()) << err.Text();
    if (GetParam().serverGone) {
        kill(vorbik->Pid(), SIGSTOP);
        ASSERT_TRUE(WaitFor([&] { return Stopped(vorbik->Pid()); }, StepTimeout))
            << "the game did not stop";
        proxy.Vanish();
    }
    kill(vorbik->Pid(), GetParam().signal);
    kill(vorbik->Pid(), SIGCONT);
    if (GetParam().serverGone) {
        ExpectTheLossSaidOnce(*vorbik, err, proxy.Display());
        return;
    }
    ExpectACrashWithoutALine(*vorbik, err, GetParam().signal);
}

INSTANTIATE_TEST_SUITE_P(Servers, ACrash,
                         ::testing::Values(TCrashCase{"WithTheServerAlive", false, SIGSEGV},
                                           TCrashCase{"AfterTheServerIsGone", true, SIGSEGV},
                                           TCrashCase{"AbortWithTheServerAlive", false, SIGABRT},
                                           TCrashCase{"AbortAfterTheServerIsGone", true, SIGABRT}),
                         TCaseName());

// Xlib's requests just after libxcb found the connection gone, before the game or Qt said so
// (preloaded into the game, XlibAfterLoss.cpp): where resource ids are 32 bits wide (i386,
// armhf) the second ends in libX11's own assertion and SIGABRT, which is the loss of the
// display too; elsewhere Xlib goes on and the loss is found as usual. Either way the one line.
TEST_F(LostDisplay, LibX11sAssertionOnAConnectionAlreadyGoneGivesOneLine) {
    SCOPED_TRACE("libX11's behaviour: re-check docs/workarounds.md, entry W17");
    const char *preload = std::getenv("VORBIK_XLIB_AFTER_LOSS");
    ASSERT_NE(preload, nullptr) << "VORBIK_XLIB_AFTER_LOSS names no library to preload";
    ASSERT_NO_FATAL_FAILURE(StartServer("1024x768x24"));
    TDisplayProxy proxy(display);
    ASSERT_FALSE(proxy.Display().empty()) << "no display could be made for the proxy";
    {
        const TNoCoreDumps noCores;
        // A sanitized game checks that its sanitizer's library comes first, which a preload
        // would not.
        std::string sanitizer = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
        sanitizer += (sanitizer.empty() ? "" : ":") + std::string("verify_asan_link_order=0");
        StartGame(With(GameOn(proxy.Display()),
                       {"QT_XCB_NO_MITSHM=1", std::string("LD_PRELOAD=") + preload,
                        "ASAN_OPTIONS=" + sanitizer}));
    }
    ASSERT_TRUE(WindowShown()) << err.Text();
    proxy.Vanish();
    ExpectTheLossSaidOnce(*vorbik, err, proxy.Display());
}

} // namespace

namespace {

// The kernel's word that a process catches a signal, from its status.
bool Catches(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

// On a platform other than X11 the game watches no X display: a crash there is a crash, even
// where DISPLAY names a server that is gone, and no line of the game's tells of a lost display.
TEST_F(LostDisplay, ACrashOffX11IsNoLossOfTheDisplay) {
    // The moment to crash it is read from its signal dispositions, which an emulator's own catch
    // of every signal hides: the crash could come while the game still watches the display.
    if (!ProcessesEmulated().empty())
        GTEST_SKIP() << "the game's readiness cannot be read: " << ProcessesEmulated();
    // A display number whose server is gone, as a server killed under another program leaves it.
    std::string gone;
    for (int number = 931;; ++number)
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) {
            gone = ":" + std::to_string(number);
            break;
        }
    {
        const TNoCoreDumps noCores;
        StartGame(With(ChildEnvironment(), {"DISPLAY=" + gone, "QT_QPA_PLATFORM=offscreen",
                                            "WAYLAND_DISPLAY", "QT_LOGGING_RULES"}));
    }
    // The game catches SIGTERM once its window is shown and its event loop is about to run.
    ASSERT_TRUE(
        WaitFor([&] { return Catches(vorbik->Pid(), SIGTERM) || vorbik->Ended(); }, StartTimeout) &&
        !vorbik->Ended())
        << "the game did not start offscreen";
    std::this_thread::sleep_for(200ms);
    kill(vorbik->Pid(), SIGSEGV);
    ExpectACrashWithoutALine(*vorbik, err);
}

} // namespace
