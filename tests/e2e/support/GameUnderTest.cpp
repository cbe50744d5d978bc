/*
 * Surrounds each test of the game with a private session bus and a check for stray processes, and
 * judges the game's error output and exit status. SetUp puts the bus address into this process's
 * own environment, from where ChildEnvironment() copies it for the children; TearDown puts the
 * former value back.
 */
#include "GameUnderTest.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>

void TGameUnderTest::SetUp() {
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    // A test run started in the background (as Debian's CI runs its tests) has SIGINT and SIGHUP
    // ignored, which the game would inherit and keep; it starts here as from a player's
    // terminal. A test that wants one ignored sets that itself.
    for (const int ending : {SIGHUP, SIGINT, SIGTERM})
        signal(ending, SIG_DFL);
    EndOrphans();
    const char *executable = std::getenv("VORBIK_EXECUTABLE");
    ASSERT_TRUE(executable && *executable)
        << "VORBIK_EXECUTABLE must name the built game (CTest sets it)";
    game = executable;
    ASSERT_TRUE(OnPath("dbus-daemon")) << "No dbus-daemon found: install the Debian package "
                                          "dbus-daemon (scripts/test installs it)";
    bus.emplace(BusEnvironment());
    ASSERT_FALSE(bus->Address().empty()) << "dbus-daemon did not start:\n" << bus->Log();
    if (const char *before = std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        busBefore = before;
    setenv("DBUS_SESSION_BUS_ADDRESS", bus->Address().c_str(), 1);
}

void TGameUnderTest::EndGame() {
    if (gameEndChecked)
        return;
    gameEndChecked = true;
    if (vorbik)
        vorbik->Stop();
    // This has to follow Stop(): a process is handed to the subreaper only when its parent has
    // ended. It also has to come before EndOrphans(), which would remove the evidence.
    for (const TOrphan &orphan : OrphansOf(game))
        ADD_FAILURE() << "process " << orphan.pid
                      << " outlived the game that started it: " << orphan.command;
}

void TGameUnderTest::TearDown() {
    EndGame();
    EndOrphans();
    bus.reset();
    if (busBefore)
        setenv("DBUS_SESSION_BUS_ADDRESS", busBefore->c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

void TGameUnderTest::StartGame(const std::vector<std::string> &environment) {
    vorbik.emplace(std::vector<std::string>{game}, environment, out.Fd(), err.Fd());
    // A failed assertion here leaves only this method; the calling test runs on unless it checks
    // for the failure.
    ASSERT_TRUE(vorbik->Started());
}

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // "a\nb" and "a\nb\n" both give two lines, so callers check the last newline separately. Empty
    // text gives none.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void ExpectOneLineSaying(const std::string &err, const std::vector<std::string> &words) {
    const std::vector<std::string> lines = Lines(err);
    // Stopping here on any other count also keeps back() and front() below off empty containers.
    ASSERT_EQ(lines.size(), 1u) << "standard error:\n" << err;
    EXPECT_EQ(err.back(), '\n') << "the line has no newline: " << err;
    EXPECT_EQ(lines.front().rfind("vorbik: ", 0), 0u) << lines.front();
    for (const std::string &word : words)
        EXPECT_NE(lines.front().find(word), std::string::npos)
            << "\"" << word << "\" missing from: " << lines.front();
}

void ExpectTheGamesOneLineAmongQts(const std::string &err, const std::vector<std::string> &words) {
    std::vector<std::string> games = Lines(err);
    std::erase_if(games, [](const std::string &line) { return line.rfind("vorbik: ", 0) != 0; });
    ASSERT_EQ(games.size(), 1u) << "standard error:\n" << err;
    // Qt's lines may follow the game's, so the newline is looked for right after that line, not at
    // the end of the text.
    EXPECT_NE(err.find(games.front() + '\n'), std::string::npos) << "no newline: " << err;
    for (const std::string &word : words)
        EXPECT_NE(games.front().find(word), std::string::npos)
            << "\"" << word << "\" missing from: " << games.front();
}

void ExpectExitCode(int status, int code) {
    // The status is the raw one from wait: exit code 1 arrives as 256 on Linux, and death by a
    // signal never counts as an exit code.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == code)
        << Describe(status) << " where exit code " << code << " was expected";
}
