// Whether the tests run under a user-mode emulator (qemu-user, as Debian's ports are tested on
// another machine), where what /proc shows of another process is the emulator's: its program
// (/proc/PID/exe), its signal dispositions (/proc/PID/status) and its mappings (the guest's code
// is mapped readable, not executable). A test that reads them skips there, saying why.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

// Why /proc does not show the test's children truthfully here, or nothing where it does. A
// child of the test's own, still in the test's program, is looked at: an emulator shows a
// process its own program as /proc/self/exe, but the kernel names the emulator for the child.
inline const std::string &ProcessesEmulated() {
    static const std::string reason = [] {
        std::error_code unreadable;
        const std::filesystem::path self =
            std::filesystem::read_symlink("/proc/self/exe", unreadable);
        const pid_t child = fork();
        if (child == 0) {
            pause();
            _exit(0);
        }
        if (child < 0)
            return std::string();
        const std::filesystem::path seen =
            std::filesystem::read_symlink("/proc/" + std::to_string(child) + "/exe", unreadable);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        if (seen.empty() || seen == self)
            return std::string();
        return "the programs run under an emulator (" + seen.filename().string() +
               "), whose own process /proc shows";
    }();
    return reason;
}
