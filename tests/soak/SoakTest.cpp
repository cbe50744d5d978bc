// Long play on the real window, headless: thousands of presses on the board, clicks on the
// controls and accelerator keys, drawn from a fixed seed, with every end message closed as it
// appears. After each action the board model must keep its invariants, the labels must show its
// counters, and the phase must follow the games; now and then the picture is compared too.
#include "BoardInvariants.h"
#include "Picture.h"
#include "Rules.h"
#include "WindowFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <random>

namespace {

constexpr int Actions = 12000;
constexpr int PictureEvery = 100; // actions between two comparisons of the picture

enum TAction { RandomPress, KnowingPress, HeldLeftThenOther, ControlClick, AcceleratorKey };

class Soak : public ::testing::Test {
protected:
    TWindow window;
    TFormVorbik &form = window.form();
    std::mt19937 random{20240518};

    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

    Qt::MouseButton AnyButton() {
        static constexpr Qt::MouseButton Buttons[] = {Qt::LeftButton, Qt::RightButton,
                                                      Qt::MiddleButton};
        return Buttons[Below(3)];
    }

    // A point of the window for a pixel of the board image, which may lie off the image.
    QPoint OnBoard(int x, int y) { return form.ImageBamen->mapTo(&form, QPoint(x, y)); }

    // A random pixel of the board image or of a margin above and below it, never on the exit
    // button. The image spans the window's width, and the test's events stay inside the window.
    QPoint AnyBoardPoint() {
        for (;;) {
            const QPoint at = OnBoard(Below(663), Below(357 + 2 * 30) - 30);
            const QWidget *under = form.childAt(at);
            if (under != form.ButtonExit && !form.ButtonExit->isAncestorOf(under))
                return at;
        }
    }

    void Press(QPoint at, Qt::MouseButton button) {
        QTest::mousePress(form.windowHandle(), button, {}, at);
    }
    void Release(QPoint at, Qt::MouseButton button) {
        QTest::mouseRelease(form.windowHandle(), button, {}, at);
    }

