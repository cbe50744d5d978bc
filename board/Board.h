// The board model: the grid of cells, the play area inside it, the five counters and the fixed
// random-number generator that lays out the mines. All of it is module data: the board
// operations (this module and the rules) write it, the display and the window only read it.
#pragma once

#include "Checked.h"

#include <array>
#include <cstdint>

// How far a cell has been opened, and how. The display indexes its tables by this value.
enum TCellState : std::uint8_t {
    stHidden = 0,     // covered; the only state in which a click acts on the cell
    stMineMarked = 1, // mine opened by a right click, uncovered at a win, or a fresh layout's mine
    stMineHit = 2,    // mine opened by a left click, or uncovered at a loss
    stOpened = 3,     // mine-free cell opened (shows Adjacent); also every cell outside the area
    stWrongMark = 4,  // mine-free cell opened by a right click, or uncovered at a loss
};

// One cell of the grid.
//   Mine      0 or 1; 1 if the cell holds a mine. Written only by PlaceMines.
//   Adjacent  mines in the 3 x 3 block centred on the cell, the cell itself included (0..9).
//             For a mine-free cell that is its neighbour count (0..8), the number shown.
//   State     a TCellState.
// Combinations that cannot occur inside the play area: Mine 1 with stOpened or stWrongMark,
// Mine 0 with stMineMarked or stMineHit. Outside the area every cell is Mine 0 and stOpened
// once a layout has been placed; its Adjacent may be above 0 and is never shown.
struct TCell {
    std::uint8_t Mine;
    std::uint8_t Adjacent;
    TCellState State;
};

inline constexpr std::uint8_t BoardRows = 21;
inline constexpr std::uint8_t BoardCols = 39;
inline constexpr int CellSize = 17; // pixels per cell side on the board image

using TBoard = std::array<std::array<TCell, BoardCols>, BoardRows>;

// The grid, indexed [row][column]. Row 0..20, column 0..38.
extern TBoard Board;

// The play area, written only by SetBoardSize.
extern std::uint8_t AreaRows, AreaTop, CenterRow, AreaBottom;
extern std::uint8_t AreaCols, AreaLeft, CenterCol, AreaRight;

// The counters. CellTotal and MineTotal are written by PlaceMines; MinesLeft, SafeLeft and
// MarksLeft by PlaceMines, StartGame and the two moves.
extern std::uint16_t CellTotal, MineTotal, MinesLeft, SafeLeft, MarksLeft;

// The generator's state: 0 at program start, never seeded, advanced only by RandomBelow.
extern std::uint32_t RandomState;

// The cell at (row, column); RangeError if row > 20 or column > 38.
TCell &CellAt(int row, int column);

// Whether (row, column) lies on the grid, and whether it lies in the current play area.
constexpr bool InGrid(int row, int column) {
    return row >= 0 && row < BoardRows && column >= 0 && column < BoardCols;
}
bool InArea(int row, int column);

// Calls visit(row, column) for every cell of the play area, row by row from AreaTop, each row
// from AreaLeft. Visits nothing in a direction where the area is empty.
template <typename Visit> void ForEachAreaCell(Visit &&visit) {
    for (int row = AreaTop; row <= AreaBottom; ++row)
        for (int column = AreaLeft; column <= AreaRight; ++column)
            visit(row, column);
}

// Calls visit(row, column) for each cell of the 3 x 3 block centred on a cell, the cell itself
// included, row by row. A block that reaches past the grid raises RangeError before the first
// visit.
template <typename Visit> void ForEachInBlock(int row, int column, Visit &&visit) {
    const int top = ToByte(row - 1), left = ToByte(column - 1);
    const int bottom = ToByte(row + 1), right = ToByte(column + 1);
    if (!InGrid(bottom, right))
        throw RangeError();
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c)
            visit(r, c);
}

// Advances RandomState and scales the new state into 0..n-1 (the high word of state * n).
std::uint32_t RandomBelow(std::uint32_t n);

// Sets the play area for size level 1, 2 or 3, makes its cells hidden and draws the board.
// Leaves Mine, Adjacent, the cells outside the area and the counters as they were.
// A level that does not fit the grid raises RangeError before anything changes.
void SetBoardSize(std::uint8_t SizeLevel);

// Lays out a fresh set of mines in the current area, in its revealed form (mines stMineMarked,
// every other grid cell stOpened), and sets all five counters. Draws nothing.
void PlaceMines();
