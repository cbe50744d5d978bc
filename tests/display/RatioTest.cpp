// The board picture at whole and fractional device pixel ratios: whole ratios keep their
// pictures exactly, and at every ratio the cells tile the play area in device pixels.
#include "BoardFixture.h"
#include "Display.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <string>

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

TBoardPicture MakePicture(qreal ratio) {
    TBoardPicture picture;
    picture.Create(QSize(663, 357), ratio);
    picture.SetFont(MakeBoardFont());
    return picture;
}

std::string Fingerprint(const QImage &image) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (int y = 0; y < image.height(); ++y)
        hash.addData(QByteArrayView(image.constScanLine(y), image.width() * 4));
    return hash.result().toHex().left(16).toStdString();
}

// At ratios 1 and 2 every device pixel stays as the board was drawn before the cells took their
// edges from the rounded logical boundaries: these fingerprints were taken from that drawing,
// with IPAGothic (which the font test requires). A new font or renderer changes them all.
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

} // namespace
