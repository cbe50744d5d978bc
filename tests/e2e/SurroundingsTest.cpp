// The real program where it cannot run as it should: no display to connect to, a display that
// goes away under it, a colour depth it cannot draw at and no Japanese faces. Each must give one
// line on standard error that says why, a clean exit code and never a death by a signal; a
// normal run, even where Qt has notes of its own to give, prints nothing.

#include <gtest/gtest.h>

// After GoogleTest, whose names X11's macros (None) would replace.
#include "RealProgram.h"

#include <fstream>
#include <ostream>

namespace {

// The X server's death must end the game within a second. The wait allows more, for a busy
// machine or a sanitizer build, and the time taken is printed when it is longer.
constexpr auto LostDisplayLimit = 1s;
constexpr auto LostDisplaySlack = 4s;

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

struct TNoDisplayCase {
    const char *name;
    bool unset;
};

std::ostream &operator<<(std::ostream &out, const TNoDisplayCase &noDisplay) {
    return out << noDisplay.name;
}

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
                         [](const ::testing::TestParamInfo<TNoDisplayCase> &param) {
                             return std::string(param.param.name);
                         });

// The X server killed under a running game: one line, exit code 1, within a second.
TEST_F(Surroundings, AKilledServerEndsTheGameWithOneLine) {
    StartServer("1024x768x24");
    if (HasFatalFailure())
        return;
    StartGame(GameEnvironment());
    ASSERT_TRUE(WindowShown()) << err.Text();
    // The test's own connection would end the test with the server.
    Disconnect();
    const auto killed = Clock::now();
    kill(xvfb->Pid(), SIGKILL);
    ASSERT_TRUE(
        WaitFor([&] { return vorbik->Ended().has_value(); }, LostDisplayLimit + LostDisplaySlack))
        << "the game still runs after its X server was killed";
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - killed);
    EXPECT_LE(took, LostDisplayLimit + LostDisplaySlack);
    if (took > LostDisplayLimit)
        std::printf("the game took %lld ms to end after its server was killed\n",
                    static_cast<long long>(took.count()));
    ExpectExitCode(*vorbik->Ended(), 1);
    ExpectOneLineSaying(err.Text(), {"display", "\"" + display + "\"", "lost"});
}

// At a colour depth of 8 bits, which Qt cannot paint windows at, the game says so and exits with
// code 1 before it shows a window.
TEST_F(Surroundings, AnEightBitDisplayIsRefusedInOneLine) {
    StartServer("1024x768x8");
    if (HasFatalFailure())
        return;
    StartGame(GameEnvironment());
    EXPECT_FALSE(WindowShown());
    ASSERT_TRUE(vorbik->Ended().has_value());
    ExpectExitCode(*vorbik->Ended(), 1);
    ExpectOneLineSaying(err.Text(), {"colour depth", "8 bits"});
}

// A font configuration of its own for the game: the folders given and nothing else.
class TFontConfiguration {
public:
    explicit TFontConfiguration(const std::vector<std::string> &folders) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vorbik-fonts-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return;
        root = pattern;
        std::ofstream file(root / "fonts.conf");
        file << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM "
                "\"urn:fontconfig:fonts.dtd\">\n"
             << "<fontconfig>\n";
        for (const std::string &folder : folders)
            file << "  <dir>" << (folder.empty() ? (root / "empty").string() : folder)
                 << "</dir>\n";
        file << "  <cachedir>" << (root / "cache").string() << "</cachedir>\n</fontconfig>\n";
        std::filesystem::create_directory(root / "empty");
    }
    ~TFontConfiguration() {
        std::error_code ignored;
        if (!root.empty())
            std::filesystem::remove_all(root, ignored);
    }
    std::string File() const { return (root / "fonts.conf").string(); }

private:
    std::filesystem::path root;
};

struct TFontsCase {
    const char *name;
    std::vector<std::string> folders; // an empty name stands for an empty folder
};

std::ostream &operator<<(std::ostream &out, const TFontsCase &fonts) {
    return out << fonts.name;
}

class NoJapaneseFace : public Surroundings, public ::testing::WithParamInterface<TFontsCase> {};

// With none of the Japanese faces installed, the game names the packages to install in one line
// and runs all the same.
TEST_P(NoJapaneseFace, OneLineNamingThePackagesAndTheGameRuns) {
    StartServer("1024x768x24");
    if (HasFatalFailure())
        return;
    const TFontConfiguration fonts(GetParam().folders);
    StartGame(GameEnvironment({"FONTCONFIG_FILE=" + fonts.File()}));
    ASSERT_TRUE(WindowShown()) << "the game ended: " << Describe(*vorbik->Ended()) << "\n"
                               << err.Text();
    CloseAndExpectACleanExit();
    ExpectOneLineSaying(err.Text(), {"fonts-ipafont-gothic", "fonts-ipafont-mincho"});
}

INSTANTIATE_TEST_SUITE_P(Fonts, NoJapaneseFace,
                         ::testing::Values(TFontsCase{"OnlyDejaVu",
                                                      {"/usr/share/fonts/truetype/dejavu"}},
                                           TFontsCase{"NoFontAtAll", {""}}),
                         [](const ::testing::TestParamInfo<TFontsCase> &param) {
                             return std::string(param.param.name);
                         });

} // namespace
