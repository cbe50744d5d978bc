// Whole games played through the real window headless: wins, losses, giving up, the end box,
// and presses that reach the board from outside it while the left button is held.
#include "BoardFixture.h"
#include "NamedCase.h"
#include "Picture.h"
#include "Rules.h"
#include "Screen.h"
#include "WindowFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <optional>
#include <vector>

namespace {

constexpr QRgb Lime = 0x00FF00, Red = 0xFF0000, Aqua = 0x00FFFF;
const QString WinShown = QStringLiteral("\n\u3000\u3000おめでとう\u3000\u3000\n");
const QString LossShown = QStringLiteral("\n\u3000\u3000残念でした\u3000\u3000\n");

using Cells = std::vector<std::pair<int, int>>;

Cells Hidden(bool mines) {
    return HiddenCells(mines);
}

class Game : public ::testing::Test {
protected:
    TWindow window;
    TFormVorbik &form = window.form();

    void SetUp() override {
        form.ButtonBegin->click();
        ASSERT_EQ(window.Phase(), TPhase::Play);
    }
};

// How a game ends, through the window: the moves before the end, the one that ends it, the box
// that tells it, and the colour then shown by the cells that were still hidden before it.
struct TEnding : TNamedCase {
    void (*prepare)(TWindow &);
    void (*end)(TWindow &);
    bool won;
    QRgb hiddenMine, hiddenSafe;
};

void Press(TWindow &window, std::pair<int, int> cell, Qt::MouseButton button) {
    window.Press(cell.first, cell.second, button);
}

// Left presses on the mine-free cells, one at a time since each may open others, until one is
// left hidden.
void OpenAllButOneMineFreeCell(TWindow &window) {
    for (Cells cells = Hidden(false); cells.size() > 1; cells = Hidden(false))
        Press(window, cells.front(), Qt::LeftButton);
}

const TEnding Endings[] = {
    {"WonByOpeningEveryMineFreeCell", OpenAllButOneMineFreeCell,
     [](TWindow &window) { Press(window, Hidden(false).front(), Qt::LeftButton); }, true, Lime,
     Aqua},
    {"WonByMarkingEveryMine",
     [](TWindow &window) {
         for (Cells mines = Hidden(true); mines.size() > 1; mines = Hidden(true))
             Press(window, mines.front(), Qt::RightButton);
     },
     [](TWindow &window) { Press(window, Hidden(true).front(), Qt::RightButton); }, true, Lime,
     Aqua},
    {"WonAfterSomeWrongMarks",
     [](TWindow &window) {
         for (int mark = 0; mark < 3; ++mark)
             Press(window, Hidden(false).back(), Qt::RightButton);
         OpenAllButOneMineFreeCell(window);
     },
     [](TWindow &window) { Press(window, Hidden(false).front(), Qt::LeftButton); }, true, Lime,
     Aqua},
    {"LostByALeftClickOnAMine",
     [](TWindow &window) { Press(window, Hidden(false).front(), Qt::LeftButton); },
     [](TWindow &window) { Press(window, Hidden(true).front(), Qt::LeftButton); }, false, Red,
     Lime},
    {"GivenUpInTheMiddle",
     [](TWindow &window) { Press(window, Hidden(true).front(), Qt::RightButton); },
     [](TWindow &window) { window.form().ButtonEnd->click(); }, false, Red, Lime},
};

class Ending : public Game, public ::testing::WithParamInterface<TEnding> {};

TEST_P(Ending, ShowsItsBoxThenTheRevealAndReturnsToTheSetupPhase) {
    const TEnding &ending = GetParam();
    {
        TBoxCloser closer;
        ending.prepare(window);
        ASSERT_FALSE(closer.Closed()) << "the game ended before its last move";
    }
    const Cells hiddenMines = Hidden(true), hiddenSafe = Hidden(false);
    TBoxCloser closer;
    ending.end(window);
    ASSERT_TRUE(closer.Closed()) << "no end box";
    EXPECT_EQ(closer.Closed()->title, "ゾボ");
    EXPECT_EQ(closer.Closed()->text, ending.won ? WinShown : LossShown);
    EXPECT_EQ(window.Phase(), TPhase::Setup);
    EXPECT_EQ(window.ShownPicture(), ModelPicture());
    for (const auto &[row, column] : hiddenMines)
        EXPECT_EQ(window.ShownColour(row, column), ending.hiddenMine) << row << "," << column;
    for (const auto &[row, column] : hiddenSafe)
        EXPECT_EQ(window.ShownColour(row, column), ending.hiddenSafe) << row << "," << column;
    // The labels show what the last move left.
    EXPECT_EQ(window.Counters(), QString("%1/%2/%3").arg(MinesLeft).arg(SafeLeft).arg(MarksLeft));
    // The board no longer takes presses.
    const QImage after = window.Shown();
    Press(window, hiddenSafe.front(), Qt::LeftButton);
    EXPECT_EQ(window.Shown(), after);
}

INSTANTIATE_TEST_SUITE_P(Endings, Ending, ::testing::ValuesIn(Endings), TCaseName());

TEST_F(Game, CountersArePlainDecimals) {
    MinesLeft = 0;
    SafeLeft = 7;
    MarksLeft = 563;
    ShowCounts();
    EXPECT_EQ(window.Counters(), "0/7/563");
}

// A handler that raises an error, from the signal that runs it: the error is shown in the
// titled box, nothing passes into Qt, and the window goes on working. A cell with a count no
// cell can have makes the error: drawing it raises the range error.
TEST_F(Game, AnErrorInAHandlerIsShownAndTheWindowGoesOn) {
    const struct {
        TCell corrupt; // put at the area's top-left cell
        void (*emitSignal)(TFormVorbik &);
    } cases[] = {
        {TCell{0, 9, stOpened}, [](TFormVorbik &shown) { emit shown.ButtonEnd->clicked(); }},
        {TCell{0, 9, stHidden},
         [](TFormVorbik &shown) {
             emit shown.ImageBamen->MouseDown(Qt::LeftButton, AreaLeft * CellSize,
                                              AreaTop * CellSize);
         }},
    };
    for (const auto &[corrupt, emitSignal] : cases) {
        TCell &cell = Board[AreaTop][AreaLeft];
        const TCell kept = cell;
        cell = corrupt;
        {
            TBoxCloser closer;
            emitSignal(form);
            ASSERT_TRUE(closer.Closed());
            EXPECT_EQ(closer.Closed()->title, "ゾボ");
            EXPECT_EQ(closer.Closed()->text, "範囲チェックエラー");
        }
        cell = kept;
        {
            TBoxCloser closer;
            form.ButtonEnd->click();
            EXPECT_TRUE(closer.Closed());
        }
        EXPECT_EQ(window.Phase(), TPhase::Setup);
        form.ButtonSet->click();
        form.ButtonBegin->click();
        EXPECT_EQ(window.Phase(), TPhase::Play);
        EXPECT_EQ(window.ShownPicture(), ModelPicture());
    }
}

// The board image's handlers, as Qt calls them.
struct TImageHandlers : TImage {
    using TImage::changeEvent;
};

// An error raised while the end box is open (here a new colour scheme, whose redraw meets a
// cell with a count no cell can have) is shown in a box of its own over the end box, which
// stays open with its text and, once closed, lets the game end as usual.
TEST_F(Game, AnErrorWhileTheEndBoxIsOpenStandsOverItAndLeavesItOpen) {
    std::optional<TClosedBox> error;
    QMessageBox *errorOver = nullptr, *endBox = nullptr;
    QString endTextUnder;
    TBoxCloser closer([&](QMessageBox &open) {
        endBox = &open;
        TCell &cell = Board[AreaTop][AreaLeft];
        const TCell kept = cell;
        cell = TCell{0, 9, stOpened};
        {
            TBoxCloser errorCloser([&](QMessageBox &box) {
                errorOver = qobject_cast<QMessageBox *>(box.parentWidget());
                endTextUnder = open.isVisible() ? open.text() : QString();
            });
            // Straight to the board's handler of the change, as QWidget::event calls it: the
            // handler itself reports the error, as no exception may pass back through Qt's frames
            // (nor the application's last resort be needed).
            QEvent paletteChange(QEvent::PaletteChange);
            (form.ImageBamen->*&TImageHandlers::changeEvent)(&paletteChange);
            error = errorCloser.Closed();
        }
        cell = kept;
    });
    form.ButtonEnd->click();
    ASSERT_TRUE(error) << "no box for the error";
    EXPECT_EQ(error->title, "ゾボ");
    EXPECT_EQ(error->text, "範囲チェックエラー");
    EXPECT_NE(errorOver, nullptr) << "the error's box does not stand over the open end box";
    EXPECT_EQ(errorOver, endBox);
    EXPECT_EQ(endTextUnder, LossShown);
    ASSERT_TRUE(closer.Closed());
    EXPECT_EQ(closer.Closed()->text, LossShown);
    EXPECT_EQ(window.Phase(), TPhase::Setup);
}

TEST_F(Game, TheEndBoxShowsABlankLineAboveAndBelowTheWord) {
    // Read the box while it is open, then close it.
    QStringList lines;
    int labelHeight = 0, lineHeight = 0;
    TBoxCloser closer([&](QMessageBox &box) {
        EXPECT_EQ(box.icon(), QMessageBox::NoIcon);
        EXPECT_EQ(box.buttons().size(), 1);
        auto *label = box.findChild<QLabel *>("qt_msgbox_label");
        ASSERT_NE(label, nullptr);
        lines = label->text().split('\n');
        labelHeight = label->sizeHint().height();
        lineHeight = label->fontMetrics().lineSpacing();
    });
    form.ButtonEnd->click();
    ASSERT_TRUE(closer.Closed().has_value());
    EXPECT_EQ(lines, (QStringList{"", "\u3000\u3000残念でした\u3000\u3000", ""}));
    EXPECT_GE(labelHeight, 3 * lineHeight - 2);
}

// Only a left press keeps the mouse on the board: with another button held there, a click on a
// control reaches the control, in play (on the enabled board) and in the setup phase (on the
// disabled one).
TEST_F(Game, WithAnotherButtonHeldOnTheBoardAClickOnAControlReachesIt) {
    QWindow *handle = form.windowHandle();
    const QPoint centre = form.ImageBamen->mapTo(&form, QPoint(19 * 17 + 8, 10 * 17 + 8));
    auto clickWhileHeld = [&](Qt::MouseButton held, QPushButton *control) {
        const QPoint at = control->mapTo(&form, control->rect().center());
        QTest::mousePress(handle, held, {}, centre);
        QTest::mousePress(handle, Qt::LeftButton, {}, at);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, at);
        QTest::mouseRelease(handle, held, {}, centre);
    };
    for (const Qt::MouseButton held : {Qt::RightButton, Qt::MiddleButton}) {
        {
            TBoxCloser closer;
            clickWhileHeld(held, form.ButtonEnd);
            ASSERT_TRUE(closer.Closed()) << "no end box with button " << held << " held";
            EXPECT_EQ(closer.Closed()->text, LossShown);
        }
        EXPECT_EQ(window.Phase(), TPhase::Setup);
        const std::uint32_t state = RandomState;
        clickWhileHeld(held, form.ButtonSet);
        EXPECT_NE(RandomState, state) << "no new layout with button " << held << " held";
        clickWhileHeld(held, form.ButtonBegin);
        EXPECT_EQ(window.Phase(), TPhase::Play);
    }
}

