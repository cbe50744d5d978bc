// Games: the start, a press with its end test, the reveal at the end, and the end texts.
#include "BoardFixture.h"
#include "BoardInvariants.h"
#include "NamedCase.h"
#include "RecordingScreen.h"
#include "Rules.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

struct StartCase {
    std::uint8_t level;
    std::uint16_t mines, safe;
};
class StartEverySize : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartEverySize, ShowsTheStartCountersThenOpensTheCentre) {
    const StartCase &size = GetParam();
    ResetModuleData();
    SetBoardSize(size.level);
    PlaceMines();
    const TBoard layout = Board;
    ClearRecordedCalls();
    StartGame();

    ASSERT_FALSE(RecordedCalls.empty());
    const TRecordedCall &first = RecordedCalls.front();
    EXPECT_EQ(first.kind, TRecordedCall::Counts);
    EXPECT_EQ((std::vector<int>{first.minesLeft, first.safeLeft, first.marksLeft}),
              (std::vector<int>{size.mines, size.safe, size.mines}));
    EXPECT_LE(SafeLeft + 9, size.safe);
    EXPECT_EQ(DrawnCells().back(), (std::pair<int, int>{CenterRow, CenterCol}));
    EXPECT_EQ(CountCalls(TRecordedCall::FullBoard) + CountCalls(TRecordedCall::Message), 0u);
    // The layout is untouched; outside the area nothing changes; inside, cells are hidden
    // but for those the opening uncovered.
    EXPECT_EQ(CheckLayoutKept(layout), "");
    EXPECT_EQ(CheckBoard(TBoardStage::Game), "");
    ForEachAreaCell([](int row, int column) {
        ASSERT_TRUE(Board[row][column].State == stHidden || Board[row][column].State == stOpened);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, StartEverySize,
    ::testing::Values(StartCase{1, 18, 73}, StartCase{2, 65, 260}, StartCase{3, 140, 563}),
    TCaseName{[](const StartCase &c) { return "Level" + std::to_string(c.level); }});

// The small area with a wall of mines in its third column and one more mine in the top-right
// corner. The opening opens the part right of the wall; the two left columns stay hidden.
void WalledGame() {
    ResetModuleData();
    SetBoardSize(1);
    LayOut({
        "..*.........*",
        "..*..........",
        "..*..........",
        "..*..........",
        "..*..........",
        "..*..........",
        "..*..........",
    });
    StartGame();
    ClearRecordedCalls();
}
constexpr std::uint8_t WallColumn = 15, CornerRow = 7, CornerColumn = 25;

std::size_t CountState(TCellState state) {
    std::size_t n = 0;
    ForEachAreaCell([&](int row, int column) { n += Board[row][column].State == state; });
    return n;
}

// The calls that end a game: the board redrawn, the text shown, then the setup phase.
void ExpectFinished(std::string_view text) {
    ASSERT_GE(RecordedCalls.size(), 3u);
    const auto end = RecordedCalls.end();
    EXPECT_EQ(end[-3].kind, TRecordedCall::FullBoard);
    EXPECT_EQ(end[-2].kind, TRecordedCall::Message);
    EXPECT_EQ(end[-2].text, text);
    EXPECT_EQ(end[-1].kind, TRecordedCall::SetupPhase);
    EXPECT_EQ(CountState(stHidden), 0u);
}

void ExpectGoesOn() {
    EXPECT_EQ(CountCalls(TRecordedCall::Message) + CountCalls(TRecordedCall::SetupPhase), 0u);
}

TEST(EndTest, TheWalledLayoutOpensAsDesigned) {
    WalledGame();
    EXPECT_EQ(SafeLeft, 14);
    EXPECT_EQ(MinesLeft, 8);
    EXPECT_EQ(Dump(7, 7, 13, 25).substr(0, 4), "..*2");
}

TEST(EndTest, ALeftClickOnAMineLosesAndRevealsAsLost) {
    WalledGame();
    BoardPress(10, WallColumn, mbLeft);
    ExpectFinished(LossText);
    EXPECT_EQ(CountState(stMineHit), 8u);    // the hit one and every hidden mine
    EXPECT_EQ(CountState(stWrongMark), 14u); // every hidden mine-free cell
    EXPECT_EQ(MinesLeft, 7);                 // the end changes no counter
    EXPECT_EQ(SafeLeft, 14);
}

TEST(EndTest, MarkingEveryMineWins) {
    WalledGame();
    for (std::uint8_t row = 7; row <= 13; ++row) {
        BoardPress(row, WallColumn, mbRight);
        ExpectGoesOn();
    }
    BoardPress(CornerRow, CornerColumn, mbRight);
    ExpectFinished(WinText);
    EXPECT_EQ(CountState(stMineMarked), 8u);
    EXPECT_EQ(CountState(stOpened), 91u - 8u); // the hidden mine-free cells shown as opened
    EXPECT_EQ(MarksLeft, 0);
}

TEST(EndTest, WrongMarksStillWinOnceEveryMineFreeCellIsOpen) {
    WalledGame();
    BoardPress(7, 13, mbRight); // a mine-free cell opened as a mine
    ExpectGoesOn();
    BoardPress(10, 13, mbLeft); // the cascade opens the rest of the two left columns
    ExpectFinished(WinText);
    EXPECT_EQ(Board[7][13].State, stWrongMark);
    EXPECT_EQ(CountState(stMineMarked), 8u);
    EXPECT_EQ(SafeLeft, 0);
}

TEST(EndTest, ARightClickOnTheLastMineFreeCellWins) {
    WalledGame();
    // The left column counts 0 and would open at one left click: mark all but its last cell.
    for (std::uint8_t row = 7; row <= 12; ++row)
        BoardPress(row, 13, mbRight);
    for (std::uint8_t row = 7; row <= 13; ++row)
        BoardPress(row, 14, mbLeft);
    ExpectGoesOn();
    EXPECT_EQ(SafeLeft, 1);
    BoardPress(13, 13, mbRight);
    ExpectFinished(WinText);
    EXPECT_EQ(Board[13][13].State, stWrongMark);
}

TEST(EndTest, LeftClickOnTheLastHiddenMineLosesAlthoughNoMineIsLeft) {
    WalledGame();
    BoardPress(10, 13, mbLeft); // opens the left part: every mine-free cell... and wins
    ExpectFinished(WinText);

    WalledGame();
    for (std::uint8_t row = 7; row <= 13; ++row)
        BoardPress(row, WallColumn, mbRight);
    ExpectGoesOn();
    BoardPress(CornerRow, CornerColumn, mbLeft);
    EXPECT_EQ(MinesLeft, 0);
    ExpectFinished(LossText);
}

TEST(EndTest, PressesThatAreNotMoves) {
    WalledGame();
    // A cell that is not hidden, or outside the area: nothing at all, not even the end test.
    BoardPress(10, 20, mbLeft);
    BoardPress(10, 20, mbRight);
    BoardPress(0, 0, mbLeft);
    BoardPress(CornerRow, 12, mbRight);
    EXPECT_TRUE(RecordedCalls.empty());
    // The middle button on a hidden cell opens nothing; only the end test runs.
    BoardPress(10, 13, mbMiddle);
    EXPECT_TRUE(RecordedCalls.empty());
    EXPECT_EQ(Board[10][13].State, stHidden);
    // With every mark spent, a right click changes nothing and the game goes on.
    MarksLeft = 0;
    BoardPress(10, WallColumn, mbRight);
    EXPECT_TRUE(RecordedCalls.empty());
}

// One mine in a corner: the opening itself opens every mine-free cell, and the game only ends
// with the next press on the mine.
struct LastPressCase {
    TMouseButton button;
    bool marksSpent;
    std::string_view text;
};
class OpeningOpensEverything : public ::testing::TestWithParam<LastPressCase> {};

TEST_P(OpeningOpensEverything, TheNextPressOnTheMineEndsIt) {
    ResetModuleData();
    SetBoardSize(1);
    LayOut({"*............", ".............", ".............", ".............", ".............",
            ".............", "............."});
    StartGame();
    EXPECT_EQ(SafeLeft, 0);
    if (GetParam().marksSpent)
        MarksLeft = 0;
    ClearRecordedCalls();
    BoardPress(7, 13, GetParam().button);
    ExpectFinished(GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Buttons, OpeningOpensEverything,
                         ::testing::Values(LastPressCase{mbLeft, false, LossText},
                                           LastPressCase{mbRight, false, WinText},
                                           LastPressCase{mbMiddle, false, WinText},
                                           LastPressCase{mbRight, true, WinText}),
                         TCaseName{[](const LastPressCase &c) {
                             return std::string(c.button == mbLeft    ? "Left"
                                                : c.button == mbRight ? "Right"
                                                                      : "Middle") +
                                    (c.marksSpent ? "NoMarksLeft" : "");
                         }});

TEST(Finish, GivingUpRevealsAsLostAndKeepsTheCounters) {
    WalledGame();
    BoardPress(8, 14, mbLeft);
    BoardPress(9, 14, mbRight);
    const TBoard before = Board;
    const std::vector<int> counters{MinesLeft, SafeLeft, MarksLeft};
    ClearRecordedCalls();
    FinishGame(false);
    EXPECT_EQ(RecordedCalls.size(), 3u);
    ExpectFinished(LossText);
    EXPECT_EQ((std::vector<int>{MinesLeft, SafeLeft, MarksLeft}), counters);
    for (int row = 0; row < BoardRows; ++row)
        for (int column = 0; column < BoardCols; ++column) {
            const TCell &old = before[row][column];
            const TCellState now = Board[row][column].State;
            if (old.State != stHidden)
                ASSERT_EQ(now, old.State);
            else
                ASSERT_EQ(now, old.Mine ? stMineHit : stWrongMark);
        }
}

TEST(Finish, OnABoardWithNothingHiddenOnlyRedrawsAndTellsTheEnd) {
    ProgramStartLayout();
    const std::string before = Dump(0, 20, 0, 38);
    ClearRecordedCalls();
    FinishGame(false);
    EXPECT_EQ(RecordedCalls.size(), 3u);
    ExpectFinished(LossText);
    EXPECT_EQ(Dump(0, 20, 0, 38), before);
}

TEST(Finish, ASecondGameReplaysTheSameLayoutAndOpening) {
    ProgramStartLayout();
    ClearRecordedCalls();
    StartGame();
    const std::string opening = Dump(0, 20, 0, 38);
    const auto firstCalls = RecordedCalls;
    BoardPress(1, 1, mbRight);
    FinishGame(true);
    ClearRecordedCalls();
    StartGame();
    EXPECT_EQ(Dump(0, 20, 0, 38), opening);
    EXPECT_EQ(RecordedCalls, firstCalls);
}

std::string ShiftJisHex(std::string_view utf8) {
    iconv_t convert = iconv_open("SHIFT_JIS", "UTF-8");
    std::string in(utf8), out(64, '\0');
    char *src = in.data(), *dst = out.data();
    std::size_t srcLeft = in.size(), dstLeft = out.size();
    const std::size_t done = iconv(convert, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(convert);
    if (done == static_cast<std::size_t>(-1))
        return "unconvertible";
    out.resize(out.size() - dstLeft);
    std::string hex;
    for (const unsigned char byte : out) {
        char two[4];
        std::snprintf(two, sizeof two, "%02X ", byte);
        hex += two;
    }
    hex.pop_back();
    return hex;
}

TEST(EndTexts, AreTheTwentyByteShiftJisTexts) {
    EXPECT_EQ(ShiftJisHex(WinText), "0D 81 40 81 40 82 A8 82 DF 82 C5 82 C6 82 A4 81 40 81 40 0D");
    EXPECT_EQ(ShiftJisHex(LossText), "0D 81 40 81 40 8E 63 94 4F 82 C5 82 B5 82 BD 81 40 81 40 0D");
}

struct PixelCase {
    int x, y;
    bool onImage;
    int row, column;
};
class PixelMapping : public ::testing::TestWithParam<PixelCase> {};

TEST_P(PixelMapping, PixelToCell) {
    const PixelCase &p = GetParam();
    std::uint8_t row = 99, column = 99;
    ASSERT_EQ(CellAtPixel(p.x, p.y, row, column), p.onImage);
    if (p.onImage) {
        EXPECT_EQ(row, p.row);
        EXPECT_EQ(column, p.column);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Edges, PixelMapping,
    ::testing::Values(PixelCase{0, 0, true, 0, 0}, PixelCase{16, 16, true, 0, 0},
                      PixelCase{17, 0, true, 0, 1}, PixelCase{662, 356, true, 20, 38},
                      PixelCase{339, 178, true, 10, 19}, PixelCase{-1, 5, false, 0, 0},
                      PixelCase{5, -16, false, 0, 0}, PixelCase{-17, 5, false, 0, 0},
                      PixelCase{663, 5, false, 0, 0}, PixelCase{5, 357, false, 0, 0},
                      PixelCase{100000, -100000, false, 0, 0}),
    TCaseName{[](const PixelCase &c) {
        const auto name = [](int v) { return (v < 0 ? "m" : "") + std::to_string(std::abs(v)); };
        return "X" + name(c.x) + "Y" + name(c.y);
    }});

} // namespace
