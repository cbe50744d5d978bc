// A fuzz target over the board model (libFuzzer). Each input is a game session played from
// program start through the sequences the window's handlers run (board/Handlers.h), with the
// screen replaced by a stand-in that checks the invariants at every outward call. Any broken
// invariant, any exception and any sanitizer report is a crash.
//
// Input encoding: a sequence of actions, each an opcode byte followed by its operands. An action
// whose operands are cut off by the end of the input is dropped.
//
//   opcode % 5  action          operands
//   0           size choice     1 byte: item = b % 3 (小, 中, 大)
//   1           new layout      -
//   2           start           -
//   3           press           5 bytes: button = b0 % 3 (left, right, middle);
//                                        X = (b1 | b2 << 8) % 743 - 40,
//                                        Y = (b3 | b4 << 8) % 437 - 40,
//                                        a pixel of the 663 x 357 board image or of a
//                                        40-pixel margin around it
//   4           give up         -
//
// As in the window, each action acts only where the phase table (board/Phase.h) enables its
// control (the size choice, besides, only when the item changes); the phase is what the last
// phase switch through the screen made it. After each action
// the board is checked in the stage the action leaves it in.
//
// The corpus kept beside this file (corpus/) holds a few seeds: giving up at once; a start with
// a sweep of left presses along the centre row; the small size with a start and a win by left
// presses on every mine-free cell; the same layout won by right presses on every mine; the
// same layout with its marks spent, one of them on a mine-free cell, then right and middle
// presses that do nothing and a win by left presses; a game of mixed presses with every button,
// also outside the image. The input of every crash found is added there as a regression case.
#include "Board.h"
#include "BoardInvariants.h"
#include "Handlers.h"
#include "ModuleData.h"
#include "Phase.h"
#include "Screen.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

// Session data, written by the driver and the stand-in.
bool Starting = false;          // the program's start is under way
TPhase Phase = TPhase::Setup;   // what the last phase switch made it
int SizeItem = 2;               // the selected item of the size choice
int Messages = 0;               // end messages shown since the action began
int SetupSwitches = 0;          // setup-phase switches since the action began
bool LastMessageWon = false;    // which end text was shown last
unsigned long long Actions = 0; // actions played over the whole run

// What the stand-in counts itself within a game, from the cells the moves draw: the cells of
// each kind still hidden, the marks left, and which cells have left the hidden state; also
// whether the game's start is still to be drawn, and the cell drawn last.
struct TShadow {
    int hiddenMines = 0, hiddenSafe = 0, marksLeft = 0;
    bool drawnSinceCounts = false;
    bool startPending = false;
    int lastRow = -1, lastColumn = -1;
    std::array<std::array<bool, BoardCols>, BoardRows> opened{};
} Shadow;

// The board as PlaceMines left it: nothing else may change Mine or Adjacent.
TBoard Layout{};

[[noreturn]] void Broken(const std::string &what) {
    std::fprintf(stderr, "board invariant broken: %s\n", what.c_str());
    std::abort();
}

std::string Counters() {
    return "(" + std::to_string(MinesLeft) + ", " + std::to_string(SafeLeft) + ", " +
           std::to_string(MarksLeft) + ")";
}

// The board after an action, in the stage the action leaves it in. In a game, every cell that
// has left the hidden state has also been drawn, once.
void Check(TBoardStage stage) {
    const std::string broken = CheckBoard(stage);
    if (!broken.empty())
        Broken(broken);
    if (stage == TBoardStage::Game &&
        (MinesLeft != Shadow.hiddenMines || SafeLeft != Shadow.hiddenSafe ||
         MarksLeft != Shadow.marksLeft || Shadow.drawnSinceCounts))
        Broken("counters " + Counters() + " after a move whose drawn cells leave (" +
               std::to_string(Shadow.hiddenMines) + ", " + std::to_string(Shadow.hiddenSafe) +
               ", " + std::to_string(Shadow.marksLeft) + ")");
    const std::string changed = CheckLayoutKept(Layout);
    if (!changed.empty())
        Broken(changed + " without PlaceMines");
}

// After PlaceMines: the new layout is checked in full and kept.
void CheckNewLayout() {
    const std::string broken = CheckLayout();
    if (!broken.empty())
        Broken(broken);
    Layout = Board;
}

// Prints the number of actions at the end of the run, beside libFuzzer's own figures.
struct TActionCount {
    ~TActionCount() { std::fprintf(stderr, "stat::number_of_actions: %llu\n", Actions); }
} ActionCount;

} // namespace

