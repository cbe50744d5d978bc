// The real program where it cannot run as it should: no display to connect to, a display that
// goes away under it, a colour depth it cannot draw at, a device pixel ratio it cannot show its
// window at, no Japanese faces, each of Qt's platforms without what it needs. Each must give one
// line on standard error that says why, a clean exit code and never a death by a signal; a
// normal run, even where Qt has notes of its own to give, prints nothing. In a Wayland session
// where an X server answers too, the game must take Wayland where the compositor draws the title
// bars and X where it does not.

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

// A display number that no X server uses: neither its socket nor its lock file exists.
std::string UnusedDisplay() {
    for (int number = 917;; ++number)
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)) &&
            !std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock"))
            return ":" + std::to_string(number);
}

class Surroundings : public TRealProgram {
protected:
    // The game's environment on the test's server, with Qt's own notes left as the game sets
    // them.
    std::vector<std::string> GameEnvironment(std::initializer_list<std::string> changes = {}) {
        std::vector<std::string> environment =
            With(ChildEnvironment(display), {"QT_LOGGING_RULES"});
        return With(environment, changes);
    }

    // Closes the window through its close box; the game must end at once with exit code 0.
    void CloseAndExpectACleanExit() {
        server->AskToClose(mainWindow);
        ASSERT_TRUE(WaitFor([&] { return vorbik->Ended().has_value(); }, StepTimeout))
            << "the game still runs after its close box";
        ExpectExitCode(*vorbik->Ended(), 0);
    }
};

// A normal run where Qt has notes to give (no runtime folder is named) prints nothing.
TEST_F(Surroundings, ANormalRunPrintsNothing) {
    StartServer("1024x768x24");
    if (HasFatalFailure())
        return;
    StartGame(GameEnvironment({"XDG_RUNTIME_DIR"}));
    ASSERT_TRUE(WindowShown()) << "the game ended at start: " << Describe(*vorbik->Ended()) << "\n"
                               << err.Text();
    CloseAndExpectACleanExit();
    EXPECT_EQ(out.Text(), "");
    EXPECT_EQ(err.Text(), "");
}

