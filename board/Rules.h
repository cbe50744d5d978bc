// The rules of a game: the two moves on a hidden cell, the start and the end of a game, and a
// press on the board decoded to a cell and a button.
#pragma once

#include <cstdint>
#include <string_view>

// The end texts: a carriage return above and below the word, padded with ideographic spaces.
inline constexpr std::string_view WinText = "\r\u3000\u3000おめでとう\u3000\u3000\r";
inline constexpr std::string_view LossText = "\r\u3000\u3000残念でした\u3000\u3000\r";

enum TMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle };

// Opens a hidden cell as mine-free: a mine becomes stMineHit, a mine-free cell stOpened, and a
// mine-free cell with no mine around it opens its 3 x 3 block depth first. Every opened cell is
// drawn after its own cascade (post-order), each followed by ShowCounts. Other cells: no effect.
void OpenCell(std::uint8_t row, std::uint8_t column);

// Opens a hidden cell as a mine, spending one mark: stMineMarked or stWrongMark, then DrawCell
// and ShowCounts. Does nothing when MarksLeft is 0 or the cell is not hidden. Never cascades.
void MarkCell(std::uint8_t row, std::uint8_t column);

// Covers the play area, resets MinesLeft, SafeLeft and MarksLeft, shows them and opens the
// centre cell. Leaves the layout, the cells outside the area and the rest of the picture alone.
void StartGame();

// Reveals every hidden play-area cell as won or lost, redraws the board, shows the end text and
// then enters the setup phase. Changes no counter.
void FinishGame(bool Won);

// A press on cell (row, column): on a hidden cell, the move of the button and then the end test;
// on any other cell, nothing at all.
void BoardPress(std::uint8_t row, std::uint8_t column, TMouseButton Button);

// The cell under board-image pixel (X, Y), or false for a pixel outside the image. Such a press
// can reach the board only while the left button is held after a press on it; it is ignored.
bool CellAtPixel(int X, int Y, std::uint8_t &row, std::uint8_t &column);
