// Opening and marking cells: the state table, the cascade and the right-click budget.
#include "Rules.h"
#include "BoardFixture.h"
#include "NamedCase.h"
#include "RecordingScreen.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>

namespace {

using Cells = std::vector<std::pair<int, int>>;

// The small area (rows 7..13, columns 13..25) with a hand-made layout, nothing drawn yet.
void SmallLayout(const std::vector<std::string> &rows) {
    ResetModuleData();
    SetBoardSize(1);
    LayOut(rows);
    ClearRecordedCalls();
}

// Every drawn cell is followed by exactly one ShowCounts, which shows the counters as they are
// after that cell; nothing else is called.
void ExpectDrawThenCountsPairs() {
    ASSERT_EQ(RecordedCalls.size() % 2, 0u);
    for (std::size_t i = 0; i < RecordedCalls.size(); i += 2) {
        EXPECT_EQ(RecordedCalls[i].kind, TRecordedCall::Cell);
        EXPECT_EQ(RecordedCalls[i + 1].kind, TRecordedCall::Counts);
    }
}

const std::vector<std::string> OneCornerMine = {
    "*............", ".............", ".............", ".............",
    ".............", ".............", ".............",
};

struct MoveCase : TNamedCase {
    bool mark;              // MarkCell, else OpenCell
    int row, column;        // the cell pressed
    int presetState;        // -1: as laid (hidden); else the state the cell is put in first
    int marksLeft;          // -1: as laid
    TCellState after;       // expected state of the cell
    int mines, safe, marks; // expected change of the three counters
};

class MoveTable : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveTable, OneCell) {
    const MoveCase &m = GetParam();
    SmallLayout(OneCornerMine);
    if (m.presetState >= 0)
        Board[m.row][m.column].State = static_cast<TCellState>(m.presetState);
    if (m.marksLeft >= 0)
        MarksLeft = static_cast<std::uint16_t>(m.marksLeft);
    const int mines = MinesLeft, safe = SafeLeft, marks = MarksLeft;
    const std::string before = Dump(0, 20, 0, 38);

    m.mark ? MarkCell(static_cast<std::uint8_t>(m.row), static_cast<std::uint8_t>(m.column))
           : OpenCell(static_cast<std::uint8_t>(m.row), static_cast<std::uint8_t>(m.column));

    EXPECT_EQ(Board[m.row][m.column].State, m.after);
    EXPECT_EQ(MinesLeft - mines, m.mines);
    EXPECT_EQ(SafeLeft - safe, m.safe);
    EXPECT_EQ(MarksLeft - marks, m.marks);
    const bool changed = m.mines || m.safe;
    if (changed) {
        EXPECT_EQ(DrawnCells(), (Cells{{m.row, m.column}}));
        ExpectDrawThenCountsPairs();
    } else {
        EXPECT_TRUE(RecordedCalls.empty());
        EXPECT_EQ(Dump(0, 20, 0, 38), before);
    }
}

// (7,13) holds the mine; (7,14) counts 1; (13,25) counts 0; (6,13) lies outside the area.
INSTANTIATE_TEST_SUITE_P(
    StateTable, MoveTable,
    ::testing::Values(
        MoveCase{"OpenMine", false, 7, 13, -1, -1, stMineHit, -1, 0, 0},
        MoveCase{"OpenCounted", false, 7, 14, -1, -1, stOpened, 0, -1, 0},
        MoveCase{"OpenMarked", false, 7, 13, stMineMarked, -1, stMineMarked, 0, 0, 0},
        MoveCase{"OpenHit", false, 7, 13, stMineHit, -1, stMineHit, 0, 0, 0},
        MoveCase{"OpenOpened", false, 7, 14, stOpened, -1, stOpened, 0, 0, 0},
        MoveCase{"OpenWrongMark", false, 13, 25, stWrongMark, -1, stWrongMark, 0, 0, 0},
        MoveCase{"OpenOutsideArea", false, 6, 13, -1, -1, stOpened, 0, 0, 0},
        MoveCase{"MarkMine", true, 7, 13, -1, -1, stMineMarked, -1, 0, -1},
        MoveCase{"MarkZeroCellNoCascade", true, 13, 25, -1, -1, stWrongMark, 0, -1, -1},
        MoveCase{"MarkWithoutBudget", true, 7, 13, -1, 0, stHidden, 0, 0, 0},
        MoveCase{"MarkOpened", true, 7, 14, stOpened, -1, stOpened, 0, 0, 0},
        MoveCase{"MarkHit", true, 7, 13, stMineHit, -1, stMineHit, 0, 0, 0},
        MoveCase{"MarkOutsideArea", true, 6, 13, -1, -1, stOpened, 0, 0, 0}),
    TCaseName());

TEST(Cascade, OpensUpToAWallOfMinesAndDrawsInPostOrder) {
    SmallLayout({
        "....*........",
        "....*........",
        "....*........",
        "....*........",
        "....*........",
        "....*........",
        "....*........",
    });
    OpenCell(10, 13);
    EXPECT_EQ(DumpArea(), "0002*........\n"
                          "0003*........\n"
                          "0003*........\n"
                          "0003*........\n"
                          "0003*........\n"
                          "0003*........\n"
                          "0002*........\n");
    ExpectDrawThenCountsPairs();
    const Cells drawn = DrawnCells();
    ASSERT_EQ(drawn.size(), 28u);
    EXPECT_EQ(drawn.back(), (std::pair{10, 13})); // the cell that started it, last
    EXPECT_EQ(std::set(drawn.begin(), drawn.end()).size(), drawn.size());
    // The counters are shown as they stand when each cell is drawn: never rising, and at the
    // end what the cascade left.
    for (std::size_t i = 3; i < RecordedCalls.size(); i += 2)
        EXPECT_LE(RecordedCalls[i].safeLeft, RecordedCalls[i - 2].safeLeft);
    EXPECT_EQ(RecordedCalls.back().safeLeft, SafeLeft);
    EXPECT_EQ(SafeLeft, 91 - 7 - 28);
    EXPECT_EQ(MinesLeft, 7);
    // Nothing outside the area was touched, although the left column counts 0.
    for (const auto &[row, column] : drawn)
        EXPECT_TRUE(row >= 7 && row <= 13 && column >= 13 && column <= 25);
}

