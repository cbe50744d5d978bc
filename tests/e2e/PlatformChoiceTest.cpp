// The platform the real program starts on: every platform of Qt's, named by the user or chosen by
// the game, with one line where the game cannot run there and none where it runs; and in a
// Wayland session where an X server answers too, Wayland where the compositor draws the title
// bars and X where it does not, the user's own choice deciding alone.

#include <gtest/gtest.h>

#include <QtGlobal>

// After GoogleTest, whose names X11's macros (None) would replace.
#include "Compositors.h"
#include "Emulation.h"
#include "RealProgram.h"

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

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

// A display name that no Wayland compositor serves in the test's runtime folder.
constexpr const char *DeadWayland = "vorbik-nothing-here";

// The tests of the platform the game starts on, each with a runtime folder of its own and no
// display, platform or session type inherited from the test's surroundings; a table's fixture
// with its row's type given.
template <typename... TCase>
class TPlatformsOf : public TRealProgram, public ::testing::WithParamInterface<TCase>... {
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
            ASSERT_NO_FATAL_FAILURE(StartGame(environment));
        }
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
        TRealProgram::TearDown();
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

using Platforms = TPlatformsOf<>;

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

using Platform = TPlatformsOf<TPlatformCase>;

// On every platform, named by the user or chosen by the game: where the game cannot run, one
// line of its own saying why, exit code 1; where it runs, nothing at all and exit code 0 once it
// is asked to end. Never a signal, never a word about fonts.
TEST_P(Platform, OneLineWhereTheGameCannotRunAndNoneWhereItRuns) {
    SCOPED_TRACE("Qt's and libwayland's behaviour: re-check docs/workarounds.md, entries W6, W7 "
                 "and W11");
    if (GetParam().withoutWaylandPlugin) {
        ASSERT_NO_FATAL_FAILURE(UseGameWithoutWaylandPlugin());
    }
    const std::string unused = UnusedDisplay();
    std::ofstream(runtime.Path() / "two-screens.json")
        << R"({"screens": [{"name": "first", "x": 0, "y": 0, "width": 1024, "height": 768},)"
        << R"( {"name": "second", "x": 1024, "y": 0, "width": 1024, "height": 768}]})"
        << "\n";
    std::vector<std::string> changes;
    for (const std::string &change : GetParam().changes)
        changes.push_back(Expand(Expand(change, "{x}", unused), "{here}", runtime.Path()));
    ASSERT_NO_FATAL_FAILURE(RunToTheEventLoop(BareEnvironment(changes)));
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

using XServerAnswers = TPlatformsOf<TWaylandSessionCase>;

// In a Wayland session where an X server answers too (XWayland), the game takes X, where its
// window keeps its place: with a compositor running or gone, with or without Qt's Wayland
// platform; and the X attempt that succeeds leaves nothing on standard error.
TEST_P(XServerAnswers, TheGameTakesX) {
    SCOPED_TRACE("the choice rests on Qt's frame: re-check docs/workarounds.md, entry W10");
    ASSERT_NO_FATAL_FAILURE(StartServer("1024x768x24"));
    if (GetParam().liveCompositor) {
        ASSERT_NO_FATAL_FAILURE(StartWeston());
    }
    if (GetParam().withoutWaylandPlugin) {
        ASSERT_NO_FATAL_FAILURE(UseGameWithoutWaylandPlugin());
    }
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
    ASSERT_NO_FATAL_FAILURE(StartWeston());
    const std::string wayland = "WAYLAND_DISPLAY=" + std::string(TWeston::Socket);
    for (const std::string &xDisplay :
         {std::string("DISPLAY=") + UnusedDisplay(), std::string("DISPLAY")}) {
        SCOPED_TRACE(xDisplay);
        ASSERT_NO_FATAL_FAILURE(RunToTheEventLoop(BareEnvironment({wayland, xDisplay})));
        ExpectExitCode(*vorbik->Ended(), 0);
        EXPECT_EQ(err.Text(), "");
    }
}

// A platform the user names decides alone: Wayland named where X answers is not replaced by X.
TEST_F(Platforms, TheUsersPlatformWins) {
    ASSERT_NO_FATAL_FAILURE(StartServer("1024x768x24"));
    ASSERT_NO_FATAL_FAILURE(RunToTheEventLoop(BareEnvironment(
        {"DISPLAY=" + display, "QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=" + Dead})));
    ExpectExitCode(*vorbik->Ended(), 1);
    ExpectOneLineSaying(err.Text(), {"Wayland display \"" + Dead + "\""});
}

// The user's logging rules decide alone what Qt says: Qt's own warnings show, that of a
// malformed rule (said while the rules are read) and that of an unknown rounding policy (said
// while the application object is made, through the game's message handler; the same words on
// Qt 6.4, 6.8 and 6.11); and so do libwayland's own lines where no compositor answers, beside the
// game's line.
TEST_F(Platforms, TheUsersRulesKeepQtsLines) {
    ASSERT_NO_FATAL_FAILURE(RunToTheEventLoop(
        BareEnvironment({"QT_QPA_PLATFORM=offscreen", "QT_LOGGING_RULES=a.b=maybe",
                         "QT_SCALE_FACTOR_ROUNDING_POLICY=nonsense"})));
    ExpectExitCode(*vorbik->Ended(), 0);
    EXPECT_NE(err.Text().find("malformed logging rule: 'a.b=maybe'"), std::string::npos)
        << err.Text();
    EXPECT_NE(err.Text().find("Unknown scale factor rounding policy: nonsense"), std::string::npos)
        << err.Text();
}

TEST_F(Platforms, TheUsersRulesKeepLibwaylandsLines) {
    ASSERT_NO_FATAL_FAILURE(RunToTheEventLoop(BareEnvironment(
        {"QT_QPA_PLATFORM=wayland", "XDG_RUNTIME_DIR", "QT_LOGGING_RULES=qt.qpa.*=false"})));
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

using PlatformChoice = TPlatformsOf<TChoiceCase>;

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
    ASSERT_NO_FATAL_FAILURE(StartServer("1024x768x24"));
    std::vector<std::string> environment = GetParam().changes;
    environment.push_back("DISPLAY=" + display);
    if (GetParam().withoutWaylandPlugin) {
        ASSERT_NO_FATAL_FAILURE(UseGameWithoutWaylandPlugin());
    }
    if (GetParam().compositor == TCompositor::Sway) {
        ASSERT_NO_FATAL_FAILURE(StartSway(environment));
    } else if (GetParam().compositor == TCompositor::MutterWithItsXwayland ||
               GetParam().compositor == TCompositor::MutterAlone) {
        ASSERT_NO_FATAL_FAILURE(
            StartMutter(environment, GetParam().compositor == TCompositor::MutterWithItsXwayland));
    } else {
        ASSERT_NO_FATAL_FAILURE(StartWeston());
        environment.push_back("WAYLAND_DISPLAY=" + std::string(TWeston::Socket));
    }
    if (GetParam().compositor == TCompositor::WestonOnTheDefaultSocket) {
        std::error_code failed;
        std::filesystem::create_symlink(TWeston::Socket, runtime.Path() / "wayland-0", failed);
        ASSERT_FALSE(failed) << "cannot put weston behind wayland-0: " << failed.message();
        // The socket left unnamed: only XDG_SESSION_TYPE can say that the session is Wayland.
        environment.push_back("WAYLAND_DISPLAY");
    }
    {
        const TTerminationBlocked blocked;
        ASSERT_NO_FATAL_FAILURE(StartGame(BareEnvironment(environment)));
    }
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