// Whole games played through the real window headless: wins, losses, giving up, the end box,
// and presses that reach the board from outside it while the left button is held.
#include "Rules.h"
#include "WindowFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <vector>

namespace {

constexpr QRgb Yellow = 0xFFFF00, Lime = 0x00FF00, Red = 0xFF0000, Aqua = 0x00FFFF;
const QString WinShown = QStringLiteral("\n\u3000\u3000おめでとう\u3000\u3000\n");
const QString LossShown = QStringLiteral("\n\u3000\u3000残念でした\u3000\u3000\n");

class Game : public ::testing::Test {
protected:
    TWindow window;
    TFormVorbik &form = window.form();

    void SetUp() override {
        form.ButtonBegin->click();
        ASSERT_EQ(window.Phase(), "1000");
    }

    // The hidden cells of the area holding (or not holding) a mine, in reading order.
    static std::vector<std::pair<int, int>> Hidden(bool mines) {
        std::vector<std::pair<int, int>> cells;
        for (int row = AreaTop; row <= AreaBottom; ++row)
            for (int column = AreaLeft; column <= AreaRight; ++column)
                if (Board[row][column].State == stHidden && (Board[row][column].Mine != 0) == mines)
                    cells.emplace_back(row, column);
        return cells;
    }

    // Left-presses every mine-free cell still hidden, the last one with the box closer armed.
    std::optional<TClosedBox> OpenEveryMineFreeCell() {
        TBoxCloser closer;
        for (auto cells = Hidden(false); !cells.empty(); cells = Hidden(false)) {
            EXPECT_FALSE(closer.Closed()) << "the game ended early";
            window.Press(cells.front().first, cells.front().second, Qt::LeftButton);
        }
        return closer.Closed();
    }

    void ExpectEnded(const std::optional<TClosedBox> &box, const QString &text) {
        ASSERT_TRUE(box) << "no end box";
        EXPECT_EQ(box->title, "ゾボ");
        EXPECT_EQ(box->text, text);
        EXPECT_EQ(window.Phase(), "0111");
        EXPECT_TRUE(Hidden(false).empty() && Hidden(true).empty());
    }
};

TEST_F(Game, WonByOpeningEveryMineFreeCell) {
    const auto box = OpenEveryMineFreeCell();
    ExpectEnded(box, WinShown);
    EXPECT_EQ(SafeLeft, 0);
    EXPECT_EQ(window.Counters(), QString("140/0/140"));
    // The mines still hidden are revealed as marked: lime, like every mine of the layout.
    for (int row = 1; row <= 19; ++row)
        for (int column = 1; column <= 37; ++column)
            ASSERT_EQ(window.CellColour(row, column), Board[row][column].Mine ? Lime : Aqua);
    // The board no longer takes presses.
    const QImage after = window.Shown();
    window.Press(1, 2, Qt::LeftButton);
    EXPECT_EQ(window.Shown(), after);
}

TEST_F(Game, WonByMarkingEveryMine) {
    TBoxCloser closer;
    const auto mines = Hidden(true);
    for (const auto &[row, column] : mines) {
        EXPECT_FALSE(closer.Closed());
        window.Press(row, column, Qt::RightButton);
    }
    ExpectEnded(closer.Closed(), WinShown);
    EXPECT_EQ(MarksLeft, 0);
    EXPECT_EQ(MinesLeft, 0);
    EXPECT_EQ(window.Counters(), QString("0/%1/0").arg(SafeLeft));
}

TEST_F(Game, WonAfterSomeWrongMarks) {
    const auto safe = Hidden(false);
    const std::vector<std::pair<int, int>> wrong(safe.begin(), safe.begin() + 3);
    for (const auto &[row, column] : wrong)
        window.Press(row, column, Qt::RightButton);
    EXPECT_EQ(window.Counters(), QString("140/%1/137").arg(SafeLeft));
    ExpectEnded(OpenEveryMineFreeCell(), WinShown);
    for (const auto &[row, column] : wrong) {
        EXPECT_EQ(Board[row][column].State, stWrongMark);
        EXPECT_EQ(window.CellColour(row, column), Lime);
    }
}

TEST_F(Game, LostByALeftClickOnAMine) {
    // Open one mine-free cell first, so that the picture holds every kind of cell.
    const auto safe = Hidden(false).front();
    window.Press(safe.first, safe.second, Qt::LeftButton);
    const auto hiddenMines = Hidden(true);
    const auto hiddenSafe = Hidden(false);
    TBoxCloser closer;
    window.Press(hiddenMines.front().first, hiddenMines.front().second, Qt::LeftButton);
    ExpectEnded(closer.Closed(), LossShown);
    // Every hidden mine is shown as hit (red), every hidden mine-free cell as wrongly
    // marked (lime), the opened cells stay aqua.
    for (const auto &[row, column] : hiddenMines)
        ASSERT_EQ(window.CellColour(row, column), Red);
    for (const auto &[row, column] : hiddenSafe)
        ASSERT_EQ(window.CellColour(row, column), Lime);
    EXPECT_EQ(window.CellColour(safe.first, safe.second), Aqua);
    EXPECT_EQ(window.CellColour(CenterRow, CenterCol), Aqua);
    // The counters keep what the last move showed.
    EXPECT_EQ(window.Counters(), QString("139/%1/140").arg(SafeLeft));
}

TEST_F(Game, GivingUpInTheMiddleRevealsAsLost) {
    const auto mine = Hidden(true).front();
    window.Press(mine.first, mine.second, Qt::RightButton);
    const QString counters = window.Counters();
    const auto hiddenSafe = Hidden(false);
    TBoxCloser closer;
    form.ButtonEnd->click();
    ExpectEnded(closer.Closed(), LossShown);
    EXPECT_EQ(window.CellColour(mine.first, mine.second), Lime);
    for (const auto &[row, column] : hiddenSafe)
        ASSERT_EQ(Board[row][column].State, stWrongMark);
    EXPECT_EQ(window.Counters(), counters);
}

TEST_F(Game, TheEndBoxShowsABlankLineAboveAndBelowTheWord) {
    // Read the box while it is open, then close it.
    QStringList lines;
    int labelHeight = 0, lineHeight = 0;
    QTimer::singleShot(50, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
        EXPECT_EQ(box->buttons().size(), 1);
        auto *label = box->findChild<QLabel *>("qt_msgbox_label");
        ASSERT_NE(label, nullptr);
        lines = label->text().split('\n');
        labelHeight = label->sizeHint().height();
        lineHeight = label->fontMetrics().lineSpacing();
        box->button(QMessageBox::Ok)->click();
    });
    form.ButtonEnd->click();
    EXPECT_EQ(lines, (QStringList{"", "\u3000\u3000残念でした\u3000\u3000", ""}));
    EXPECT_GE(labelHeight, 3 * lineHeight - 2);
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
    EXPECT_EQ(window.Phase(), "1000");
    EXPECT_EQ(RandomState, state);
}

} // namespace
