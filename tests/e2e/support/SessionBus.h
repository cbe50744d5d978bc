// A session bus of the test's own, as a desktop session has one.
#pragma once

#include "Environment.h"
#include "Process.h"

#include <optional>
#include <string>
#include <vector>

// A dbus-daemon with the session bus's configuration, in the environment given, ended with the
// object. Its address is empty where it did not start.
class TSessionBus {
public:
    explicit TSessionBus(const std::vector<std::string> &environment = ChildEnvironment());
    const std::string &Address() const { return address; }
    std::string Log() const { return log.Text(); }

private:
    TOutputFile log;
    std::optional<TChild> daemon;
    std::string address;
};
