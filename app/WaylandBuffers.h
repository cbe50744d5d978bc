// Which client buffers Qt's Wayland platform loads for the game's windows.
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