TEST(Cascade, DepthFirstOrderAroundTheStartingCell) {
    // No mines at all: from the area's top-left corner the cascade runs along the row above
    // first (outside the area, returns at once), then its own row to the right, depth first.
    SmallLayout(std::vector<std::string>(7, "............."));
    OpenCell(7, 13);
    const Cells drawn = DrawnCells();
    ASSERT_EQ(drawn.size(), 91u);
    EXPECT_EQ(drawn.back(), (std::pair{7, 13}));
    // The deepest call is drawn first: the walk went right along row 7 to its end, then down.
    EXPECT_EQ(drawn.front().first, 13);
    EXPECT_EQ(SafeLeft, 0);
}

TEST(Cascade, StopsAtWrongMarksEvenWhereTheyCountZero) {
    SmallLayout(std::vector<std::string>(7, "............."));
    MarksLeft = 7;
    for (std::uint8_t row = 7; row <= 13; ++row)
        MarkCell(row, 19);
    ClearRecordedCalls();
    OpenCell(10, 13);
    EXPECT_EQ(DumpArea(), "000000?......\n"
                          "000000?......\n"
                          "000000?......\n"
                          "000000?......\n"
                          "000000?......\n"
                          "000000?......\n"
                          "000000?......\n");
    EXPECT_EQ(DrawnCells().size(), 42u);
}

// The cells a cascade from (row, column) must open, found breadth first: the connected
// region of hidden mine-free cells that count 0, and every hidden cell next to it.
std::set<std::pair<int, int>> Expected(int row, int column) {
    std::set<std::pair<int, int>> opened{{row, column}};
    std::deque<std::pair<int, int>> queue{{row, column}};
    while (!queue.empty()) {
        const auto [r, c] = queue.front();
        queue.pop_front();
        if (Board[r][c].Adjacent != 0)
            continue;
        ForEachInBlock(r, c, [&](int nr, int nc) {
            const TCell &next = Board[nr][nc];
            if (next.State == stHidden && !next.Mine && opened.insert({nr, nc}).second)
                queue.emplace_back(nr, nc);
        });
    }
    return opened;
}

TEST(Cascade, OpensExactlyTheZeroRegionAndItsBorderInGeneratedLayouts) {
    ResetModuleData();
    for (std::uint8_t level = 1; level <= 3; ++level) {
        SetBoardSize(level);
        for (int layout = 0; layout < 30; ++layout) {
            PlaceMines();
            ForEachAreaCell([](int row, int column) { Board[row][column].State = stHidden; });
            const auto expected = Expected(CenterRow, CenterCol);
            const std::uint16_t safe = SafeLeft;
            ClearRecordedCalls();
            OpenCell(CenterRow, CenterCol);
            const Cells drawn = DrawnCells();
            ASSERT_EQ(std::set(drawn.begin(), drawn.end()), expected);
            ASSERT_EQ(drawn.size(), expected.size());
            ASSERT_EQ(safe - SafeLeft, static_cast<int>(drawn.size()));
            ASSERT_EQ(drawn.back(), (std::pair<int, int>{CenterRow, CenterCol}));
            ASSERT_EQ(CountCalls(TRecordedCall::Counts), drawn.size());
        }
    }
}

TEST(Cascade, SeveralHundredCellsInTheLargeArea) {
    ResetModuleData();
    SetBoardSize(3);
    // Mines only in a band along the top: the cascade floods the rest of the area.
    std::vector<std::string> rows(19, std::string(37, '.'));
    for (int c = 0; c < 37; c += 2)
        rows[1][c] = '*';
    LayOut(rows);
    ClearRecordedCalls();
    OpenCell(19, 37);
    const Cells drawn = DrawnCells();
    EXPECT_GT(drawn.size(), 500u);
    EXPECT_EQ(684 - SafeLeft, static_cast<int>(drawn.size()));
    EXPECT_EQ(drawn.back(), (std::pair{19, 37}));

    // With no mine at all every cell of the area opens from any cell: the deepest recursion.
    LayOut(std::vector<std::string>(19, std::string(37, '.')));
    ClearRecordedCalls();
    OpenCell(1, 1);
    EXPECT_EQ(DrawnCells().size(), 703u);
    EXPECT_EQ(SafeLeft, 0);
}

TEST(Marks, TheBudgetIsOneMarkPerMine) {
    SmallLayout({
        "*...........*",
        ".............",
        ".............",
        ".............",
        ".............",
        ".............",
        "*............",
    });
    ASSERT_EQ(MarksLeft, 3);
    MarkCell(7, 13);  // a mine
    MarkCell(13, 25); // mine-free: one mine is now out of the marks' reach
    MarkCell(13, 13); // a mine
    EXPECT_EQ(MarksLeft, 0);
    EXPECT_EQ(MinesLeft, 1);
    ClearRecordedCalls();
    MarkCell(7, 25); // the last hidden mine, but no mark left
    EXPECT_EQ(Board[7][25].State, stHidden);
    EXPECT_TRUE(RecordedCalls.empty());
}

} // namespace
