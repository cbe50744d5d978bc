// The Japanese faces that the window's fonts name ("MSゴシック", "MS明朝"): which installed faces
// stand in for them on each system, and the check that one of them is there. Built on every
// platform, and linked by the tests and benchmarks that draw the board as the program does.
#pragma once

#include <QString>

// Maps the Japanese face names the window asks for to installed faces that cover every caption
// and glyph: Debian's first, then what Windows and macOS have under other names. Must run before
// the first font is used.
void InstallFontSubstitutes();

// The line that says which Debian packages to install when none of the faces that
// InstallFontSubstitutes maps to is installed; empty when one is. Where fontconfig is (Linux),
// the faces are looked up in it, which knows them on every Qt platform (Qt's own font list is
// empty on one without a font database, such as minimal); elsewhere in Qt's font database, once
// the application object stands. The game goes on all the same.
QString MissingFacesLine();
