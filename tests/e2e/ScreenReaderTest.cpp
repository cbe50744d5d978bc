// The built game heard through Debian's screen reader, Orca, as a blind player hears it: the
// game on an Xvfb of the test's own with a window manager (openbox, which gives the focus back
// to the window when the end box closes), Orca on the test's session bus and its accessibility
// bus, driven by XTest keys. Orca runs with its speech on and no speech server to reach, and
// writes every utterance to its debug log as a "SPEECH OUTPUT" line, which the test reads after
// each key. What it says differs between Orca 43.1 (Debian 12), 48.1 (13) and 51.1 (unstable):
// ledger entry V7.
#include <gtest/gtest.h>

// After GoogleTest, whose names X11's macros (None) would replace.
#include "RealProgram.h"

#include <termios.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>

namespace {

// What Orca said, in order, from its debug log: each "SPEECH OUTPUT: '…'" entry, which may run
// over several lines.
std::vector<std::string> Utterances(const std::string &log) {
    static const std::string opening = "SPEECH OUTPUT: '";
    std::vector<std::string> said;
    for (std::size_t at = log.find(opening); at != std::string::npos; at = log.find(opening, at)) {
        at += opening.size();
        // The text ends at the quote before the voice's settings, "'{" or "' {".
        std::size_t end = at;
        while ((end = log.find('\'', end)) != std::string::npos && log.compare(end, 2, "'{") != 0 &&
               log.compare(end, 3, "' {") != 0)
            ++end;
        if (end == std::string::npos)
            break;
        said.push_back(log.substr(at, end - at));
        at = end;
    }
    return said;
}

// How many accessible-name changes of labels whose name holds the text given Orca received: the
// line that logs each as it comes ("EVENT MANAGER: object:property-change:accessible-name for
// [label | NAME]" in Orca 43, "… for [label: 'NAME'] …" in 48), not those of its queue.
std::size_t NameChanges(const std::string &log, const std::string &name) {
    static const std::string received =
        "EVENT MANAGER: object:property-change:accessible-name for [label";
    std::size_t count = 0;
    for (const std::string &line : Lines(log))
        if (line.find(received) != std::string::npos && line.find(name) != std::string::npos &&
            line.find("priority") == std::string::npos)
            ++count;
    return count;
}

// A terminal of the test's own that a program writes its log to, read by a thread of the test's
// as it comes: Python writes a file that is a terminal line by line, any other in blocks of
// 8 KB, which would hold Orca's last utterances back for as long as it has nothing more to say.
class TTerminalLog {
public:
    TTerminalLog() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return;
        path = ptsname(master);
        // Kept open by the test, so that the terminal stays up when the writer closes it; raw,
        // so that the text comes as written.
        far = open(path.c_str(), O_RDWR | O_NOCTTY);
        termios settings{};
        if (far < 0 || tcgetattr(far, &settings) != 0)
            return;
        cfmakeraw(&settings);
        tcsetattr(far, TCSANOW, &settings);
        reader = std::thread([this] {
            char buffer[4096];
            while (!stop) {
                pollfd wait{master, POLLIN, 0};
                if (poll(&wait, 1, 50) > 0 && (wait.revents & POLLIN)) {
                    const ssize_t got = read(master, buffer, sizeof buffer);
                    if (got > 0) {
                        const std::lock_guard<std::mutex> hold(lock);
                        text.append(buffer, static_cast<std::size_t>(got));
                    }
                }
            }
        });
    }
    ~TTerminalLog() {
        stop = true;
        if (reader.joinable())
            reader.join();
        if (far >= 0)
            close(far);
        if (master >= 0)
            close(master);
    }
    TTerminalLog(const TTerminalLog &) = delete;
    TTerminalLog &operator=(const TTerminalLog &) = delete;

    // The terminal's name for the writer, empty where none could be made.
    const std::string &Path() const { return path; }
    std::string Text() const {
        const std::lock_guard<std::mutex> hold(lock);
        return text;
    }

private:
    int master = -1, far = -1;
    std::string path;
    std::atomic<bool> stop{false};
    mutable std::mutex lock;
    std::string text;
    std::thread reader;
};

