#include "XServer.h"

#include "CloseRequest.h"
#include "Environment.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <unistd.h>

#include <filesystem>

int LastXError = 0;

namespace {

int NoteXError(Display *, XErrorEvent *event) {
    LastXError = event->error_code;
    return 0;
}

} // namespace

TXConnection::TXConnection(Display *display) : x(display) {
    XSetErrorHandler(NoteXError);
    netWmPid = XInternAtom(x, "_NET_WM_PID", False);
    netWmName = XInternAtom(x, "_NET_WM_NAME", False);
    netWmIconName = XInternAtom(x, "_NET_WM_ICON_NAME", False);
    utf8 = XInternAtom(x, "UTF8_STRING", False);
}

std::vector<Window> TXConnection::Windows(pid_t pid) {
    std::vector<Window> found;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    XSync(x, False);
    if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count))
        return found;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(x, children[i], &attributes) &&
            attributes.map_state == IsViewable && OwnerPid(children[i]) == pid)
            found.push_back(children[i]);
    }
    XFree(children);
    return found;
}

XWindowAttributes TXConnection::Attributes(Window window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(x, window, &attributes);
    return attributes;
}

std::pair<int, int> TXConnection::Origin(Window window) {
    int left = 0, top = 0;
    Window child = 0;
    XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &left, &top, &child);
    return {left, top};
}

std::vector<std::uint32_t> TXConnection::ReadPixels(Window window, int left, int top, int width,
                                                    int height) {
    std::vector<std::uint32_t> pixels;
    XSync(x, False);
    XImage *image = XGetImage(x, window, left, top, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image)
        return pixels;
    if (image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 && image->blue_mask == 0xFF) {
        pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y)
            for (int xx = 0; xx < width; ++xx)
                pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, xx, y)) & 0xFFFFFFu);
    }
    XDestroyImage(image);
    return pixels;
}

void TXConnection::AskToClose(Window window) {
    SendCloseRequest(x, window);
    XSync(x, False);
}

void TXConnection::Focus(Window window) {
    XSetInputFocus(x, window, RevertToPointerRoot, CurrentTime);
    XSync(x, False);
}

void TXConnection::Key(KeySym key, bool alt) {
    const KeyCode altCode = XKeysymToKeycode(x, XK_Alt_L);
    const KeyCode code = XKeysymToKeycode(x, key);
    if (alt)
        XTestFakeKeyEvent(x, altCode, True, CurrentTime);
    XTestFakeKeyEvent(x, code, True, CurrentTime);
    XTestFakeKeyEvent(x, code, False, CurrentTime);
    if (alt)
        XTestFakeKeyEvent(x, altCode, False, CurrentTime);
    XSync(x, False);
}

void TXConnection::Click(int left, int top, unsigned int button) {
    XTestFakeMotionEvent(x, DefaultScreen(x), left, top, CurrentTime);
    XTestFakeButtonEvent(x, button, True, CurrentTime);
    XTestFakeButtonEvent(x, button, False, CurrentTime);
    XSync(x, False);
}

void TXConnection::MovePointer(int left, int top) {
    XTestFakeMotionEvent(x, DefaultScreen(x), left, top, CurrentTime);
    XSync(x, False);
}

std::string TXConnection::Utf8Property(Window window, Atom property) {
    std::string text;
    ReadProperty(window, property, utf8, 1024,
                 [&](const unsigned char *data, unsigned long items, int) {
                     text.assign(reinterpret_cast<const char *>(data), items);
                 });
    return text;
}

pid_t TXConnection::OwnerPid(Window window) {
    pid_t pid = 0;
    ReadProperty(window, netWmPid, XA_CARDINAL, 1,
                 [&](const unsigned char *data, unsigned long items, int format) {
                     if (items == 1 && format == 32)
                         pid = static_cast<pid_t>(*reinterpret_cast<const unsigned long *>(data));
                 });
    return pid;
}

void TXConnection::ReadProperty(
    Window window, Atom property, Atom type, long length,
    const std::function<void(const unsigned char *, unsigned long, int)> &read) {
    Atom actual = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(x, window, property, 0, length, False, type, &actual, &format, &items,
                           &after, &data) == Success &&
        data) {
        read(data, items, format);
        XFree(data);
    }
}

std::string StartXvfb(std::optional<TChild> &xvfb, const TOutputFile &log,
                      const std::string &screen, const std::vector<std::string> &options) {
    // Xvfb writes the display number to the pipe once it is ready.
    int ready[2];
    if (pipe(ready) != 0)
        return {};
    std::vector<std::string> command = {
        "Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", screen, "-nolisten", "tcp"};
    command.insert(command.end(), options.begin(), options.end());
    xvfb.emplace(command, ChildEnvironment(), log.Fd(), log.Fd(), ready[1]);
    close(ready[1]);
    const std::string number = ReadyLine(ready[0]);
    close(ready[0]);
    if (!xvfb->Started() || number.empty())
        return {};
    return ":" + number;
}

std::string UnusedDisplay() {
    for (int number = 917;; ++number)
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)) &&
            !std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock"))
            return ":" + std::to_string(number);
}
