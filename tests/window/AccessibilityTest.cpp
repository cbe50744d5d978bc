// What a screen reader learns about the window: every control's accessible name and
// description as the accessibility interface reports them, the buttons' accelerators, and the
// counters' values.
#include "BoardFixture.h"
#include "WindowFixture.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <set>
#include <utility>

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
        {&form, QAccessible::Client, "パズルゲーム　ゾボ", "ゾボを探すパズルゲームのウィンドウ"},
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
        {form.ImageBamen, QAccessible::Client, "盤面",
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
        QAccessibleActionInterface *actions = Interface(button)->actionInterface();
        ASSERT_NE(actions, nullptr);
        EXPECT_EQ(actions->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
                  QStringList{keys})
            << caption;
    }
}

TEST_F(Accessibility, TheCountersNamesCarryTheirValues) {
    // Before any game the counters are empty and their names say only what they count.
    EXPECT_EQ(Name(form.LabelAru), "ゾボがある区画の残り数");

    form.ButtonBegin->click();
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
    EXPECT_EQ(Name(form.LabelArudarou), "右クリックの残り回数：139");
    EXPECT_EQ(Name(form.LabelAru),
              "ゾボがある区画の残り数：" + std::to_string(std::stoi(minesBefore) - 1));
}

} // namespace
