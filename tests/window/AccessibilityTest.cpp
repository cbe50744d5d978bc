// What a screen reader learns about the window: the accessible tree's roles and names, every
// control's description, the buttons' accelerators, the counters' values and their changes, the
// phase in the window's name, and the size item's checked state when its focus is announced.
#include "BoardFixture.h"
#include "WindowFixture.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <array>
#include <functional>
#include <ostream>
#include <set>
#include <utility>
#include <vector>

namespace {

class Accessibility : public ::testing::Test {
protected:
    TWindow window;
    TFormVorbik &form = window.form();

    static QAccessibleInterface *Interface(QObject *object) {
        QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(object);
        EXPECT_NE(interface, nullptr) << object->objectName().toStdString();
        return interface;
    }
    static std::string Name(QObject *object) {
        return Interface(object)->text(QAccessible::Name).toStdString();
    }
    static std::string Description(QObject *object) {
        return Interface(object)->text(QAccessible::Description).toStdString();
    }
};

// A covered mine of the current game.
std::pair<int, int> FirstHiddenMine() {
    const auto mines = HiddenCells(true);
    if (mines.empty()) {
        ADD_FAILURE() << "no covered mine";
        return {AreaTop, AreaLeft};
    }
    return mines.front();
}

struct Described {
    QWidget *control;
    QAccessible::Role role;
    const char *name;
    const char *description;
};

TEST_F(Accessibility, EveryControlHasAJapaneseNameAndDescription) {
    QWidget *item[3];
    for (int i = 0; i < 3; ++i)
        item[i] = form.findChild<QRadioButton *>(QStringLiteral("RadioGroupSizeItem%1").arg(i));
    const Described described[] = {
        {&form, QAccessible::Window, "パズルゲーム　ゾボ：準備中",
         "ゾボを探すパズルゲームのウィンドウ"},
        {form.ButtonExit, QAccessible::Button, "終了",
         "ウィンドウを閉じて、プログラムを終了します"},
        {form.RadioGroupSize, QAccessible::Grouping, "サイズ",
         "盤面の大きさを選びます。選ぶと新しいゾボの配置をすべて開いて表示します"},
        {item[0], QAccessible::RadioButton, "小", "小さい盤面：7 行 13 列、ゾボ 18 個"},
        {item[1], QAccessible::RadioButton, "中", "中くらいの盤面：13 行 25 列、ゾボ 65 個"},
        {item[2], QAccessible::RadioButton, "大", "大きい盤面：19 行 37 列、ゾボ 140 個"},
        {form.ButtonSet, QAccessible::Button, "ゾボセット",
         "ゾボを新しく配置し、中央の区画だけを開いて表示します"},
        {form.ButtonBegin, QAccessible::Button, "ゲーム開始", "今の配置でゲームを始めます"},
        {form.ButtonEnd, QAccessible::Button, "ゲーム終了",
         "今のゲームをあきらめて、残りの区画をすべて開きます"},
        {form.ImageBamen, QAccessible::Graphic, "盤面",
         "ゾボを探す区画の並び。左クリックで区画をゾボがない区画として、右クリックでゾボがある"
         "区画として開きます。右クリックはゾボの数だけ使えます"},
        {form.LabelAru, QAccessible::StaticText, "ゾボがある区画の残り数",
         "まだ開いていない、ゾボがある区画の数"},
        {form.LabelNai, QAccessible::StaticText, "ゾボがない区画の残り数",
         "まだ開いていない、ゾボがない区画の数"},
        {form.LabelArudarou, QAccessible::StaticText, "右クリックの残り回数",
         "ゾボがある区画として開ける（右クリック）残りの回数"},
    };
    std::set<QWidget *> listed;
    for (const auto &[control, role, name, description] : described) {
        ASSERT_NE(control, nullptr);
        listed.insert(control);
        const std::string which = control->objectName().toStdString();
        EXPECT_EQ(Interface(control)->role(), role) << which;
        EXPECT_EQ(Name(control), name) << which;
        EXPECT_EQ(Description(control), description) << which;
    }
    // No button or choice of the window goes without them.
    for (QWidget *control : form.findChildren<QWidget *>()) {
        if (qobject_cast<QAbstractButton *>(control) || qobject_cast<QGroupBox *>(control)) {
            EXPECT_TRUE(listed.count(control)) << control->objectName().toStdString();
        }
    }
}

TEST_F(Accessibility, TheButtonsKeepTheirCaptionsAndAccelerators) {
    // Each button is asked with the focus on it too, as a screen reader asks the focused one.
    ASSERT_TRUE(Activate(form));
    const struct {
        QPushButton *button;
        const char *caption;
        const char *keys;
    } buttons[] = {{form.ButtonExit, "終了(&X)", "Alt+X"},
                   {form.ButtonSet, "ゾボセット(&S)", "Alt+S"},
                   {form.ButtonBegin, "ゲーム開始(&B)", "Alt+B"},
                   {form.ButtonEnd, "ゲーム終了(&E)", "Alt+E"}};
    for (const auto &[button, caption, keys] : buttons) {
        EXPECT_EQ(button->text().toStdString(), caption);
        for (const bool focused : {false, true}) {
            if (focused) {
                button->setFocus(Qt::TabFocusReason);
                ASSERT_TRUE(button->hasFocus()) << caption;
            }
            QAccessibleActionInterface *actions = Interface(button)->actionInterface();
            ASSERT_NE(actions, nullptr);
            EXPECT_EQ(actions->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
                      QStringList{keys})
                << caption << (focused ? " focused" : "");
            EXPECT_EQ(Interface(button)->text(QAccessible::Accelerator).toStdString(), keys)
                << caption << (focused ? " focused" : "");
        }
    }
}

TEST_F(Accessibility, TheCountersNamesCarryTheirValues) {
    // Before any game the counters are empty and their names say only what they count.
    EXPECT_EQ(Name(form.LabelAru), "ゾボがある区画の残り数");

    form.ButtonBegin->click();
    QCoreApplication::processEvents();
    const struct {
        QLabel *counter;
        const char *name;
    } counters[] = {{form.LabelAru, "ゾボがある区画の残り数"},
                    {form.LabelNai, "ゾボがない区画の残り数"},
                    {form.LabelArudarou, "右クリックの残り回数"}};
    for (const auto &[counter, name] : counters) {
        ASSERT_FALSE(counter->text().isEmpty());
        EXPECT_EQ(Name(counter), name + ("：" + counter->text()).toStdString());
    }
    EXPECT_EQ(Name(form.LabelArudarou), "右クリックの残り回数：140");

    // A right click on a mine spends one and opens one mine: the names follow.
    const std::string minesBefore = form.LabelAru->text().toStdString();
    const auto [row, column] = FirstHiddenMine();
    window.Press(row, column, Qt::RightButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(Name(form.LabelArudarou), "右クリックの残り回数：139");
    EXPECT_EQ(Name(form.LabelAru),
              "ゾボがある区画の残り数：" + std::to_string(std::stoi(minesBefore) - 1));
}

// One object of the accessible tree: its depth below the window, its role and its name.
struct TNode {
    int depth;
    QAccessible::Role role;
    std::string name;
    bool operator==(const TNode &) const = default;
};

std::ostream &operator<<(std::ostream &out, const TNode &node) {
    return out << std::string(static_cast<std::size_t>(node.depth) * 2, ' ') << "role 0x"
               << std::hex << node.role << std::dec << " \"" << node.name << "\"";
}

void Walk(QAccessibleInterface *interface, int depth, std::vector<TNode> &nodes) {
    nodes.push_back({depth, interface->role(), interface->text(QAccessible::Name).toStdString()});
    for (int i = 0; i < interface->childCount(); ++i)
        if (QAccessibleInterface *child = interface->child(i))
            Walk(child, depth + 1, nodes);
}

// A screen reader hears a control's focus in the first window or frame above it; only the
// window itself may be one.
TEST_F(Accessibility, TheTreeIsTheWindowItsPanesAndTheirControls) {
    std::vector<TNode> tree;
    Walk(Interface(&form), 0, tree);
    const std::vector<TNode> expected = {
        {0, QAccessible::Window, "パズルゲーム　ゾボ：準備中"},
        {1, QAccessible::Pane, ""},
        {2, QAccessible::Button, "終了"},
        {2, QAccessible::Grouping, "サイズ"},
        {3, QAccessible::RadioButton, "小"},
        {3, QAccessible::RadioButton, "中"},
        {3, QAccessible::RadioButton, "大"},
        {2, QAccessible::Button, "ゾボセット"},
        {2, QAccessible::Button, "ゲーム開始"},
        {2, QAccessible::Button, "ゲーム終了"},
        {1, QAccessible::Graphic, "盤面"},
        {1, QAccessible::Pane, ""},
        {2, QAccessible::StaticText, "ゾボがある区画　あと　　　　　個     "},
        {3, QAccessible::StaticText, "ゾボがある区画の残り数"},
        {2, QAccessible::StaticText, "ゾボがない区画　あと　　　　　個     "},
        {3, QAccessible::StaticText, "ゾボがない区画の残り数"},
        {2, QAccessible::StaticText, "ゾボがある区画を開く（右クリック）  あと           回"},
        {3, QAccessible::StaticText, "右クリックの残り回数"},
        {2, QAccessible::StaticText, "ゾボがない区画を開く（左クリック）  　　　　　　　　　　"},
    };
    EXPECT_EQ(tree, expected);

    for (QWidget *control : form.findChildren<QWidget *>()) {
        if (control->focusPolicy() == Qt::NoFocus)
            continue;
        for (QAccessibleInterface *above = Interface(control)->parent();
             above && above->object() != &form; above = above->parent())
            EXPECT_TRUE(above->role() != QAccessible::Window &&
                        above->role() != QAccessible::Border &&
                        above->role() != QAccessible::Dialog)
                << control->objectName().toStdString() << " lies in "
                << above->object()->objectName().toStdString() << ", role 0x" << std::hex
                << above->role();
    }
}

// The phase is heard as a change of the active window's name, whatever has the focus.
TEST_F(Accessibility, TheWindowsNameSaysThePhase) {
    const struct {
        const char *step;
        std::function<void()> act;
        const char *name;
    } steps[] = {
        {"start-up", [] {}, "パズルゲーム　ゾボ：準備中"},
        {"a game begun", [&] { form.ButtonBegin->click(); }, "パズルゲーム　ゾボ：ゲーム中"},
        {"a game given up",
         [&] {
             TBoxCloser closer;
             form.ButtonEnd->click();
             EXPECT_TRUE(closer.Closed());
         },
         "パズルゲーム　ゾボ：準備中"},
        {"a new layout", [&] { form.ButtonSet->click(); }, "パズルゲーム　ゾボ：準備中"},
        {"another game lost on a mine",
         [&] {
             form.ButtonBegin->click();
             const auto mines = HiddenCells(true);
             ASSERT_FALSE(mines.empty());
             TBoxCloser closer;
             window.Press(mines.front().first, mines.front().second, Qt::LeftButton);
             EXPECT_TRUE(closer.Closed());
         },
         "パズルゲーム　ゾボ：準備中"},
    };
    for (const auto &[step, act, name] : steps) {
        act();
        EXPECT_EQ(Name(&form), name) << step;
    }
}

// Notes whether a size item is checked at the moment it takes the focus.
class TCheckedAtFocus : public QObject {
public:
    std::vector<std::pair<QObject *, bool>> seen;
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::FocusIn)
            if (auto *item = qobject_cast<QAbstractButton *>(watched))
                seen.emplace_back(item, item->isChecked());
        return false;
    }
};