// Orca refuses to start beside any other Orca of this user (it asks pgrep for processes of the
// user named orca), whatever their display and bus, so two test runs on one machine (as the same
// user) would fail each other. The test's Orca has a display and a bus of its own: it finds, on
// its PATH, a pgrep that knows no other process. Holds for Orca 43.1, 48.1 and 51.1.
void MakeLonePgrep(const std::filesystem::path &folder) {
    std::filesystem::create_directories(folder);
    const auto pgrep = folder / "pgrep";
    std::ofstream(pgrep) << "#!/bin/sh\nexit 1\n";
    std::filesystem::permissions(pgrep, std::filesystem::perms::owner_all);
}

// Where the fragments of a text separated by "…" are found in an utterance in this order, from
// a position on: the end of the last, or npos. (Orca 43 calls a button a "push button", Orca 48 a
// "button".)
std::size_t Says(const std::string &utterance, const std::string &text, std::size_t at = 0) {
    static const std::string gap = "…";
    for (std::size_t from = 0;;) {
        const std::size_t end = text.find(gap, from);
        const std::string fragment = text.substr(from, end == std::string::npos ? end : end - from);
        at = utterance.find(fragment, at);
        if (at == std::string::npos)
            return at;
        at += fragment.size();
        if (end == std::string::npos)
            return at;
        from = end + gap.size();
    }
}

std::string Joined(const std::vector<std::string> &said) {
    std::string text;
    for (const std::string &utterance : said)
        text += "  '" + utterance + "'\n";
    return text;
}

class ScreenReader : public TRealProgram {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(TRealProgram::SetUp());
        for (const char *program : {"orca", "openbox"})
            ASSERT_TRUE(OnPath(program))
                << "No " << program
                << " found: install the Debian packages orca, openbox and at-spi2-core "
                   "(scripts/test installs them)";
        ASSERT_FALSE(home.empty()) << "cannot make a home folder for Orca";
        ASSERT_FALSE(log.Path().empty()) << "cannot make a terminal for Orca's log";
        ASSERT_NO_FATAL_FAILURE(StartServerWithXTest("1280x1024x24"));
        windowManager.emplace(std::vector<std::string>{"openbox"}, ReaderEnvironment(),
                              managerLog.Fd(), managerLog.Fd());

