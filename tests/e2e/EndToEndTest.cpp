// The real program in a real X server: the test starts its own Xvfb on a free display, starts the
// built game there, drives it with real input events (XTest) and reads the window back from the
// screen. What it expects comes from the board library, played through the same moves.
#include "BoardFixture.h"
#include "Handlers.h"
#include "Picture.h"

#include <gtest/gtest.h>

// After GoogleTest, whose names X11's macros (None) would replace.
#include "Emulation.h"
#include "RealProgram.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int ClientWidth = 663, ClientHeight = 481;
constexpr int ImageTop = 57; // the board image's top inside the client area

// The board as the window shows it, from its pixels (Picture.h).
std::string WindowPicture(const std::vector<std::uint32_t> &pixels) {
    if (pixels.size() != static_cast<std::size_t>(ClientWidth) * ClientHeight)
        return "(no picture)";
    return ShownPicture([&](int x, int y) {
        return pixels[static_cast<std::size_t>(ImageTop + y) * ClientWidth +
                      static_cast<std::size_t>(x)];
    });
}

// The first hidden cell of the area, in reading order, that holds a mine or not; for a
// mine-free one, preferably one with no mine around it, so that its press opens a region.
std::pair<int, int> HiddenCell(bool mine) {
    const auto cells = HiddenCells(mine);
    if (cells.empty())
        return {0, 0};
    for (const auto &[row, column] : cells)
        if (!mine && Board[row][column].Adjacent == 0)
            return {row, column};
    return cells.front();
}

class EndToEnd : public TRealProgram {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(TRealProgram::SetUp());
        StartServerWithXTest("1024x768x24");
    }

    void StartGameProcess() {
        ASSERT_NO_FATAL_FAILURE(StartGame(ChildEnvironment(display)));
        ASSERT_TRUE(WindowShown())
            << "the game's window did not appear"
            << (vorbik->Ended() ? ": it ended, " + Describe(*vorbik->Ended()) : std::string())
            << "\n"
            << err.Text();
    }

    std::vector<std::uint32_t> Pixels() {
        return server->Pixels(mainWindow, ClientWidth, ClientHeight);
    }

    // Waits until the window shows the model's board; on failure the two pictures differ. Each
    // step must change the picture, so that the wait cannot end on the one before it.
    void ExpectBoardShown(const char *when) {
        const std::string expected = ModelPicture();
        EXPECT_NE(expected, lastExpected) << when << ": the model shows no change to wait for";
        lastExpected = expected;
        std::string shown;
        WaitFor(
            [&] {
                shown = WindowPicture(Pixels());
                return shown == expected;
            },
            StepTimeout);
        EXPECT_EQ(shown, expected) << when;
    }

    // The centre of a cell on the screen.
    std::pair<int, int> CellOnScreen(std::pair<int, int> cell) {
        const auto [left, top] = server->Origin(mainWindow);
        return {left + cell.second * CellSize + CellSize / 2,
                top + ImageTop + cell.first * CellSize + CellSize / 2};
    }

    void LeftClick(std::pair<int, int> cell) {
        const auto [left, top] = CellOnScreen(cell);
        server->Click(left, top, Button1);
    }

    // An accelerator: the window gets the keyboard, then Alt and the letter.
    void Accelerator(KeySym letter) {
        server->Focus(mainWindow);
        server->Key(letter, true);
    }

    std::vector<Window> OtherWindows() {
        std::vector<Window> others;
        for (Window window : server->Windows(vorbik->Pid()))
            if (window != mainWindow)
                others.push_back(window);
        return others;
    }

    std::string lastExpected;
};

