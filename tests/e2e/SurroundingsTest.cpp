// The real program where it cannot run as it should: no display to connect to, a display that
// goes away under it, a colour depth it cannot draw at, a device pixel ratio it cannot show its
// window at, no Japanese faces, closed descriptors, a session bus that never answers. Each must
// give one line on standard error that says why, a clean exit code and never a death by a signal;
// a normal run, even where Qt has notes of its own to give, prints nothing.

#include <gtest/gtest.h>

#include <QtGlobal>

// After GoogleTest, whose names X11's macros (None) would replace.
#include "Emulation.h"
#include "RealProgram.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <ostream>
#include <set>
#include <thread>

namespace {

// The X server's death should end the game within a second. The test waits for the end with the
// bound of any step, for a busy machine or a sanitizer build, and prints the time taken when it
// is longer than that second.
constexpr auto LostDisplayLimit = 1s;

class Surroundings : public TRealProgram {
protected:
    // The game's environment on the test's server, with Qt's own notes left as the game sets
    // them.
    std::vector<std::string> GameEnvironment(std::initializer_list<std::string> changes = {}) {
        std::vector<std::string> environment =
            With(ChildEnvironment(display), {"QT_LOGGING_RULES"});
        return With(environment, changes);
    }
};

// A normal run where Qt has notes to give (no runtime folder is named) prints nothing.
TEST_F(Surroundings, ANormalRunPrintsNothing) {
    ASSERT_NO_FATAL_FAILURE(StartServer("1024x768x24"));
    StartGame(GameEnvironment({"XDG_RUNTIME_DIR"}));
    ASSERT_TRUE(WindowShown()) << "the game ended at start: " << Describe(*vorbik->Ended()) << "\n"
                               << err.Text();
    CloseAndExpectACleanExit();
    EXPECT_EQ(out.Text(), "");
    EXPECT_EQ(err.Text(), "");
}

// Asked for, Qt's notes come back: the logging rules are only the program's default.
TEST_F(Surroundings, QtLoggingRulesBringQtsMessagesBack) {
    ASSERT_NO_FATAL_FAILURE(StartServer("1024x768x24"));
    StartGame(GameEnvironment({"QT_LOGGING_RULES=qt.qpa.*=true"}));
    ASSERT_TRUE(WindowShown()) << err.Text();
    CloseAndExpectACleanExit();
    EXPECT_NE(err.Text().find("qt.qpa."), std::string::npos) << err.Text();
}

struct TNoDisplayCase : TNamedCase {
    bool unset;
};

class NoDisplay : public Surroundings, public ::testing::WithParamInterface<TNoDisplayCase> {};

// With no display named, or one that nothing serves, the game says so in one line naming it and
// exits with code 1, well before any timeout.
TEST_P(NoDisplay, OneLineAndExitCodeOne) {
    const std::string unused = UnusedDisplay();
    StartGame(With(ChildEnvironment(), {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "QT_LOGGING_RULES",
                                        GetParam().unset ? "DISPLAY" : "DISPLAY=" + unused}));
    ASSERT_TRUE(WaitFor([&] { return vorbik->Ended().has_value(); }, StepTimeout))
        << "the game still runs without a display";
    ExpectExitCode(*vorbik->Ended(), 1);
    if (GetParam().unset)
        ExpectOneLineSaying(err.Text(), {"display", "DISPLAY"});
    else
        ExpectOneLineSaying(err.Text(), {"display", "\"" + unused + "\""});
    EXPECT_EQ(out.Text(), "");
}

INSTANTIATE_TEST_SUITE_P(Displays, NoDisplay,
                         ::testing::Values(TNoDisplayCase{"Unset", true},
                                           TNoDisplayCase{"NothingServesIt", false}),
                         TCaseName());

struct TRulesCase : TNamedCase {
    const char *rules; // QT_LOGGING_RULES, or none
};

class KilledServer : public Surroundings, public ::testing::WithParamInterface<TRulesCase> {};

// The X server killed under a running game: one line, exit code 1, whatever logging rules the
// user set, even those that turn Qt's warnings off.
TEST_P(KilledServer, EndsTheGameWithOneLine) {
    SCOPED_TRACE("Qt's behaviour: re-check docs/workarounds.md, entry W4");
    ASSERT_NO_FATAL_FAILURE(StartServer("1024x768x24"));
    StartGame(GetParam().rules
                  ? GameEnvironment({std::string("QT_LOGGING_RULES=") + GetParam().rules})
                  : GameEnvironment());
    ASSERT_TRUE(WindowShown()) << err.Text();
    // The test's own connection would end the test with the server.
    Disconnect();
    const auto killed = Clock::now();
    kill(xvfb->Pid(), SIGKILL);
    ASSERT_TRUE(WaitFor([&] { return vorbik->Ended().has_value(); }, StepTimeout))
        << "the game still runs after its X server was killed";
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - killed);
    if (took > LostDisplayLimit)
        std::printf("the game took %lld ms to end after its server was killed\n",
                    static_cast<long long>(took.count()));
    ExpectExitCode(*vorbik->Ended(), 1);
    const std::vector<std::string> words{"display", "\"" + display + "\"", "lost"};
    // The user's rules let Qt's notes of other categories through (a shared-memory image that the
    // dying server refused, say).
    if (GetParam().rules)
        ExpectTheGamesOneLineAmongQts(err.Text(), words);
    else
        ExpectOneLineSaying(err.Text(), words);
}

