// Board fixtures for the tests.
#include "BoardFixture.h"

#include "Handlers.h"
#include "ModuleData.h"

void ProgramStartLayout() {
    ResetModuleData();
    ShowFirstLayout();
}

std::string Dump(int top, int bottom, int left, int right) {
    std::string out;
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            const TCell &cell = Board[row][column];
            switch (cell.State) {
            case stHidden:
                out += cell.Mine ? '*' : '.';
                break;
            case stMineMarked:
                out += 'M';
                break;
            case stMineHit:
                out += 'X';
                break;
            case stOpened:
                out += static_cast<char>('0' + cell.Adjacent);
                break;
            case stWrongMark:
                out += '?';
                break;
            }
        }
        out += '\n';
    }
    return out;
}

std::string DumpArea() {
    return Dump(AreaTop, AreaBottom, AreaLeft, AreaRight);
}

std::vector<std::pair<int, int>> HiddenCells(bool mines) {
    std::vector<std::pair<int, int>> cells;
    ForEachAreaCell([&](int row, int column) {
        if (Board[row][column].State == stHidden && (Board[row][column].Mine != 0) == mines)
            cells.emplace_back(row, column);
    });
    return cells;
}

void LayOut(const std::vector<std::string> &rows) {
    for (auto &line : Board)
        for (auto &cell : line)
            cell = TCell{0, 0, stOpened};
    std::uint16_t mines = 0;
    for (int r = 0; r < AreaRows; ++r)
        for (int c = 0; c < AreaCols; ++c) {
            TCell &cell = Board[AreaTop + r][AreaLeft + c];
            cell.State = stHidden;
            if (rows.at(r).at(c) == '*') {
                cell.Mine = 1;
                ++mines;
                ForEachInBlock(AreaTop + r, AreaLeft + c,
                               [](int row, int column) { ++Board[row][column].Adjacent; });
            }
        }
    CellTotal = static_cast<std::uint16_t>(AreaRows * AreaCols);
    MineTotal = mines;
    MinesLeft = MarksLeft = mines;
    SafeLeft = static_cast<std::uint16_t>(CellTotal - mines);
}
