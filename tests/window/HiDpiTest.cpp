// The window on a screen of device pixel ratio 2: the logical geometry stays, the board bitmap
// holds twice the pixels in each direction, presses map to the same cells and the characters
// are drawn at the screen's resolution rather than scaled up. The HighDensity tests run with
// QT_SCALE_FACTOR=2, the FractionalDensity tests with QT_SCALE_FACTOR=1.25; the ScreenChange
// tests on two offscreen screens of ratios 1 and 2.
#include "BoardInvariants.h"
#include "Display.h"
#include "Rules.h"
#include "WindowFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

constexpr QRgb Lime = 0x00FF00, Aqua = 0x00FFFF, Teal = 0x008080, Black = 0;

// The device pixel where logical coordinate v of the board falls at a ratio, from the rounding of
// its window coordinate (the board's top is the window's 57), counted from the board's first
// device pixel: columns and rows.
int Device(int v, qreal ratio) {
    return static_cast<int>(std::lround(v * ratio));
}
int DeviceRow(int y, qreal ratio) {
    return Device(57 + y, ratio) - Device(57, ratio);
}

// The black edge's width on each side: one logical pixel in device pixels, rounded.
int EdgeWidth(qreal ratio) {
    return std::max(1, Device(1, ratio));
}

// The first and the last device pixel of a cell's square in a board bitmap of the given ratio,
// inside the black edge for the cells along it. The square runs from the rounded device
// position of its logical edges to the next cell's.
std::pair<QRgb, QRgb> CellCorners(const QImage &image, int row, int column, qreal ratio) {
    const int left = Device(column * CellSize, ratio), top = DeviceRow(row * CellSize, ratio);
    const int right = Device((column + 1) * CellSize, ratio) - 1;
    const int bottom = DeviceRow((row + 1) * CellSize, ratio) - 1;
    const int edge = EdgeWidth(ratio);
    const int inset = (row == 0 || column == 0) ? edge : 0;
    const int outset = column == BoardCols - 1 || row == BoardRows - 1 ? edge : 0;
    return {image.pixel(left + inset, top + inset) & 0xFFFFFF,
            image.pixel(right - outset, bottom - outset) & 0xFFFFFF};
}

// Every cell of the revealed layout fills its square of 17 logical pixels.
void ExpectRevealedCells(const QImage &image, qreal ratio) {
    ASSERT_EQ(image.size(), QSize(Device(663, ratio), DeviceRow(357, ratio)));
    for (int row = 0; row < BoardRows; ++row)
        for (int column = 0; column < BoardCols; ++column) {
            const QRgb expected = CellColour(row, column);
            ASSERT_EQ(CellCorners(image, row, column, ratio), std::make_pair(expected, expected))
                << row << "," << column;
        }
}

// The black edge is one logical pixel wide on every side, in device pixels rounded (`ratio` of
// them at a whole ratio), then teal.
void ExpectEdge(const QImage &image, qreal ratio) {
    const int right = image.width() - 1, bottom = image.height() - 1;
    const int edge = EdgeWidth(ratio);
    for (int d = 0; d < edge; ++d) {
        EXPECT_EQ(image.pixel(d, d) & 0xFFFFFF, Black);
        EXPECT_EQ(image.pixel(image.width() / 2, d) & 0xFFFFFF, Black);
        EXPECT_EQ(image.pixel(right - d, bottom - d) & 0xFFFFFF, Black);
    }
    EXPECT_EQ(image.pixel(edge, edge) & 0xFFFFFF, Teal);
    EXPECT_EQ(image.pixel(right - edge, bottom - edge) & 0xFFFFFF, Teal);
}

// The widget shows its bitmap pixel for pixel: no resampling between bitmap and screen. A grab
// paints the widget alone at its own size, its logical size times the ratio rounded (446 rows at
// 1.25), where the bitmap takes the rows that the widget has in the window (447): the grab then
// shows all of the bitmap but its last row or column.
void ExpectShownAsDrawn(TImage &image) {
    const QImage shown = image.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage &canvas = image.Canvas();
    EXPECT_EQ(shown.devicePixelRatio(), canvas.devicePixelRatio());
    EXPECT_LE(std::abs(shown.width() - canvas.width()), 1);
    EXPECT_LE(std::abs(shown.height() - canvas.height()), 1);
    const QRect common = shown.rect().intersected(canvas.rect());
    EXPECT_TRUE(shown.copy(common) == canvas.copy(common)) << "the board is not shown as drawn";
}

// How dark a pixel is against the cell's background: 0 for the background, 1 for full ink.
double Ink(QRgb pixel, QRgb background) {
    const int base = qGray(background);
    return std::clamp(double(base - qGray(pixel)) / base, 0.0, 1.0);
}