INSTANTIATE_TEST_SUITE_P(Rules, KilledServer,
                         ::testing::Values(TRulesCase{"TheGamesOwn", nullptr},
                                           TRulesCase{"NoDefaultWarnings", "default.warning=false"},
                                           TRulesCase{"NothingAtAll", "*=false"}),
                         TCaseName());

struct TDepthCase : TNamedCase {
    const char *screen;
    bool runs;
};

class ColourDepth : public Surroundings, public ::testing::WithParamInterface<TDepthCase> {};

// At a colour depth of 8 bits, which Qt cannot paint windows at, the game says so and exits with
// code 1 before it shows a window; at 15 bits and more it runs and says nothing.
TEST_P(ColourDepth, RefusedInOneLineBelowFifteenBits) {
    SCOPED_TRACE("Qt's behaviour: re-check docs/workarounds.md, entry W12");
    ASSERT_NO_FATAL_FAILURE(StartServer(GetParam().screen));
    StartGame(GameEnvironment());
    if (GetParam().runs) {
        ASSERT_TRUE(WindowShown()) << "the game ended: " << Describe(*vorbik->Ended()) << "\n"
                                   << err.Text();
        CloseAndExpectACleanExit();
        EXPECT_EQ(err.Text(), "");
        return;
    }
    EXPECT_FALSE(WindowShown());
    ASSERT_TRUE(vorbik->Ended().has_value());
    ExpectExitCode(*vorbik->Ended(), 1);
    ExpectOneLineSaying(err.Text(), {"colour depth", "8 bits"});
}

INSTANTIATE_TEST_SUITE_P(Depths, ColourDepth,
                         ::testing::Values(TDepthCase{"EightBits", "1024x768x8", false},
                                           TDepthCase{"FifteenBits", "1024x768x15", true},
                                           TDepthCase{"SixteenBits", "1024x768x16", true}),
                         TCaseName());

// Qt 6.4 takes a factor of QT_SCREEN_SCALE_FACTORS below 1 as it stands; Qt 6.8 and later
// ignore it, and the screen keeps ratio 1.
constexpr bool QtTakesScreenFactorsBelowOne = QT_VERSION < QT_VERSION_CHECK(6, 8, 0);

struct TScaleCase : TNamedCase {
    std::vector<std::string> variables; // Qt's scale variables, NAME=value
    // The words of the one line where the game cannot show its window; none where it runs.
    std::vector<std::string> words;
    // Where it runs: the device pixel ratio that Qt takes from the variables.
    double ratio;
};

