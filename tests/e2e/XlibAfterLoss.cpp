// Preloaded into the game by the lost display test: the first time a check finds the X
// connection broken, it makes two Xlib requests that take a new resource id each, as a program
// of Xlib's may just after libxcb found the connection gone and before anything else said so.
// Xlib takes the next id from libxcb after each request, which returns -1 on a broken
// connection; where an id is 32 bits wide (i386, armhf) that is Xlib's own mark for "no id", and
// the second request ends in libX11's assertion (_XAllocID: "ret != inval_id") and SIGABRT.
#include <dlfcn.h>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace {

Display *Opened = nullptr;
bool Done = false;

template <typename Function> Function Next(const char *name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" Display *XOpenDisplay(const char *name) {
    static const auto open = Next<Display *(*)(const char *)>("XOpenDisplay");
    Display *display = open ? open(name) : nullptr;
    if (!Opened)
        Opened = display;
    return display;
}

extern "C" int xcb_connection_has_error(xcb_connection_t *connection) {
    static const auto hasError = Next<int (*)(xcb_connection_t *)>("xcb_connection_has_error");
    const int error = hasError ? hasError(connection) : 0;
    if (error && Opened && !Done) {
        Done = true;
        const Window root = XDefaultRootWindow(Opened);
        XCreatePixmap(Opened, root, 1, 1, 1);
        XCreatePixmap(Opened, root, 1, 1, 1);
    }
    return error;
}
