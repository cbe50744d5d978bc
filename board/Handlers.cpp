// The handlers' sequences of board operations.
#include "Handlers.h"

#include "Board.h"
#include "Screen.h"

void ShowFirstLayout() {
    SetBoardSize(3);
    PlaceMines();
    DrawBoard();
    EnterSetupPhase();
}

void ChangeBoardSize(std::uint8_t SizeLevel) {
    SetBoardSize(SizeLevel);
    PlaceMines();
    DrawBoard();
}

void SetNewLayout() {
    PlaceMines();
    StartGame();
    DrawBoard();
}

void BeginGame() {
    StartGame();
    DrawBoard();
    EnterPlayPhase();
}

void PressBoardPixel(int X, int Y, TMouseButton Button) {
    std::uint8_t row = 0;
    std::uint8_t column = 0;
    if (CellAtPixel(X, Y, row, column))
        BoardPress(row, column, Button);
}
