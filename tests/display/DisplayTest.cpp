// The display painting into a bitmap of the board image's size: font, colours, glyphs, the
// background and edge, and the counters.
#include "Display.h"
#include "BoardFixture.h"
#include "Checked.h"
#include "Screen.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>

#include <set>

namespace {

// A stand-in for the window: a bitmap of the board image's size and three counter texts.
class TestTarget final : public TDisplayTarget {
public:
    QImage image{663, 357, QImage::Format_RGB32};
    QRect changed;
    QString counters[3];
    QImage &Canvas() override { return image; }
    void CanvasChanged(const QRect &area) override { changed = changed.united(area); }
    void SetCounters(const QString &mines, const QString &safe, const QString &marks) override {
        counters[0] = mines;
        counters[1] = safe;
        counters[2] = marks;
    }
};

class Display : public ::testing::Test {
protected:
    TestTarget target;
    void SetUp() override {
        target.image.fill(Qt::white);
        SetupBoardFont(target);
        StartupLayout();
    }
    QImage CellImage(int row, int column) const {
        return target.image.copy(column * CellSize, row * CellSize, CellSize, CellSize);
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
    const QFont &font = BoardFont();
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
    DrawBoard();
    const QImage before = target.image.copy();
    Board[5][5] = TCell{0, c.adjacent, c.state};
    target.changed = QRect();
    DrawCell(5, 5);
    EXPECT_EQ(target.changed, QRect(85, 85, 17, 17));
    const QImage cell = CellImage(5, 5);
    for (const QPoint corner : {QPoint(0, 0), QPoint(16, 0), QPoint(0, 16), QPoint(16, 16)})
        EXPECT_EQ(cell.pixel(corner) & 0xFFFFFF, c.colour & 0xFFFFFF);
    EXPECT_GT(DarkPixels(cell), 3);
    // Nothing outside the cell changed: no glyph spills into a neighbour.
    QImage outside = target.image.copy();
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
        DrawCell(5, 5);
        const QImage image = CellImage(5, 5);
        std::vector<bool> dark;
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 17; ++x)
                dark.push_back(qGray(image.pixel(x, y)) < 50);
        return dark;
    };
    for (const TCellState state : {stHidden, stMineMarked, stMineHit, stWrongMark})
        shapes.insert(shape(TCell{0, 0, state}));
    for (std::uint8_t count = 0; count <= 8; ++count)
        shapes.insert(shape(TCell{0, count, stOpened}));
    EXPECT_EQ(shapes.size(), 13u);
}

TEST_F(Display, TheBoardIsTealInsideABlackEdgeAndShowsOnlyThePlayArea) {
    DrawBoard();
    EXPECT_EQ(target.changed, QRect(0, 0, 663, 357));
    const QImage &image = target.image;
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
    EXPECT_EQ(CellImage(6, 19).pixel(0, 0), qRgb(0, 128, 128));
    EXPECT_EQ(CellImage(1, 2).pixel(0, 0), qRgb(0, 128, 128));
    EXPECT_EQ(CellImage(7, 13).pixel(0, 0), qRgb(255, 255, 0));
}

TEST_F(Display, ACellOutsideTheGridOrWithAnImpossibleCountDrawsNothing) {
    DrawBoard();
    const QImage before = target.image.copy();
    EXPECT_THROW(DrawCell(21, 0), RangeError);
    EXPECT_THROW(DrawCell(0, 39), RangeError);
    Board[5][5] = TCell{0, 9, stOpened};
    EXPECT_THROW(DrawCell(5, 5), RangeError);
    EXPECT_EQ(target.image, before);
}

TEST_F(Display, CountersArePlainDecimals) {
    MinesLeft = 0;
    SafeLeft = 7;
    MarksLeft = 563;
    ShowCounts();
    EXPECT_EQ(target.counters[0], "0");
    EXPECT_EQ(target.counters[1], "7");
    EXPECT_EQ(target.counters[2], "563");
}

} // namespace

// The rules that this test links do not show messages or switch phases.
void ShowMessage(std::string_view) {}
void EnterSetupPhase() {}
