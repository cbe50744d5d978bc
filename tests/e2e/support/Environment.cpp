/*
 * Builds the environment lists handed to child processes: one function copies this process's
 * variables, the other edits such a list by name. Both drop the old entry before appending, so the
 * new value has no rival.
 */
#include "Environment.h"

#include <algorithm>

extern char **environ;

std::vector<std::string> ChildEnvironment(const std::string &display) {
    std::vector<std::string> environment;
    for (char **variable = environ; *variable; ++variable) {
        const std::string text = *variable;
        if (display.empty() ||
            (text.rfind("DISPLAY=", 0) != 0 && text.rfind("QT_QPA_PLATFORM=", 0) != 0))
            environment.push_back(text);
    }
    if (!display.empty()) {
        environment.push_back("DISPLAY=" + display);
        environment.push_back("QT_QPA_PLATFORM=xcb");
    }
    return environment;
}

std::vector<std::string> With(std::vector<std::string> environment,
                              const std::vector<std::string> &changes) {
    for (const std::string &change : changes) {
        const std::string name = change.substr(0, change.find('='));
        // The "=" and the match at position 0 keep a bare "DISPLAY" from also removing
        // "WAYLAND_DISPLAY=...".
        std::erase_if(environment, [&](const std::string &variable) {
            return variable.rfind(name + "=", 0) == 0;
        });
        if (change.find('=') != std::string::npos)
            environment.push_back(change);
    }
    return environment;
}
