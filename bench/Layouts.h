// Layouts the benchmarks share: the large area set up so that one press opens the largest
// cascade a game can have.
#pragma once

#include <cstdint>

struct TPress {
    std::uint8_t row;
    std::uint8_t column;
};

// Selects the large area and lays out its 140 mines, in the revealed form PlaceMines leaves,
// with all five counters set: 16 mines ring the start block, so that a game's opening stays at
// its nine cells, and the other 124 fill the top-left corner around one enclosed mine-free cell.
// After StartGame, a left press on the returned cell opens every other mine-free cell (553), and
// the game goes on. Draws the board once, as SetBoardSize does.
TPress SetLargestCascadeLayout();
