// The buttons, the size choice and the two phases, walked action by action through the real
// window: which layout is in the grid, what the board shows, the counters and the phase.
#include "BoardInvariants.h"
#include "Picture.h"
#include "WindowFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <vector>

namespace {

// The mines of the layout in the grid, as a picture of the whole grid.
std::string Layout() {
    std::string mines;
    for (const auto &line : Board)
        for (const TCell &cell : line)
            mines += cell.Mine ? '*' : '.';
    return mines;
}

// What the board shows: the model's picture, in one of three kinds of state:
//   revealed  a fresh layout, every mine marked (lime) and every other cell opened (aqua);
//   covered   hidden cells (yellow) and opened ones (aqua), the centre among the opened;
//   lost      no hidden cell left: hit mines red, wrong marks lime, opened cells aqua.
enum class Shows { Revealed, Covered, Lost };

void ExpectBoardShows(TWindow &window, Shows shows) {
    const std::string picture = window.ShownPicture();
    ASSERT_EQ(picture, ModelPicture());
    switch (shows) {
    case Shows::Revealed:
        EXPECT_EQ(CheckBoard(TBoardStage::Layout), "");
        break;
    case Shows::Covered:
        EXPECT_EQ(picture.find_first_not_of("YAT\n"), std::string::npos) << picture;
        EXPECT_EQ(Board[CenterRow][CenterCol].State, stOpened);
        break;
    case Shows::Lost:
        EXPECT_EQ(picture.find_first_not_of("RLAT\n"), std::string::npos) << picture;
        break;
    }
}

QString StartCounters() {
    return QString("%1/%2/%1").arg(MineTotal).arg(SafeLeft);
}

QRadioButton *SizeItem(TFormVorbik &form, int index) {
    return form.RadioGroupSize->findChildren<QRadioButton *>().at(index);
}

class Lifecycle : public ::testing::Test {
protected:
    TWindow window;
    TFormVorbik &form = window.form();

    std::optional<TClosedBox> Click(QPushButton *button) {
        TBoxCloser closer;
        button->click();
        return closer.Closed();
    }
};

TEST_F(Lifecycle, TheStateTableRowByRow) {
    // Start-up: a fresh large layout shown revealed, empty counters, setup phase.
    EXPECT_EQ(AreaRows, 19);
    ExpectBoardShows(window, Shows::Revealed);
    EXPECT_EQ(window.Counters(), "//");
    EXPECT_EQ(window.Phase(), TPhase::Setup);

    // Another size: a fresh layout in the new area, revealed; the counters unchanged.
    std::string layout = Layout();
    SizeItem(form, 0)->click();
    EXPECT_EQ(AreaRows, 7);
    EXPECT_NE(Layout(), layout);
    ExpectBoardShows(window, Shows::Revealed);
    EXPECT_EQ(window.Counters(), "//");
    EXPECT_EQ(window.Phase(), TPhase::Setup);

    // The size already selected: nothing at all.
    layout = Layout();
    const std::uint32_t state = RandomState;
    SizeItem(form, 0)->click();
    EXPECT_EQ(RandomState, state);
    EXPECT_EQ(Layout(), layout);

    // New layout: fresh, same area, covered with the centre region open, counters reset.
    EXPECT_FALSE(Click(form.ButtonSet));
    EXPECT_EQ(AreaRows, 7);
    EXPECT_NE(Layout(), layout);
    ExpectBoardShows(window, Shows::Covered);
    EXPECT_EQ(window.Counters(), StartCounters());
    EXPECT_EQ(window.Phase(), TPhase::Setup);

    // Start: the same layout and picture, the same counters; only the phase changes.
    layout = Layout();
    const QImage prepared = window.Shown();
    const QString prepCounters = window.Counters();
    EXPECT_FALSE(Click(form.ButtonBegin));
    EXPECT_EQ(Layout(), layout);
    EXPECT_EQ(window.Shown(), prepared);
    EXPECT_EQ(window.Counters(), prepCounters);
    EXPECT_EQ(window.Phase(), TPhase::Play);

    // A press on the board: the cell opens and the counters follow.
    int row = AreaTop, column = AreaLeft;
    while (Board[row][column].State != stHidden || Board[row][column].Mine)
        column < AreaRight ? ++column : (column = AreaLeft, ++row);
    window.Press(row, column, Qt::LeftButton);
    EXPECT_NE(Board[row][column].State, stHidden);
    EXPECT_EQ(window.Counters(), QString("%1/%2/%1").arg(MineTotal).arg(SafeLeft));
    EXPECT_EQ(window.Phase(), TPhase::Play);

    // Give up: the layout stays, the covered cells shown as lost, counters unchanged.
    const QString counters = window.Counters();
    const auto box = Click(form.ButtonEnd);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->text.contains("残念でした"));
    EXPECT_EQ(Layout(), layout);
    ExpectBoardShows(window, Shows::Lost);
    EXPECT_EQ(window.Counters(), counters);
    EXPECT_EQ(window.Phase(), TPhase::Setup);

