// The check of the Japanese faces that the game's fonts name.
#pragma once

// Says which Debian packages to install when none of the faces that the program's Japanese font
// names are mapped to (by InstallFontSubstitutes, which must run first) is installed. The faces
// are looked up in fontconfig, which knows them on every Qt platform (Qt's own font list is empty
// on one without a font database, such as minimal). The game goes on all the same.
void CheckJapaneseFaces();
