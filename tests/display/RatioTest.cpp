// The board picture at whole and fractional device pixel ratios, for the board at its place in the
// window (its top at the window's logical 57): whole ratios keep their pictures exactly, and at
// every ratio the board takes the device rows and columns that Qt gives its widget, the cells tile
// the play area in device pixels and the four black edges are alike.
#include "BoardFixture.h"
#include "Display.h"
#include "NamedCase.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Every kind of cell over the whole grid, no cell of the same colour as its right or lower
// neighbour: yellow, lime, red and aqua go round along a row two at a time and down a column
// one at a time, the glyphs of each colour in turn.
void MixedBoard() {
    for (int row = 0; row < BoardRows; ++row)
        for (int column = 0; column < BoardCols; ++column) {
            TCell &cell = Board[row][column];
            switch ((row + 2 * column) % 4) {
            case 0:
                cell = TCell{0, 0, stHidden};
                break;
            case 1:
                cell = TCell{1, 0, (row + column) % 2 ? stMineMarked : stWrongMark};
                break;
            case 2:
                cell = TCell{1, 0, stMineHit};
                break;
            default:
                cell = TCell{0, static_cast<std::uint8_t>((row * 7 + column) % 9), stOpened};
            }
        }
}

// The pictures compared: the revealed start-up layout, every kind of cell over the large area,
// the small area, and two cells outside every area drawn over the black edge.
enum class TScene { StartUp, Mixed, SmallArea, CornersOverTheEdge };

void Paint(TBoardPicture &picture, TScene scene) {
    ProgramStartLayout();
    if (scene != TScene::StartUp)
        MixedBoard();
    if (scene == TScene::SmallArea)
        SetBoardSize(1);
    picture.PaintBoard();
    if (scene == TScene::CornersOverTheEdge) {
        picture.PaintCell(0, 0);
        picture.PaintCell(BoardRows - 1, BoardCols - 1);
    }
}

// The board's top-left corner in the window, in logical pixels.
const QPoint BoardOrigin(0, 57);

TBoardPicture MakePicture(qreal ratio) {
    TBoardPicture picture;
    picture.Create(QSize(663, 357), ratio, BoardOrigin);
    picture.SetFont(MakeBoardFont());
    return picture;
}

// The picture's pixels as little-endian words, whatever the machine's byte order: a 32-bit
// picture holds each pixel as a word in the machine's own order, so its raw bytes differ on a
// big-endian machine (s390x) where its pixels do not.
std::string Fingerprint(const QImage &image) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::vector<quint32_le> line(static_cast<std::size_t>(image.width()));
    for (int y = 0; y < image.height(); ++y) {
        const auto *pixels = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        std::copy(pixels, pixels + image.width(), line.begin());
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(line.data()),
                                    static_cast<qsizetype>(line.size() * sizeof(quint32_le))));
    }
    return hash.result().toHex().left(16).toStdString();
}

// At ratios 1 and 2 every device pixel stays as the board was drawn before the cells took their
// edges from the rounded logical boundaries, and before those were taken in the window's
// coordinates: these fingerprints were taken from that drawing, with IPAGothic (which the font
// test requires). A new font or renderer changes them all.
TEST(WholeRatios, KeepTheirPicturesPixelForPixel) {
    const struct {
        qreal ratio;
        TScene scene;
        const char *fingerprint;
    } cases[] = {
        {1, TScene::StartUp, "171cd98ea0cc4e4d"},
        {1, TScene::Mixed, "1eb05ffd52a9775a"},
        {1, TScene::SmallArea, "f9c001377c947ed8"},
        {1, TScene::CornersOverTheEdge, "585745c08ddc9a16"},
        {2, TScene::StartUp, "c6892945ea912d85"},
        {2, TScene::Mixed, "ba430773ef85bb72"},
        {2, TScene::SmallArea, "15e41796a9ad4bae"},
        {2, TScene::CornersOverTheEdge, "4d004214f4395154"},
    };
    for (const auto &[ratio, scene, fingerprint] : cases) {
        TBoardPicture picture = MakePicture(ratio);
        Paint(picture, scene);
        EXPECT_EQ(Fingerprint(picture.Image()), fingerprint)
            << "ratio " << ratio << ", scene " << int(scene);
    }
}