// A glyph's shape in a cell picture: the height of its ink and how much of its ink lies in
// partly covered pixels (its antialiased rim).
struct TGlyphShape {
    int inkHeight = 0;
    double rimShare = 0;
};

TGlyphShape Measure(const QImage &cell) {
    const QRgb background = cell.pixel(0, 0);
    int top = cell.height(), bottom = -1;
    double ink = 0, rim = 0;
    for (int y = 0; y < cell.height(); ++y)
        for (int x = 0; x < cell.width(); ++x) {
            const double value = Ink(cell.pixel(x, y), background);
            if (value > 0.5) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
            ink += value;
            if (value > 0.1 && value < 0.9)
                rim += value;
        }
    return {bottom - top + 1, ink > 0 ? rim / ink : 0};
}

// The window at start-up on a screen of a ratio: its logical size, the bitmap's device size, the
// revealed layout cell by cell, the edge, and the bitmap shown as drawn.
void ExpectStartUpBoard(TFormVorbik &form, qreal ratio, QSize deviceSize) {
    EXPECT_EQ(form.size(), QSize(663, 481));
    const QImage &canvas = form.ImageBamen->Canvas();
    EXPECT_EQ(canvas.size(), deviceSize);
    ExpectRevealedCells(canvas, ratio);
    ExpectEdge(canvas, ratio);
    ExpectShownAsDrawn(*form.ImageBamen);
}

// The window on a screen of one ratio, which the test's QT_SCALE_FACTOR gives.
template <double Ratio> class OnScreenOfRatio : public ::testing::Test {
protected:
    TWindow window;
    TFormVorbik &form = window.form();
    void SetUp() override {
        ASSERT_EQ(form.devicePixelRatioF(), Ratio) << "these tests need QT_SCALE_FACTOR=" << Ratio;
    }
};

using HighDensity = OnScreenOfRatio<2.0>;

TEST_F(HighDensity, TheWindowKeepsItsLogicalGeometryAndTheBitmapDoublesItsPixels) {
    EXPECT_EQ(form.ImageBamen->geometry(), QRect(0, 57, 663, 357));
    const QImage &canvas = form.ImageBamen->Canvas();
    EXPECT_EQ(canvas.devicePixelRatio(), 2.0);
    EXPECT_EQ(canvas.deviceIndependentSize(), QSizeF(663, 357));
    ExpectStartUpBoard(form, 2, QSize(1326, 714));
}

