// The game on Qt's Wayland platform: libwayland's own lines, the client buffers Qt loads, the
// lost compositor and the end of the program.
#pragma once

#include <QString>

// While muted, the lines that libwayland writes itself (a missing runtime folder, a compositor
// that cannot be reached) are dropped, as the game's own line says what went wrong
// (docs/workarounds.md, W6); unmuted they go to standard error as before. The user's logging rules
// keep them on. Loads nothing unless a Wayland platform is to be tried.
void MuteWaylandLog(bool mute, bool waylandTried);

// Whether the Wayland compositor named by the environment offers server-side decorations
// (zxdg_decoration_manager_v1), asked once over a short connection of its own; false when the
// Wayland client library or the compositor is missing.
bool CompositorDrawsDecorations();

// Whether Qt's Wayland platform shows the game's colours true here: Qt labels its shared-memory
// buffers with a little-endian format whatever the machine's byte order, so on a big-endian
// machine (s390x) every colour of the window would reach the compositor with its bytes reversed
// (docs/workarounds.md, W18).
bool WaylandShowsTrueColours();

// Leaves Qt's EGL client buffers (and Mesa and LLVM behind them, some 55 MB) unloaded where the
// compositor draws the title bars; the game draws no OpenGL (docs/workarounds.md, W8; before Qt 6.8
// only). A user's own QT_WAYLAND_CLIENT_BUFFER_INTEGRATION, even empty, wins. Qt reads it when the
// first window is shown: call it on Wayland once the application object stands, before that.
void ChooseWaylandClientBuffers();

// Whether a message of Qt's says that its Wayland connection broke (docs/workarounds.md, W5).
bool IsWaylandLossMessage(const QString &message);

// Ends the program with the code given once its window is gone, without tearing down Qt's
// Wayland platform, whose teardown can wait for ever (docs/workarounds.md, W9). Nothing is left to
// save by then.
[[noreturn]] void EndBeforeWaylandTeardown(int code);
