// The display painting into a bitmap of the board image's size: font, colours, glyphs, the
// background and edge, and the counters.
#include "Display.h"
#include "BoardFixture.h"
#include "Checked.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>

#include <set>

namespace {

// A board picture of the board image's size at ratio 1, over the start-up layout.
class Display : public ::testing::Test {
protected:
    TBoardPicture picture;
    const QImage &image = picture.Image();
    void SetUp() override {
        ProgramStartLayout();
        picture.Create(QSize(663, 357), 1);
        picture.SetFont(MakeBoardFont());
    }
    QImage CellImage(int row, int column) const {
        return image.copy(column * CellSize, row * CellSize, CellSize, CellSize);
    }
};

// Pixels darker than every cell colour (teal and red included): the glyph in the window-text
// colour.
int DarkPixels(const QImage &image) {
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 50;
    return dark;
}

const char16_t *const Glyphs = u"□◎※・？１２３４５６７８";

TEST_F(Display, TheBoardFaceGivesEveryGlyphOneFullCell) {
    const QFont &font = picture.Font();
    EXPECT_EQ(font.family(), QStringLiteral("MSゴシック"));
    EXPECT_EQ(font.pixelSize(), 17);
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("IPAGothic"));
    const QFontMetrics metrics(font);
    for (const QChar glyph : QString::fromUtf16(Glyphs)) {
        EXPECT_TRUE(metrics.inFont(glyph)) << int{glyph.unicode()};
        EXPECT_EQ(metrics.horizontalAdvance(glyph), 17) << int{glyph.unicode()};
    }
}

struct CellCase {
    TCellState state;
    std::uint8_t adjacent;
    QRgb colour;
};
class EveryPicture : public Display, public ::testing::WithParamInterface<CellCase> {};

TEST_P(EveryPicture, IsASquareOfItsColourWithItsCharacterInside) {
    const CellCase &c = GetParam();
    picture.PaintBoard();
    const QImage before = image.copy();
    Board[5][5] = TCell{0, c.adjacent, c.state};
    EXPECT_EQ(picture.PaintCell(5, 5), QRect(85, 85, 17, 17));
    const QImage cell = CellImage(5, 5);
    for (const QPoint corner : {QPoint(0, 0), QPoint(16, 0), QPoint(0, 16), QPoint(16, 16)})
        EXPECT_EQ(cell.pixel(corner) & 0xFFFFFF, c.colour & 0xFFFFFF);
    EXPECT_GT(DarkPixels(cell), 3);
    // Nothing outside the cell changed: no glyph spills into a neighbour.
    QImage outside = image.copy();
    QImage expected = before.copy();
    for (int y = 85; y < 102; ++y)
        for (int x = 85; x < 102; ++x) {
            outside.setPixel(x, y, 0);
            expected.setPixel(x, y, 0);
        }
    EXPECT_EQ(outside, expected);
}

INSTANTIATE_TEST_SUITE_P(States, EveryPicture,
                         ::testing::Values(CellCase{stHidden, 0, qRgb(255, 255, 0)},
                                           CellCase{stMineMarked, 3, qRgb(0, 255, 0)},
                                           CellCase{stMineHit, 1, qRgb(255, 0, 0)},
                                           CellCase{stWrongMark, 0, qRgb(0, 255, 0)},
                                           CellCase{stOpened, 0, qRgb(0, 255, 255)},
                                           CellCase{stOpened, 1, qRgb(0, 255, 255)},
                                           CellCase{stOpened, 5, qRgb(0, 255, 255)},
                                           CellCase{stOpened, 8, qRgb(0, 255, 255)}),
                         [](const auto &c) {
                             return "State" + std::to_string(c.param.state) + "Count" +
                                    std::to_string(c.param.adjacent);
                         });

TEST_F(Display, EveryStateAndCountHasItsOwnCharacter) {
    std::set<std::vector<bool>> shapes;
    auto shape = [this](TCell cell) {
        Board[5][5] = cell;
        picture.PaintCell(5, 5);
        const QImage drawn = CellImage(5, 5);
        std::vector<bool> dark;
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 17; ++x)
                dark.push_back(qGray(drawn.pixel(x, y)) < 50);
        return dark;
    };
    for (const TCellState state : {stHidden, stMineMarked, stMineHit, stWrongMark})
        shapes.insert(shape(TCell{0, 0, state}));
    for (std::uint8_t count = 0; count <= 8; ++count)
        shapes.insert(shape(TCell{0, count, stOpened}));
    EXPECT_EQ(shapes.size(), 13u);
}

TEST_F(Display, TheBoardIsTealInsideABlackEdgeAndShowsOnlyThePlayArea) {
    EXPECT_EQ(picture.PaintBoard(), QRect(0, 0, 663, 357));
    for (const QPoint edge : {QPoint(0, 0), QPoint(662, 0), QPoint(0, 356), QPoint(662, 356),
                              QPoint(331, 0), QPoint(0, 178)})
        EXPECT_EQ(image.pixel(edge), qRgb(0, 0, 0)) << edge.x() << "," << edge.y();
    EXPECT_EQ(image.pixel(1, 1), qRgb(0, 128, 128));
    EXPECT_EQ(image.pixel(661, 355), qRgb(0, 128, 128));
    // Row 0 and column 38 lie outside every area: teal although their cells are stOpened
    // (their outer line is the edge).
    EXPECT_EQ(DarkPixels(CellImage(0, 5).copy(0, 1, 17, 16)), 0);
    EXPECT_EQ(DarkPixels(CellImage(10, 38).copy(0, 0, 16, 17)), 0);
    // The revealed start-up layout: its first mine at (1, 2) on lime, a count on aqua.
    EXPECT_EQ(CellImage(1, 2).pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(CellImage(10, 19).pixel(0, 0), qRgb(0, 255, 255));

    // The small area leaves the rest of the board teal, whatever the cells hold.
    SetBoardSize(1);
    picture.PaintBoard();
    EXPECT_EQ(CellImage(6, 19).pixel(0, 0), qRgb(0, 128, 128));
    EXPECT_EQ(CellImage(1, 2).pixel(0, 0), qRgb(0, 128, 128));
    EXPECT_EQ(CellImage(7, 13).pixel(0, 0), qRgb(255, 255, 0));
}

TEST_F(Display, ACellOutsideTheGridOrWithAnImpossibleCountDrawsNothing) {
    picture.PaintBoard();
    const QImage before = image.copy();
    EXPECT_THROW(picture.PaintCell(21, 0), RangeError);
    EXPECT_THROW(picture.PaintCell(0, 39), RangeError);
    Board[5][5] = TCell{0, 9, stOpened};
    EXPECT_THROW(picture.PaintCell(5, 5), RangeError);
    EXPECT_EQ(image, before);
}

} // namespace