// The ratios of the tiling tests: whole, and the fractional ones that desktops offer.
const qreal Ratios[] = {1, 1.25, 1.5, 1.75, 2, 3};

constexpr QRgb Teal = qRgb(0, 128, 128), Black = qRgb(0, 0, 0);

// The device pixel where a logical coordinate of the board falls at a ratio, stated in the
// window's coordinates as Qt rounds the widgets' edges: a column x of the board is window column
// x, a row y window row 57 + y, and each falls on the rounding of its window coordinate times the
// ratio, counted from the board's first device pixel.
int Device(int window, qreal ratio) {
    return static_cast<int>(std::lround(window * ratio));
}
int DeviceColumn(int x, qreal ratio) {
    return Device(BoardOrigin.x() + x, ratio) - Device(BoardOrigin.x(), ratio);
}
int DeviceRow(int y, qreal ratio) {
    return Device(BoardOrigin.y() + y, ratio) - Device(BoardOrigin.y(), ratio);
}

// The black edge's width on each side: one logical pixel in device pixels, rounded.
int EdgeWidth(qreal ratio) {
    return std::max(1, static_cast<int>(std::lround(ratio)));
}

// The device pixels that cell (row, column) covers: between the device pixels of its logical
// edges.
QRect CellPixels(int row, int column, qreal ratio) {
    const QPoint from(DeviceColumn(column * CellSize, ratio), DeviceRow(row * CellSize, ratio));
    const QPoint to(DeviceColumn((column + 1) * CellSize, ratio),
                    DeviceRow((row + 1) * CellSize, ratio));
    return QRect(from, to - QPoint(1, 1));
}

// The colour a cell shows, the background of its character.
QRgb CellBackground(const TCell &cell) {
    switch (cell.State) {
    case stHidden:
        return qRgb(255, 255, 0);
    case stMineHit:
        return qRgb(255, 0, 0);
    case stOpened:
        return qRgb(0, 255, 255);
    default:
        return qRgb(0, 255, 0);
    }
}

// Whether a pixel is the background or black ink laid over it, fully or partly: every channel
// the background's scaled by one factor (a channel of 0 stays 0). No other colour of the board
// passes on a colour but its own; teal on aqua does, so the test looks at the rims apart.
bool BackgroundOrInk(QRgb pixel, QRgb background) {
    const int channels[][2] = {{qRed(pixel), qRed(background)},
                               {qGreen(pixel), qGreen(background)},
                               {qBlue(pixel), qBlue(background)}};
    int lit = -1;
    for (const auto &[value, base] : channels) {
        if (base == 0 && value != 0)
            return false;
        if (base != 0) {
            if (lit >= 0 && std::abs(lit - value) > 2)
                return false;
            lit = value;
        }
    }
    return true;
}

