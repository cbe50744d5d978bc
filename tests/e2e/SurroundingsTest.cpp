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

// The environment with a variable set (NAME=value) or, given a bare NAME, removed.
std::vector<std::string> With(std::vector<std::string> environment,
                              std::initializer_list<std::string> changes) {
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
std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The game's standard error holds exactly one line of its own, which contains every one of the
// words given.
void ExpectOneLineSaying(const std::string &err, std::initializer_list<std::string> words) {
    const std::vector<std::string> lines = Lines(err);
    ASSERT_EQ(lines.size(), 1u) << "standard error:\n" << err;
    EXPECT_EQ(lines.front().rfind("vorbik: ", 0), 0u) << lines.front();
    for (const std::string &word : words)
        EXPECT_NE(lines.front().find(word), std::string::npos)
            << "\"" << word << "\" missing from: " << lines.front();
}

void ExpectExitCode(int status, int code) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == code)
        << Describe(status) << " where exit code " << code << " was expected";
}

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

struct TDepthCase {
    const char *name;
    const char *screen;
    bool runs;
};

std::ostream &operator<<(std::ostream &out, const TDepthCase &depth) {
    return out << depth.name;
}

class ColourDepth : public Surroundings, public ::testing::WithParamInterface<TDepthCase> {};

// At a colour depth of 8 bits, which Qt cannot paint windows at, the game says so and exits with
// code 1 before it shows a window; at 15 bits and more it runs and says nothing.
TEST_P(ColourDepth, RefusedInOneLineBelowFifteenBits) {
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
                         [](const ::testing::TestParamInfo<TDepthCase> &param) {
                             return std::string(param.param.name);
                         });

// A font configuration of its own for the game: the folders and font files given and nothing
// else (the files are linked into one folder of the configuration's own).
class TFontConfiguration {
public:
    explicit TFontConfiguration(const std::vector<std::string> &places) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vorbik-fonts-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return;
        root = pattern;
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
    std::vector<std::string> places; // folders and font files; none at all for no font
    bool saysLine;
};

std::ostream &operator<<(std::ostream &out, const TFontsCase &fonts) {
    return out << fonts.name;
}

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
                         [](const ::testing::TestParamInfo<TFontsCase> &param) {
                             return std::string(param.param.name);
                         });

} // namespace
