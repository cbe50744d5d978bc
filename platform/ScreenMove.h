// A window of a fixed size moved to a screen of another device pixel ratio, on X11: Qt keeps its
// size in device pixels and so changes it in logical ones; here it is given its logical size back.
#pragma once

// From here on, each top-level window of a fixed logical size that moves to a screen of another
// ratio takes that logical size again, in the new screen's device pixels (docs/workarounds.md,
// W16). Called once the window is shown, on Qt's X11 platform.
void KeepFixedSizesAcrossScreens();
