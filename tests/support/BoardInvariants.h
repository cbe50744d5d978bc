// The board model's invariants, checked from the grid itself: the counters against the cells they
// count, the layout against its rules, every index and counter within its range. Shared by the
// board tests, the fuzzer, the soak and the end-to-end test; it needs nothing but the board
// library.
#pragma once

#include "Board.h"

#include <cstdint>
#include <string>

// Where the board stands in its life, which decides what its counters must match.
enum class TBoardStage {
    Layout,   // a fresh layout shown revealed: counters at their start values, nothing hidden
    Game,     // between StartGame and FinishGame: the counters count the grid's cells exactly
    Revealed, // nothing hidden in the area: a fresh layout or a finished game
};

// The first broken invariant of the layout, or an empty string: the play area is one of the
// three sizes, CellTotal and MineTotal fit it, MineTotal mines lie in it outside the start block,
// every Adjacent counts the mines around its cell. Changed only by PlaceMines.
std::string CheckLayout();

// The cells where Mine or Adjacent differ from a copy of the board, as text, or an empty string.
std::string CheckLayoutKept(const TBoard &kept);

// The first broken invariant of the cells' states and the counters in the given stage, or an
// empty string: every state in range and possible for its cell, every cell outside the area
// stOpened, no counter above its start value, and what the stage asks for. With settled, the
// last operation has run to its end (not a check from inside a cascade): every opened cell with
// no mine around it then has no hidden neighbour left.
std::string CheckBoard(TBoardStage stage, bool settled = true);

// The first broken invariant of the board as StartGame leaves it, or an empty string: the centre
// cell is opened, and the cells that have left the hidden state are exactly the centre's cascade
// (worked out here from the layout alone), all of them stOpened.
std::string CheckStartOpening();

// The stage that the grid shows: Game while a cell of the area is hidden, else Revealed.
TBoardStage StageShown();

// The colour (0xRRGGBB) that the board image shows in the background of a cell: its state's
// colour inside the play area, teal outside it.
std::uint32_t CellColour(int row, int column);
