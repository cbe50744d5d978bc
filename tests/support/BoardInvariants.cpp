// The board model's invariants.
#include "BoardInvariants.h"

#include <array>
#include <sstream>
#include <utility>
#include <vector>

namespace {

// Mines in the 3 x 3 block centred on a cell, as much of it as lies on the grid.
int MinesAround(int row, int column) {
    int mines = 0;
    for (int r = row - 1; r <= row + 1; ++r)
        for (int c = column - 1; c <= column + 1; ++c)
            if (InGrid(r, c))
                mines += Board[r][c].Mine;
    return mines;
}

// Collects the first failure; later ones are dropped.
class TReport {
public:
    template <typename... Parts> void Fail(const Parts &...parts) {
        if (!first.empty())
            return;
        std::ostringstream out;
        (out << ... << parts);
        first = out.str();
    }
    bool Failed() const { return !first.empty(); }
    std::string Text() const { return first; }

private:
    std::string first;
};

void CheckArea(TReport &report) {
    // One of the three sizes, centred on (10, 19).
    const int level = (AreaRows - 1) / 6;
    if (level < 1 || level > 3 || CenterRow != 10 || CenterCol != 19 || AreaTop != 10 - 3 * level ||
        AreaBottom != 10 + 3 * level || AreaRows != 6 * level + 1 || AreaLeft != 19 - 6 * level ||
        AreaRight != 19 + 6 * level || AreaCols != 12 * level + 1)
        report.Fail("play area rows ", int{AreaTop}, "..", int{AreaBottom}, " (", int{AreaRows},
                    "), columns ", int{AreaLeft}, "..", int{AreaRight}, " (", int{AreaCols},
                    "), centre (", int{CenterRow}, ", ", int{CenterCol}, ") is no size level");
    if (CellTotal != AreaRows * AreaCols || MineTotal != CellTotal / 5)
        report.Fail("CellTotal ", CellTotal, " and MineTotal ", MineTotal, " do not fit the area");
}

} // namespace

std::string CheckLayout() {
    TReport report;
    CheckArea(report);
    if (report.Failed())
        return report.Text();
    int mines = 0;
    for (int row = 0; row < BoardRows; ++row)
        for (int column = 0; column < BoardCols; ++column) {
            const TCell &cell = Board[row][column];
            if (cell.Mine > 1) {
                report.Fail("cell (", row, ", ", column, ") holds Mine ", int{cell.Mine});
                continue;
            }
            mines += cell.Mine;
            if (cell.Adjacent != MinesAround(row, column))
                report.Fail("cell (", row, ", ", column, ") has Adjacent ", int{cell.Adjacent},
                            " but ", MinesAround(row, column), " mines around it");
            const bool startBlock = row >= CenterRow - 1 && row <= CenterRow + 1 &&
                                    column >= CenterCol - 1 && column <= CenterCol + 1;
            if (cell.Mine && (!InArea(row, column) || startBlock))
                report.Fail("a mine at (", row, ", ", column, "), outside the area or in the",
                            " start block");
        }
    if (mines != MineTotal)
        report.Fail(mines, " mines on the grid, MineTotal ", MineTotal);
    return report.Text();
}

std::string CheckLayoutKept(const TBoard &kept) {
    TReport report;
    for (int row = 0; row < BoardRows; ++row)
        for (int column = 0; column < BoardCols; ++column)
            if (Board[row][column].Mine != kept[row][column].Mine ||
                Board[row][column].Adjacent != kept[row][column].Adjacent)
                report.Fail("the layout changed at (", row, ", ", column, ")");
    return report.Text();
}

