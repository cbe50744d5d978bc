// The keyboard through the real window headless, as a player types: keys reach the window's
// platform window, go to the focused control, and accelerators go through Qt's shortcuts.
// The focus after the phase switch, the size choice as one tab stop, accelerators that act at
// once, and keys typed while an end box is open.
#include "BoardFixture.h"
#include "BoardInvariants.h"
#include "NamedCase.h"
#include "Picture.h"
#include "WindowFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <vector>

namespace {

struct TKey {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};
const TKey Tab{Qt::Key_Tab}, Left{Qt::Key_Left}, Right{Qt::Key_Right}, Space{Qt::Key_Space},
    Return{Qt::Key_Return}, AltS{Qt::Key_S, Qt::AltModifier}, AltB{Qt::Key_B, Qt::AltModifier},
    AltE{Qt::Key_E, Qt::AltModifier}, AltX{Qt::Key_X, Qt::AltModifier};

void Type(QWindow *window, const std::vector<TKey> &keys) {
    for (const TKey &key : keys)
        QTest::keyClick(window, key.key, key.modifiers);
}

// The generator's state after one and after two fresh layouts from the current state, found on
// a copy of the model that is put back afterwards.
struct TBefore {
    std::uint32_t state, afterOneLayout, afterTwoLayouts;
};
TBefore Before() {
    const TBoard board = Board;
    const auto counters = std::tuple(CellTotal, MineTotal, MinesLeft, SafeLeft, MarksLeft);
    TBefore before{RandomState, 0, 0};
    PlaceMines();
    before.afterOneLayout = RandomState;
    PlaceMines();
    before.afterTwoLayouts = RandomState;
    Board = board;
    RandomState = before.state;
    std::tie(CellTotal, MineTotal, MinesLeft, SafeLeft, MarksLeft) = counters;
    return before;
}

QWidget *Focused() {
    return QApplication::focusWidget();
}

// The size item that has the focus and is selected, with the area of its size in the grid.
void ExpectSizeSelected(TFormVorbik &form, int item) {
    QAbstractButton *const items[] = {form.RadioGroupSizeItem0, form.RadioGroupSizeItem1,
                                      form.RadioGroupSizeItem2};
    EXPECT_EQ(Focused(), items[item]);
    EXPECT_EQ(form.ItemIndex(), item);
    EXPECT_EQ(AreaRows, 6 * (item + 1) + 1);
}

// What the window must show after some keys typed from start-up, with the focus on ButtonExit.
struct TKeyCase : TNamedCase {
    void (*prepare)(TFormVorbik &); // done with the mouse first, if anything
    std::vector<TKey> keys;
    void (*expect)(TFormVorbik &, const TBefore &);
};

const TKeyCase KeyCases[] = {
    {"TabFromExitEntersTheSizeChoiceOnItsSelectedItem",
     nullptr,
     {Tab},
     [](TFormVorbik &form, const TBefore &) { EXPECT_EQ(Focused(), form.RadioGroupSizeItem2); }},
    {"TheSizeChoiceIsOneTabStopBothWays",
     nullptr,
     {Tab, Tab, {Qt::Key_Backtab, Qt::ShiftModifier}, Tab},
     [](TFormVorbik &form, const TBefore &) { EXPECT_EQ(Focused(), form.ButtonSet); }},
    {"LeftSelectsTheNeighbouringSizeWithAFreshLayout",
     nullptr,
     {Tab, Left},
     [](TFormVorbik &form, const TBefore &before) {
         ExpectSizeSelected(form, 1);
         EXPECT_NE(RandomState, before.state);
         EXPECT_EQ(CheckBoard(TBoardStage::Layout), "");
     }},
    {"LeftThenRightSelectsBack",
     nullptr,
     {Tab, Left, Right},
     [](TFormVorbik &form, const TBefore &) {
         ExpectSizeSelected(form, 2);
         EXPECT_EQ(CheckBoard(TBoardStage::Layout), "");
     }},
    {"AnArrowPastEitherEndGoesRoundToTheOther",
     nullptr,
     {Tab, Right, Left},
     [](TFormVorbik &form, const TBefore &) { ExpectSizeSelected(form, 2); }},
    {"UpAndDownMoveLikeLeftAndRight",
     nullptr,
     {Tab, {Qt::Key_Up}, {Qt::Key_Up}, {Qt::Key_Down}},
     [](TFormVorbik &form, const TBefore &) { ExpectSizeSelected(form, 1); }},
    {"TabTabSpacePressesNewLayout",
     nullptr,
     {Tab, Tab, Space},
     [](TFormVorbik &form, const TBefore &before) {
         EXPECT_EQ(Focused(), form.ButtonSet);
         EXPECT_EQ(RandomState, before.afterOneLayout);
         EXPECT_EQ(StageShown(), TBoardStage::Game);
         EXPECT_EQ(form.LabelAru->text(), QString::number(MineTotal));
     }},
    {"AfterAClickOnStartSpaceAndEnterDoNothing",
     [](TFormVorbik &form) { QTest::mouseClick(form.ButtonBegin, Qt::LeftButton); },
     {Space, Return, {Qt::Key_Enter, Qt::KeypadModifier}},
     [](TFormVorbik &form, const TBefore &) {
         EXPECT_EQ(Focused(), &form);
         EXPECT_EQ(StageShown(), TBoardStage::Game);
     }},
    {"AfterStartingFromTheKeyboardSpaceAndEnterDoNothing",
     nullptr,
     {Tab, Tab, Tab, Space, Space, Return},
     [](TFormVorbik &form, const TBefore &) {
         EXPECT_EQ(Focused(), &form);
         EXPECT_EQ(StageShown(), TBoardStage::Game);
     }},
    {"AcceleratorsInQuickSuccessionEachActOnce",
     nullptr,
     {AltS, AltS},
     [](TFormVorbik &, const TBefore &before) {
         EXPECT_EQ(RandomState, before.afterTwoLayouts);
         EXPECT_EQ(StageShown(), TBoardStage::Game);
     }},
    {"AnAcceleratorOfTheSetupPhaseDoesNothingInPlay",
     nullptr,
     {AltB, AltS, AltB},
     [](TFormVorbik &form, const TBefore &before) {
         EXPECT_EQ(RandomState, before.state);
         EXPECT_EQ(form.ImageBamen->isEnabled(), true);
     }},
};

class Keyboard : public ::testing::Test {
protected:
    TWindow window;
    TFormVorbik &form = window.form();
    void SetUp() override {
        ASSERT_TRUE(Activate(form));
        ASSERT_EQ(Focused(), form.ButtonExit);
    }
};

class TypedFromStartUp : public Keyboard, public ::testing::WithParamInterface<TKeyCase> {};

TEST_P(TypedFromStartUp, ActsAsThePlatformWould) {
    const TKeyCase &c = GetParam();
    if (c.prepare)
        c.prepare(form);
    const TBefore before = Before();
    TBoxCloser closer;
    Type(form.windowHandle(), c.keys);
    EXPECT_FALSE(closer.Closed()) << "a box opened: " << closer.Closed()->text.toStdString();
    c.expect(form, before);
    EXPECT_EQ(window.ShownPicture(), ModelPicture());
}

INSTANTIATE_TEST_SUITE_P(Keys, TypedFromStartUp, ::testing::ValuesIn(KeyCases), TCaseName());

// Switching to another window and back gives no control the focus in the play phase.
TEST_F(Keyboard, InPlayTheFocusStaysOffTheControlsAfterTheWindowIsActivatedAgain) {
    QTest::mouseClick(form.ButtonBegin, Qt::LeftButton);
    QWidget other;
    other.show();
    ASSERT_TRUE(Activate(other));
    ASSERT_TRUE(Activate(form));
    EXPECT_EQ(Focused(), &form);
    TBoxCloser closer;
    Type(form.windowHandle(), {Space, Return});
    EXPECT_FALSE(closer.Closed());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(window.Phase(), TPhase::Play);
    // Tab brings the focus back to a control.
    Type(form.windowHandle(), {Tab});
    EXPECT_NE(Focused(), &form);
}

// After a click on ゲーム開始 and the end of that game, Enter and Space still reach no control.
TEST_F(Keyboard, AfterTheEndBoxEnterAndSpaceDoNothing) {
    QTest::mouseClick(form.ButtonBegin, Qt::LeftButton);
    {
        TBoxCloser closer;
        Type(form.windowHandle(), {AltE});
        ASSERT_TRUE(closer.Closed());
    }
    ASSERT_TRUE(Activate(form));
    TBoxCloser closer;
    Type(form.windowHandle(), {Return, Space});
    EXPECT_FALSE(closer.Closed());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(Focused(), &form);
}

// Alt+E opens the end box at once; what is typed while it is open, Alt+B among it, goes to the
// box and does nothing to the window; after OK the window shows the loss and the setup phase.
TEST_F(Keyboard, KeysTypedWhileTheEndBoxIsOpenDoNothingToTheWindow) {
    Type(form.windowHandle(), {AltB});
    ASSERT_EQ(window.Phase(), TPhase::Play);
    const std::uint32_t state = RandomState;
    TBoxCloser closer([&](QMessageBox &box) {
        Type(box.windowHandle(), {AltB, AltS, AltX, Tab});
        Type(form.windowHandle(), {AltB, AltS, AltX});
        EXPECT_TRUE(box.isVisible());
    });
    Type(form.windowHandle(), {AltE});
    ASSERT_TRUE(closer.Closed());
    EXPECT_EQ(window.Phase(), TPhase::Setup);
    EXPECT_EQ(RandomState, state);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(StageShown(), TBoardStage::Revealed);
    EXPECT_EQ(window.ShownPicture().find('Y'), std::string::npos);
    EXPECT_EQ(window.ShownPicture(), ModelPicture());
}

} // namespace