// Who takes each press of a grab that began on the board: the board, the control under the
// pointer (a counter below the board) or nobody. The rows run one after the other in one
// window, so each also starts from the route the one before left when all buttons came up.
enum class TAt : std::uint8_t { Board, Counter };
enum class TTaker : std::uint8_t { Board, Counter, Nobody };

void PrintTo(TTaker taker, std::ostream *out) {
    *out << (taker == TTaker::Board     ? "the board"
             : taker == TTaker::Counter ? "the counter"
                                        : "nobody");
}

struct TMouseStep {
    bool press; // else a release
    Qt::MouseButton button;
    TAt at;
    TTaker taker; // of a press
};

struct TRouteCase {
    const char *name;
    bool play; // the board enabled
    std::vector<TMouseStep> steps;
};

TMouseStep Down(Qt::MouseButton button, TAt at, TTaker taker) {
    return {true, button, at, taker};
}

TMouseStep Up(Qt::MouseButton button, TAt at) {
    return {false, button, at, TTaker::Nobody};
}

constexpr auto L = Qt::LeftButton, R = Qt::RightButton, M = Qt::MiddleButton;
constexpr auto OnBoard = TAt::Board, OnCounter = TAt::Counter;

const TRouteCase RouteCases[] = {
    {"ALeftPressOnTheBoardKeepsEveryPress",
     true,
     {Down(L, OnBoard, TTaker::Board), Down(R, OnCounter, TTaker::Board), Up(R, OnCounter),
      Down(M, OnCounter, TTaker::Board), Up(M, OnCounter), Up(L, OnBoard)}},
    {"AfterARightPressOffTheBoardPressesGoToTheControl",
     true,
     {Down(R, OnBoard, TTaker::Board), Down(L, OnCounter, TTaker::Counter), Up(L, OnCounter),
      Down(M, OnCounter, TTaker::Counter), Up(M, OnCounter), Down(M, OnBoard, TTaker::Board),
      Up(M, OnBoard), Up(R, OnBoard)}},
    {"AfterAMiddlePressLikewise",
     true,
     {Down(M, OnBoard, TTaker::Board), Down(R, OnCounter, TTaker::Counter), Up(R, OnCounter),
      Up(M, OnBoard)}},
    {"ALeftPressOnTheBoardAfterAnotherButtonKeepsTheMouseFromThere",
     true,
     {Down(R, OnBoard, TTaker::Board), Down(L, OnBoard, TTaker::Board),
      Down(M, OnCounter, TTaker::Board), Up(M, OnCounter), Up(L, OnBoard), Up(R, OnBoard)}},
    {"AControlKeepsThePressesUntilTheReleaseOfItsButton",
     true,
     {Down(R, OnBoard, TTaker::Board), Down(M, OnCounter, TTaker::Counter),
      Down(L, OnCounter, TTaker::Counter), Up(L, OnCounter), Up(M, OnCounter), Up(R, OnBoard)}},
    {"ALeftPressOnTheBoardTakesTheMouseFromAControl",
     true,
     {Down(R, OnBoard, TTaker::Board), Down(M, OnCounter, TTaker::Counter),
      Down(L, OnBoard, TTaker::Board), Up(M, OnCounter), Up(L, OnBoard), Up(R, OnBoard)}},
    {"OnTheDisabledBoardNoPressKeepsTheMouse",
     false,
     {Down(L, OnBoard, TTaker::Nobody), Down(R, OnCounter, TTaker::Counter), Up(R, OnCounter),
      Up(L, OnBoard), Down(R, OnBoard, TTaker::Nobody), Down(L, OnBoard, TTaker::Nobody),
      Down(M, OnCounter, TTaker::Counter), Up(M, OnCounter), Up(L, OnBoard), Up(R, OnBoard)}},
};

