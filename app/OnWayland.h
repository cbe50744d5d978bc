// What the game does apart on Qt's Wayland platform: which client buffers Qt loads for its
// windows, and how the program ends.
#pragma once

// On Wayland, leaves Qt's EGL client buffers (and Mesa and LLVM behind them, some 55 MB) unloaded
// where the compositor draws the windows' title bars itself; the game draws no OpenGL. Qt 6.4
// draws its own frame only when a client buffer integration is loaded, so on a compositor that
// draws none (weston, GNOME's without X) Qt's default stays, and with it the caption and the
// close box. A user's own setting of QT_WAYLAND_CLIENT_BUFFER_INTEGRATION, even empty, wins.
// To run after the application object is made and before the first window is shown: Qt reads
// the setting when the first window is shown.
void ChooseWaylandClientBuffers();

// Whether the Wayland compositor named by the environment offers server-side decorations
// (zxdg_decoration_manager_v1), asked over a short connection of its own; false when there is
// no Wayland client library loaded or no compositor to ask.
bool CompositorDrawsDecorations();

// On Wayland, ends the program with the code given once its window is gone, without tearing
// down Qt's Wayland platform: in Qt 6.4 that teardown now and then waits for ever on the
// platform's event thread, which waits in turn for a read of the connection that never comes.
// Nothing is left to save by then. Elsewhere it returns and the program ends as usual.
void EndBeforeWaylandTeardown(int code);