// The smallest rectangle that holds every pixel in which two images of one size differ.
QRect Changed(const QImage &before, const QImage &after) {
    QRect changed;
    const std::size_t lineBytes = static_cast<std::size_t>(before.width()) * sizeof(QRgb);
    for (int y = 0; y < before.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(before.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(after.constScanLine(y));
        if (std::memcmp(a, b, lineBytes) == 0)
            continue;
        for (int x = 0; x < before.width(); ++x)
            if (a[x] != b[x])
                changed |= QRect(x, y, 1, 1);
    }
    return changed;
}

class EveryRatio : public ::testing::TestWithParam<qreal> {};

std::string RatioName(qreal ratio) {
    return "Ratio" + std::to_string(int(ratio * 100));
}

// Every device pixel of the bitmap is the black edge, the teal frame, or one cell of the area,
// and that cell's pixels are its colour with its character's ink: none is teal, none shows a
// neighbour. The edge is as wide on every side as one logical pixel rounds to; each cell's first
// and last device column and row, where a seam or an overlap would show, are its colour alone.
TEST_P(EveryRatio, CellsTileTheAreaInsideTheFrameAndTheEdge) {
    const qreal ratio = GetParam();
    TBoardPicture picture = MakePicture(ratio);
    Paint(picture, TScene::Mixed);
    const QImage &image = picture.Image();
    ASSERT_EQ(image.size(), QSize(DeviceColumn(663, ratio), DeviceRow(357, ratio)));

    // The cell column of each device column and the cell row of each device row, -1 outside the
    // area.
    std::vector<int> columnAt(image.width(), -1), rowAt(image.height(), -1);
    for (int column = AreaLeft; column <= AreaRight; ++column) {
        const QRect cell = CellPixels(0, column, ratio);
        for (int x = cell.left(); x <= cell.right(); ++x)
            columnAt[x] = column;
    }
    for (int row = AreaTop; row <= AreaBottom; ++row) {
        const QRect cell = CellPixels(row, 0, ratio);
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            rowAt[y] = row;
    }
    const int edge = EdgeWidth(ratio);
    const QRect inside = image.rect().adjusted(edge, edge, -edge, -edge);

    int wrong = 0;
    for (int y = 0; y < image.height() && wrong < 10; ++y)
        for (int x = 0; x < image.width() && wrong < 10; ++x) {
            const QRgb shown = image.pixel(x, y);
            const int row = rowAt[y], column = columnAt[x];
            bool right = false;
            if (!inside.contains(x, y)) {
                right = shown == Black;
            } else if (row < 0 || column < 0) {
                right = shown == Teal;
            } else {
                const QRgb background = CellBackground(Board[row][column]);
                const QRect cell = CellPixels(row, column, ratio);
                const bool rim =
                    x == cell.left() || x == cell.right() || y == cell.top() || y == cell.bottom();
                right = rim ? shown == background : BackgroundOrInk(shown, background);
            }
            if (!right) {
                ++wrong;
                ADD_FAILURE() << "device pixel (" << x << ", " << y << ") of cell (" << row << ", "
                              << column << ") shows " << std::hex << (shown & 0xFFFFFF);
            }
        }
}

// A cell drawn again in play, as a press draws it after the whole board, changes its own device
// pixels and no others: none of a neighbour, of the frame or of the edge. Drawn back as it was,
// the bitmap is the same as before. Every cell of the grid, the ones off the area and over the
// edge too (a cell is drawn wherever it is asked for).
TEST_P(EveryRatio, ACellDrawnAgainChangesNoPixelOfItsNeighbours) {
    const qreal ratio = GetParam();
    TBoardPicture picture = MakePicture(ratio);
    Paint(picture, TScene::Mixed);
    const QImage board = picture.Image().copy();
    for (int row = 0; row < BoardRows; ++row)
        for (int column = 0; column < BoardCols; ++column) {
            TCell &cell = Board[row][column];
            const TCell was = cell;
            const QRect pixels = CellPixels(row, column, ratio);
            // Red where it was not, hidden yellow on red: a colour unlike the old one.
            cell = TCell{1, 0, was.State == stMineHit ? stHidden : stMineHit};
            picture.PaintCell(row, column);
            const QRect changed = Changed(board, picture.Image());
            ASSERT_TRUE(pixels.contains(changed))
                << "cell (" << row << ", " << column << ") covers " << pixels.x() << ","
                << pixels.y() << " " << pixels.width() << "x" << pixels.height() << " but changed "
                << changed.x() << "," << changed.y() << " " << changed.width() << "x"
                << changed.height();
            EXPECT_EQ(picture.Image().pixel(pixels.bottomRight()), CellBackground(cell));
            // Back as it was: drawn again inside the area, with the whole board outside it.
            cell = was;
            if (InArea(row, column))
                picture.PaintCell(row, column);
            else
                picture.PaintBoard();
            ASSERT_TRUE(picture.Image() == board) << "cell (" << row << ", " << column << ")";
        }
}

// A bitmap smaller than the grid: a cell across its end is drawn as far as the bitmap goes, a
// cell past it draws nothing, and neither writes outside the bitmap.
TEST_P(EveryRatio, ACellPastTheBitmapsEndDrawsOnlyWhatLiesOnIt) {
    const qreal ratio = GetParam();
    TBoardPicture picture;
    picture.Create(QSize(100, 60), ratio, BoardOrigin);
    picture.SetFont(MakeBoardFont());
    ProgramStartLayout();
    Board[3][5] = TCell{1, 0, stMineHit};
    const QImage white = picture.Image().copy();

    EXPECT_EQ(picture.PaintCell(3, 5), QRect(85, 51, 17, 17));
    const QRect onBitmap = CellPixels(3, 5, ratio).intersected(picture.Image().rect());
    EXPECT_EQ(Changed(white, picture.Image()), onBitmap);
    EXPECT_EQ(picture.Image().pixel(onBitmap.topLeft()), qRgb(255, 0, 0));

    const QImage before = picture.Image().copy();
    for (const auto &[row, column] : {std::pair{BoardRows - 1, BoardCols - 1}, std::pair{0, 38},
                                      std::pair{20, 0}, std::pair{4, 6}})
        picture.PaintCell(static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column));
    EXPECT_TRUE(picture.Image() == before);
}