TEST_F(EndToEnd, ThePlayersWayThroughAGameOnTheRealProgram) {
    ASSERT_NO_FATAL_FAILURE(StartGameProcess());

    // The window's client area is the program's: no window manager frames it here.
    const XWindowAttributes attributes = server->Attributes(mainWindow);
    EXPECT_EQ(attributes.width, ClientWidth);
    EXPECT_EQ(attributes.height, ClientHeight);
    EXPECT_EQ(server->Origin(mainWindow), (std::pair{192, 107}));
    ASSERT_EQ(std::pair(attributes.width, attributes.height), std::pair(ClientWidth, ClientHeight));

    // The start-up layout, shown revealed, as the board library lays it out.
    ProgramStartLayout();
    ExpectBoardShown("at start-up");

    // Alt+B starts a game: the area covered, the centre region opened.
    BeginGame();
    const auto [centreLeft, centreTop] = CellOnScreen({CenterRow, CenterCol});
    server->MovePointer(centreLeft, centreTop);
    Accelerator(XK_b);
    ExpectBoardShown("after Alt+B");

    // A left click on a hidden mine-free cell opens it.
    const std::pair<int, int> safe = HiddenCell(false);
    ASSERT_NE(safe.first, 0) << "the opening left no hidden mine-free cell";
    BoardPress(static_cast<std::uint8_t>(safe.first), static_cast<std::uint8_t>(safe.second),
               mbLeft);
    LeftClick(safe);
    ExpectBoardShown("after a left click on a mine-free cell");
    EXPECT_TRUE(OtherWindows().empty()) << "a message box after a mine-free cell";

    // A left click on a hidden mine loses: a message box captioned with the title.
    const std::pair<int, int> mine = HiddenCell(true);
    ASSERT_NE(mine.first, 0);
    BoardPress(static_cast<std::uint8_t>(mine.first), static_cast<std::uint8_t>(mine.second),
               mbLeft);
    LeftClick(mine);
    std::vector<Window> boxes;
    ASSERT_TRUE(WaitFor(
        [&] {
            boxes = OtherWindows();
            return !boxes.empty();
        },
        StepTimeout))
        << "no message box after a left click on a mine";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(server->Title(boxes.front()), "ゾボ");

    // A key press closes it, and the board shows the loss.
    server->Focus(boxes.front());
    server->Key(XK_Return, false);
    EXPECT_TRUE(WaitFor([&] { return OtherWindows().empty(); }, StepTimeout))
        << "the message box stayed open after Return";
    ExpectBoardShown("after the loss");

    // The window is back in its setup phase: Alt+S lays a fresh layout out covered, and the
    // board takes no press on it.
    SetNewLayout();
    Accelerator(XK_s);
    ExpectBoardShown("after Alt+S");
    // Two clicks on it, the second on a hidden mine, then Alt+S once more: the program takes its
    // input in order, so the next layout shown means the clicks have been handled. Had the board
    // taken them, the loss message would be open and would keep Alt+S from the window.
    LeftClick(HiddenCell(false));
    LeftClick(HiddenCell(true));
    SetNewLayout();
    Accelerator(XK_s);
    ExpectBoardShown("after two clicks in the setup phase and Alt+S");
    EXPECT_TRUE(OtherWindows().empty()) << "a message box after a click in the setup phase";

    // Alt+X ends the program at once, with exit code 0 and nothing printed.
    Accelerator(XK_x);
    ASSERT_TRUE(WaitFor([&] { return vorbik->Ended().has_value(); }, StepTimeout))
        << "the game still runs after Alt+X";
    EXPECT_TRUE(WIFEXITED(*vorbik->Ended()) && WEXITSTATUS(*vorbik->Ended()) == 0)
        << Describe(*vorbik->Ended());
    EXPECT_EQ(out.Text(), "");
    EXPECT_EQ(err.Text(), "");
}

TEST_F(EndToEnd, TheCaptionAsTheServerSeesItAndTheCloseBox) {
    ASSERT_NO_FATAL_FAILURE(StartGameProcess());
    // Thirty-one ideographic spaces, the name of the genre, one more, and the title; nothing
    // appended by the toolkit.
    std::string ideographic31;
    for (int i = 0; i < 31; ++i)
        ideographic31 += "\u3000";
    EXPECT_EQ(server->Title(mainWindow), ideographic31 + "パズルゲーム\u3000ゾボ");
    // Task bars that show the icon name show the application title.
    EXPECT_EQ(server->IconName(mainWindow), "ゾボ");

    // The close box ends the program at once, without a message, with exit code 0.
    server->AskToClose(mainWindow);
    ASSERT_TRUE(WaitFor([&] { return vorbik->Ended().has_value(); }, StepTimeout))
        << "the game still runs after its close box";
    EXPECT_TRUE(WIFEXITED(*vorbik->Ended()) && WEXITSTATUS(*vorbik->Ended()) == 0)
        << Describe(*vorbik->Ended());
    EXPECT_EQ(out.Text(), "");
    EXPECT_EQ(err.Text(), "");
}

// Two accelerators typed in quick succession act twice, in order: Alt+S twice, 30 ms apart,
// shows the second of two fresh layouts.
TEST_F(EndToEnd, TwoQuickAcceleratorsEachAct) {
    ASSERT_NO_FATAL_FAILURE(StartGameProcess());
    ProgramStartLayout();
    ExpectBoardShown("at start-up");
    SetNewLayout();
    SetNewLayout();
    server->Focus(mainWindow);
    server->Key(XK_s, true);
    std::this_thread::sleep_for(30ms);
    server->Key(XK_s, true);
    ExpectBoardShown("after Alt+S twice, 30 ms apart");
}

