// The X side of a test of the real program: an Xvfb of the test's own, and the test's connection
// to it (the game's windows found and read, input sent to them, the screen read back).
#pragma once

#include "Process.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The last X error seen: errors (a window gone between two requests) are noted, not fatal.
extern int LastXError;

// The connection, the windows of the game, input events and the screen.
class TXConnection {
public:
    explicit TXConnection(Display *display);

    // The game's mapped top-level windows.
    std::vector<Window> Windows(pid_t pid);

    // The window's caption, and the name that task bars show for it.
    std::string Title(Window window) { return Utf8Property(window, netWmName); }
    std::string IconName(Window window) { return Utf8Property(window, netWmIconName); }

    XWindowAttributes Attributes(Window window);

    // The window's top-left corner on the screen.
    std::pair<int, int> Origin(Window window);

    // The window's pixels as 0xRRGGBB, row by row; empty if they cannot be read.
    std::vector<std::uint32_t> Pixels(Window window, int width, int height) {
        return ReadPixels(window, 0, 0, width, height);
    }

    // What the screen shows in a rectangle of the root window: the X server's own picture, as a
    // screenshot takes it, rather than any one window's contents.
    std::vector<std::uint32_t> ScreenPixels(int left, int top, int width, int height) {
        return ReadPixels(DefaultRootWindow(x), left, top, width, height);
    }

    // What a window manager sends when the player clicks the window's close box.
    void AskToClose(Window window);

    // Gives the window the keyboard, as a window manager would on a click on it.
    void Focus(Window window);

    // Presses and releases a key, with Alt held when asked.
    void Key(KeySym key, bool alt);

    // Moves the pointer to a point of the screen and clicks a button there.
    void Click(int left, int top, unsigned int button);

    void MovePointer(int left, int top);

private:
    std::vector<std::uint32_t> ReadPixels(Window window, int left, int top, int width, int height);
    std::string Utf8Property(Window window, Atom property);
    pid_t OwnerPid(Window window);
    // Hands the window's property of the type given (its data, item count and format) to `read`
    // where the window has it.
    void ReadProperty(Window window, Atom property, Atom type, long length,
                      const std::function<void(const unsigned char *, unsigned long, int)> &read);

    Display *x;
    Atom netWmPid, netWmName, netWmIconName, utf8;
};

// A display name (":N") that no X server uses: neither its socket nor its lock file exists.
std::string UnusedDisplay();

// Starts Xvfb with one screen ("WIDTHxHEIGHTxDEPTH") on a display it picks itself and returns its
// name (":N") once it accepts connections; an empty name if it did not start (its output is in
// the log). Options given are added to Xvfb's command line.
std::string StartXvfb(std::optional<TChild> &xvfb, const TOutputFile &log,
                      const std::string &screen, const std::vector<std::string> &options = {});