class ScaleFactor : public Surroundings, public ::testing::WithParamInterface<TScaleCase> {
protected:
    // From here on the test's connection hears of every window mapped on the server.
    void WatchMappedWindows() {
        XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
        XSync(x, False);
    }

    // Notes each window of the game's mapped since WatchMappedWindows: the server's events are
    // read while the game runs, as a window's owner is known only while it stands. Windows of
    // other clients of the server do not count.
    void NoteTheGamesMappedWindows() {
        XSync(x, False);
        while (XPending(x) > 0) {
            XEvent event;
            XNextEvent(x, &event);
            if (event.type != MapNotify)
                continue;
            const std::vector<Window> games = server->Windows(vorbik->Pid());
            if (std::find(games.begin(), games.end(), event.xmap.window) != games.end())
                gamesWindowMapped = true;
        }
    }
    bool gamesWindowMapped = false;
};

// At a device pixel ratio that cannot show the window (not a positive number, or the window
// beyond 32767 device pixels a side or below one), the game names the variables that give it in
// one line and exits with code 1 before it maps a window, without a crash and without idling;
// with a value that Qt ignores or a sensible one, it shows its window at that ratio's size in
// device pixels and says nothing. The screen is large enough for the window at ratio 3.
TEST_P(ScaleFactor, RefusedInOneLineWhereTheWindowCannotBeShown) {
    SCOPED_TRACE("Qt's behaviour: re-check docs/workarounds.md, entry W14");
    ASSERT_NO_FATAL_FAILURE(StartServer("2048x1536x24"));
    std::vector<std::string> changes = {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                                        "QT_FONT_DPI"};
    changes.insert(changes.end(), GetParam().variables.begin(), GetParam().variables.end());
    WatchMappedWindows();
    StartGame(With(GameEnvironment(), changes));
    if (GetParam().words.empty()) {
        ASSERT_TRUE(WindowShown()) << "the game ended: " << Describe(*vorbik->Ended()) << "\n"
                                   << err.Text();
        const XWindowAttributes window = server->Attributes(mainWindow);
        EXPECT_EQ(window.width, std::lround(663 * GetParam().ratio));
        EXPECT_EQ(window.height, std::lround(481 * GetParam().ratio));
        CloseAndExpectACleanExit();
        EXPECT_EQ(err.Text(), "");
        return;
    }
    ASSERT_TRUE(WaitFor(
        [&] {
            NoteTheGamesMappedWindows();
            return vorbik->Ended().has_value();
        },
        StepTimeout))
        << "the game still runs";
    ExpectExitCode(*vorbik->Ended(), 1);
    ExpectOneLineSaying(err.Text(), GetParam().words);
    EXPECT_FALSE(gamesWindowMapped) << "a window of the game's was mapped";
}

