// The generator, the play areas and mine placement.
#include "BoardFixture.h"
#include "BoardInvariants.h"
#include "Checked.h"
#include "NamedCase.h"
#include "RecordingScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

namespace {

using Cells = std::vector<std::pair<int, int>>;

// The block is the nine cells around the centre, rows 9 to 11 and columns 18 to 20 with the centre
// at (10,19). A mine drawn there is refused, so the opening cell always counts 0.
bool InStartBlock(int row, int column) {
    return row >= CenterRow - 1 && row <= CenterRow + 1 && column >= CenterCol - 1 &&
           column <= CenterCol + 1;
}

// Each draw first steps the state to state * 134775813 + 1, then scales it: 0 becomes 1, and 1 *
// 19 has a high word of 0; 1 becomes 134775814, and that times 37 is 4986705118, whose high word
// is 1.
TEST(Generator, FirstDrawsFromTheZeroState) {
    ResetModuleData();
    EXPECT_EQ(RandomBelow(19), 0u);
    EXPECT_EQ(RandomState, 1u);
    EXPECT_EQ(RandomBelow(37), 1u);
    EXPECT_EQ(RandomState, 134775814u);
}

TEST(Generator, UsesTheHighWordOfTheNewState) {
    RandomState = 0xFFFFFFFFu; // the next state is 0xFFFFFFFF * 134775813 + 1 mod 2^32
    const std::uint32_t next = 0xFFFFFFFFu * 134775813u + 1u;
    // The product needs 64 bits, as its upper half is the result: the next state is 4160191484,
    // about 0.9686 of 2^32, so a draw below 1000 gives 968.
    EXPECT_EQ(RandomBelow(1000), static_cast<std::uint32_t>((std::uint64_t{next} * 1000) >> 32));
    EXPECT_EQ(RandomState, next);
}

// Replays the draws of a layout from RandomBelow alone: the mines in the order placed, and
// the number of attempts and rejections.
struct Replay {
    Cells mines;
    int attempts = 0;
    int rejected = 0;
};
// Drawing changes the global RandomState, so it is set to the wanted state here and put back at
// the end. The loop ends only if the area has at least count cells outside the start block.
Replay ReplayPlacement(std::uint32_t state, int top, int rows, int left, int cols, int count) {
    const std::uint32_t saved = RandomState;
    RandomState = state;
    Replay replay;
    std::set<std::pair<int, int>> taken;
    while (static_cast<int>(replay.mines.size()) < count) {
        // The row is drawn before the column, in statements of their own that fix the order;
        // swapping them would give another layout from the same state.
        const int row = top + static_cast<int>(RandomBelow(static_cast<std::uint32_t>(rows)));
        const int column = left + static_cast<int>(RandomBelow(static_cast<std::uint32_t>(cols)));
        ++replay.attempts;
        // A refused attempt has still used up two draws. A cell of the start block is refused
        // before it gets into the set, which so holds just the mines placed.
        if (InStartBlock(row, column) || !taken.insert({row, column}).second) {
            ++replay.rejected;
            continue;
        }
        replay.mines.emplace_back(row, column);
    }
    RandomState = saved;
    return replay;
}

TEST(Placement, StartupLayoutMatchesTheKnownFigures) {
    ProgramStartLayout();
    // The large area's figures: 19 rows from row 1, 37 columns from column 1, 140 mines. The first
    // two draws from state 0 are 0 and 1, which puts the first mine at (1,2).
    const Replay replay = ReplayPlacement(0, 1, 19, 1, 37, 140);
    const Cells firstEight(replay.mines.begin(), replay.mines.begin() + 8);
    EXPECT_EQ(firstEight,
              (Cells{{1, 2}, {17, 8}, {6, 25}, {7, 6}, {8, 16}, {2, 18}, {2, 32}, {2, 11}}));
    EXPECT_EQ(replay.attempts, 158);
    EXPECT_EQ(replay.rejected, 18);
    // This is the state the program's own placement left, as the replay restored it. At two draws
    // an attempt, 158 attempts take 316 steps.
    EXPECT_EQ(RandomState, 0xFDF8BA64u);

    // The grid holds exactly the replayed mines.
    Cells onGrid;
    // The scan covers the frame too, so a mine outside the area would show. It goes row by row and
    // yields sorted pairs; the replayed mines, kept in the order placed, must be sorted to match.
    for (int row = 0; row < BoardRows; ++row)
        for (int column = 0; column < BoardCols; ++column)
            if (Board[row][column].Mine)
                onGrid.emplace_back(row, column);
    Cells expected = replay.mines;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(onGrid, expected);
}

struct SizeCase {
    std::uint8_t level;
    std::uint8_t top, bottom, rows, left, right, cols;
    std::uint16_t cells, mines, safe;
};

class EverySize : public ::testing::TestWithParam<SizeCase> {};

// Every layout of every size keeps the invariants of placement (the shared layout checks);
// twenty successive layouts per size, so that mines land on the area's edges too.
TEST_P(EverySize, PlacementInvariants) {
    const SizeCase &size = GetParam();
    ResetModuleData();
    SetBoardSize(size.level);
    EXPECT_EQ((std::vector<int>{CenterRow, AreaTop, AreaBottom, AreaRows, CenterCol, AreaLeft,
                                AreaRight, AreaCols}),
              (std::vector<int>{10, size.top, size.bottom, size.rows, 19, size.left, size.right,
                                size.cols}));
    bool frameCounted = false;
    for (int layout = 0; layout < 20; ++layout) {
        // The state is not reset between layouts, so each one continues the sequence where the
        // last stopped.
        PlaceMines();
        ASSERT_EQ((std::vector<int>{CellTotal, MineTotal, SafeLeft}),
                  (std::vector<int>{size.cells, size.mines, size.safe}));
        ASSERT_EQ(CheckLayout(), "") << "layout " << layout;
        ASSERT_EQ(CheckBoard(TBoardStage::Layout), "") << "layout " << layout;
        for (int row = 0; row < BoardRows; ++row)
            for (int column = 0; column < BoardCols; ++column)
                frameCounted |= !InArea(row, column) && Board[row][column].Adjacent > 0;
    }
    // Mines on the area's edge count into the frame around it, which raises no error.
    EXPECT_TRUE(frameCounted);
}

// Each area is centred on (10,19), and a fifth of its cells, rounded down, are mines: 7 * 13 = 91
// cells give 18 mines and leave 73 safe.
INSTANTIATE_TEST_SUITE_P(Sizes, EverySize,
                         ::testing::Values(SizeCase{1, 7, 13, 7, 13, 25, 13, 91, 18, 73},
                                           SizeCase{2, 4, 16, 13, 7, 31, 25, 325, 65, 260},
                                           SizeCase{3, 1, 19, 19, 1, 37, 37, 703, 140, 563}),
                         TCaseName{
                             [](const SizeCase &c) { return "Level" + std::to_string(c.level); }});

TEST(Placement, SetBoardSizeCoversTheNewAreaAndLeavesTheRest) {
    ProgramStartLayout();
    const TBoard before = Board;
    // Until the next PlaceMines the counters still describe the old layout, although the area is
    // already the new one.
    const auto counters = std::vector<int>{CellTotal, MineTotal, MinesLeft, SafeLeft, MarksLeft};
    ClearRecordedCalls();
    SetBoardSize(1);
    ASSERT_EQ(RecordedCalls.size(), 1u);
    EXPECT_EQ(RecordedCalls[0].kind, TRecordedCall::FullBoard);
    EXPECT_EQ((std::vector<int>{CellTotal, MineTotal, MinesLeft, SafeLeft, MarksLeft}), counters);
    EXPECT_EQ(CheckLayoutKept(before), "");
    for (int row = 0; row < BoardRows; ++row)
        for (int column = 0; column < BoardCols; ++column)
            ASSERT_EQ(Board[row][column].State,
                      InArea(row, column) ? stHidden : before[row][column].State)
                << row << "," << column;

    // The layout that follows clears the mines the large area left outside the small one.
    PlaceMines();
    EXPECT_EQ(CheckLayout(), "");
    EXPECT_EQ(CheckBoard(TBoardStage::Layout), "");
}

// Each level moves the top up by 3 rows and the right edge out by 6 columns, so level 4 would
// reach row -2 and column 43, off the board.
TEST(Placement, ALevelThatDoesNotFitRaisesBeforeAnythingChanges) {
    ProgramStartLayout();
    const TBoard before = Board;
    ClearRecordedCalls();
    for (const std::uint8_t level : {std::uint8_t{4}, std::uint8_t{255}}) {
        EXPECT_THROW(SetBoardSize(level), RangeError);
        EXPECT_EQ(AreaTop, 1);
        EXPECT_EQ(AreaRight, 37);
        EXPECT_TRUE(RecordedCalls.empty());
        EXPECT_EQ(std::memcmp(&before, &Board, sizeof Board), 0);
    }
}

// The bounds are tried on both sides: (20,38) is the last cell, and 256 and 65536 are the first
// values too large for a byte and a word. A counter that raises must keep its value, not wrap from
// 0 to 65535 or from 255 to 0.
TEST(Checking, IndexesAndCountersOutsideTheirRange) {
    EXPECT_THROW(CellAt(21, 0), RangeError);
    EXPECT_THROW(CellAt(0, 39), RangeError);
    EXPECT_THROW(CellAt(-1, 0), RangeError);
    EXPECT_NO_THROW(CellAt(20, 38));
    EXPECT_THROW(ToByte(256), RangeError);
    EXPECT_THROW(ToByte(-1), RangeError);
    EXPECT_THROW(ToWord(65536), RangeError);
    std::uint16_t counter = 0;
    EXPECT_THROW(Decrement(counter), OverflowError);
    EXPECT_EQ(counter, 0);
    std::uint8_t byte = 255;
    EXPECT_THROW(Increment(byte), OverflowError);
    EXPECT_EQ(byte, 255);
}

} // namespace
