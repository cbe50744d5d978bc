// Puts the board's module data back to its program-start content (everything zero), for tests
// that start from a fresh program. Header-only, so that it links with any screen stand-in.
#pragma once

#include "Board.h"

inline void ResetModuleData() {
    Board = {};
    AreaRows = AreaTop = CenterRow = AreaBottom = 0;
    AreaCols = AreaLeft = CenterCol = AreaRight = 0;
    CellTotal = MineTotal = MinesLeft = SafeLeft = MarksLeft = 0;
    RandomState = 0;
}