// The kernel's word on how a process takes a signal: "SigBlk" (held), "SigCgt" (caught) or
// "SigIgn" (ignored), from its status.
bool SignalIn(pid_t pid, const std::string &field, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0)
            return (std::stoull(line.substr(field.size() + 1), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

// Whether the process has mapped Qt's X11 platform plugin, which the application object loads.
bool PlatformLoaded(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    const std::string mapped{std::istreambuf_iterator<char>(maps), {}};
    return mapped.find("libqxcb.so") != std::string::npos;
}

struct TEndingCase : TNamedCase {
    int signal;
};

class EndingSignal : public TRealProgram, public ::testing::WithParamInterface<TEndingCase> {};

// A signal that asks a program to end ends the game as its close box does, exit code 0 and
// nothing printed, at any moment of its start-up: the game holds the signal from before it loads
// its platform, and takes it once its event loop runs. The moments are fractions of the time a
// normal start takes from that hold to the mapped window.
TEST_P(EndingSignal, EndsTheGameCleanlyAtAnyMomentOfStartUp) {
    if (!ProcessesEmulated().empty())
        GTEST_SKIP() << "the game's hold of the signal cannot be read: " << ProcessesEmulated();
    const int signal = GetParam().signal;
    ASSERT_NO_FATAL_FAILURE(StartServer("1024x768x24"));
    // Polls the start of a run until the game holds the signal; false if it loaded its platform
    // first, or ended. Only the game's own process image counts: the test's child can hold every
    // signal for a moment before it runs the game (seen with Debian 13's C library).
    const std::filesystem::path program = std::filesystem::canonical(game);
    const auto heldBeforeThePlatform = [&](TChild &run) {
        bool held = false, late = false;
        WaitFor(
            [&] {
                std::error_code unreadable;
                const auto image = std::filesystem::read_symlink(
                    "/proc/" + std::to_string(run.Pid()) + "/exe", unreadable);
                if (image != program)
                    return run.Ended().has_value();
                held =
                    SignalIn(run.Pid(), "SigBlk", signal) || SignalIn(run.Pid(), "SigCgt", signal);
                late = !held && PlatformLoaded(run.Pid());
                return held || late || run.Ended();
            },
            StartTimeout);
        return held;
    };
    StartGame(ChildEnvironment(display));
    ASSERT_TRUE(heldBeforeThePlatform(*vorbik))
        << "the game loads its platform before it holds the signal";
    TStartUpMoments moments;
    ASSERT_TRUE(moments.Measure([&] { return WindowShown(); })) << err.Text();
    vorbik->Stop();
    const auto sendAt = [&](const TStartUpMoments::TMoment &moment) {
        const TOutputFile gameOut, gameErr;
        TChild run({game}, ChildEnvironment(display), gameOut.Fd(), gameErr.Fd());
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(heldBeforeThePlatform(run))
            << "the game loads its platform before it holds the signal";
        moment.WaitFrom(Clock::now());
        kill(run.Pid(), signal);
        ASSERT_TRUE(WaitFor([&] { return run.Ended().has_value(); }, StartTimeout))
            << "the game still runs after the signal";
        ExpectExitCode(*run.Ended(), 0);
        EXPECT_EQ(gameOut.Text(), "");
        EXPECT_EQ(gameErr.Text(), "");
    };
    ASSERT_NO_FATAL_FAILURE(
        moments.ForEach({0.0, 0.05, 0.1, 0.2, 0.35, 0.5, 0.75, 1.0, 1.25}, "sent after", sendAt));
}

// Before the game's own code runs (the dynamic loader's first milliseconds after exec), a signal
// takes its default action, which no program can change; from then on it ends the game with code
// 0. Sent at moments from the first sight of the game's process image, the signal must end it
// one way or the other, never with a line and never leaving it running.
TEST_P(EndingSignal, BeforeTheGamesOwnCodeEndsItByTheSignalOrCleanly) {
    // The moments count from the game's image in /proc/PID/exe, which names the emulator there:
    // every one would come after a minute's wait for it.
    if (!ProcessesEmulated().empty())
        GTEST_SKIP() << "the game's image cannot be seen: " << ProcessesEmulated();
    const int signal = GetParam().signal;
    ASSERT_NO_FATAL_FAILURE(StartServer("1024x768x24"));
    const std::filesystem::path program = std::filesystem::canonical(game);
    int byTheSignal = 0, clean = 0;
    for (const auto moment : {0us, 500us, 1000us, 2000us, 4000us, 8000us, 16000us}) {
        SCOPED_TRACE("sent " + std::to_string(moment.count()) + " us after the game's image");
        const TOutputFile gameOut, gameErr;
        TChild run({game}, ChildEnvironment(display), gameOut.Fd(), gameErr.Fd());
        ASSERT_TRUE(run.Started());
        // Spun rather than polled: the moments are shorter than a poll's sleep.
        const auto deadline = Clock::now() + StartTimeout;
        std::error_code unreadable;
        while (std::filesystem::read_symlink("/proc/" + std::to_string(run.Pid()) + "/exe",
                                             unreadable) != program &&
               Clock::now() < deadline && !run.Ended())
            std::this_thread::yield();
        std::this_thread::sleep_for(moment);
        kill(run.Pid(), signal);
        ASSERT_TRUE(WaitFor([&] { return run.Ended().has_value(); }, StartTimeout))
            << "the game still runs after the signal";
        const int status = *run.Ended();
        const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == signal;
        EXPECT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << Describe(status);
        byTheSignal += killed ? 1 : 0;
        clean += killed ? 0 : 1;
        EXPECT_EQ(gameOut.Text(), "");
        EXPECT_EQ(gameErr.Text(), "");
    }
    std::printf("ended by the signal %d times, cleanly %d times\n", byTheSignal, clean);
}

// A storm of ending signals from several senders at once, once the window is shown, ends the
// game with code 0: the handler's pipe never blocks it, however many bytes it holds.
TEST_P(EndingSignal, AStormEndsTheGameCleanly) {
    const int signal = GetParam().signal;
    ASSERT_NO_FATAL_FAILURE(StartServer("1024x768x24"));
    StartGame(ChildEnvironment(display));
    ASSERT_TRUE(WindowShown()) << err.Text();
    ASSERT_TRUE(WaitFor([&] { return SignalIn(vorbik->Pid(), "SigCgt", signal); }, StepTimeout));
    std::atomic<bool> ended = false;
    std::vector<std::thread> senders;
    for (int sender = 0; sender < 4; ++sender)
        senders.emplace_back([&, pid = vorbik->Pid()] {
            for (int sent = 0; sent < 100000 && !ended && kill(pid, signal) == 0; ++sent) {
            }
        });
    const bool gone = WaitFor([&] { return vorbik->Ended().has_value(); }, StepTimeout);
    ended = true;
    for (std::thread &sender : senders)
        sender.join();
    ASSERT_TRUE(gone || WaitFor([&] { return vorbik->Ended().has_value(); }, StepTimeout))
        << "the game still runs after the storm";
    ExpectExitCode(*vorbik->Ended(), 0);
    EXPECT_EQ(err.Text(), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal,
                         ::testing::Values(TEndingCase{"Term", SIGTERM}, TEndingCase{"Int", SIGINT},
                                           TEndingCase{"Hup", SIGHUP}),
                         TCaseName());

// A signal that the game's starter set to be ignored, as nohup does with SIGHUP, stays ignored:
// the game then outlives the terminal it was started from. The others are still taken.
class StartersSignals : public TRealProgram {};

TEST_F(StartersSignals, OneSetToBeIgnoredStaysIgnored) {
    if (!ProcessesEmulated().empty())
        GTEST_SKIP() << "the game's signal dispositions cannot be read: " << ProcessesEmulated();
    ASSERT_NO_FATAL_FAILURE(StartServer("1024x768x24"));
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGHUP, &ignore, &before);
    StartGame(ChildEnvironment(display));
    sigaction(SIGHUP, &before, nullptr);
    ASSERT_TRUE(vorbik->Started());
    ASSERT_TRUE(WindowShown()) << err.Text();
    // The game takes the signals once its window is shown.
    ASSERT_TRUE(WaitFor([&] { return SignalIn(vorbik->Pid(), "SigCgt", SIGTERM); }, StepTimeout))
        << "the game never takes SIGTERM";
    EXPECT_TRUE(SignalIn(vorbik->Pid(), "SigIgn", SIGHUP));
    EXPECT_FALSE(SignalIn(vorbik->Pid(), "SigCgt", SIGHUP));
}

} // namespace