// The device rectangle that Qt gives a logical one: its position and its size each rounded.
QRect QtDeviceRect(const QRect &logical, qreal ratio) {
    return QRect(qRound(logical.x() * ratio), qRound(logical.y() * ratio),
                 qRound(logical.width() * ratio), qRound(logical.height() * ratio));
}

// The update of a cell in a window, whose board lies at the window's logical (0, 57) and starts
// on the device pixel round(57 x ratio): the logical rectangle asked for takes in every device
// pixel of the cell whether Qt rounds its edges or its position and size apart. With its edges
// rounded (the area painted) it reaches at most one pixel beyond each side, none at a whole
// ratio; with its size rounded apart (the area copied to the screen) one more at most. Every
// cell of the grid, and the whole board.
TEST_P(EveryRatio, AnUpdateCoversEveryDevicePixelOfItsCell) {
    const qreal ratio = GetParam();
    TBoardPicture picture = MakePicture(ratio);
    const QPoint origin(Device(BoardOrigin.x(), ratio), Device(BoardOrigin.y(), ratio));
    const bool whole = ratio == std::floor(ratio);
    auto expectCovered = [&](const QRect &logical) {
        const QRect device = picture.DeviceArea(logical).translated(origin);
        const QRect cover = LogicalCover(device, ratio);
        const QRect shown = QtDeviceRect(cover, ratio);
        const QRect edges(QPoint(qRound(cover.left() * ratio), qRound(cover.top() * ratio)),
                          QPoint(qRound((cover.right() + 1) * ratio) - 1,
                                 qRound((cover.bottom() + 1) * ratio) - 1));
        for (const QRect &rounded : {edges, shown}) {
            ASSERT_TRUE(rounded.contains(device)) << logical.x() << "," << logical.y();
            const int beyond = whole ? 0 : rounded == edges ? 1 : 2;
            EXPECT_LE(device.left() - rounded.left(), beyond) << logical.x() << "," << logical.y();
            EXPECT_LE(device.top() - rounded.top(), beyond) << logical.x() << "," << logical.y();
            EXPECT_LE(rounded.right() - device.right(), beyond)
                << logical.x() << "," << logical.y();
            EXPECT_LE(rounded.bottom() - device.bottom(), beyond)
                << logical.x() << "," << logical.y();
        }
    };
    for (int row = 0; row < BoardRows; ++row)
        for (int column = 0; column < BoardCols; ++column)
            expectCovered(QRect(column * CellSize, row * CellSize, CellSize, CellSize));
    expectCovered(QRect(0, 0, 663, 357));
}

// At every ratio from 1 to 3 in steps of 5 %, and at 4/3: the bitmap is exactly the device
// rectangle that Qt gives the board's widget, whose edges it rounds in the window's coordinates,
// from device row round(57 x ratio) to round(414 x ratio) and column 0 to round(663 x ratio), so
// that no device row or column between the panels is left to no control, and none is painted
// twice; and the four black edges are of one width.
TEST(AnyRatio, TheBitmapIsTheBoardsDeviceRectangleInTheWindowWithEdgesAlike) {
    std::vector<qreal> ratios = {4.0 / 3};
    for (int percent = 100; percent <= 300; percent += 5)
        ratios.push_back(percent / 100.0);
    for (const qreal ratio : ratios) {
        TBoardPicture picture = MakePicture(ratio);
        Paint(picture, TScene::StartUp);
        const QImage &image = picture.Image();
        EXPECT_EQ(image.size(), QSize(Device(663, ratio), Device(414, ratio) - Device(57, ratio)))
            << "ratio " << ratio;
        // Each edge's width, across the middle of its side.
        auto run = [&](QPoint from, QPoint step) {
            int length = 0;
            for (QPoint at = from; image.rect().contains(at) && image.pixel(at) == Black;
                 at += step)
                ++length;
            return length;
        };
        const int midX = image.width() / 2, midY = image.height() / 2;
        const int widths[] = {run({midX, 0}, {0, 1}), run({midX, image.height() - 1}, {0, -1}),
                              run({0, midY}, {1, 0}), run({image.width() - 1, midY}, {-1, 0})};
        for (const int width : widths)
            EXPECT_EQ(width, EdgeWidth(ratio))
                << "ratio " << ratio << ": edges top " << widths[0] << ", bottom " << widths[1]
                << ", left " << widths[2] << ", right " << widths[3];
    }
}