std::string CheckBoard(TBoardStage stage, bool settled) {
    TReport report;
    CheckArea(report);
    for (int row = 0; row < BoardRows; ++row)
        for (int column = 0; column < BoardCols; ++column) {
            const TCell &cell = Board[row][column];
            if (cell.Mine > 1 || cell.State > stWrongMark)
                report.Fail("cell (", row, ", ", column, ") holds Mine ", int{cell.Mine},
                            ", State ", int{cell.State}, ": out of range");
            else if (!InArea(row, column) && cell.State != stOpened)
                report.Fail("cell (", row, ", ", column, ") outside the area is in state ",
                            int{cell.State}, ", not stOpened");
        }
    if (report.Failed())
        return report.Text();

    // Count the area by kind and state.
    std::array<std::array<int, 5>, 2> count{}; // [Mine][State]
    ForEachAreaCell([&](int row, int column) {
        const TCell &cell = Board[row][column];
        ++count[cell.Mine][cell.State];
        const bool fits =
            cell.Mine
                ? (cell.State == stHidden || cell.State == stMineMarked || cell.State == stMineHit)
                : (cell.State == stHidden || cell.State == stOpened || cell.State == stWrongMark);
        if (!fits)
            report.Fail("cell (", row, ", ", column, ") with Mine ", int{cell.Mine},
                        " is in state ", int{cell.State});
        if (settled && stage == TBoardStage::Game && cell.State == stOpened && cell.Adjacent == 0)
            ForEachInBlock(row, column, [&](int r, int c) {
                if (Board[r][c].State == stHidden)
                    report.Fail("cell (", r, ", ", c, ") is still hidden next to the opened cell (",
                                row, ", ", column, ") with no mine around it");
            });
    });
    const int safeStart = CellTotal - MineTotal;
    if (MinesLeft > MineTotal || SafeLeft > safeStart || MarksLeft > MineTotal)
        report.Fail("counters (", MinesLeft, ", ", SafeLeft, ", ", MarksLeft,
                    ") above their start values (", MineTotal, ", ", safeStart, ", ", MineTotal,
                    ")");
    const int hiddenMines = count[1][stHidden];
    const int hiddenSafe = count[0][stHidden];
    const int marksSpent = count[1][stMineMarked] + count[0][stWrongMark];

    switch (stage) {
    case TBoardStage::Game:
        // One right click per mine: marks on mines and on mine-free cells together never pass
        // MineTotal.
        if (marksSpent > MineTotal)
            report.Fail(marksSpent, " cells marked (", count[1][stMineMarked], " mines, ",
                        count[0][stWrongMark], " wrongly) with only ", MineTotal, " marks");
        if (MinesLeft != hiddenMines || SafeLeft != hiddenSafe ||
            MarksLeft != MineTotal - marksSpent)
            report.Fail("counters (MinesLeft ", MinesLeft, ", SafeLeft ", SafeLeft, ", MarksLeft ",
                        MarksLeft, ") but the grid has ", hiddenMines, " hidden mines, ",
                        hiddenSafe, " hidden mine-free cells and ", MineTotal - marksSpent,
                        " marks left");
        if (count[1][stMineHit] > 1)
            report.Fail(count[1][stMineHit], " mines hit in one game");
        break;
    case TBoardStage::Layout:
        if (MinesLeft != MineTotal || SafeLeft != safeStart || MarksLeft != MineTotal)
            report.Fail("a fresh layout with counters (", MinesLeft, ", ", SafeLeft, ", ",
                        MarksLeft, "), not their start values");
        if (count[1][stMineMarked] != MineTotal || count[0][stOpened] != safeStart)
            report.Fail("a fresh layout not shown revealed");
        [[fallthrough]];
    case TBoardStage::Revealed:
        if (hiddenMines + hiddenSafe != 0)
            report.Fail(hiddenMines + hiddenSafe, " cells still hidden after the reveal");
        break;
    }
    return report.Text();
}

std::string CheckStartOpening() {
    TReport report;
    if (!InArea(CenterRow, CenterCol) || Board[CenterRow][CenterCol].State != stOpened)
        report.Fail("the centre cell (", int{CenterRow}, ", ", int{CenterCol},
                    ") is not opened after the start");
    // The cascade from the centre, as a flood over the layout: every mine-free area cell reached
    // opens, and the cells with no mine around them pass the flood on to their neighbours.
    std::array<std::array<bool, BoardCols>, BoardRows> cascade{};
    std::vector<std::pair<int, int>> pending{{CenterRow, CenterCol}};
    while (!pending.empty()) {
        const auto [row, column] = pending.back();
        pending.pop_back();
        if (!InArea(row, column) || cascade[row][column] || Board[row][column].Mine)
            continue;
        cascade[row][column] = true;
        if (Board[row][column].Adjacent == 0)
            ForEachInBlock(row, column, [&](int r, int c) { pending.emplace_back(r, c); });
    }
    ForEachAreaCell([&](int row, int column) {
        const TCellState state = Board[row][column].State;
        if (cascade[row][column] && state != stOpened)
            report.Fail("cell (", row, ", ", column, ") of the centre's cascade is in state ",
                        int{state}, " after the start, not stOpened");
        else if (!cascade[row][column] && state != stHidden)
            report.Fail("cell (", row, ", ", column, ") outside the centre's cascade is in state ",
                        int{state}, " after the start, not stHidden");
    });
    return report.Text();
}

TBoardStage StageShown() {
    bool hidden = false;
    ForEachAreaCell([&](int row, int column) { hidden |= Board[row][column].State == stHidden; });
    return hidden ? TBoardStage::Game : TBoardStage::Revealed;
}

std::uint32_t CellColour(int row, int column) {
    // Indexed by TCellState: yellow, lime, red, aqua, lime.
    static constexpr std::array<std::uint32_t, 5> StateColour = {0xFFFF00, 0x00FF00, 0xFF0000,
                                                                 0x00FFFF, 0x00FF00};
    if (!InArea(row, column))
        return 0x008080;
    return StateColour.at(Board[row][column].State);
}