// Counts the presses that reach a widget.
class TPressCount : public QObject {
public:
    explicit TPressCount(QWidget &widget) { widget.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        count += event->type() == QEvent::MouseButtonPress ||
                 event->type() == QEvent::MouseButtonDblClick;
        return false;
    }
};

TEST_F(Game, EachPressOfAGrabGoesWhereTheRouteSays) {
    QWindow *handle = form.windowHandle();
    const QPoint board = form.ImageBamen->mapTo(&form, QPoint(19 * 17 + 8, 10 * 17 + 8));
    const QPoint counter = form.LabelAru->mapTo(&form, form.LabelAru->rect().center());
    QSignalSpy boardTook(form.ImageBamen, &TImage::MouseDown);
    TPressCount counterTook(*form.LabelAru);
    for (const bool play : {true, false}) {
        if (!play) {
            TBoxCloser closer;
            form.ButtonEnd->click();
            ASSERT_EQ(window.Phase(), TPhase::Setup);
        }
        for (const TRouteCase &row : RouteCases) {
            if (row.play != play)
                continue;
            SCOPED_TRACE(row.name);
            for (std::size_t step = 0; step < row.steps.size(); ++step) {
                const TMouseStep &at = row.steps[step];
                const QPoint where = at.at == TAt::Board ? board : counter;
                if (!at.press) {
                    QTest::mouseRelease(handle, at.button, {}, where);
                    continue;
                }
                const auto boardBefore = boardTook.count();
                const int counterBefore = counterTook.count;
                QTest::mousePress(handle, at.button, {}, where);
                const TTaker taker = boardTook.count() > boardBefore     ? TTaker::Board
                                     : counterTook.count > counterBefore ? TTaker::Counter
                                                                         : TTaker::Nobody;
                EXPECT_EQ(taker, at.taker) << "the press at step " << step;
            }
        }
    }
    EXPECT_EQ(window.Phase(), TPhase::Setup);
}