// The stand-in for the window side of board/Screen.h. It keeps nothing but the few counts
// above, so a run of any length uses constant memory.
void DrawCell(std::uint8_t row, std::uint8_t column) {
    // Only the moves draw single cells: each cell that they open, once, then ShowCounts.
    auto at = [&] { return " at (" + std::to_string(row) + ", " + std::to_string(column) + ")"; };
    if (row < AreaTop || row > AreaBottom || column < AreaLeft || column > AreaRight)
        Broken("DrawCell outside the play area" + at());
    if (Shadow.drawnSinceCounts)
        Broken("two cells drawn without ShowCounts between them" + at());
    if (Shadow.opened[row][column])
        Broken("a cell drawn twice in one game" + at());
    const TCell &cell = Board[row][column];
    switch (cell.State) {
    case stHidden:
        Broken("DrawCell on a cell still hidden" + at());
    case stMineHit:
    case stOpened:
        --(cell.Mine ? Shadow.hiddenMines : Shadow.hiddenSafe);
        break;
    case stMineMarked:
    case stWrongMark:
        if (Shadow.marksLeft == 0)
            Broken("a cell marked with no marks left" + at());
        --(cell.Mine ? Shadow.hiddenMines : Shadow.hiddenSafe);
        --Shadow.marksLeft;
        break;
    }
    Shadow.opened[row][column] = true;
    Shadow.lastRow = row;
    Shadow.lastColumn = column;
    Shadow.drawnSinceCounts = true;
}

void DrawBoard() {
    // Both handlers that start a game draw the board right after StartGame: the start has opened
    // the centre's cascade, the centre itself drawn last.
    if (!Shadow.startPending)
        return;
    Shadow.startPending = false;
    const std::string broken = CheckStartOpening();
    if (!broken.empty())
        Broken(broken);
    if (Shadow.lastRow != CenterRow || Shadow.lastColumn != CenterCol)
        Broken("the start drew (" + std::to_string(Shadow.lastRow) + ", " +
               std::to_string(Shadow.lastColumn) + ") last, not the centre");
}

void ShowCounts() {
    if (!Shadow.drawnSinceCounts) {
        // No cell drawn since the last call: StartGame has just covered the area.
        const std::string broken = CheckBoard(TBoardStage::Game, false);
        if (!broken.empty())
            Broken("at the start of a game: " + broken);
        Shadow = TShadow{};
        for (int row = AreaTop; row <= AreaBottom; ++row)
            for (int column = AreaLeft; column <= AreaRight; ++column)
                ++(Board[row][column].Mine ? Shadow.hiddenMines : Shadow.hiddenSafe);
        Shadow.marksLeft = MineTotal;
        Shadow.startPending = true;
    }
    // Within a move, after a drawn cell. A cascade draws its cells after their own cascades, so
    // the cells it has opened but not drawn yet are mine-free: SafeLeft may lag behind what the
    // drawn cells leave, the other two counters follow them exactly.
    if (MinesLeft != Shadow.hiddenMines || SafeLeft > Shadow.hiddenSafe ||
        MarksLeft != Shadow.marksLeft)
        Broken("ShowCounts with counters " + Counters() + " where the cells drawn leave (" +
               std::to_string(Shadow.hiddenMines) + ", " + std::to_string(Shadow.hiddenSafe) +
               ", " + std::to_string(Shadow.marksLeft) + ")");
    Shadow.drawnSinceCounts = false;
}

void ShowMessage(std::string_view text) {
    if (text != WinText && text != LossText)
        Broken("an end message that is neither text");
    // FinishGame has revealed every cell before it shows its message.
    Check(TBoardStage::Revealed);
    LastMessageWon = text == WinText;
    ++Messages;
}

void EnterSetupPhase() {
    // At program start, and after each end message.
    if (Messages == 0 && !Starting)
        Broken("the setup phase entered before any end message");
    Phase = TPhase::Setup;
    ++SetupSwitches;
}

void EnterPlayPhase() {
    if (Phase == TPhase::Play)
        Broken("the play phase entered twice");
    Phase = TPhase::Play;
}

