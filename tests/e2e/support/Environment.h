// The environments the test gives its children, as lists of NAME=value strings.
#pragma once

#include <string>
#include <vector>

// The environment for a child: this one, and for a client of the test's X server, its display
// and Qt on its X platform.
std::vector<std::string> ChildEnvironment(const std::string &display = {});

// The environment with a variable set (NAME=value) or, given a bare NAME, removed.
std::vector<std::string> With(std::vector<std::string> environment,
                              const std::vector<std::string> &changes);