INSTANTIATE_TEST_SUITE_P(Ratios, EveryRatio, ::testing::ValuesIn(Ratios), TCaseName{RatioName});

struct TCoverRow {
    qreal ratio;
    QRect device, cover;
};

// The smallest logical rectangle whose device pixels, rounded either way, take in a device
// rectangle: exact values, worked out by hand from the two roundings (the left and top edge the
// largest logical one that rounds at or before the device edge, the size the least that reaches
// the device's far edge both ways).
TEST(LogicalCoverTable, IsTheSmallestCover) {
    const TCoverRow rows[] = {
        {1, QRect(1, 1, 1, 1), QRect(1, 1, 1, 1)},
        {1.25, QRect(21, 21, 22, 22), QRect(17, 17, 18, 18)},
        {1.25, QRect(808, 496, 21, 21), QRect(646, 397, 17, 17)},
        {1.5, QRect(0, 0, 1, 1), QRect(0, 0, 1, 1)},
        {1.5, QRect(85, 85, 26, 26), QRect(56, 56, 18, 18)},
        {1.5, QRect(0, 86, 995, 536), QRect(0, 57, 663, 358)},
        {1.75, QRect(7, 9, 5, 4), QRect(4, 5, 3, 3)},
        {2, QRect(100, 200, 50, 20), QRect(50, 100, 25, 10)},
        {3, QRect(10, 10, 3, 3), QRect(3, 3, 2, 2)},
    };
    for (const TCoverRow &row : rows)
        EXPECT_EQ(LogicalCover(row.device, row.ratio), row.cover)
            << "ratio " << row.ratio << ", device " << row.device.x() << "," << row.device.y()
            << " " << row.device.width() << "x" << row.device.height();
}

struct TAreaRow {
    qreal ratio;
    QRect logical, device;
};

// The bitmap's device pixels of a logical rectangle: its edges rounded in the window's
// coordinates (the board at y 57), clamped to the bitmap (829 x 447 at 1.25, 995 x 535 at 1.5).
TEST(DeviceAreaTable, RoundsTheEdgesAndKeepsToTheBitmap) {
    const TAreaRow rows[] = {
        {1, QRect(17, 34, 17, 17), QRect(17, 34, 17, 17)},
        {1.25, QRect(0, 0, 17, 17), QRect(0, 0, 21, 22)},
        {1.25, QRect(17, 0, 17, 17), QRect(21, 0, 22, 22)},
        {1.25, QRect(646, 340, 17, 17), QRect(808, 425, 21, 22)},
        {1.25, QRect(650, 350, 40, 40), QRect(813, 438, 16, 9)},
        {1.25, QRect(700, 0, 10, 10), QRect()},
        {1.5, QRect(0, 0, 663, 357), QRect(0, 0, 995, 535)},
        {2, QRect(-5, -5, 10, 10), QRect(0, 0, 10, 10)},
    };
    for (const TAreaRow &row : rows) {
        const TBoardPicture picture = MakePicture(row.ratio);
        const QRect area = picture.DeviceArea(row.logical);
        EXPECT_TRUE(area == row.device || (area.isEmpty() && row.device.isEmpty()))
            << "ratio " << row.ratio << ", logical " << row.logical.x() << "," << row.logical.y()
            << ": " << area.x() << "," << area.y() << " " << area.width() << "x" << area.height();
    }
}

} // namespace
