// Wayland compositors without a screen, each in a runtime folder that the test gives it and
// ended with its object: weston, which draws no title bars; sway, which draws them for the
// windows that ask it to; mutter, GNOME's, with or without its own Xwayland.
#pragma once

#include "Environment.h"
#include "Process.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Weston on its headless back end, drawing in memory so that the screen can be read, with every
// protocol message in its log, on a socket of its own in the runtime folder.
class TWeston {
public:
    static constexpr const char *Socket = "vorbik-test-wayland";

    // In the environment given, less any display it names; its log in a file of the test's
    // own, or in the file named.
    explicit TWeston(const std::filesystem::path &runtime,
                     const std::vector<std::string> &environment = ChildEnvironment(),
                     const std::filesystem::path &logFile = {});
    // Whether it serves clients on its socket.
    bool Ready() const { return ready; }
    pid_t Pid() const { return weston->Pid(); }
    std::optional<int> Ended() { return weston->Ended(); }
    void Stop() { weston->Stop(); }
    std::string Log() const { return log.Text(); }

private:
    const TOutputFile log;
    std::optional<TChild> weston;
    bool ready = false;
};

// Sway on wlroots' headless back end with a configuration of its own and one output of
// 1024 x 768. Sway picks its socket's name itself; once it serves clients it runs the
// configuration's command, which writes that name and its control socket's to a file. Sway will
// not run as root, so a test run by root runs it as nobody, in the runtime folder handed over.
class TSway {
public:
    explicit TSway(const std::filesystem::path &runtime,
                   const std::vector<std::string> &environment = ChildEnvironment());
    // The socket's name in the runtime folder, and sway's control socket; empty where sway did
    // not start.
    const std::string &Socket() const { return socket; }
    const std::string &Control() const { return control; }
    bool Ready() const { return !socket.empty() && !control.empty(); }
    void Stop() {
        if (sway)
            sway->Stop();
    }
    std::string Log() const { return log.Text(); }

private:
    TOutputFile log;
    std::optional<TChild> sway;
    std::string socket, control;
};

// GNOME's compositor: mutter headless, with one virtual monitor, on a socket of its own in the
// runtime folder given, on the session bus of the environment (which mutter needs). With its
// Xwayland, it takes the first free X display, which its log names, and an authority file of its
// own in the runtime folder; without, it serves no X client.
class TMutter {
public:
    static constexpr const char *Socket = "vorbik-test-mutter";

    TMutter(const std::filesystem::path &runtime, bool withXwayland,
            const std::vector<std::string> &environment = ChildEnvironment());
    bool Ready() const { return ready; }
    // Its Xwayland's display (":N") and authority file; empty without.
    const std::string &XDisplay() const { return xDisplay; }
    const std::string &XAuthority() const { return authority; }
    std::string Log() const { return log.Text(); }

private:
    // "Using public X11 display :N, (using :M for managed services)".
    std::string XDisplayInLog() const;

    TOutputFile log;
    std::optional<TChild> mutter;
    std::string xDisplay, authority;
    bool ready = false;
};