INSTANTIATE_TEST_SUITE_P(
    Ratios, ScaleFactor,
    ::testing::Values(
        TScaleCase{"Negative", {"QT_SCALE_FACTOR=-1"}, {"QT_SCALE_FACTOR=-1"}, 0},
        TScaleCase{"Zero", {"QT_SCALE_FACTOR=0"}, {"QT_SCALE_FACTOR=0"}, 0},
        TScaleCase{"NegativeZero", {"QT_SCALE_FACTOR=-0"}, {"QT_SCALE_FACTOR=-0"}, 0},
        TScaleCase{"NotANumber", {"QT_SCALE_FACTOR=nan"}, {"QT_SCALE_FACTOR=nan"}, 0},
        TScaleCase{"Infinite", {"QT_SCALE_FACTOR=inf"}, {"QT_SCALE_FACTOR=inf"}, 0},
        TScaleCase{
            "AThousandMillion", {"QT_SCALE_FACTOR=1e9"}, {"QT_SCALE_FACTOR=1e9", "32767"}, 0},
        TScaleCase{"AHundred", {"QT_SCALE_FACTOR=100"}, {"QT_SCALE_FACTOR=100", "32767"}, 0},
        TScaleCase{"AScreenFactorOfAHundred",
                   {"QT_SCREEN_SCALE_FACTORS=100"},
                   {"QT_SCREEN_SCALE_FACTORS=100", "32767"},
                   0},
        TScaleCase{"TenTimesTen",
                   {"QT_SCALE_FACTOR=10", "QT_SCREEN_SCALE_FACTORS=10"},
                   {"QT_SCALE_FACTOR=10", "QT_SCREEN_SCALE_FACTORS=10", "32767"},
                   0},
        TScaleCase{"AFontDpiOfAHundredThousand",
                   {"QT_FONT_DPI=100000"},
                   {"QT_FONT_DPI=100000", "32767", "a DPI of at most 4704"},
                   0},
        TScaleCase{"AScreenFactorOfATenThousandth",
                   {"QT_SCREEN_SCALE_FACTORS=0.0001"},
                   QtTakesScreenFactorsBelowOne
                       ? std::vector<std::string>{"QT_SCREEN_SCALE_FACTORS=0.0001"}
                       : std::vector<std::string>{},
                   1},
        TScaleCase{"NotANumberToQt", {"QT_SCALE_FACTOR=abc"}, {}, 1},
        TScaleCase{"ADecimalComma", {"QT_SCALE_FACTOR=1,5"}, {}, 1},
        TScaleCase{"AHalf", {"QT_SCALE_FACTOR=0.5"}, {}, 0.5},
        TScaleCase{"AFractionalRatio", {"QT_SCALE_FACTOR=1.25"}, {}, 1.25},
        TScaleCase{"Three", {"QT_SCALE_FACTOR=3"}, {}, 3}),
    TCaseName());

// A font configuration of its own for the game: the folders and font files given and nothing
// else (the files are linked into one folder of the configuration's own).
class TFontConfiguration {
public:
    explicit TFontConfiguration(const std::vector<std::string> &places) {
        const std::filesystem::path &root = folder.Path();
        std::filesystem::create_directory(root / "files");
        std::ofstream file(root / "fonts.conf");
        file << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM "
                "\"urn:fontconfig:fonts.dtd\">\n"
             << "<fontconfig>\n  <dir>" << (root / "files").string() << "</dir>\n";
        for (const std::string &place : places)
            if (std::filesystem::is_directory(place))
                file << "  <dir>" << place << "</dir>\n";
            else
                std::filesystem::create_symlink(place, root / "files" /
                                                           std::filesystem::path(place).filename());
        file << "  <cachedir>" << (root / "cache").string() << "</cachedir>\n</fontconfig>\n";
    }
    std::string File() const { return (folder.Path() / "fonts.conf").string(); }

private:
    TFolder folder{"vorbik-fonts"};
};

struct TFontsCase : TNamedCase {
    std::vector<std::string> places; // folders and font files; none at all for no font
    bool saysLine;
};

class JapaneseFaces : public Surroundings, public ::testing::WithParamInterface<TFontsCase> {};

// With none of the Japanese faces installed, the game names the packages to install in one line;
// one of them is enough to say nothing. It runs all the same.
TEST_P(JapaneseFaces, OneLineNamingThePackagesOnlyWhenNoneIsInstalled) {
    ASSERT_NO_FATAL_FAILURE(StartServer("1024x768x24"));
    for (const std::string &place : GetParam().places)
        ASSERT_TRUE(std::filesystem::exists(place))
            << place << " is missing: install the Debian packages fonts-ipafont-gothic, "
            << "fonts-ipafont-mincho and fonts-dejavu-core (scripts/test installs them)";
    const TFontConfiguration fonts(GetParam().places);
    StartGame(GameEnvironment({"FONTCONFIG_FILE=" + fonts.File()}));
    ASSERT_TRUE(WindowShown()) << "the game ended: " << Describe(*vorbik->Ended()) << "\n"
                               << err.Text();
    CloseAndExpectACleanExit();
    if (GetParam().saysLine)
        ExpectOneLineSaying(err.Text(), {"fonts-ipafont-gothic", "fonts-ipafont-mincho"});
    else
        EXPECT_EQ(err.Text(), "");
}