// Qt's bridge sends a control's focus to a screen reader as the focus comes, and the state it
// reads then must be the state the item is left in: an arrow key selects the item before the
// item takes the focus.
TEST_F(Accessibility, ASizeItemIsCheckedWhenItTakesTheFocus) {
    ASSERT_TRUE(Activate(form));
    QAbstractButton *const items[] = {form.RadioGroupSizeItem0, form.RadioGroupSizeItem1,
                                      form.RadioGroupSizeItem2};
    TCheckedAtFocus watch;
    for (QAbstractButton *item : items)
        item->installEventFilter(&watch);
    const struct {
        Qt::Key key;
        int from, to;
    } moves[] = {{Qt::Key_Tab, -1, 2}, {Qt::Key_Left, 2, 1},  {Qt::Key_Left, 1, 0},
                 {Qt::Key_Left, 0, 2}, {Qt::Key_Right, 2, 0}, {Qt::Key_Down, 0, 1},
                 {Qt::Key_Up, 1, 0}};
    ASSERT_TRUE(form.ButtonExit->hasFocus());
    for (const auto &[key, from, to] : moves) {
        if (from >= 0) {
            ASSERT_TRUE(items[from]->hasFocus());
        }
        watch.seen.clear();
        QTest::keyClick(form.windowHandle(), key);
        ASSERT_EQ(watch.seen.size(), 1u) << from << " to " << to;
        EXPECT_EQ(watch.seen.front().first, items[to]) << from << " to " << to;
        EXPECT_TRUE(watch.seen.front().second) << from << " to " << to << ": not yet checked";
        EXPECT_EQ(form.ItemIndex(), to);
    }
}

} // namespace
