// The display painting into a bitmap of the board image's size: font, colours, glyphs, the
// background and edge, and the counters.
#include "Display.h"
#include "BoardFixture.h"
#include "Checked.h"
#include "DarkPixels.h"
#include "NamedCase.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPalette>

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

const char16_t *const Glyphs = u"□◎※・？１２３４５６７８";

// The font's height is the cell's: ascent plus descent fill the 17 pixels (an em of 16 for
// IPAGothic), and every board character has the same advance, no wider than the cell.
TEST_F(Display, TheBoardFaceFillsTheCellHeightAndGivesEveryGlyphOneCell) {
    const QFont &font = picture.Font();
    EXPECT_EQ(font.family(), QStringLiteral("MSゴシック"));
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("IPAGothic"));
    const QFontMetrics metrics(font);
    EXPECT_EQ(metrics.ascent() + metrics.descent(), 17);
    EXPECT_EQ(font.pixelSize(), 16);
    for (const QChar glyph : QString::fromUtf16(Glyphs)) {
        EXPECT_TRUE(metrics.inFont(glyph)) << int{glyph.unicode()};
        EXPECT_EQ(metrics.horizontalAdvance(glyph), font.pixelSize()) << int{glyph.unicode()};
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
                         TCaseName{[](const CellCase &c) {
                             return "State" + std::to_string(c.state) + "Count" +
                                    std::to_string(c.adjacent);
                         }});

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

// The text colour on the fixed backgrounds: the scheme's where it stands out, black where it
// would not (a light text colour, as dark schemes give).
TEST(ReadableText, KeepsTheSchemesColourOnlyWhereItStandsOut) {
    const QRgb yellow = qRgb(255, 255, 0), lime = qRgb(0, 255, 0), aqua = qRgb(0, 255, 255),
               red = qRgb(255, 0, 0), black = qRgb(0, 0, 0), white = qRgb(255, 255, 255),
               navy = qRgb(0, 0, 128), lightGrey = qRgb(220, 220, 220);
    const struct {
        QRgb background, text, shown;
    } cases[] = {
        {yellow, black, black}, {aqua, navy, navy},   {red, black, black},
        {yellow, white, black}, {lime, white, black}, {aqua, lightGrey, black},
        {red, white, black},
    };
    for (const auto &[background, text, shown] : cases)
        EXPECT_EQ(ReadableTextOn(background, text).rgb(), shown)
            << std::hex << background << " " << text;
}

// Under a dark scheme every cell picture still shows its character in dark pixels.
TEST_F(Display, UnderADarkSchemeEveryCharacterStaysDark) {
    const QPalette light = QGuiApplication::palette();
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    QGuiApplication::setPalette(dark);
    picture.RenewPictures();
    for (const TCellState state : {stHidden, stMineMarked, stMineHit, stWrongMark, stOpened}) {
        Board[5][5] = TCell{0, 3, state};
        picture.PaintCell(5, 5);
        EXPECT_GT(DarkPixels(CellImage(5, 5)), 3) << "state " << int{state};
    }
    QGuiApplication::setPalette(light);
}

} // namespace