        MakeLonePgrep(home + "/bin");
        orca.emplace(std::vector<std::string>{"orca", "--user-prefs", home + "/orca",
                                              "--debug-file=" + log.Path()},
                     With(ReaderEnvironment(), OrcaAlone()), orcaOutput.Fd(), orcaOutput.Fd());
        ASSERT_TRUE(WaitFor(
            [&] {
                // Orca 43 (Debian 12) starts the AT-SPI registry, 48 and later its event loop.
                const std::string text = Log();
                return text.find("ORCA: Starting registry") != std::string::npos ||
                       text.find("ORCA: Starting Atspi main event loop") != std::string::npos ||
                       orca->Ended();
            },
            StartTimeout))
            << "Orca did not start:\n"
            << orcaOutput.Text();
        ASSERT_FALSE(orca->Ended()) << "Orca ended:\n" << orcaOutput.Text();
    }

    void TearDown() override {
        if (vorbik)
            vorbik->Stop();
        if (orca)
            orca->Stop();
        if (windowManager)
            windowManager->Stop();
        TRealProgram::TearDown();
        // The accessibility bus's own dbus-daemon outlives its launcher, which ends with the
        // session bus: it comes back to the test, which ends it.
        WaitFor([] { return !Orphans().empty(); }, 2s);
        EndOrphans();
        if (HasFailure()) {
            // Orca's whole log is kept for a failed test, to be read.
            std::ofstream(home + "/orca.log", std::ios::binary) << log.Text();
            std::cerr << "Orca's debug log: " << home << "/orca.log\n";
            homeFolder.Keep();
        }
    }

    // The test's display, and a home of the test's own, where Orca keeps its settings.
    std::vector<std::string> ReaderEnvironment() const {
        return With(ChildEnvironment(display),
                    {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                     "XDG_DATA_HOME=" + home + "/data", "XDG_CACHE_HOME=" + home + "/cache"});
    }

    // Orca with its speech on and no speech server to reach: speech-dispatcher at a socket where
    // none listens, and no program to start one. Orca then logs every utterance and sends none,
    // where a running speech-dispatcher (with espeak-ng) would hold Orca's main thread up. With
    // its speech off, Orca 43 and 48 would log only some of what they say: not the messages they
    // present (a window's new name, a notification's text) but only what they speak directly.
    // And the pgrep that sees no other Orca (MakeLonePgrep) first on its PATH.
    std::vector<std::string> OrcaAlone() const {
        const char *path = std::getenv("PATH");
        return {"SPEECHD_ADDRESS=unix_socket:" + home + "/speech-dispatcher.sock",
                "SPEECHD_CMD=" + home + "/no-speech-dispatcher",
                "PATH=" + home + "/bin:" + (path && *path ? path : "/usr/bin:/bin")};
    }

    std::string Log() const { return log.Text(); }

    // Waits until Orca has said every one of the texts, in this order, since the given number of
    // utterances; each text is found within one utterance (Says). Returns what it said meanwhile.
    std::vector<std::string> Hear(std::size_t since, const std::vector<std::string> &texts,
                                  Clock::duration timeout = StepTimeout) {
        std::vector<std::string> said;
        bool heard = WaitFor(
            [&] {
                said = Utterances(Log());
                said.erase(said.begin(), said.begin() + static_cast<std::ptrdiff_t>(
                                                            std::min(since, said.size())));
                // Texts found one after the other, in one utterance or in several (Orca 48 says in
                // one what 43 says in two).
                std::size_t next = 0;
                for (const std::string &utterance : said)
                    for (std::size_t at = 0; next < texts.size();) {
                        at = Says(utterance, texts[next], at);
                        if (at == std::string::npos)
                            break;
                        ++next;
                    }
                return next == texts.size() || (vorbik && vorbik->Ended());
            },
            timeout);
        heard = heard && !(vorbik && vorbik->Ended());
        if (!heard) {
            std::string wanted;
            for (const std::string &text : texts)
                wanted += " '" + text + "'";
            ADD_FAILURE() << "Orca did not say" << wanted << "; it said:\n" << Joined(said);
        }
        return said;
    }

    std::size_t SaidSoFar() { return Utterances(Log()).size(); }

    // Orca's home, kept with its log when the test fails.
    TFolder homeFolder{"vorbik-reader"};
    const std::string home = homeFolder.Path().string();
    TOutputFile managerLog, orcaOutput;
    TTerminalLog log;
    std::optional<TChild> windowManager, orca;
};

// One key of the walk through the window, and what Orca must say after it, in order.
struct TStep {
    const char *what;
    KeySym key;
    bool alt;
    std::vector<std::string> heard;
};

