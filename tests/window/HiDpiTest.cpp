// The window on a screen of device pixel ratio 2: the logical geometry stays, the board bitmap
// holds twice the pixels in each direction, presses map to the same cells and the characters
// are drawn at the screen's resolution rather than scaled up. The HighDensity tests run with
// QT_SCALE_FACTOR=2; the ScreenChange tests on two offscreen screens of ratios 1 and 2.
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
#include <utility>
#include <vector>

namespace {

constexpr QRgb Lime = 0x00FF00, Aqua = 0x00FFFF, Teal = 0x008080, Black = 0;

// The first and the last device pixel of a cell's square in a board bitmap of the given ratio,
// inside the black edge for the cells along it.
std::pair<QRgb, QRgb> CellCorners(const QImage &image, int row, int column, int ratio) {
    const int side = CellSize * ratio;
    const int left = column * side, top = row * side;
    const int inset = (row == 0 || column == 0) ? ratio : 0;
    const int outset = (row == BoardRows - 1 || column == BoardCols - 1) ? ratio : 0;
    return {image.pixel(left + inset, top + inset) & 0xFFFFFF,
            image.pixel(left + side - 1 - outset, top + side - 1 - outset) & 0xFFFFFF};
}

// Every cell of the revealed layout fills its square of 17 logical pixels.
void ExpectRevealedCells(const QImage &image, int ratio) {
    ASSERT_EQ(image.size(), QSize(663, 357) * ratio);
    for (int row = 0; row < BoardRows; ++row)
        for (int column = 0; column < BoardCols; ++column) {
            const QRgb expected = CellColour(row, column);
            ASSERT_EQ(CellCorners(image, row, column, ratio), std::make_pair(expected, expected))
                << row << "," << column;
        }
}

// The black edge is one logical pixel wide: `ratio` device pixels, then teal.
void ExpectEdge(const QImage &image, int ratio) {
    const int right = image.width() - 1, bottom = image.height() - 1;
    for (int d = 0; d < ratio; ++d) {
        EXPECT_EQ(image.pixel(d, d) & 0xFFFFFF, Black);
        EXPECT_EQ(image.pixel(right - d, bottom - d) & 0xFFFFFF, Black);
        EXPECT_EQ(image.pixel(image.width() / 2, d) & 0xFFFFFF, Black);
    }
    EXPECT_EQ(image.pixel(ratio, ratio) & 0xFFFFFF, Teal);
    EXPECT_EQ(image.pixel(right - ratio, bottom - ratio) & 0xFFFFFF, Teal);
}

// The widget shows its bitmap pixel for pixel: no resampling between bitmap and screen.
void ExpectShownAsDrawn(TImage &image) {
    const QImage shown = image.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.devicePixelRatio(), image.Canvas().devicePixelRatio());
    EXPECT_TRUE(shown == image.Canvas()) << "the board is not shown as drawn";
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

class HighDensity : public ::testing::Test {
protected:
    TWindow window;
    TFormVorbik &form = window.form();
    void SetUp() override {
        ASSERT_EQ(form.devicePixelRatioF(), 2.0) << "these tests need QT_SCALE_FACTOR=2";
    }
};

TEST_F(HighDensity, TheWindowKeepsItsLogicalGeometryAndTheBitmapDoublesItsPixels) {
    EXPECT_EQ(form.size(), QSize(663, 481));
    EXPECT_EQ(form.ImageBamen->geometry(), QRect(0, 57, 663, 357));
    const QImage &canvas = form.ImageBamen->Canvas();
    EXPECT_EQ(canvas.size(), QSize(1326, 714));
    EXPECT_EQ(canvas.devicePixelRatio(), 2.0);
    EXPECT_EQ(canvas.deviceIndependentSize(), QSizeF(663, 357));
    ExpectRevealedCells(canvas, 2);
    ExpectEdge(canvas, 2);
    ExpectShownAsDrawn(*form.ImageBamen);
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
            << "these tests need two offscreen screens of ratios 1 and 2";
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
