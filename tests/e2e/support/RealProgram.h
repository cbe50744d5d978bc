// The test of the real program on X: the built game, an Xvfb of the test's own and the test's
// connection to it, on the base of every test of the real program.
#pragma once

#include "Environment.h"
#include "GameUnderTest.h"
#include "Process.h"
#include "SessionBus.h"
#include "StartUpMoments.h"

#include <gtest/gtest.h>

// After GoogleTest, whose names X11's macros (None) would replace.
#include "CloseRequest.h"
#include "XServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// The system's headers that the tests of the real program use, which come with their fixture.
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

// Whatever the test started is ended when the test ends, the game first.
class TRealProgram : public TGameUnderTest {
protected:
    // Xvfb must be on the PATH, besides what every test of the real program needs.
    void SetUp() override;
    void TearDown() override;

    // An Xvfb with one screen ("WIDTHxHEIGHTxDEPTH"), and options of Xvfb's if given, and the
    // test's connection to it.
    void StartServer(const std::string &screen, const std::vector<std::string> &options = {});

    // Starts the server as StartServer does, for a test that drives it through XTest.
    void StartServerWithXTest(const std::string &screen,
                              const std::vector<std::string> &options = {});

    void Disconnect();

    // Closes the window through its close box; the game must end at once with exit code 0.
    void CloseAndExpectACleanExit();

    // Waits until the game's main window is mapped or the game has ended; true for a window.
    bool WindowShown();

    std::string display;
    TOutputFile xvfbLog;
    std::optional<TChild> xvfb;
    Display *x = nullptr;
    std::optional<TXConnection> server;
    Window mainWindow = 0;
};
