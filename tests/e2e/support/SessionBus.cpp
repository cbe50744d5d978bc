#include "SessionBus.h"

#include <unistd.h>

TSessionBus::TSessionBus(const std::vector<std::string> &environment) {
    int ready[2];
    if (pipe(ready) != 0)
        return;
    daemon.emplace(std::vector<std::string>{"dbus-daemon", "--session", "--nofork",
                                            "--print-address=" + std::to_string(ready[1])},
                   environment, log.Fd(), log.Fd(), ready[1]);
    close(ready[1]);
    address = ReadyLine(ready[0]);
    close(ready[0]);
}
