// Starts a command and prints, in milliseconds, the time from its start until it maps its first
// top-level window on the X display; the X server's map event ends the wait, so nothing is
// polled. After a settle time it asks that window to close, as a window manager's close box
// does, and waits for the command to end; one that does not end in time is killed, with its
// process group.
//
// usage: mapwait [-s settle_ms] [-t timeout_ms] command [argument...]
#include "CloseRequest.h"

#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Waits for the child to end until the deadline; true if it has ended.
bool Reap(pid_t child, Clock::time_point deadline, int &status) {
    while (Clock::now() < deadline) {
        if (waitpid(child, &status, WNOHANG) == child)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

} // namespace

int main(int argc, char **argv) {
    int settle = 500;
    int timeout = 20000;
    int opt;
    while ((opt = getopt(argc, argv, "+s:t:")) != -1) {
        if (opt == 's')
            settle = std::atoi(optarg);
        else if (opt == 't')
            timeout = std::atoi(optarg);
        else
            return 2;
    }
    if (optind >= argc) {
        std::fprintf(stderr, "usage: mapwait [-s settle_ms] [-t timeout_ms] command...\n");
        return 2;
    }

    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "mapwait: cannot open the display\n");
        return 2;
    }
    const Window root = XDefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    const int fd = XConnectionNumber(display);
    fcntl(fd, F_SETFD, FD_CLOEXEC);

    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        execvp(argv[optind], argv + optind);
        std::perror(argv[optind]);
        _exit(127);
    }
    if (child < 0) {
        std::perror("fork");
        return 2;
    }
    setpgid(child, child);

    const Clock::time_point deadline = start + std::chrono::milliseconds(timeout);
    Window mapped = 0;
    int status = 0;
    bool ended = false;
    while (!mapped && !ended && Clock::now() < deadline) {
        while (!mapped && XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect)
                mapped = event.xmap.window;
        }
        if (mapped)
            break;
        pollfd wait{fd, POLLIN, 0};
        poll(&wait, 1, 10);
        ended = waitpid(child, &status, WNOHANG) == child;
    }
    if (!mapped) {
        std::fprintf(stderr, "mapwait: no window was mapped\n");
        if (!ended) {
            kill(-child, SIGKILL);
            waitpid(child, &status, 0);
        }
        return 1;
    }
    std::printf("%.1f\n", MillisecondsSince(start));
    std::fflush(stdout);

    std::this_thread::sleep_for(std::chrono::milliseconds(settle));
    SendCloseRequest(display, mapped);
    XFlush(display);
    if (!Reap(child, Clock::now() + std::chrono::milliseconds(timeout), status)) {
        std::fprintf(stderr, "mapwait: the command did not end; killed\n");
        kill(-child, SIGKILL);
        waitpid(child, &status, 0);
        return 1;
    }
    XCloseDisplay(display);
    return 0;
}
