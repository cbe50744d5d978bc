// Processes that a test of the real program starts and ends, those left behind that come back to
// it, waiting, and files and folders of the test's own that go when it ends.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Long enough for a sanitizer build on a busy machine.
constexpr auto StartTimeout = 60s;
constexpr auto StepTimeout = 20s;

// Polls a condition until it holds or the time is up.
bool WaitFor(const std::function<bool()> &condition, Clock::duration timeout);

// A file for a child's output, removed when the test ends; or, given a path, that file, made
// anew and kept for whoever named it.
class TOutputFile {
public:
    TOutputFile();
    explicit TOutputFile(const std::filesystem::path &kept);
    ~TOutputFile();
    TOutputFile(const TOutputFile &) = delete;
    TOutputFile &operator=(const TOutputFile &) = delete;
    int Fd() const { return fd; }
    std::string Text() const;

private:
    int fd = -1;
};

// A folder of the test's own, private to this user as a runtime folder must be (0700), removed
// with everything in it when the object goes, unless it is to be kept for a failure to be read.
// Its path is empty where it could not be made.
class TFolder {
public:
    explicit TFolder(const std::string &name);
    ~TFolder();
    TFolder(const TFolder &) = delete;
    TFolder &operator=(const TFolder &) = delete;
    const std::filesystem::path &Path() const { return root; }
    void Keep() { kept = true; }

private:
    std::filesystem::path root;
    bool kept = false;
};

// A process started by the test. It is ended by its process id and reaped when the object goes,
// whatever ends the test, and dies with the test if the test itself is killed. Every such
// process carries a mark in its environment, inherited by what it starts, so that a process left
// behind tells which program of the test's it comes from.
class TChild {
public:
    // Runs the program with the environment given as NAME=value strings, its standard output and
    // error into the given descriptors; keepOpen names one more descriptor the program inherits.
    TChild(const std::vector<std::string> &arguments, const std::vector<std::string> &environment,
           int out, int err, int keepOpen = -1);
    ~TChild() { Stop(); }
    TChild(const TChild &) = delete;
    TChild &operator=(const TChild &) = delete;

    pid_t Pid() const { return pid; }
    bool Started() const { return pid > 0; }

    // The wait status once the process has ended, or nothing while it runs.
    std::optional<int> Ended();

    // Ends the process if it still runs: a request first, then a kill.
    void Stop();

private:
    pid_t pid = -1;
    std::optional<int> status;
};

// A wait status in words: "exit code N", "signal N".
std::string Describe(int status);

// A process that came back to the test when its parent ended (the test is its subreaper): its
// command, and the program of the test's that it comes from, as its mark says (empty when it has
// none).
struct TOrphan {
    pid_t pid;
    std::string command, startedBy;
};

// The processes that came back to the test; zombies among them are reaped.
std::vector<TOrphan> Orphans();

// The processes that came back to the test from a run of the program named (by its file name).
std::vector<TOrphan> OrphansOf(const std::string &program);

// Ends the processes that came back to the test and reaps them.
void EndOrphans();

// Reads from a pipe that a child was given until the child writes a whole line or the time is
// up; the line without its end, or nothing.
std::string ReadyLine(int fd);

bool OnPath(const std::string &program);