constexpr const char *DejaVu = "/usr/share/fonts/truetype/dejavu";
constexpr const char *IPAGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
constexpr const char *IPAMincho = "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf";

INSTANTIATE_TEST_SUITE_P(Fonts, JapaneseFaces,
                         ::testing::Values(TFontsCase{"OnlyDejaVu", {DejaVu}, true},
                                           TFontsCase{"NoFontAtAll", {}, true},
                                           TFontsCase{"OnlyIPAGothic", {DejaVu, IPAGothic}, false},
                                           TFontsCase{"OnlyIPAMincho", {DejaVu, IPAMincho}, false}),
                         TCaseName());

struct TClosedCase : TNamedCase {
    const char *closing; // the shell's redirections that close descriptors before the game runs
};

class ClosedDescriptors : public Surroundings, public ::testing::WithParamInterface<TClosedCase> {};

// Started without its standard error (2>&-), or without all three, the game runs all the same
// and ends cleanly: the descriptors are opened on /dev/null before anything can take them, so its
// own line (no Japanese font here) never goes into its X connection, which would hang it.
TEST_P(ClosedDescriptors, TheGameRunsAndTheLineGoesNowhere) {
    ASSERT_NO_FATAL_FAILURE(StartServer("1024x768x24"));
    const TFontConfiguration fonts({DejaVu});
    vorbik.emplace(std::vector<std::string>{"/bin/sh", "-c",
                                            std::string("exec \"$0\" ") + GetParam().closing, game},
                   GameEnvironment({"FONTCONFIG_FILE=" + fonts.File()}), out.Fd(), err.Fd());
    ASSERT_TRUE(WindowShown()) << "no window; the game "
                               << (vorbik->Ended() ? Describe(*vorbik->Ended()) : "runs");
    std::error_code unreadable;
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(vorbik->Pid()) + "/fd/2",
                                            unreadable),
              "/dev/null");
    CloseAndExpectACleanExit();
}

INSTANTIATE_TEST_SUITE_P(Descriptors, ClosedDescriptors,
                         ::testing::Values(TClosedCase{"StandardError", "2>&-"},
                                           TClosedCase{"AllThree", "<&- >&- 2>&-"}),
                         TCaseName());

// A socket of the test's own where a session bus would be: one that takes connections and never
// says a word, or one that answers D-Bus's authentication as a bus does and then says nothing
// more, so that a client waits for ever for the answer to its first call.
class TMuteBus {
public:
    TMuteBus(const std::filesystem::path &path, bool authenticates) {
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.string().copy(address.sun_path, sizeof address.sun_path - 1);
        listening = bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
                    listen(fd, 16) == 0;
        if (listening && authenticates)
            server = std::thread([this] { Authenticate(); });
    }
    ~TMuteBus() {
        stop = true;
        if (server.joinable())
            server.join();
        for (const int client : clients)
            close(client);
        close(fd);
    }
    bool Listening() const { return listening; }
    TMuteBus(const TMuteBus &) = delete;
    TMuteBus &operator=(const TMuteBus &) = delete;

private:
    // Answers each client's authentication lines, then nothing.
    void Authenticate() {
        std::vector<std::string> pending;
        while (!stop) {
            std::vector<pollfd> wait{{fd, POLLIN, 0}};
            for (const int client : clients)
                wait.push_back({client, POLLIN, 0});
            if (poll(wait.data(), wait.size(), 50) <= 0)
                continue;
            if (wait[0].revents & POLLIN) {
                clients.push_back(accept4(fd, nullptr, nullptr, SOCK_CLOEXEC));
                pending.emplace_back();
            }
            for (std::size_t i = 1; i < wait.size(); ++i) {
                char buffer[512];
                const ssize_t got =
                    (wait[i].revents & POLLIN) ? read(clients[i - 1], buffer, sizeof buffer) : 0;
                if (got <= 0)
                    continue;
                std::string &text = pending[i - 1];
                text.append(buffer, static_cast<std::size_t>(got));
                for (std::size_t end; (end = text.find("\r\n")) != std::string::npos;) {
                    std::string line = text.substr(0, end);
                    text.erase(0, end + 2);
                    line.erase(0, line.find_first_not_of('\0'));
                    const char *reply = line.rfind("AUTH EXTERNAL", 0) == 0
                                            ? "OK 0123456789abcdef0123456789abcdef\r\n"
                                        : line.rfind("AUTH", 0) == 0 ? "REJECTED EXTERNAL\r\n"
                                        : line.rfind("NEGOTIATE_UNIX_FD", 0) == 0
                                            ? "AGREE_UNIX_FD\r\n"
                                            : "";
                    [[maybe_unused]] const ssize_t sent =
                        write(clients[i - 1], reply, std::strlen(reply));
                }
            }
        }
    }