TEST_F(ScreenReader, EveryControlAndEveryPhaseIsHeard) {
    StartGame(With(ChildEnvironment(display), {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"}));
    // The window by its name (Orca 43 and 48 add its role, "frame", 51 not) once the window
    // manager has given it the focus, then the
    // control that has the focus. (Under a window manager the game's window is not a child of
    // the root window, where the other tests find it.)
    Hear(0, {"パズルゲーム　ゾボ：準備中", "終了…button"}, StartTimeout);
    if (HasFailure()) {
        ADD_FAILURE() << "the game's standard error:\n" << err.Text();
        return;
    }

    const TStep steps[] = {
        {"Tab into the size choice", XK_Tab, false, {"サイズ", "大", "selected radio button"}},
        {"Tab", XK_Tab, false, {"ゾボセット…button"}},
        {"Tab", XK_Tab, false, {"ゲーム開始…button"}},
        {"Tab", XK_Tab, false, {"ゲーム終了…button"}},
        {"Tab round to the first control", XK_Tab, false, {"終了…button"}},
        {"Tab", XK_Tab, false, {"大", "selected radio button"}},
        {"Left", XK_Left, false, {"中", "selected radio button"}},
        {"Right", XK_Right, false, {"大", "selected radio button"}},
        // The size choice is disabled: the focus rests on the window, heard with the phase.
        {"Alt+B", XK_b, true, {"パズルゲーム　ゾボ：ゲーム中"}},
        {"Tab", XK_Tab, false, {"終了…button"}},
        {"Alt+E", XK_e, true, {"alert ゾボ", "残念でした", "OK…button"}},
        // The box closes: the window comes back in its setup phase, the focus on 終了.
        {"Return", XK_Return, false, {"パズルゲーム　ゾボ：準備中", "終了…button"}},
        // A start with the focus kept on a control that stays available: the window's new name,
        // or where Qt sends the change without the name, an announcement of it (ledger entry
        // A12).
        {"Alt+B on 終了", XK_b, true, {"パズルゲーム　ゾボ：ゲーム中"}},
        {"Alt+E", XK_e, true, {"alert ゾボ", "残念でした", "OK…button"}},
        {"Return", XK_Return, false, {"パズルゲーム　ゾボ：準備中", "終了…button"}},
        {"Tab", XK_Tab, false, {"大", "selected radio button"}},
        {"Tab", XK_Tab, false, {"ゾボセット…button"}},
        {"Tab", XK_Tab, false, {"ゲーム開始…button"}},
        {"Tab", XK_Tab, false, {"ゲーム終了…button"}},
        {"Alt+B on ゲーム終了", XK_b, true, {"パズルゲーム　ゾボ：ゲーム中"}},
        {"Alt+E", XK_e, true, {"alert ゾボ", "残念でした", "OK…button"}},
        {"Return", XK_Return, false, {"パズルゲーム　ゾボ：準備中"}},
    };
    for (const TStep &step : steps) {
        SCOPED_TRACE(step.what);
        const std::size_t since = SaidSoFar();
        const std::size_t countersBefore = NameChanges(Log(), "ゾボがない区画の残り数");
        server->Key(step.key, step.alt);
        const std::vector<std::string> said = Hear(since, step.heard);
        if (HasFailure())
            return;
        for (const std::string &utterance : said)
            EXPECT_EQ(utterance.find("not selected"), std::string::npos) << Joined(said);
        if (step.key == XK_b && countersBefore == 0) {
            // The start's cascade shows the counters once per cell; the screen reader is told
            // of the mine-free counter's change once.
            EXPECT_TRUE(WaitFor([&] { return NameChanges(Log(), "ゾボがない区画の残り数：") > 0; },
                                StepTimeout));
            EXPECT_EQ(NameChanges(Log(), "ゾボがない区画の残り数："), 1u);
        }
    }

    // Each phase is said once each time it is entered: the window's name or an announcement,
    // never both. Three games begun; the setup phase at the start and after each end box.
    const std::vector<std::string> said = Utterances(Log());
    const auto times = [&](const char *phase) {
        return std::count_if(said.begin(), said.end(), [&](const std::string &utterance) {
            return utterance.find(phase) != std::string::npos;
        });
    };
    EXPECT_EQ(times("ゲーム中"), 3) << Joined(said);
    EXPECT_EQ(times("準備中"), 4) << Joined(said);

    // Orca's own picture of where each focus lies, its braille line, names the control's
    // ancestors on Orca 43 and 51 (48 the control alone): one frame among them, the window. A
    // panel exposed as a frame shows as a second on Orca 43 ("… frame frame 終了 push button");
    // Orca 51 leaves an unnamed frame out of the line, and only the accessible tree's table
    // (AccessibilityTest) catches it there.
    for (const std::string &line : Lines(Log())) {
        if (line.find("BRAILLE: Line 0: '") == std::string::npos)
            continue;
        std::size_t frames = 0;
        for (std::size_t at = line.find(" frame"); at != std::string::npos;
             at = line.find(" frame", at + 1))
            ++frames;
        EXPECT_LE(frames, 1u) << line;
    }

    // What Orca said, for the test's log.
    std::cout << "What Orca said:\n" << Joined(Utterances(Log()));

    server->Key(XK_x, true);
    ASSERT_TRUE(WaitFor([&] { return vorbik->Ended().has_value(); }, StepTimeout))
        << "Alt+X did not end the game";
    ExpectExitCode(*vorbik->Ended(), 0);
    EXPECT_EQ(err.Text(), "") << "the game printed on standard error";
}

} // namespace
