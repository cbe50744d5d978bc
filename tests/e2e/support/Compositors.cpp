/*
 * Launches each compositor as a child whose two output streams share one log, then polls, within
 * StartTimeout, for a sign that it serves clients: its socket file, a file written by its own
 * startup command, or a log line together with an authority file. A compositor that does not come
 * up only leaves its readiness false, so a test has to ask Ready() before connecting.
 */
#include "Compositors.h"

#include <unistd.h>

#include <fstream>

namespace fs = std::filesystem;

TWeston::TWeston(const fs::path &runtime, const std::vector<std::string> &environment,
                 const fs::path &logFile)
    : log(logFile.empty() ? TOutputFile() : TOutputFile(logFile)) {
    weston.emplace(
        std::vector<std::string>{"weston", "--backend=headless-backend.so",
                                 "--socket=" + std::string(Socket), "--use-pixman", "--debug",
                                 "--no-config", "--idle-time=0", "--logger-scopes=log,proto"},
        With(environment, {"XDG_RUNTIME_DIR=" + runtime.string(), "WAYLAND_DISPLAY", "DISPLAY"}),
        log.Fd(), log.Fd());
    // The socket file can outlast the process that made it, so the child must also still be
    // running once the wait is over.
    ready =
        WaitFor([&] { return fs::exists(runtime / Socket) || weston->Ended(); }, StartTimeout) &&
        !weston->Ended();
}

TSway::TSway(const fs::path &runtime, const std::vector<std::string> &environment) {
    const fs::path config = runtime / "sway.conf", named = runtime / "ready";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before sway reads it. The command writes to ready.part and renames it, so the wait below
    // cannot find "ready" half written.
    std::ofstream(config) << "xwayland disable\n"
                             "output HEADLESS-1 resolution 1024x768\n"
                             "exec sh -c 'printf \"%s\\n%s\\n\" \"$WAYLAND_DISPLAY\" "
                             "\"$SWAYSOCK\" >\"$XDG_RUNTIME_DIR/ready.part\" && "
                             "mv \"$XDG_RUNTIME_DIR/ready.part\" \"$XDG_RUNTIME_DIR/ready\"'\n";
    std::vector<std::string> command{"sway", "-c", config.string()};
    if (geteuid() == 0) {
        constexpr uid_t nobody = 65534;
        if (chown(runtime.c_str(), nobody, nobody) != 0 ||
            chown(config.c_str(), nobody, nobody) != 0)
            return;
        // Put in front of the command, setpriv drops root and its groups, then runs sway. The
        // folder changed hands above because sway, as nobody, creates its files there.
        command.insert(command.begin(),
                       {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    }
    sway.emplace(
        command,
        With(environment, {"XDG_RUNTIME_DIR=" + runtime.string(), "HOME=" + runtime.string(),
                           "WAYLAND_DISPLAY", "DISPLAY", "WLR_BACKENDS=headless",
                           "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"}),
        log.Fd(), log.Fd());
    if (WaitFor([&] { return fs::exists(named) || sway->Ended(); }, StartTimeout) &&
        !sway->Ended()) {
        // Line one is the socket's name, line two the control socket. If either is missing, the
        // socket is cleared and Ready() stays false.
        std::ifstream names(named);
        if (!std::getline(names, socket) || !std::getline(names, control))
            socket.clear();
    }
}

TMutter::TMutter(const fs::path &runtime, bool withXwayland,
                 const std::vector<std::string> &environment) {
    std::vector<std::string> command{"mutter",     "--wayland",
                                     "--headless", "--virtual-monitor",
                                     "1280x1024",  "--wayland-display=" + std::string(Socket)};
    if (!withXwayland)
        command.push_back("--no-x11");
    mutter.emplace(command,
                   With(environment, {"XDG_RUNTIME_DIR=" + runtime.string(), "WAYLAND_DISPLAY",
                                      "DISPLAY", "XAUTHORITY"}),
                   log.Fd(), log.Fd());
    // With Xwayland, the log line and the authority file may turn up in different polls, so each
    // poll looks for both again and succeeds only when neither is empty.
    ready = WaitFor(
                [&] {
                    if (mutter->Ended() || !fs::exists(runtime / Socket))
                        return false;
                    if (!withXwayland)
                        return true;
                    xDisplay = XDisplayInLog();
                    for (const auto &entry : fs::directory_iterator(runtime))
                        if (entry.path().filename().string().rfind(".mutter-Xwaylandauth", 0) == 0)
                            authority = entry.path().string();
                    return !xDisplay.empty() && !authority.empty();
                },
                StartTimeout) &&
            !mutter->Ended();
}

std::string TMutter::XDisplayInLog() const {
    const std::string text = log.Text(), mark = "Using public X11 display ";
    const std::size_t at = text.find(mark);
    if (at == std::string::npos)
        return {};
    const std::size_t from = at + mark.size();
    // For "display :1, (using :2", the text from the colon to the comma gives ":1".
    return text.substr(from, text.find_first_of(", \n", from) - from);
}
