// What the window's handlers do, each a fixed sequence of board operations and outward calls.
// The window runs them from its events and the fuzzer runs the very same ones, so that what is
// fuzzed is what the player plays. Which of them each phase lets through is the table of
// Phase.h, which the window shows as the Enabled state of its controls.
#pragma once

#include "Rules.h"

#include <cstdint>

// At window creation: the large area with a fresh layout, drawn revealed, and the setup phase.
// Leaves the counters' boxes alone.
void ShowFirstLayout();

// A newly selected size (level 1, 2 or 3): the area covered, a fresh layout, drawn revealed.
// No phase switch, no counters shown.
void ChangeBoardSize(std::uint8_t SizeLevel);

// A fresh layout in the current area, shown as its game will start (covered, centre opened,
// counters reset); the phase stays.
void SetNewLayout();

// Starts a game on the layout in the grid, draws it and enters the play phase.
void BeginGame();

// A press at board-image pixel (X, Y): the press on the cell under it. A pixel outside the
// image, which can reach the board only while the left button is held after a press on it, is
// ignored.
void PressBoardPixel(int X, int Y, TMouseButton Button);