    // Start again: the same layout replayed, covered anew, counters reset.
    EXPECT_FALSE(Click(form.ButtonBegin));
    EXPECT_EQ(Layout(), layout);
    EXPECT_EQ(window.Shown(), prepared);
    EXPECT_EQ(window.Counters(), prepCounters);
    EXPECT_EQ(window.Phase(), TPhase::Play);
    ASSERT_TRUE(Click(form.ButtonEnd));

    // A size change after a game keeps the labels at what the game left.
    const QString left = window.Counters();
    SizeItem(form, 1)->click();
    EXPECT_EQ(AreaRows, 13);
    ExpectBoardShows(window, Shows::Revealed);
    EXPECT_EQ(window.Counters(), left);

    // Exit: the window closes.
    form.ButtonExit->click();
    EXPECT_FALSE(form.isVisible());
}

TEST_F(Lifecycle, GivingUpStraightAfterStartUpChangesNoCell) {
    const QImage before = window.Shown();
    const auto box = Click(form.ButtonEnd);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->title, "ゾボ");
    EXPECT_EQ(window.Shown(), before);
    EXPECT_EQ(window.Counters(), "//");
    EXPECT_EQ(window.Phase(), TPhase::Setup);
}

TEST_F(Lifecycle, GivingUpAfterANewLayoutRevealsItAsLost) {
    Click(form.ButtonSet);
    const auto box = Click(form.ButtonEnd);
    ASSERT_TRUE(box);
    ExpectBoardShows(window, Shows::Lost);
    EXPECT_EQ(window.Phase(), TPhase::Setup);
}

TEST_F(Lifecycle, ButtonSetTwiceGivesTwoFreshLayouts) {
    Click(form.ButtonSet);
    const std::string first = Layout();
    const QString firstCounters = window.Counters();
    Click(form.ButtonSet);
    EXPECT_NE(Layout(), first);
    ExpectBoardShows(window, Shows::Covered);
    EXPECT_EQ(window.Counters(), StartCounters());
    EXPECT_EQ(firstCounters.section('/', 0, 0), "140");
}

TEST_F(Lifecycle, StartingStraightAfterStartUpPlaysTheRevealedLayout) {
    const std::string layout = Layout();
    Click(form.ButtonBegin);
    EXPECT_EQ(Layout(), layout);
    EXPECT_TRUE(Board[1][2].Mine); // the first mine of the start-up layout
    ExpectBoardShows(window, Shows::Covered);
    EXPECT_EQ(window.Counters(), StartCounters());
}

// The same succession of size choices and new layouts gives the same layouts in two runs.
std::vector<std::string> Succession() {
    TWindow window;
    TFormVorbik &form = window.form();
    std::vector<std::string> layouts{Layout()};
    SizeItem(form, 0)->click();
    layouts.push_back(Layout());
    form.ButtonSet->click();
    layouts.push_back(Layout());
    SizeItem(form, 2)->click();
    layouts.push_back(Layout());
    form.ButtonSet->click();
    layouts.push_back(Layout());
    return layouts;
}

TEST(Runs, RepeatTheSameLayouts) {
    const auto first = Succession();
    const auto second = Succession();
    EXPECT_EQ(first, second);
    // Each request made a fresh layout.
    for (std::size_t i = 1; i < first.size(); ++i)
        EXPECT_NE(first[i], first[i - 1]);
}

// Accelerators: Alt+S and Alt+B only in the setup phase; Alt+E and Alt+X always.
class Keys : public Lifecycle {
protected:
    void SetUp() override { ASSERT_TRUE(Activate(form)); }
    void Alt(Qt::Key key) { QTest::keyClick(&form, key, Qt::AltModifier); }
};

TEST_F(Keys, InTheSetupPhaseEveryAcceleratorActs) {
    const std::uint32_t state = RandomState;
    Alt(Qt::Key_S);
    ASSERT_TRUE(QTest::qWaitFor([&] { return RandomState != state; }));
    ExpectBoardShows(window, Shows::Covered);
    Alt(Qt::Key_B);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Phase() == TPhase::Play; }));
}

TEST_F(Keys, InThePlayPhaseOnlyEndAndExitAct) {
    Click(form.ButtonBegin);
    const std::uint32_t state = RandomState;
    const QImage board = window.Shown();
    Alt(Qt::Key_S);
    Alt(Qt::Key_B);
    SizeItem(form, 0)->click(); // disabled: does not respond
    EXPECT_EQ(RandomState, state);
    EXPECT_EQ(window.Shown(), board);
    EXPECT_EQ(form.ItemIndex(), 2);
    EXPECT_EQ(window.Phase(), TPhase::Play);

    TBoxCloser closer;
    Alt(Qt::Key_E);
    ASSERT_TRUE(QTest::qWaitFor([&] { return closer.Closed().has_value(); }));
    EXPECT_EQ(window.Phase(), TPhase::Setup);
    Click(form.ButtonBegin);
    // The platform gives the activation back after the box; offscreen, the test does.
    ASSERT_TRUE(Activate(form));
    Alt(Qt::Key_X);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }));
}

TEST_F(Keys, EnterOrSpaceOnTheFocusedExitButtonCloses) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        TWindow again;
        ASSERT_TRUE(Activate(again.form()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return again.form().ButtonExit->hasFocus(); }));
        QTest::keyClick(QApplication::focusWidget(), key);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !again.form().isVisible(); })) << key;
    }
}

} // namespace