namespace {

// Reads the operands of one action; false once the input runs out.
class TReader {
public:
    TReader(const std::uint8_t *bytes, std::size_t count) : data(bytes), size(count) {}
    bool Next(std::uint8_t &byte) {
        if (at == size)
            return false;
        byte = data[at++];
        return true;
    }

private:
    const std::uint8_t *data;
    std::size_t size;
    std::size_t at = 0;
};

// The program's start: FormCreate with the model data as at program start.
void ProgramStart() {
    ResetModuleData();
    SizeItem = 2;
    Shadow = TShadow{};
    Phase = TPhase::Play; // until the start enters the setup phase
    Starting = true;
    ShowFirstLayout();
    Starting = false;
    if (Phase != TPhase::Setup)
        Broken("the program started outside the setup phase");
    CheckNewLayout();
    Check(TBoardStage::Layout);
}

void SizeChoice(int item) {
    if (!Enables(Phase, TControl::SizeChoice) || item == SizeItem)
        return;
    SizeItem = item;
    ChangeBoardSize(static_cast<std::uint8_t>(item + 1));
    CheckNewLayout();
    Check(TBoardStage::Layout);
}

void NewLayout() {
    if (!Enables(Phase, TControl::NewLayout))
        return;
    SetNewLayout();
    CheckNewLayout();
    Check(TBoardStage::Game);
}

void Start() {
    if (!Enables(Phase, TControl::Start))
        return;
    BeginGame();
    if (Phase != TPhase::Play)
        Broken("a game started outside the play phase");
    Check(TBoardStage::Game);
}

void Press(TMouseButton button, int x, int y) {
    if (!Enables(Phase, TControl::Image))
        return;
    std::uint8_t row = 0;
    std::uint8_t column = 0;
    if (!CellAtPixel(x, y, row, column)) {
        if (x >= 0 && y >= 0 && x < 663 && y < 357)
            Broken("a pixel of the image mapped to no cell");
        return;
    }
    if (row != y / CellSize || column != x / CellSize)
        Broken("a pixel mapped to the wrong cell");
    const bool wasHidden = Board[row][column].State == stHidden;
    const std::uint16_t marks = MarksLeft;
    PressBoardPixel(x, y, button);
    if (!wasHidden) {
        if (Phase != TPhase::Play || Messages != 0)
            Broken("a press on a cell that is not hidden ended the game");
        Check(TBoardStage::Game);
        return;
    }
    // The move of each button on the pressed cell, by whether it holds a mine.
    const bool mine = Board[row][column].Mine != 0;
    TCellState expected = stHidden;
    if (button == mbLeft)
        expected = mine ? stMineHit : stOpened;
    else if (button == mbRight && marks > 0)
        expected = mine ? stMineMarked : stWrongMark;
    if (expected == stHidden &&
        Phase != TPhase::Play) // untouched, then revealed by the end of a won game
        expected = mine ? stMineMarked : stOpened;
    const TCellState state = Board[row][column].State;
    if (state != expected)
        Broken("a press with button " + std::to_string(button) + " left its cell in state " +
               std::to_string(state) + ", not " + std::to_string(expected));
    const bool hit = state == stMineHit;
    if (Phase == TPhase::Play) {
        // The end test let the game go on: nothing hit, neither kind of cell used up.
        if (hit || MinesLeft == 0 || SafeLeft == 0 || Messages != 0)
            Broken("the game went on after its end");
        Check(TBoardStage::Game);
    } else {
        if (Messages != 1 || SetupSwitches != 1)
            Broken("a game ended without exactly one message and one phase switch");
        if (LastMessageWon == hit)
            Broken(hit ? "a hit mine won the game" : "a game lost without a hit mine");
        Check(TBoardStage::Revealed);
    }
}

void GiveUp() {
    if (!Enables(Phase, TControl::GiveUp))
        return;
    const std::uint16_t mines = MinesLeft, safe = SafeLeft, marks = MarksLeft;
    FinishGame(false);
    if (Messages != 1 || SetupSwitches != 1 || LastMessageWon)
        Broken("giving up showed no single loss message");
    if (MinesLeft != mines || SafeLeft != safe || MarksLeft != marks)
        Broken("giving up changed a counter");
    Check(TBoardStage::Revealed);
}

void Play(const std::uint8_t *data, std::size_t size) {
    ProgramStart();
    TReader input(data, size);
    std::uint8_t opcode = 0;
    while (input.Next(opcode)) {
        Messages = SetupSwitches = 0;
        switch (opcode % 5) {
        case 0: {
            std::uint8_t item = 0;
            if (!input.Next(item))
                return;
            SizeChoice(item % 3);
            break;
        }
        case 1:
            NewLayout();
            break;
        case 2:
            Start();
            break;
        case 3: {
            std::uint8_t b[5];
            for (std::uint8_t &byte : b)
                if (!input.Next(byte))
                    return;
            static constexpr TMouseButton Buttons[3] = {mbLeft, mbRight, mbMiddle};
            Press(Buttons[b[0] % 3], (b[1] | b[2] << 8) % 743 - 40, (b[3] | b[4] << 8) % 437 - 40);
            break;
        }
        case 4:
            GiveUp();
            break;
        }
        ++Actions;
        if (opcode % 5 != 3 && opcode % 5 != 4 && (Messages != 0 || SetupSwitches != 0))
            Broken("an action that ends no game showed an end message");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // The rules raise RangeError and OverflowError only on arguments that play never passes:
    // any exception here is a fault, whatever its type.
    try {
        Play(data, size);
    } catch (const std::exception &error) {
        Broken(std::string("exception raised: ") + error.what());
    } catch (...) {
        Broken("exception of unknown type raised");
    }
    return 0;
}
