// The board and counter display: the board picture, a persistent bitmap that cells are painted
// into from the board model, and the board font. It reads the board model and changes none of
// it; the window's DrawCell, DrawBoard and ShowCounts (board/Screen.h) are built on it.
#pragma once

#include "Board.h"

#include <QFont>
#include <QImage>
#include <QRect>

#include <array>
#include <cstdint>

// The board font: "MSゴシック" at the largest pixel size whose full cell height (ascent plus
// descent, internal leading included) is at most 17 pixels, fixed pitch.
QFont MakeBoardFont();

// The colour to draw text in on a fixed background: the scheme's text colour where it stands
// out from the background (a contrast ratio of at least 4.5, as for body text), else black,
// which stands out from every fixed colour of the window.
QColor ReadableTextOn(QRgb background, QRgb text);

// The smallest logical rectangle whose device pixels take in every pixel of a device rectangle,
// however Qt rounds it at a ratio: its edges each to the nearest pixel (as the area painted is
// clipped) or its position and its size apart (as the area copied to the screen is taken). At a
// whole ratio it is the device rectangle divided by the ratio; at a fractional one its rounded
// edges reach at most a device pixel beyond it on each side, and its rounded size one more.
QRect LogicalCover(const QRect &device, qreal ratio);

// The board's bitmap with the font it is drawn in and the cell pictures made for it. Owned by
// the board image; the board is drawn in logical coordinates (17-pixel cells) at whatever
// device pixel ratio the bitmap has.
class TBoardPicture {
public:
    // Makes the bitmap, if there is none yet, at a logical size and a device pixel ratio, for a
    // board whose top-left corner lies at `origin` in the window's logical coordinates (its
    // device pixels are rounded from there, as Qt rounds the widgets' edges); white.
    void Create(QSize size, qreal ratio, QPoint origin = {});
    bool IsNull() const { return canvas.isNull(); }
    const QImage &Image() const { return canvas; }
    // Its pixels may be written; the bitmap itself is replaced only here, with the cells' edges.
    QImage &Image() { return canvas; }

    // The bitmap's device pixels that a logical rectangle of the board covers, by the rounding
    // that gives the cells' edges (in the window's coordinates); clamped to the bitmap.
    QRect DeviceArea(const QRect &logical) const;

    // Remakes the bitmap at another device pixel ratio, with the same logical size, and paints
    // the whole board into it again. Nothing if the ratio is already that one.
    void ChangeRatio(qreal ratio);

    // The font the cells are drawn in; set once, before the first cell is drawn.
    void SetFont(const QFont &font);
    // Forgets the cell pictures, to be made again in the scheme's current text colour.
    void RenewPictures() { pictures.fill(QImage()); }
    const QFont &Font() const { return font; }

    // Paints one cell from its State and Adjacent and returns its logical rectangle. RangeError,
    // and nothing painted, for a cell off the grid or an opened cell with a count above 8.
    QRect PaintCell(std::uint8_t row, std::uint8_t column);

    // Paints the background (teal inside a 1-pixel black edge, as many device pixels wide as one
    // logical pixel rounds to) and every cell of the play area, and returns the whole logical
    // rectangle.
    QRect PaintBoard();

private:
    // The picture of a cell kind, made at first use for the bitmap's ratio and format.
    const QImage &Picture(std::size_t slot);
    // A new bitmap of a logical size at a ratio, its pixels not yet set.
    void Remake(QSize size, qreal ratio);

    QImage canvas;
    QSize logicalSize{0, 0};
    QPoint boardOrigin; // the board's top-left corner in the window, logical
    // Where the cells' device pixels begin: column c covers the device columns from
    // columnEdges[c] up to columnEdges[c + 1], row r the device rows from rowEdges[r] up to
    // rowEdges[r + 1]; made with the bitmap.
    std::array<int, BoardCols + 1> columnEdges{};
    std::array<int, BoardRows + 1> rowEdges{};
    int cellSide = 0; // the widest span of device pixels that a cell covers
    QFont font;
    // The five states, then the nine counts of stOpened (whose own state slot is never drawn).
    std::array<QImage, 14> pictures;
    qreal pictureRatio = 0;
    int pictureSide = 0;
    QImage::Format pictureFormat = QImage::Format_Invalid;
};