    int fd = -1;
    bool listening = false;
    std::atomic<bool> stop = false;
    std::thread server;
    std::vector<int> clients;
};

struct TMuteBusCase : TNamedCase {
    bool named; // in DBUS_SESSION_BUS_ADDRESS, else at the runtime folder's bus
};

class MuteBus : public Surroundings, public ::testing::WithParamInterface<TMuteBusCase> {};

// A session bus that takes the connection and never answers, named or at the runtime folder's
// socket, does not hold the game up: it shows its window without the bus, says so in one line
// and ends cleanly.
TEST_P(MuteBus, TheGameRunsWithoutItAndSaysSo) {
    SCOPED_TRACE("D-Bus's behaviour: re-check docs/workarounds.md, entry W19");
    const TFolder runtime("vorbik-runtime");
    const TMuteBus muteBus(runtime.Path() / "bus", false);
    ASSERT_TRUE(muteBus.Listening());
    ASSERT_NO_FATAL_FAILURE(StartServer("1024x768x24"));
    const std::string named = "unix:path=" + (runtime.Path() / "bus").string();
    StartGame(GameEnvironment({"XDG_RUNTIME_DIR=" + runtime.Path().string(),
                               GetParam().named ? "DBUS_SESSION_BUS_ADDRESS=" + named
                                                : std::string("DBUS_SESSION_BUS_ADDRESS")}));
    ASSERT_TRUE(WindowShown()) << "no window; the game "
                               << (vorbik->Ended() ? Describe(*vorbik->Ended()) : "runs") << "\n"
                               << err.Text();
    CloseAndExpectACleanExit();
    ExpectOneLineSaying(err.Text(), {"session bus", "does not answer", "without it"});
}

INSTANTIATE_TEST_SUITE_P(Buses, MuteBus,
                         ::testing::Values(TMuteBusCase{"AtTheRuntimeFolder", false},
                                           TMuteBusCase{"Named", true}),
                         TCaseName());

struct TStallCase : TNamedCase {
    int signal;
};

class StalledStart : public Surroundings, public ::testing::WithParamInterface<TStallCase> {};

