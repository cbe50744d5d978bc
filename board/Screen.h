// The outward calls of the board operations: everything they show goes through here. Each
// program links exactly one implementation of all of them: the game its window's, the tests a
// recording stand-in, the fuzzer a checking one.
#pragma once

#include <cstdint>
#include <string_view>

// Draws one cell of the grid from its current State and Adjacent.
void DrawCell(std::uint8_t row, std::uint8_t column);

// Repaints the background and every cell of the play area.
void DrawBoard();

// Shows MinesLeft, SafeLeft and MarksLeft in the three counter boxes.
void ShowCounts();

// Shows the end-of-game text in a modal box and returns once the player has closed it.
void ShowMessage(std::string_view text);

// The setup-phase switch: the board stops taking presses; size choice, new layout and start
// are enabled again.
void EnterSetupPhase();

// The play-phase switch: the board takes presses; size choice, new layout and start are
// disabled.
void EnterPlayPhase();
