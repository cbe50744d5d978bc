// Helpers for tests of the board: a known start (the state at program start), a text dump of
// the play area, and small layouts written by hand.
#pragma once

#include "Board.h"
#include "ModuleData.h"

#include <string>
#include <vector>

// The board as the program leaves it at start: module data reset, then the large area and its
// first layout, drawn revealed, and the setup phase.
void ProgramStartLayout();

// One character per cell of rows top..bottom, columns left..right, a line per row:
//   '.' hidden mine-free, '*' hidden mine, 'M' stMineMarked, 'X' stMineHit,
//   '0'..'8' stOpened (its Adjacent), '?' stWrongMark.
std::string Dump(int top, int bottom, int left, int right);
std::string DumpArea();

// The hidden cells of the area that hold a mine (or hold none), in reading order.
std::vector<std::pair<int, int>> HiddenCells(bool mines);

// Lays a hand-made layout into the current play area: one string per area row, '*' a mine,
// anything else mine-free. Computes Adjacent and the counters as PlaceMines would, and leaves
// the area hidden (as StartGame would, without opening the centre).
void LayOut(const std::vector<std::string> &rows);
