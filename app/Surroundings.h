// Checks of the surroundings the game starts in, each of which says in one line on standard
// error what is wrong and what to do about it.
#pragma once

// Whether the platform found a screen to show the window on; if not (linuxfb without a
// framebuffer), says so. Qt would abort at the first window.
bool ScreenFound();

// Whether the primary screen's colour depth is one Qt can paint windows at (15 bits or more).
// Below that Qt finds no image format for the display and its painting of the window fails, to
// the point of a crash; so the game says so and does not start.
bool ColourDepthSupported();

// Says which Debian packages to install when none of the faces that the program's Japanese font
// names are mapped to (by InstallFontSubstitutes, which must run first) is installed. The faces
// are looked up in fontconfig, which knows them on every platform (Qt's own font list is empty on
// one without a font database, such as minimal). The game goes on all the same.
void CheckJapaneseFaces();
