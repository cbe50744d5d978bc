// The board model and mine placement.
#include "Board.h"

#include "Checked.h"
#include "Screen.h"

TBoard Board{};
std::uint8_t AreaRows, AreaTop, CenterRow, AreaBottom;
std::uint8_t AreaCols, AreaLeft, CenterCol, AreaRight;
std::uint16_t CellTotal, MineTotal, MinesLeft, SafeLeft, MarksLeft;
std::uint32_t RandomState;

TCell &CellAt(int row, int column) {
    if (row < 0 || row >= BoardRows || column < 0 || column >= BoardCols)
        throw RangeError();
    return Board[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

bool InArea(int row, int column) {
    return row >= AreaTop && row <= AreaBottom && column >= AreaLeft && column <= AreaRight;
}

std::uint32_t RandomBelow(std::uint32_t n) {
    RandomState = RandomState * 134775813u + 1u;
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(RandomState) * n) >> 32);
}

void SetBoardSize(std::uint8_t SizeLevel) {
    // Everything is computed and checked before the first byte is written.
    const std::uint8_t centerRow = 10;
    const std::uint8_t top = ToByte(centerRow - 3 * SizeLevel);
    const std::uint8_t bottom = ToByte(centerRow + 3 * SizeLevel);
    const std::uint8_t rows = ToByte(bottom - top + 1);
    const std::uint8_t centerCol = 19;
    const std::uint8_t left = ToByte(centerCol - 6 * SizeLevel);
    const std::uint8_t right = ToByte(centerCol + 6 * SizeLevel);
    const std::uint8_t cols = ToByte(right - left + 1);

    CenterRow = centerRow;
    AreaTop = top;
    AreaBottom = bottom;
    AreaRows = rows;
    CenterCol = centerCol;
    AreaLeft = left;
    AreaRight = right;
    AreaCols = cols;
    ForEachAreaCell([](int row, int column) { CellAt(row, column).State = stHidden; });
    DrawBoard();
}

namespace {

// Sets Mine of the start block (the centre cell and its eight neighbours) to the given value.
void MarkStartBlock(std::uint8_t mine) {
    ForEachInBlock(CenterRow, CenterCol,
                   [mine](int row, int column) { CellAt(row, column).Mine = mine; });
}

} // namespace

void PlaceMines() {
    const std::uint16_t cellTotal = ToWord(long{AreaRows} * AreaCols);
    const std::uint16_t mineTotal = cellTotal / 5;
    const std::uint16_t safeLeft = ToWord(long{cellTotal} - mineTotal);
    CellTotal = cellTotal;
    MineTotal = mineTotal;
    MinesLeft = mineTotal;
    SafeLeft = safeLeft;
    MarksLeft = mineTotal;

    for (auto &line : Board)
        for (auto &cell : line)
            cell = TCell{0, 0, stOpened};

    // The start block is reserved while mines are drawn, so that no mine lands in it.
    MarkStartBlock(1);
    for (std::uint16_t placed = 0; placed < MineTotal; ++placed) {
        std::uint8_t row = 0;
        std::uint8_t column = 0;
        do {
            row = ToByte(AreaTop + static_cast<int>(RandomBelow(AreaRows)));
            column = ToByte(AreaLeft + static_cast<int>(RandomBelow(AreaCols)));
        } while (CellAt(row, column).Mine != 0);
        TCell &mine = CellAt(row, column);
        mine.Mine = 1;
        mine.State = stMineMarked;
        ForEachInBlock(row, column, [](int r, int c) { Increment(CellAt(r, c).Adjacent); });
    }
    MarkStartBlock(0);
}
