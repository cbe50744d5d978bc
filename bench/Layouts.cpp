// The benchmark layouts.
#include "Layouts.h"

#include "Board.h"

namespace {

void PutMine(int row, int column) {
    CellAt(row, column).Mine = 1;
    CellAt(row, column).State = stMineMarked;
    // The count of a cell covers its own 3 x 3 block, as PlaceMines makes it.
    ForEachInBlock(row, column, [](int r, int c) { ++CellAt(r, c).Adjacent; });
}

} // namespace

TPress SetLargestCascadeLayout() {
    SetBoardSize(3);
    for (auto &line : Board)
        for (auto &cell : line)
            cell = TCell{0, 0, stOpened};

    // The ring just outside the start block.
    for (int row = CenterRow - 2; row <= CenterRow + 2; ++row)
        for (int column = CenterCol - 2; column <= CenterCol + 2; ++column)
            if (row == CenterRow - 2 || row == CenterRow + 2 || column == CenterCol - 2 ||
                column == CenterCol + 2)
                PutMine(row, column);
    // Rows 1 to 4 of columns 1 to 31, except the enclosed cell (1, 1), and (5, 1).
    for (int row = AreaTop; row < AreaTop + 4; ++row)
        for (int column = AreaLeft; column < AreaLeft + 31; ++column)
            if (row != AreaTop || column != AreaLeft)
                PutMine(row, column);
    PutMine(AreaTop + 4, AreaLeft);

    CellTotal = static_cast<std::uint16_t>(AreaRows * AreaCols);
    MineTotal = static_cast<std::uint16_t>(CellTotal / 5);
    MinesLeft = MineTotal;
    SafeLeft = static_cast<std::uint16_t>(CellTotal - MineTotal);
    MarksLeft = MineTotal;
    return {AreaBottom, AreaRight};
}
