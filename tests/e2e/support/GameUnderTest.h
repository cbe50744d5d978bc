// The base of every test of the real program: the built game, which the test starts and ends,
// the test as the subreaper of all it starts, a session bus of its own, and the check that the
// game leaves no process behind. The X and the Wayland fixtures derive from it; besides, what
// the game's output must be.
#pragma once

#include "Environment.h"
#include "NamedCase.h"
#include "Process.h"
#include "SessionBus.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

class TGameUnderTest : public ::testing::Test {
protected:
    // The test becomes the subreaper of what it starts, so that a process the game left behind
    // comes back to it; such leftovers of the test before are ended. The game is the one CTest
    // names in VORBIK_EXECUTABLE. The test's session bus, started in BusEnvironment(), is the
    // one its children find in their environment.
    void SetUp() override;

    // The game is ended, and no process it started may be left; what else came back to the test
    // is ended, then the bus.
    void TearDown() override;

    // The environment the session bus runs in: this one, unless the fixture keeps its
    // surroundings apart.
    virtual std::vector<std::string> BusEnvironment() const { return ChildEnvironment(); }

    // Ends the game and fails the test for each process it left behind; once only, so that a
    // fixture can end the game before its own surroundings and leave the rest to TearDown.
    void EndGame();

    // Starts the game with the environment given.
    void StartGame(const std::vector<std::string> &environment);

    std::string game;
    TOutputFile out, err;
    std::optional<TChild> vorbik;
    std::optional<TSessionBus> bus;

private:
    std::optional<std::string> busBefore;
    bool gameEndChecked = false;
};

// The lines of a text.
std::vector<std::string> Lines(const std::string &text);

// The game's standard error holds exactly one line of its own, ended by its newline, which
// contains every one of the words given.
void ExpectOneLineSaying(const std::string &err, const std::vector<std::string> &words);

// Under logging rules of the user's, which let Qt's own notes through (from any of its threads,
// before the game's line or after it): exactly one line on standard error is the game's, ended by
// its newline, and it holds every one of the words given.
void ExpectTheGamesOneLineAmongQts(const std::string &err, const std::vector<std::string> &words);

void ExpectExitCode(int status, int code);
