#include "RealProgram.h"

void TRealProgram::SetUp() {
    ASSERT_NO_FATAL_FAILURE(TGameUnderTest::SetUp());
    ASSERT_TRUE(OnPath("Xvfb")) << "No Xvfb found: install the Debian package xvfb "
                                   "(scripts/test installs it)";
}

void TRealProgram::TearDown() {
    EndGame();
    EndOrphans();
    Disconnect();
    if (xvfb)
        xvfb->Stop();
    TGameUnderTest::TearDown();
}

void TRealProgram::StartServer(const std::string &screen, const std::vector<std::string> &options) {
    display = StartXvfb(xvfb, xvfbLog, screen, options);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start:\n" << xvfbLog.Text();
    x = XOpenDisplay(display.c_str());
    ASSERT_NE(x, nullptr) << "cannot connect to Xvfb at " << display;
    server.emplace(x);
}

void TRealProgram::StartServerWithXTest(const std::string &screen,
                                        const std::vector<std::string> &options) {
    ASSERT_NO_FATAL_FAILURE(StartServer(screen, options));
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(x, &event, &error, &major, &minor))
        << "Xvfb has no XTest extension";
}

void TRealProgram::Disconnect() {
    server.reset();
    if (x)
        XCloseDisplay(x);
    x = nullptr;
}

bool TRealProgram::WindowShown() {
    bool shown = false;
    WaitFor(
        [&] {
            for (Window window : server->Windows(vorbik->Pid()))
                if (server->Title(window).find("パズルゲーム") != std::string::npos) {
                    mainWindow = window;
                    shown = true;
                }
            return shown || vorbik->Ended();
        },
        StartTimeout);
    return shown;
}

void TRealProgram::CloseAndExpectACleanExit() {
    server->AskToClose(mainWindow);
    ASSERT_TRUE(WaitFor([&] { return vorbik->Ended().has_value(); }, StepTimeout))
        << "the game still runs after its close box";
    ExpectExitCode(*vorbik->Ended(), 0);
}