// Asked for, Qt's notes come back: the logging rules are only the program's default.
TEST_F(Surroundings, QtLoggingRulesBringQtsMessagesBack) {
    StartServer("1024x768x24");
    if (HasFatalFailure())
        return;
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
    StartServer("1024x768x24");
    if (HasFatalFailure())
        return;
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
    StartServer(GetParam().screen);
    if (HasFatalFailure())
        return;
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
    StartServer("2048x1536x24");
    if (HasFatalFailure())
        return;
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

// A folder of the test's own (private to this user, as a runtime folder must be), removed with
// everything in it when the test ends.
class TFolder {
public:
    explicit TFolder(const char *name) {
        std::string pattern = (std::filesystem::temp_directory_path() / name).string() + "-XXXXXX";
        if (mkdtemp(pattern.data()))
            root = pattern;
    }
    ~TFolder() {
        std::error_code ignored;
        if (!root.empty())
            std::filesystem::remove_all(root, ignored);
    }
    TFolder(const TFolder &) = delete;
    TFolder &operator=(const TFolder &) = delete;
    const std::filesystem::path &Path() const { return root; }

private:
    std::filesystem::path root;
};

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
    StartServer("1024x768x24");
    if (HasFatalFailure())
        return;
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
    StartServer("1024x768x24");
    if (HasFatalFailure())
        return;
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
    StartServer("1024x768x24");
    if (HasFatalFailure())
        return;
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
    StartServer("1024x768x24");
    if (HasFatalFailure())
        return;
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
    StartServer("2048x1536x24");
    if (HasFatalFailure())
        return;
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
    StartServer("1024x768x24");
    if (HasFatalFailure())
        return;
    StartGame(GameEnvironment(
        {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR=" + runtime.Path().string()}));
    ASSERT_TRUE(WindowShown()) << err.Text();
    for (const TOrphan &orphan : OrphansOf(game))
        ADD_FAILURE() << "the game left process " << orphan.pid << " running: " << orphan.command;
    EndOrphans();
    CloseAndExpectACleanExit();
    EXPECT_EQ(err.Text(), "");
}

// SIGTERM blocked in the test while the game is started, so that the game inherits it blocked.
class TTerminationBlocked {
public:
    TTerminationBlocked() {
        sigset_t termination;
        sigemptyset(&termination);
        sigaddset(&termination, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &termination, &before);
    }
    ~TTerminationBlocked() { pthread_sigmask(SIG_SETMASK, &before, nullptr); }
    TTerminationBlocked(const TTerminationBlocked &) = delete;
    TTerminationBlocked &operator=(const TTerminationBlocked &) = delete;

private:
    sigset_t before;
};

// The game as a player without Debian's qt6-wayland has it: a copy of the built game whose
// qt.conf points Qt at a plugin folder holding every plugin of Qt's own but the Wayland ones.
// CTest names Qt's plugin folder in VORBIK_QT_PLUGINS.
class TGameWithoutWaylandPlugin {
public:
    explicit TGameWithoutWaylandPlugin(const std::string &game) {
        namespace fs = std::filesystem;
        const char *plugins = std::getenv("VORBIK_QT_PLUGINS");
        if (!plugins || !*plugins || folder.Path().empty())
            return;
        const fs::path root = folder.Path();
        fs::create_directories(root / "plugins" / "platforms");
        for (const fs::directory_entry &entry : fs::directory_iterator(plugins))
            if (const std::string name = entry.path().filename().string();
                name != "platforms" && name.rfind("wayland", 0) != 0)
                fs::create_directory_symlink(entry.path(), root / "plugins" / name);
        for (const fs::directory_entry &entry :
             fs::directory_iterator(fs::path(plugins) / "platforms"))
            if (entry.path().filename().string().find("wayland") == std::string::npos)
                fs::create_symlink(entry.path(),
                                   root / "plugins" / "platforms" / entry.path().filename());
        // A copy, not a link: Qt looks for qt.conf next to the program's resolved path.
        fs::copy_file(game, root / "vorbik");
        std::ofstream(root / "qt.conf")
            << "[Paths]\nPlugins=" << (root / "plugins").string() << "\n";
        program = (root / "vorbik").string();
    }
    // The copy, or empty where it could not be made.
    const std::string &Program() const { return program; }

private:
    TFolder folder{"vorbik-no-wayland"};
    std::string program;
};

// A Wayland compositor without a screen (weston's headless back end) on a socket of its own in
// the runtime folder given.
class TWeston {
public:
    static constexpr const char *Socket = "vorbik-test-wayland";

    explicit TWeston(const std::filesystem::path &runtime) {
        weston.emplace(std::vector<std::string>{"weston", "--backend=headless-backend.so",
                                                "--socket=" + std::string(Socket), "--idle-time=0"},
                       With(ChildEnvironment(),
                            {"XDG_RUNTIME_DIR=" + runtime.string(), "WAYLAND_DISPLAY", "DISPLAY"}),
                       log.Fd(), log.Fd());
        ready =
            WaitFor([&] { return std::filesystem::exists(runtime / Socket) || weston->Ended(); },
                    StartTimeout) &&
            !weston->Ended();
    }
    bool Ready() const { return ready; }
    std::string Log() const { return log.Text(); }

private:
    TOutputFile log;
    std::optional<TChild> weston;
    bool ready = false;
};

// Sway on wlroots' headless back end, which draws its windows' title bars itself, in the runtime
// folder given. Sway will not run as root: a test run by root runs it as nobody, in the folder
// handed over. Once it serves clients, its configuration's command names its socket in a file.
class TSway {
public:
    explicit TSway(const std::filesystem::path &runtime) {
        const std::filesystem::path config = runtime / "sway.conf", named = runtime / "named";
        std::ofstream(config) << "xwayland disable\nexec sh -c 'echo \"$WAYLAND_DISPLAY\" >"
                              << named.string() << ".part && mv " << named.string() << ".part "
                              << named.string() << "'\n";
        std::vector<std::string> command{"sway", "-c", config.string()};
        if (geteuid() == 0) {
            constexpr uid_t nobody = 65534;
            if (chown(runtime.c_str(), nobody, nobody) != 0 ||
                chown(config.c_str(), nobody, nobody) != 0)
                return;
            command.insert(command.begin(),
                           {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        }
        sway.emplace(command,
                     With(ChildEnvironment(),
                          {"XDG_RUNTIME_DIR=" + runtime.string(), "HOME=" + runtime.string(),
                           "WAYLAND_DISPLAY", "DISPLAY", "WLR_BACKENDS=headless",
                           "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"}),
                     log.Fd(), log.Fd());
        if (WaitFor([&] { return std::filesystem::exists(named) || sway->Ended(); },
                    StartTimeout) &&
            !sway->Ended())
            std::getline(std::ifstream(named), socket);
    }
    // The socket's name in the runtime folder; empty where sway did not start.
    const std::string &Socket() const { return socket; }
    std::string Log() const { return log.Text(); }

private:
    TOutputFile log;
    std::optional<TChild> sway;
    std::string socket;
};

// GNOME's compositor: mutter headless, with one virtual monitor, on a socket of its own in the
// runtime folder given, on the test's session bus (which mutter needs). With its Xwayland, it
// takes the first free X display, which its log names, and an authority file of its own in the
// runtime folder; without, it serves no X client.
class TMutter {
public:
    static constexpr const char *Socket = "vorbik-test-mutter";

    TMutter(const std::filesystem::path &runtime, bool withXwayland) {
        std::vector<std::string> command{"mutter",     "--wayland",
                                         "--headless", "--virtual-monitor",
                                         "1280x1024",  "--wayland-display=" + std::string(Socket)};
        if (!withXwayland)
            command.push_back("--no-x11");
        mutter.emplace(command,
                       With(ChildEnvironment(), {"XDG_RUNTIME_DIR=" + runtime.string(),
                                                 "WAYLAND_DISPLAY", "DISPLAY", "XAUTHORITY"}),
                       log.Fd(), log.Fd());
        ready =
            WaitFor(
                [&] {
                    if (mutter->Ended() || !std::filesystem::exists(runtime / Socket))
                        return false;
                    if (!withXwayland)
                        return true;
                    xDisplay = XDisplayInLog();
                    for (const auto &entry : std::filesystem::directory_iterator(runtime))
                        if (entry.path().filename().string().rfind(".mutter-Xwaylandauth", 0) == 0)
                            authority = entry.path().string();
                    return !xDisplay.empty() && !authority.empty();
                },
                StartTimeout) &&
            !mutter->Ended();
    }
    bool Ready() const { return ready; }
    // Its Xwayland's display (":N") and authority file; empty without.
    const std::string &XDisplay() const { return xDisplay; }
    const std::string &XAuthority() const { return authority; }
    std::string Log() const { return log.Text(); }

private:
    // "Using public X11 display :N, (using :M for managed services)".
    std::string XDisplayInLog() const {
        const std::string text = log.Text(), mark = "Using public X11 display ";
        const std::size_t at = text.find(mark);
        if (at == std::string::npos)
            return {};
        const std::size_t from = at + mark.size();
        return text.substr(from, text.find_first_of(", \n", from) - from);
    }

    TOutputFile log;
    std::optional<TChild> mutter;
    std::string xDisplay, authority;
    bool ready = false;
};

// A display name that no Wayland compositor serves in the test's runtime folder.
constexpr const char *DeadWayland = "vorbik-nothing-here";

// The tests of the platform the game starts on, each with a runtime folder of its own and no
// display, platform or session type inherited from the test's surroundings.
class Platforms : public Surroundings {
protected:
    std::vector<std::string> BareEnvironment(const std::vector<std::string> &changes) {
        std::vector<std::string> environment =
            With(ChildEnvironment(),
                 {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_LOGGING_RULES",
                  "XDG_SESSION_TYPE", "XDG_RUNTIME_DIR=" + runtime.Path().string()});
        return With(environment, changes);
    }

    // Starts the game with SIGTERM blocked and sends it one at once: the game takes it only once
    // its event loop runs, and then ends with exit code 0. So the run shows whether the game got
    // that far, on platforms that show its window nowhere the test can see.
    void RunToTheEventLoop(const std::vector<std::string> &environment) {
        {
            const TTerminationBlocked blocked;
            StartGame(environment);
        }
        if (HasFatalFailure())
            return;
        kill(vorbik->Pid(), SIGTERM);
        ASSERT_TRUE(WaitFor([&] { return vorbik->Ended().has_value(); }, StartTimeout))
            << "the game still runs after SIGTERM";
    }

    // The game as it would be without qt6-wayland, in place of the built one.
    void UseGameWithoutWaylandPlugin() {
        withoutWayland.emplace(game);
        ASSERT_FALSE(withoutWayland->Program().empty())
            << "cannot make the game without the Wayland plugin; VORBIK_QT_PLUGINS must name "
               "Qt's plugin folder (CTest sets it)";
        game = withoutWayland->Program();
    }

    void StartWeston() {
        ASSERT_TRUE(OnPath("weston")) << "No weston found: install the Debian package weston "
                                         "(scripts/test installs it)";
        compositor.emplace(runtime.Path());
        ASSERT_TRUE(compositor->Ready()) << "weston did not start:\n" << compositor->Log();
    }

    // A headless sway in the test's runtime folder, its socket named in WAYLAND_DISPLAY.
    void StartSway(std::vector<std::string> &environment) {
        ASSERT_TRUE(OnPath("sway")) << "No sway found: install the Debian package sway "
                                       "(scripts/test installs it)";
        sway.emplace(runtime.Path());
        ASSERT_FALSE(sway->Socket().empty()) << "sway did not start:\n" << sway->Log();
        environment.push_back("WAYLAND_DISPLAY=" + sway->Socket());
    }

    // A headless mutter in the test's runtime folder, with or without its Xwayland; its socket
    // named in WAYLAND_DISPLAY, and the X display its Xwayland serves, or none, in DISPLAY.
    void StartMutter(std::vector<std::string> &environment, bool withXwayland) {
        ASSERT_TRUE(OnPath("mutter")) << "No mutter found: install the Debian package mutter "
                                         "(scripts/test installs it)";
        ASSERT_TRUE(!withXwayland || OnPath("Xwayland"))
            << "No Xwayland found: install the Debian package xwayland (scripts/test installs it)";
        mutter.emplace(runtime.Path(), withXwayland);
        ASSERT_TRUE(mutter->Ready()) << "mutter did not start:\n" << mutter->Log();
        environment.push_back("WAYLAND_DISPLAY=" + std::string(TMutter::Socket));
        if (withXwayland) {
            environment.push_back("DISPLAY=" + mutter->XDisplay());
            environment.push_back("XAUTHORITY=" + mutter->XAuthority());
        } else {
            environment.push_back("DISPLAY");
        }
    }

    void TearDown() override {
        Surroundings::TearDown();
        compositor.reset();
        sway.reset();
        mutter.reset();
    }

    TFolder runtime{"vorbik-runtime"};
    std::optional<TGameWithoutWaylandPlugin> withoutWayland;
    std::optional<TWeston> compositor;
    std::optional<TSway> sway;
    std::optional<TMutter> mutter;
};

struct TPlatformCase : TNamedCase {
    // NAME=value or a bare NAME to remove; "{x}" stands for an X display that nothing serves,
    // "{here}" for the test's runtime folder.
    std::vector<std::string> changes;
    bool withoutWaylandPlugin;
    // The words of the one line where the game cannot run; none where it runs.
    std::vector<std::string> words;
};

std::string Expand(std::string text, const std::string &token, const std::string &value) {
    for (std::size_t at; (at = text.find(token)) != std::string::npos;)
        text.replace(at, token.size(), value);
    return text;
}

class Platform : public Platforms, public ::testing::WithParamInterface<TPlatformCase> {};

// On every platform, named by the user or chosen by the game: where the game cannot run, one
// line of its own saying why, exit code 1; where it runs, nothing at all and exit code 0 once it
// is asked to end. Never a signal, never a word about fonts.
TEST_P(Platform, OneLineWhereTheGameCannotRunAndNoneWhereItRuns) {
    SCOPED_TRACE("Qt's and libwayland's behaviour: re-check docs/workarounds.md, entries W6, W7 "
                 "and W11");
    if (GetParam().withoutWaylandPlugin)
        UseGameWithoutWaylandPlugin();
    if (HasFatalFailure())
        return;
    const std::string unused = UnusedDisplay();
    std::ofstream(runtime.Path() / "two-screens.json")
        << R"({"screens": [{"name": "first", "x": 0, "y": 0, "width": 1024, "height": 768},)"
        << R"( {"name": "second", "x": 1024, "y": 0, "width": 1024, "height": 768}]})"
        << "\n";
    std::vector<std::string> changes;
    for (const std::string &change : GetParam().changes)
        changes.push_back(Expand(Expand(change, "{x}", unused), "{here}", runtime.Path()));
    RunToTheEventLoop(BareEnvironment(changes));
    if (HasFatalFailure())
        return;
    EXPECT_EQ(out.Text(), "");
    if (GetParam().words.empty()) {
        ExpectExitCode(*vorbik->Ended(), 0);
        EXPECT_EQ(err.Text(), "");
        return;
    }
    ExpectExitCode(*vorbik->Ended(), 1);
    std::vector<std::string> words;
    for (const std::string &word : GetParam().words)
        words.push_back(Expand(word, "{x}", unused));
    ExpectOneLineSaying(err.Text(), words);
    EXPECT_EQ(err.Text().find("font"), std::string::npos) << err.Text();
}

const std::string Dead = DeadWayland;

INSTANTIATE_TEST_SUITE_P(
    Platforms, Platform,
    ::testing::Values(TPlatformCase{"XcbWithoutAServer",
                                    {"QT_QPA_PLATFORM=xcb", "DISPLAY={x}"},
                                    false,
                                    {"display \"{x}\"", "X server"}},
                      TPlatformCase{"WaylandWithoutACompositor",
                                    {"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=" + Dead},
                                    false,
                                    {"Wayland display \"" + Dead + "\"", "compositor"}},
                      TPlatformCase{"WaylandWithoutARuntimeFolder",
                                    {"QT_QPA_PLATFORM=wayland", "XDG_RUNTIME_DIR"},
                                    false,
                                    {"Wayland display \"wayland-0\"", "XDG_RUNTIME_DIR"}},
                      TPlatformCase{"LinuxfbWithoutAFramebuffer",
                                    {"QT_QPA_PLATFORM=linuxfb:fb={here}/fb0"},
                                    false,
                                    {"\"linuxfb\"", "framebuffer"}},
                      TPlatformCase{"Minimal", {"QT_QPA_PLATFORM=minimal"}, false, {}},
                      TPlatformCase{"Offscreen", {"QT_QPA_PLATFORM=offscreen"}, false, {}},
                      TPlatformCase{"ANameListOfNothing",
                                    {"QT_QPA_PLATFORM=;;;"},
                                    false,
                                    {"QT_QPA_PLATFORM=\";;;\" names no platform", "xcb"}},
                      TPlatformCase{"OnlyColons",
                                    {"QT_QPA_PLATFORM=:::"},
                                    false,
                                    {"QT_QPA_PLATFORM=\":::\" names no platform", "xcb"}},
                      // Every screen is checked, not only the first one.
                      TPlatformCase{"ASecondScreenAtAHundred",
                                    {"QT_QPA_PLATFORM=offscreen:configfile={here}/two-screens.json",
                                     "QT_SCREEN_SCALE_FACTORS=1;100"},
                                    false,
                                    {"QT_SCREEN_SCALE_FACTORS=1;100", "ratio 100", "32767"}},
                      TPlatformCase{"AnUnknownName",
                                    {"QT_QPA_PLATFORM=nosuchplatform"},
                                    false,
                                    {"no platform \"nosuchplatform\"", "offscreen", "xcb"}},
                      TPlatformCase{"WaylandSessionWithoutThePlugin",
                                    {"WAYLAND_DISPLAY=wayland-0"},
                                    true,
                                    {"Wayland platform", "\"wayland-0\"", "qt6-wayland"}},
                      TPlatformCase{"WaylandSessionWithoutACompositor",
                                    {"WAYLAND_DISPLAY=" + Dead},
                                    false,
                                    {"Wayland display \"" + Dead + "\"", "compositor"}},
                      TPlatformCase{"WaylandSessionWhereNeitherDisplayAnswers",
                                    {"WAYLAND_DISPLAY=" + Dead, "DISPLAY={x}"},
                                    false,
                                    {"display \"{x}\"", "Wayland display \"" + Dead + "\""}},
                      TPlatformCase{"WaylandSessionWithoutThePluginNorAnXServer",
                                    {"WAYLAND_DISPLAY=wayland-0", "DISPLAY={x}"},
                                    true,
                                    {"display \"{x}\"", "qt6-wayland"}}),
    TCaseName());

struct TWaylandSessionCase : TNamedCase {
    bool liveCompositor;
    bool withoutWaylandPlugin;
    std::vector<std::string> changes; // beside DISPLAY
};

class XServerAnswers : public Platforms,
                       public ::testing::WithParamInterface<TWaylandSessionCase> {};

// In a Wayland session where an X server answers too (XWayland), the game takes X, where its
// window keeps its place: with a compositor running or gone, with or without Qt's Wayland
// platform; and the X attempt that succeeds leaves nothing on standard error.
TEST_P(XServerAnswers, TheGameTakesX) {
    SCOPED_TRACE("the choice rests on Qt's frame: re-check docs/workarounds.md, entry W10");
    StartServer("1024x768x24");
    if (HasFatalFailure())
        return;
    if (GetParam().liveCompositor)
        StartWeston();
    if (GetParam().withoutWaylandPlugin)
        UseGameWithoutWaylandPlugin();
    if (HasFatalFailure())
        return;
    std::vector<std::string> changes = GetParam().changes;
    changes.push_back("DISPLAY=" + display);
    StartGame(BareEnvironment(changes));
    ASSERT_TRUE(WindowShown()) << "no window on the X server; the game "
                               << (vorbik->Ended() ? Describe(*vorbik->Ended()) : "runs") << "\n"
                               << err.Text();
    CloseAndExpectACleanExit();
    EXPECT_EQ(err.Text(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, XServerAnswers,
    ::testing::Values(
        TWaylandSessionCase{
            "AndALiveCompositor", true, false, {"WAYLAND_DISPLAY=" + std::string(TWeston::Socket)}},
        TWaylandSessionCase{"AndADeadCompositor", false, false, {"WAYLAND_DISPLAY=" + Dead}},
        TWaylandSessionCase{"WithoutThePlugin", false, true, {"WAYLAND_DISPLAY=wayland-0"}},
        TWaylandSessionCase{
            "OnlyTheSessionTypeSaysWayland", false, false, {"XDG_SESSION_TYPE=wayland"}},
        TWaylandSessionCase{"WithoutARuntimeFolder",
                            false,
                            false,
                            {"WAYLAND_DISPLAY=wayland-0", "XDG_RUNTIME_DIR"}}),
    TCaseName());

// Where no X server answers, the game runs natively on the Wayland display, with nothing on
// standard error from the X attempt that failed before it.
TEST_F(Platforms, WaylandWhereNoXServerAnswers) {
    StartWeston();
    if (HasFatalFailure())
        return;
    const std::string wayland = "WAYLAND_DISPLAY=" + std::string(TWeston::Socket);
    for (const std::string &xDisplay :
         {std::string("DISPLAY=") + UnusedDisplay(), std::string("DISPLAY")}) {
        SCOPED_TRACE(xDisplay);
        RunToTheEventLoop(BareEnvironment({wayland, xDisplay}));
        if (HasFatalFailure())
            return;
        ExpectExitCode(*vorbik->Ended(), 0);
        EXPECT_EQ(err.Text(), "");
    }
}

// A platform the user names decides alone: Wayland named where X answers is not replaced by X.
TEST_F(Platforms, TheUsersPlatformWins) {
    StartServer("1024x768x24");
    if (HasFatalFailure())
        return;
    RunToTheEventLoop(BareEnvironment(
        {"DISPLAY=" + display, "QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=" + Dead}));
    if (HasFatalFailure())
        return;
    ExpectExitCode(*vorbik->Ended(), 1);
    ExpectOneLineSaying(err.Text(), {"Wayland display \"" + Dead + "\""});
}

// The user's logging rules decide alone what Qt says: Qt's own warnings show, that of a
// malformed rule (said while the rules are read) and that of an unknown rounding policy (said
// while the application object is made, through the game's message handler; the same words on
// Qt 6.4, 6.8 and 6.11); and so do libwayland's own lines where no compositor answers, beside the
// game's line.
TEST_F(Platforms, TheUsersRulesKeepQtsLines) {
    RunToTheEventLoop(BareEnvironment({"QT_QPA_PLATFORM=offscreen", "QT_LOGGING_RULES=a.b=maybe",
                                       "QT_SCALE_FACTOR_ROUNDING_POLICY=nonsense"}));
    if (HasFatalFailure())
        return;
    ExpectExitCode(*vorbik->Ended(), 0);
    EXPECT_NE(err.Text().find("malformed logging rule: 'a.b=maybe'"), std::string::npos)
        << err.Text();
    EXPECT_NE(err.Text().find("Unknown scale factor rounding policy: nonsense"), std::string::npos)
        << err.Text();
}

TEST_F(Platforms, TheUsersRulesKeepLibwaylandsLines) {
    RunToTheEventLoop(BareEnvironment(
        {"QT_QPA_PLATFORM=wayland", "XDG_RUNTIME_DIR", "QT_LOGGING_RULES=qt.qpa.*=false"}));
    if (HasFatalFailure())
        return;
    ExpectExitCode(*vorbik->Ended(), 1);
    const std::vector<std::string> lines = Lines(err.Text());
    ASSERT_GE(lines.size(), 2u) << err.Text();
    EXPECT_NE(err.Text().find("XDG_RUNTIME_DIR is invalid or not set"), std::string::npos)
        << err.Text();
    EXPECT_EQ(lines.back().rfind("vorbik: cannot open the game's window", 0), 0u) << err.Text();
}

// The platforms of Qt's whose plugins a running process has loaded ("xcb", "wayland"): mapped
// with their code, not only read for their metadata, as Qt reads every plugin of the folder.
// Qt's Wayland plugins of every name count as "wayland".
std::set<std::string> LoadedPlatforms(pid_t pid) {
    std::set<std::string> platforms;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);)
        if (const std::size_t at = line.find("/platforms/libq");
            at != std::string::npos && line.find(" r-x") != std::string::npos) {
            const std::string name = line.substr(at + 15, line.find(".so", at) - at - 15);
            platforms.insert(name.rfind("wayland", 0) == 0 ? "wayland" : name);
        }
    return platforms;
}

// Weston on the default socket is reached through "wayland-0" in the runtime folder, with no
// WAYLAND_DISPLAY to name it. Mutter with its own Xwayland in place of the test's Xvfb, or alone
// with no X server at all.
enum class TCompositor {
    Weston,
    Sway,
    WestonOnTheDefaultSocket,
    MutterWithItsXwayland,
    MutterAlone
};

struct TChoiceCase : TNamedCase {
    TCompositor compositor;
    bool withoutWaylandPlugin;
    std::vector<std::string> changes; // beside the displays
    const char *platform;             // the only platform the game may load
};

class PlatformChoice : public Platforms, public ::testing::WithParamInterface<TChoiceCase> {};

// Where the compositor draws the title bars: Wayland, but X on a big-endian machine, where Qt's
// Wayland buffers would show the colours wrong (docs/workarounds.md, W18).
constexpr const char *UnderSway = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? "wayland" : "xcb";

// In a Wayland session where an X server answers too, the game runs natively on Wayland where
// the compositor draws the title bars (sway; X on a big-endian machine) and takes X where it does
// not (weston), trying no other platform first, and X where Qt's Wayland platform is not
// installed; a session that only XDG_SESSION_TYPE declares is a Wayland session all the same; a
// QT_QPA_PLATFORM of the user's decides alone. Each run gets to the event loop (exit code 0 after
// SIGTERM) and says nothing.
TEST_P(PlatformChoice, FollowsTheCompositorsTitleBarsUnlessTheUserChooses) {
    SCOPED_TRACE("the choice rests on Qt's frame: re-check docs/workarounds.md, entry W10");
    if (!ProcessesEmulated().empty())
        GTEST_SKIP() << "the platform plugins the game maps cannot be told from those it reads: "
                     << ProcessesEmulated();
    StartServer("1024x768x24");
    if (HasFatalFailure())
        return;
    std::vector<std::string> environment = GetParam().changes;
    environment.push_back("DISPLAY=" + display);
    if (GetParam().withoutWaylandPlugin)
        UseGameWithoutWaylandPlugin();
    if (HasFatalFailure())
        return;
    if (GetParam().compositor == TCompositor::Sway) {
        StartSway(environment);
    } else if (GetParam().compositor == TCompositor::MutterWithItsXwayland ||
               GetParam().compositor == TCompositor::MutterAlone) {
        StartMutter(environment, GetParam().compositor == TCompositor::MutterWithItsXwayland);
    } else {
        StartWeston();
        environment.push_back("WAYLAND_DISPLAY=" + std::string(TWeston::Socket));
    }
    if (HasFatalFailure())
        return;
    if (GetParam().compositor == TCompositor::WestonOnTheDefaultSocket) {
        std::error_code failed;
        std::filesystem::create_symlink(TWeston::Socket, runtime.Path() / "wayland-0", failed);
        ASSERT_FALSE(failed) << "cannot put weston behind wayland-0: " << failed.message();
        // The socket left unnamed: only XDG_SESSION_TYPE can say that the session is Wayland.
        environment.push_back("WAYLAND_DISPLAY");
    }
    {
        const TTerminationBlocked blocked;
        StartGame(BareEnvironment(environment));
    }
    if (HasFatalFailure())
        return;
    std::set<std::string> loaded;
    WaitFor(
        [&] {
            loaded.merge(LoadedPlatforms(vorbik->Pid()));
            return !loaded.empty() || vorbik->Ended();
        },
        StartTimeout);
    kill(vorbik->Pid(), SIGTERM);
    ASSERT_TRUE(WaitFor(
        [&] {
            loaded.merge(LoadedPlatforms(vorbik->Pid()));
            return vorbik->Ended().has_value();
        },
        StartTimeout))
        << "the game still runs after SIGTERM";
    ExpectExitCode(*vorbik->Ended(), 0);
    EXPECT_EQ(loaded, std::set<std::string>{GetParam().platform});
    EXPECT_EQ(err.Text(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, PlatformChoice,
    ::testing::Values(
        TChoiceCase{"SwayDrawsTheTitleBars", TCompositor::Sway, false, {}, UnderSway},
        TChoiceCase{"WestonDrawsNone", TCompositor::Weston, false, {}, "xcb"},
        TChoiceCase{"SwayWithoutThePlugin", TCompositor::Sway, true, {}, "xcb"},
        TChoiceCase{"TheUsersXUnderSway", TCompositor::Sway, false, {"QT_QPA_PLATFORM=xcb"}, "xcb"},
        // Qt alone would try Wayland first in such a session.
        TChoiceCase{"OnlyTheSessionTypeSaysWaylandUnderWeston",
                    TCompositor::WestonOnTheDefaultSocket,
                    false,
                    {"XDG_SESSION_TYPE=wayland"},
                    "xcb"},
        TChoiceCase{"TheUsersWaylandUnderWeston",
                    TCompositor::Weston,
                    false,
                    {"QT_QPA_PLATFORM=wayland"},
                    "wayland"},
        // GNOME's compositor draws no title bars of its own for Wayland clients either.
        TChoiceCase{"MutterDrawsNoneItsXwaylandAnswers",
                    TCompositor::MutterWithItsXwayland,
                    false,
                    {"XDG_SESSION_TYPE=wayland"},
                    "xcb"},
        TChoiceCase{"MutterWithoutXwayland",
                    TCompositor::MutterAlone,
                    false,
                    {"XDG_SESSION_TYPE=wayland"},
                    "wayland"}),
    TCaseName());

} // namespace