// A start-up that waits (here on a bus that authenticates the game and then never answers its
// first call, where Qt waits inside the window's making) ends on each ending signal with exit
// code 0 and nothing printed.
TEST_P(StalledStart, EndsOnAnEndingSignal) {
    const TFolder runtime("vorbik-runtime");
    const TMuteBus muteBus(runtime.Path() / "bus", true);
    ASSERT_TRUE(muteBus.Listening());
    ASSERT_NO_FATAL_FAILURE(StartServer("1024x768x24"));
    StartGame(GameEnvironment(
        {"XDG_RUNTIME_DIR=" + runtime.Path().string(),
         "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (runtime.Path() / "bus").string()}));
    std::this_thread::sleep_for(2s);
    ASSERT_FALSE(vorbik->Ended().has_value()) << Describe(*vorbik->Ended()) << "\n" << err.Text();
    if (!server->Windows(vorbik->Pid()).empty())
        std::printf("the game's window was shown in spite of the bus\n");
    kill(vorbik->Pid(), GetParam().signal);
    ASSERT_TRUE(WaitFor([&] { return vorbik->Ended().has_value(); }, StepTimeout))
        << "the game still runs after the signal";
    ExpectExitCode(*vorbik->Ended(), 0);
    EXPECT_EQ(err.Text(), "");
    EXPECT_EQ(out.Text(), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, StalledStart,
                         ::testing::Values(TStallCase{"Term", SIGTERM}, TStallCase{"Int", SIGINT},
                                           TStallCase{"Hup", SIGHUP}),
                         TCaseName());

struct TMemoryCase : TNamedCase {
    const char *factor;
    bool refused;
};

class MemoryLimit : public Surroundings, public ::testing::WithParamInterface<TMemoryCase> {};

// Under a limit of 1.5 GB of address space (ulimit -v), a ratio whose window's pictures need more
// is refused in one line before any window, where Qt's painting would crash on the memory it
// cannot have; a sensible one runs. Not under AddressSanitizer, whose shadow memory alone is
// beyond any such limit.
TEST_P(MemoryLimit, ARatioWhosePicturesCannotBeHadIsRefused) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer maps terabytes of address space";
#endif
    // qemu-user answers a guest's limit of address space as set and sets none, as it would bind
    // the emulator's own memory too (ulimit -v then reads "unlimited"): the game has all it asks.
    if (!ProcessesEmulated().empty())
        GTEST_SKIP() << "an emulator sets no limit of address space: " << ProcessesEmulated();
    ASSERT_NO_FATAL_FAILURE(StartServer("2048x1536x24"));
    vorbik.emplace(
        std::vector<std::string>{"/bin/sh", "-c", "ulimit -v 1572864 && exec \"$0\"", game},
        GameEnvironment({std::string("QT_SCALE_FACTOR=") + GetParam().factor}), out.Fd(), err.Fd());
    if (!GetParam().refused) {
        ASSERT_TRUE(WindowShown()) << "the game ended: " << Describe(*vorbik->Ended()) << "\n"
                                   << err.Text();
        CloseAndExpectACleanExit();
        EXPECT_EQ(err.Text(), "");
        return;
    }
    ASSERT_TRUE(WaitFor([&] { return vorbik->Ended().has_value(); }, StepTimeout))
        << "the game still runs";
    ExpectExitCode(*vorbik->Ended(), 1);
    ExpectOneLineSaying(err.Text(), {std::string("QT_SCALE_FACTOR=") + GetParam().factor,
                                     "MB of memory", "more than the game can have"});
}

INSTANTIATE_TEST_SUITE_P(Ratios, MemoryLimit,
                         ::testing::Values(TMemoryCase{"Thirty", "30", true},
                                           TMemoryCase{"Three", "3", false}),
                         TCaseName());

// Without a session bus (none named, and none at the runtime folder's socket), the game starts
// none of its own: D-Bus would start one for the X display (dbus-launch, which must be installed
// for the test to show it), and that bus would outlive the game. The game runs and ends as with a
// bus, and leaves no process behind.
TEST_F(Surroundings, WithoutASessionBusStartsNone) {
    SCOPED_TRACE("D-Bus's behaviour: re-check docs/workarounds.md, entry W15");
    ASSERT_TRUE(OnPath("dbus-launch")) << "No dbus-launch found: install the Debian package "
                                          "dbus-x11 (scripts/test installs it)";
    const TFolder runtime("vorbik-runtime");
    ASSERT_NO_FATAL_FAILURE(StartServer("1024x768x24"));
    StartGame(GameEnvironment(
        {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR=" + runtime.Path().string()}));
    ASSERT_TRUE(WindowShown()) << err.Text();
    for (const TOrphan &orphan : OrphansOf(game))
        ADD_FAILURE() << "the game left process " << orphan.pid << " running: " << orphan.command;
    EndOrphans();
    CloseAndExpectACleanExit();
    EXPECT_EQ(err.Text(), "");
}

} // namespace
