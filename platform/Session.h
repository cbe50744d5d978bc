// The platform wing's one door: what the program does on its platform, phase by phase. main makes
// the session first and calls each phase in turn; each phase either goes on or ends the game
// with its one line on standard error.
#pragma once

#include "Choice.h"

#include <QSize>

class TPlatformSession {
public:
    // Before the application object: the standard descriptors that the program was started
    // without opened on /dev/null, the ending signals caught, the platform chosen and handed to
    // Qt, no session bus started where there is none (nor one waited on that does not answer),
    // Qt's notes quiet; from here a start that fails and a display that goes away are said in one
    // line.
    TPlatformSession();
    // Until main returns: the display's loss is said no more.
    ~TPlatformSession();

    // Once the application object stands: a platform without a screen (linuxfb without a
    // framebuffer) ends the game, as Qt would abort at the first window; on Wayland, the client
    // buffers are chosen and the compositor's loss is named.
    void ApplicationMade();

    // Before the first window, after the font substitutes: a colour depth that Qt cannot paint
    // windows at (below 15 bits) ends the game, and so does a screen whose device pixel ratio
    // the window, of the size given in logical pixels, cannot be shown at, or at which its
    // pictures take more memory than the game can have; missing Japanese faces are said (after
    // InstallFontSubstitutes).
    void BeforeFirstWindow(const QSize &window);

    // Once the window is shown: the signals that ask a program to end quit the event loop; on X11
    // the window keeps its logical size when it moves to a screen of another ratio.
    void WindowShown();

    // After the event loop, once the window is gone: the code to return from main. On Wayland
    // the program ends here with it.
    int EventLoopEnded(int code);

    TPlatformSession(const TPlatformSession &) = delete;
    TPlatformSession &operator=(const TPlatformSession &) = delete;

private:
    const TPlatformChoice choice;
};
