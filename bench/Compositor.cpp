// The start-up benchmark's compositor: a headless weston or sway started as the end-to-end tests
// start them, in the runtime folder given. Once it serves clients, prints the variables that
// reach it (WAYLAND_DISPLAY, and SWAYSOCK for sway) one a line, and keeps it until it is asked
// to end (SIGTERM, SIGINT, SIGHUP); weston's log, every protocol message in it, goes to the file
// named.
//
// usage: compositor weston RUNTIME LOG | compositor sway RUNTIME
#include "Compositors.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace {

volatile sig_atomic_t Ending = 0;

void End(int) {
    Ending = 1;
}

} // namespace

int main(int argc, char **argv) {
    const bool weston = argc == 4 && std::strcmp(argv[1], "weston") == 0;
    const bool sway = argc == 3 && std::strcmp(argv[1], "sway") == 0;
    if (!weston && !sway) {
        std::fprintf(stderr, "usage: compositor weston RUNTIME LOG | compositor sway RUNTIME\n");
        return 2;
    }
    struct sigaction ending {};
    ending.sa_handler = End;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &ending, nullptr);

    std::optional<TWeston> westonServer;
    std::optional<TSway> swayServer;
    if (weston) {
        westonServer.emplace(argv[2], ChildEnvironment(), argv[3]);
        if (!westonServer->Ready()) {
            std::fprintf(stderr, "weston did not start\n");
            return 1;
        }
        std::printf("WAYLAND_DISPLAY=%s\n", TWeston::Socket);
    } else {
        swayServer.emplace(argv[2]);
        if (!swayServer->Ready()) {
            std::fprintf(stderr, "sway did not start:\n%s", swayServer->Log().c_str());
            return 1;
        }
        std::printf("WAYLAND_DISPLAY=%s\nSWAYSOCK=%s\n", swayServer->Socket().c_str(),
                    swayServer->Control().c_str());
    }
    std::fflush(stdout);
    while (!Ending)
        pause();
    return 0;
}