TEST_F(Game, PressesOutsideTheImageWhileTheLeftButtonIsHeldAreIgnored) {
    QWindow *handle = form.windowHandle();
    const QPoint centre = form.ImageBamen->mapTo(&form, QPoint(19 * 17 + 8, 10 * 17 + 8));
    QSignalSpy reached(form.ImageBamen, &TImage::MouseDown);
    const QImage before = window.Shown();
    const QString counters = window.Counters();
    const std::uint32_t state = RandomState;
    TBoxCloser closer;

    // The left button held on the opened centre cell keeps the mouse on the board image.
    QTest::mousePress(handle, Qt::LeftButton, {}, centre);
    // Right of the image lies outside the window, where the test's own input cannot reach; the
    // check on pixels is the same for every side.
    const QPoint outside[] = {
        {300, 57 + 357 + 20}, // below the image, over the counters
        {300, 57 - 17 - 5},   // 22 pixels above the image, over the buttons
        {300, 57 - 3},        // 3 pixels above: row -1 once truncated, still outside
    };
    for (const QPoint &at : outside)
        for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
            QTest::mousePress(handle, button, {}, at);
            QTest::mouseRelease(handle, button, {}, at);
        }
    QTest::mouseRelease(handle, Qt::LeftButton, {}, centre);
    QApplication::processEvents();

    // The presses did reach the board's handler, with positions outside the image.
    int outsideImage = 0;
    for (const auto &press : reached) {
        const int x = press.at(1).toInt(), y = press.at(2).toInt();
        outsideImage += x < 0 || y < 0 || x > 662 || y > 356;
    }
    EXPECT_GE(outsideImage, 4);
    EXPECT_FALSE(closer.Closed()) << closer.Closed()->text.toStdString();
    EXPECT_EQ(window.Shown(), before);
    EXPECT_EQ(window.Counters(), counters);
    EXPECT_EQ(window.Phase(), TPhase::Play);
    EXPECT_EQ(RandomState, state);
}

} // namespace