TEST_F(HighDensity, PressesMapToTheSameCells) {
    form.ButtonBegin->click();
    // Hidden cells after the centre opening: mine-free ones with a count (no cascade), and mines.
    std::vector<std::pair<int, int>> safe, mines;
    ForEachAreaCell([&](int row, int column) {
        const TCell &cell = Board[row][column];
        if (cell.State != stHidden)
            return;
        if (cell.Mine)
            mines.emplace_back(row, column);
        else if (cell.Adjacent > 0)
            safe.emplace_back(row, column);
    });
    ASSERT_GE(safe.size(), 2u);
    ASSERT_GE(mines.size(), 1u);

    // Through the window, at the centre of a cell in logical pixels: the cell opens and its
    // square of 34 device pixels shows it.
    const struct {
        std::pair<int, int> cell;
        Qt::MouseButton button;
        TCellState state;
        QRgb colour;
    } moves[] = {{safe[0], Qt::LeftButton, stOpened, Aqua},
                 {mines[0], Qt::RightButton, stMineMarked, Lime}};
    for (const auto &[cell, button, state, colour] : moves) {
        const auto [row, column] = cell;
        window.Press(row, column, button);
        EXPECT_EQ(Board[row][column].State, state) << row << "," << column;
        const QImage shown = window.Shown();
        EXPECT_EQ(shown.pixel(column * 34, row * 34) & 0xFFFFFF, colour);
        EXPECT_EQ(shown.pixel(column * 34 + 33, row * 34 + 33) & 0xFFFFFF, colour);
    }

    // A press at device pixel p lies at logical p / 2, a half pixel for odd p: it belongs to
    // the cell under that device pixel, whichever side of the cell's edge it is on. The middle
    // button maps like the others and changes nothing on the board.
    QSignalSpy presses(form.ImageBamen, &TImage::MouseDown);
    const auto [row, column] = safe[1];
    struct DevicePress {
        int dx, dy;         // device pixels from the cell's top-left device pixel
        int rowOff, colOff; // the cell pressed, relative to this one
    };
    const DevicePress cases[] = {
        {0, 0, 0, 0},    {33, 33, 0, 0}, {33, 0, 0, 0},  {-1, 10, 0, -1},
        {10, -1, -1, 0}, {34, 10, 0, 1}, {10, 34, 1, 0},
    };
    for (const auto &[dx, dy, rowOff, colOff] : cases) {
        const QPointF at((column * 34 + dx) / 2.0, (row * 34 + dy) / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, at, form.ImageBamen->mapToGlobal(at),
                          Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier);
        QApplication::sendEvent(form.ImageBamen, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, form.ImageBamen->mapToGlobal(at),
                            Qt::MiddleButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(form.ImageBamen, &release);
        ASSERT_EQ(presses.size(), 1) << dx << "," << dy;
        const QList<QVariant> args = presses.takeFirst();
        std::uint8_t pressedRow = 0, pressedColumn = 0;
        ASSERT_TRUE(CellAtPixel(args.at(1).toInt(), args.at(2).toInt(), pressedRow, pressedColumn));
        EXPECT_EQ(pressedRow, row + rowOff) << dx << "," << dy;
        EXPECT_EQ(pressedColumn, column + colOff) << dx << "," << dy;
    }
    EXPECT_EQ(Board[row][column].State, stHidden);
}

TEST_F(HighDensity, CharactersAreDrawnAtTheScreensResolution) {
    // Every picture of a cell at ratio 2, then the same at ratio 1.
    std::vector<TCell> cells;
    for (const TCellState state : {stHidden, stMineMarked, stMineHit, stWrongMark})
        cells.push_back(TCell{0, 0, state});
    for (std::uint8_t count = 0; count <= 8; ++count)
        cells.push_back(TCell{0, count, stOpened});
    auto drawAll = [&cells](TBoardPicture &picture) {
        const int side = qRound(CellSize * picture.Image().devicePixelRatio());
        std::vector<QImage> pictures;
        for (const TCell &cell : cells) {
            Board[5][5] = cell;
            picture.PaintCell(5, 5);
            pictures.push_back(picture.Image().copy(5 * side, 5 * side, side, side));
        }
        return pictures;
    };
    const std::vector<QImage> sharp = drawAll(form.ImageBamen->Picture());
    form.ImageBamen->update();
    ExpectShownAsDrawn(*form.ImageBamen);
    TBoardPicture ratioOne;
    ratioOne.Create(QSize(663, 357), 1);
    ratioOne.SetFont(form.ImageBamen->Picture().Font());
    const std::vector<QImage> plain = drawAll(ratioOne);

    // At twice the pixels a glyph is twice as tall, and its antialiased rim, one device pixel
    // wide, holds a smaller share of its ink than at ratio 1. Scaling a ratio-1 picture up keeps
    // that share (pixel doubling) or raises it (smoothing): blur shows here.
    double sharpRim = 0, doubledRim = 0, smoothRim = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const TGlyphShape high = Measure(sharp[i]);
        const TGlyphShape low = Measure(plain[i]);
        EXPECT_NEAR(high.inkHeight, 2 * low.inkHeight, 2) << "picture " << i;
        sharpRim += high.rimShare;
        doubledRim += Measure(plain[i].scaled(34, 34)).rimShare;
        smoothRim +=
            Measure(plain[i].scaled(34, 34, Qt::IgnoreAspectRatio, Qt::SmoothTransformation))
                .rimShare;
    }
    EXPECT_LT(sharpRim, 0.75 * doubledRim);
    EXPECT_LT(sharpRim, 0.75 * smoothRim);
}

// The window on a screen of ratio 1.25, where a cell of 17 logical pixels is 21.25 device pixels.
using FractionalDensity = OnScreenOfRatio<1.25>;

// The bitmap is the board's device rectangle in the window, rows 71 to 517 (57 and 414 at 1.25
// are 71.25 and 517.5), its cells 21 and 22 device pixels from the rounded boundaries, each in its
// colour from its first device pixel to its last, the edge one device pixel wide; and the widget
// shows it as drawn.
TEST_F(FractionalDensity, CellsTileTheBitmapWhichIsShownAsDrawn) {
    ExpectStartUpBoard(form, 1.25, QSize(829, 447));
}

