// Opening and marking cells, and the start, moves and end of a game.
#include "Rules.h"

#include "Board.h"
#include "Checked.h"
#include "Screen.h"

void OpenCell(std::uint8_t row, std::uint8_t column) {
    TCell &cell = CellAt(row, column);
    if (cell.State != stHidden)
        return;
    if (cell.Mine != 0) {
        Decrement(MinesLeft);
        cell.State = stMineHit;
    } else {
        Decrement(SafeLeft);
        cell.State = stOpened;
        // The state has changed before the recursion, so no cell is entered twice. The depth is
        // bounded by the mine-free cells of the area (at most 564 levels in the large one).
        if (cell.Adjacent == 0)
            ForEachInBlock(row, column, [](int r, int c) { OpenCell(ToByte(r), ToByte(c)); });
    }
    DrawCell(row, column);
    ShowCounts();
}

void MarkCell(std::uint8_t row, std::uint8_t column) {
    if (MarksLeft == 0)
        return;
    TCell &cell = CellAt(row, column);
    if (cell.State != stHidden)
        return;
    if (cell.Mine != 0) {
        Decrement(MinesLeft);
        cell.State = stMineMarked;
    } else {
        Decrement(SafeLeft);
        cell.State = stWrongMark;
    }
    Decrement(MarksLeft);
    DrawCell(row, column);
    ShowCounts();
}

void StartGame() {
    const std::uint16_t safeLeft = ToWord(long{CellTotal} - MineTotal);
    ForEachAreaCell([](int row, int column) { CellAt(row, column).State = stHidden; });
    MinesLeft = MineTotal;
    SafeLeft = safeLeft;
    MarksLeft = MineTotal;
    ShowCounts();
    OpenCell(CenterRow, CenterCol);
}

void FinishGame(bool Won) {
    // Reveal table for the cells still hidden, indexed [Won][Mine != 0].
    static constexpr TCellState Reveal[2][2] = {{stWrongMark, stMineHit}, {stOpened, stMineMarked}};
    ForEachAreaCell([Won](int row, int column) {
        TCell &cell = CellAt(row, column);
        if (cell.State == stHidden)
            cell.State = Reveal[Won ? 1 : 0][cell.Mine != 0 ? 1 : 0];
    });
    DrawBoard();
    ShowMessage(Won ? WinText : LossText);
    EnterSetupPhase();
}

void BoardPress(std::uint8_t row, std::uint8_t column, TMouseButton Button) {
    TCell &cell = CellAt(row, column);
    if (cell.State != stHidden)
        return;
    if (Button == mbLeft)
        OpenCell(row, column);
    else if (Button == mbRight)
        MarkCell(row, column);
    const bool hit = cell.State == stMineHit;
    if (MinesLeft == 0 || SafeLeft == 0 || hit)
        FinishGame(!hit);
}

bool CellAtPixel(int X, int Y, std::uint8_t &row, std::uint8_t &column) {
    if (X < 0 || Y < 0 || X >= BoardCols * CellSize || Y >= BoardRows * CellSize)
        return false;
    row = static_cast<std::uint8_t>(Y / CellSize);
    column = static_cast<std::uint8_t>(X / CellSize);
    return true;
}