    void Play(TAction action) {
        switch (action) {
        case RandomPress: {
            const QPoint at = AnyBoardPoint();
            const Qt::MouseButton button = AnyButton();
            Press(at, button);
            Release(at, button);
            break;
        }
        case KnowingPress: {
            // A player who knows the layout: a hidden cell of the area, pressed with the button
            // that is right for it. Games then last, and some are won.
            std::vector<std::pair<int, int>> hidden;
            ForEachAreaCell([&](int row, int column) {
                if (Board[row][column].State == stHidden)
                    hidden.emplace_back(row, column);
            });
            if (hidden.empty())
                break;
            const auto [row, column] =
                hidden[static_cast<std::size_t>(Below(static_cast<int>(hidden.size())))];
            const QPoint at =
                OnBoard(column * CellSize + Below(CellSize), row * CellSize + Below(CellSize));
            const Qt::MouseButton button =
                Board[row][column].Mine ? Qt::RightButton : Qt::LeftButton;
            Press(at, button);
            Release(at, button);
            break;
        }
        case HeldLeftThenOther: {
            // The left button held on the board, another pressed off it: the board keeps the
            // mouse, and the press reaches it with a position outside the image.
            const QPoint at = OnBoard(Below(663), Below(357));
            const QPoint away = AnyBoardPoint();
            const Qt::MouseButton other = Below(2) ? Qt::RightButton : Qt::MiddleButton;
            Press(at, Qt::LeftButton);
            Press(away, other);
            Release(away, other);
            Release(away, Qt::LeftButton);
            break;
        }
        case ControlClick: {
            QWidget *const controls[] = {form.ButtonSet,
                                         form.ButtonBegin,
                                         form.ButtonEnd,
                                         form.RadioGroupSize->findChildren<QRadioButton *>()[0],
                                         form.RadioGroupSize->findChildren<QRadioButton *>()[1],
                                         form.RadioGroupSize->findChildren<QRadioButton *>()[2]};
            QWidget *control = controls[Below(6)];
            const QPoint at = control->mapTo(&form, control->rect().center());
            Press(at, Qt::LeftButton);
            Release(at, Qt::LeftButton);
            break;
        }
        case AcceleratorKey: {
            // Alt+X is left out: it closes the window the soak plays on.
            static constexpr Qt::Key Keys[] = {Qt::Key_S, Qt::Key_B, Qt::Key_E};
            QPushButton *const buttons[] = {form.ButtonSet, form.ButtonBegin, form.ButtonEnd};
            const int which = Below(3);
            ASSERT_TRUE(Activate(form));
            QTest::keyClick(form.windowHandle(), Keys[which], Qt::AltModifier);
            // The accelerator has clicked its button at once; nothing is left pressed.
            EXPECT_FALSE(buttons[which]->isDown());
            break;
        }
        }
    }
};

QString ModelCounters() {
    return QStringLiteral("%1/%2/%3").arg(MinesLeft).arg(SafeLeft).arg(MarksLeft);
}

QString Shown(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

TEST_F(Soak, ThousandsOfActionsKeepTheModelTheLabelsAndThePhaseTrue) {
    // Weights of the actions in the setup phase and in the two kinds of game: a careless one of
    // random presses, clicks and keys, and a knowing one of mostly right presses, now and then
    // broken by anything else.
    std::discrete_distribution<int> inSetup({20, 0, 2, 75, 3});
    std::discrete_distribution<int> careless({80, 0, 8, 11, 1});
    std::discrete_distribution<int> knowing({2, 96, 1, 1, 0});
    const std::optional<TPhase> setup = TPhase::Setup, play = TPhase::Play;
    bool knowingGame = false;
    std::optional<TPhase> previousPhase = setup;
    const QString win = Shown(WinText), loss = Shown(LossText);

    // Before the first game the labels are empty, not the model's counters.
    bool labelsBehind = true;
    int counts[5] = {}, wins = 0, losses = 0;
    for (int step = 0; step < Actions; ++step) {
        SCOPED_TRACE("action " + std::to_string(step));
        const std::optional<TPhase> phase = window.Phase();
        const QString labels = window.Counters();
        const int rows = AreaRows;
        const std::uint32_t randomState = RandomState;
        if (phase == play && previousPhase != play) // a game has just begun
            knowingGame = Below(3) == 0;
        previousPhase = phase;
        auto &weights = phase != play ? inSetup : knowingGame ? knowing : careless;
        const auto action = static_cast<TAction>(weights(random));
        ++counts[action];
        {
            TBoxCloser closer;
            Play(action);
            if (const auto box = closer.Closed()) {
                EXPECT_EQ(box->title, "ゾボ");
                EXPECT_TRUE(box->text == win || box->text == loss) << box->text.toStdString();
                ++(box->text == win ? wins : losses);
                EXPECT_EQ(window.Phase(), setup) << "an end message left the play phase on";
            } else if (phase == play) {
                EXPECT_EQ(window.Phase(), play) << "a game ended without its message";
            }
        }
        ASSERT_TRUE(window.Phase().has_value()) << "the controls are enabled as in no phase";

        const std::string layout = CheckLayout();
        ASSERT_EQ(layout, "");
        const TBoardStage stage = StageShown();
        const std::string board = CheckBoard(stage);
        ASSERT_EQ(board, "");
        // A game just begun, or a fresh layout shown as its game will start: the board as
        // StartGame left it.
        const bool begun = phase != play && window.Phase() == play;
        if (begun || (RandomState != randomState && stage == TBoardStage::Game)) {
            ASSERT_EQ(CheckStartOpening(), "") << (begun ? "a game begun" : "a fresh layout");
        }
        if (window.Phase() == play) {
            // A game in play has a mine left to find and none hit.
            EXPECT_GT(MinesLeft, 0);
            ForEachAreaCell([](int row, int column) {
                ASSERT_NE(Board[row][column].State, stMineHit) << row << "," << column;
            });
        }

        // The labels show the counters that the last game left; only a size change, which lays
        // out a fresh layout without showing its counters, leaves them behind the model.
        if (AreaRows != rows || (labelsBehind && stage != TBoardStage::Game)) {
            EXPECT_EQ(window.Counters(), labels);
            labelsBehind = window.Counters() != ModelCounters();
        } else {
            ASSERT_EQ(window.Counters(), ModelCounters());
            labelsBehind = false;
        }

        if (step % PictureEvery == 0) {
            ASSERT_EQ(window.ShownPicture(), ModelPicture());
        }
    }
    EXPECT_EQ(window.ShownPicture(), ModelPicture());
    std::printf("%d actions: %d board presses (%d knowing), %d held-left presses, %d control "
                "clicks, %d accelerator keys; %d games won, %d lost or given up\n",
                Actions, counts[RandomPress] + counts[KnowingPress], counts[KnowingPress],
                counts[HeldLeftThenOther], counts[ControlClick], counts[AcceleratorKey], wins,
                losses);
    // The seed plays games to both of their ends.
    EXPECT_GT(wins, 0);
    EXPECT_GT(losses, 0);
}

} // namespace