// A cell opened or marked in play is drawn into all of its own device pixels and no others: a
// cell of 22 x 22 device pixels shows its colour up to its last device column and row (where a
// seam would stay teal), and its right and lower neighbours keep every pixel.
TEST_F(FractionalDensity, ACellDrawnInPlayFillsItsPixelsAndLeavesItsNeighbours) {
    form.ButtonBegin->click();
    QApplication::processEvents();
    auto span = [](int cell) {
        return Device((cell + 1) * CellSize, 1.25) - Device(cell * CellSize, 1.25);
    };
    auto rowSpan = [](int cell) {
        return DeviceRow((cell + 1) * CellSize, 1.25) - DeviceRow(cell * CellSize, 1.25);
    };
    // Hidden cells of 22 x 22 device pixels inside the area: mine-free ones with a count (no
    // cascade), and mines.
    std::vector<std::pair<int, int>> safe, mines;
    ForEachAreaCell([&](int row, int column) {
        const TCell &cell = Board[row][column];
        if (cell.State != stHidden || row == AreaBottom || column == AreaRight ||
            rowSpan(row) != 22 || span(column) != 22)
            return;
        if (cell.Mine)
            mines.emplace_back(row, column);
        else if (cell.Adjacent > 0)
            safe.emplace_back(row, column);
    });
    ASSERT_FALSE(safe.empty());
    ASSERT_FALSE(mines.empty());
    const struct {
        std::pair<int, int> cell;
        Qt::MouseButton button;
        QRgb colour;
    } moves[] = {{safe.front(), Qt::LeftButton, Aqua}, {mines.front(), Qt::RightButton, Lime}};
    for (const auto &[cell, button, colour] : moves) {
        const auto [row, column] = cell;
        const QImage before = form.ImageBamen->Canvas().copy();
        const int left = Device(column * CellSize, 1.25), top = DeviceRow(row * CellSize, 1.25);
        const int right = left + span(column), bottom = top + rowSpan(row);
        const QRect rightNeighbour(right, top, span(column + 1), rowSpan(row));
        const QRect lowerNeighbour(left, bottom, span(column), rowSpan(row + 1));
        window.Press(row, column, button);
        const QImage &after = form.ImageBamen->Canvas();
        for (const QPoint corner : {QPoint(left, top), QPoint(right - 1, top),
                                    QPoint(left, bottom - 1), QPoint(right - 1, bottom - 1)})
            EXPECT_EQ(after.pixel(corner) & 0xFFFFFF, colour)
                << "cell " << row << "," << column << " at " << corner.x() << "," << corner.y();
        for (const QRect &neighbour : {rightNeighbour, lowerNeighbour})
            EXPECT_TRUE(after.copy(neighbour) == before.copy(neighbour))
                << "cell " << row << "," << column << " drew over its neighbour";
    }
    ExpectShownAsDrawn(*form.ImageBamen);
}

// Two offscreen screens, of ratios 1 and 2, side by side.
class ScreenChange : public ::testing::Test {
protected:
    TWindow window;
    TFormVorbik &form = window.form();
    QScreen *ratio1 = nullptr;
    QScreen *ratio2 = nullptr;
    void SetUp() override {
        for (QScreen *screen : QGuiApplication::screens())
            (screen->devicePixelRatio() == 1 ? ratio1 : ratio2) = screen;
        ASSERT_TRUE(ratio1 && ratio2 && ratio2->devicePixelRatio() == 2)
            << "these tests need two offscreen screens of ratios 1 and 2 (re-check "
               "docs/workarounds.md, entry V1)";
        ASSERT_EQ(form.screen(), ratio1);
    }
    // Moves the window to a screen and waits until the board has been shown there.
    void MoveTo(QScreen *screen) {
        form.windowHandle()->setScreen(screen);
        form.move(screen->geometry().topLeft() + QPoint(192, 107));
        form.ImageBamen->update();
        const qreal ratio = screen->devicePixelRatio();
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return form.ImageBamen->Canvas().devicePixelRatio() == ratio;
        })) << "the bitmap was not remade at ratio "
            << ratio;
    }
};

TEST_F(ScreenChange, TheBoardIsRedrawnAtTheNewRatioAndBack) {
    SCOPED_TRACE("the screens' ratios come from Qt's scale factors: re-check docs/workarounds.md, "
                 "entry V1");
    // A game under way, so that the redrawn board must come from the model.
    form.ButtonBegin->click();
    QApplication::processEvents();
    const QImage before = form.ImageBamen->Canvas().copy();
    ASSERT_EQ(before.size(), QSize(663, 357));

    MoveTo(ratio2);
    const QImage &canvas = form.ImageBamen->Canvas();
    EXPECT_EQ(canvas.size(), QSize(1326, 714));
    EXPECT_EQ(form.ImageBamen->geometry(), QRect(0, 57, 663, 357));
    ExpectEdge(canvas, 2);
    // Each cell fills its square of 34 device pixels with the colour it showed at ratio 1.
    for (int row = 0; row < BoardRows; ++row)
        for (int column = 0; column < BoardCols; ++column)
            ASSERT_EQ(CellCorners(canvas, row, column, 2), CellCorners(before, row, column, 1))
                << row << "," << column;
    ExpectShownAsDrawn(*form.ImageBamen);

    MoveTo(ratio1);
    EXPECT_TRUE(form.ImageBamen->Canvas() == before) << "not drawn back as it was";
    ExpectShownAsDrawn(*form.ImageBamen);
}

} // namespace
