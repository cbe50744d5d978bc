// What a window manager sends a window when the user clicks its close box (WM_DELETE_WINDOW),
// for the end-to-end tests and the start-up benchmark, which have no window manager.
#pragma once

#include <X11/Xlib.h>

inline void SendCloseRequest(Display *display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
}
