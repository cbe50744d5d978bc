// Cell and board drawing. Each of the cell pictures (a state's colour with its character) is
// rendered once per device pixel ratio and then copied into the bitmap, so a full redraw costs
// little more than filling it.
#include "Display.h"

#include "Board.h"
#include "Checked.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

constexpr QRgb clYellow = qRgb(255, 255, 0);
constexpr QRgb clLime = qRgb(0, 255, 0);
constexpr QRgb clRed = qRgb(255, 0, 0);
constexpr QRgb clAqua = qRgb(0, 255, 255);
constexpr QRgb clTeal = qRgb(0, 128, 128);
constexpr QRgb clBlack = qRgb(0, 0, 0);

// Indexed by TCellState.
constexpr std::array<QRgb, 5> StateColor = {clYellow, clLime, clRed, clAqua, clLime};
constexpr std::array<char16_t, 5> StateGlyph = {u'□', u'◎', u'※', u'・', u'？'};
// Indexed by the Adjacent count of an opened cell.
constexpr std::array<char16_t, 9> CountGlyph = {u'・', u'１', u'２', u'３', u'４',
                                                u'５', u'６', u'７', u'８'};

// Picture slots: the five states, then the nine counts of stOpened.
static_assert(StateGlyph.size() + CountGlyph.size() == 14, "one picture of the board per slot");

// The device pixel where a logical coordinate of the board falls at a ratio, for a board whose
// top-left corner lies at `origin` in the window's logical coordinates. Qt rounds each widget's
// edges in the window's coordinates (57 at 1.5 falls on 85.5 and is shown from 86), so the board
// does too: its last device row and column are those just before the next widget's first, and
// each cell's edges are the rounding of their window coordinates. The cells then tile the board
// without a seam or an overlap, some a device pixel wider than others (21 and 22 at 1.25); at a
// whole ratio every cell is the same square as ever, wherever the board lies.
int DeviceEdge(int logical, qreal ratio, int origin) {
    return qRound((origin + logical) * ratio) - qRound(origin * ratio);
}

// The side of a cell picture: the widest span of device pixels between two neighbouring edges,
// so that a picture covers every cell it is copied into.
template <std::size_t N> int WidestSpan(const std::array<int, N> &edges) {
    int side = 0;
    for (std::size_t edge = 1; edge < N; ++edge)
        side = std::max(side, edges[edge] - edges[edge - 1]);
    return side;
}

// Copies the top-left part of a picture into a rectangle of device pixels that lies on the
// canvas, line by line through raw pointers (one detach check per picture, not per line). No
// more of the picture is copied than it holds.
void Blit(QImage &canvas, const QImage &picture, const QRect &into) {
    const int width = std::min(into.width(), picture.width());
    const int height = std::min(into.height(), picture.height());
    if (width <= 0 || height <= 0)
        return;
    const int pixelBytes = canvas.depth() / 8;
    const std::size_t bytes = static_cast<std::size_t>(width) * pixelBytes;
    const qsizetype toStride = canvas.bytesPerLine();
    const qsizetype fromStride = picture.bytesPerLine();
    uchar *to = canvas.bits() + into.y() * toStride + into.x() * pixelBytes;
    const uchar *from = picture.constBits();
    // A whole cell at ratio 1 is the common case: a copy of fixed size, which the compiler
    // expands in place instead of calling memcpy for every line.
    constexpr std::size_t cellBytes = CellSize * sizeof(quint32);
    if (bytes == cellBytes)
        for (int line = 0; line < height; ++line, to += toStride, from += fromStride)
            std::memcpy(to, from, cellBytes);
    else
        for (int line = 0; line < height; ++line, to += toStride, from += fromStride)
            std::memcpy(to, from, bytes);
}

// Fills the device pixels of a rectangle, as far as it lies on the canvas, with one colour (the
// canvas is 32-bit RGB).
void Fill(QImage &canvas, const QRect &area, QRgb colour) {
    const QRect on = area.intersected(canvas.rect());
    if (on.isEmpty())
        return;
    const qsizetype stride = canvas.bytesPerLine();
    uchar *line = canvas.bits() + on.y() * stride;
    for (int y = 0; y < on.height(); ++y, line += stride)
        std::fill_n(reinterpret_cast<QRgb *>(line) + on.x(), on.width(), colour);
}

} // namespace

QRect LogicalCover(const QRect &device, qreal ratio) {
    // Rounded apart, the right edge of [left, right) falls on round(left * ratio) +
    // round((right - left) * ratio), which may lie a pixel short of round(right * ratio) or a
    // pixel past it; both must reach the device edge. The left and top edge is the same under
    // either rule.
    auto low = [ratio](int edge) {
        int logical = static_cast<int>(std::floor(edge / ratio)) + 1;
        while (qRound(logical * ratio) > edge)
            --logical;
        return logical;
    };
    auto high = [ratio](int from, int edge) {
        int logical = static_cast<int>(std::ceil(edge / ratio)) - 1;
        while (qRound(from * ratio) + qRound((logical - from) * ratio) < edge ||
               qRound(logical * ratio) < edge)
            ++logical;
        return logical;
    };
    const int left = low(device.left()), top = low(device.top());
    return QRect(QPoint(left, top), QPoint(high(left, device.left() + device.width()) - 1,
                                           high(top, device.top() + device.height()) - 1));
}

QFont MakeBoardFont() {
    // A font height given as the full cell height: the face's ascent plus descent, not its em,
    // fills the 17 pixels. The sizes are tried from the cell height down.
    QFont font(QStringLiteral("MSゴシック"));
    font.setFixedPitch(true);
    for (int size = CellSize; size > 1; --size) {
        font.setPixelSize(size);
        const QFontMetrics metrics(font);
        if (metrics.ascent() + metrics.descent() <= CellSize)
            break;
    }
    return font;
}

namespace {

// The relative luminance of a colour, as the contrast ratio of two colours is defined on it.
double Luminance(QRgb colour) {
    auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) +
           0.0722 * channel(qBlue(colour));
}

} // namespace

QColor ReadableTextOn(QRgb background, QRgb text) {
    // Black text is the answer either way; the usual scheme needs no contrast computed (nor the
    // maths library's pow paged in at start-up for it).
    if ((text & RGB_MASK) == (clBlack & RGB_MASK))
        return QColor(clBlack);
    const double a = Luminance(background), b = Luminance(text);
    const double contrast = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
    return contrast >= 4.5 ? QColor(text) : QColor(clBlack);
}

void TBoardPicture::Create(QSize size, qreal ratio, QPoint origin) {
    if (!canvas.isNull())
        return;
    boardOrigin = origin;
    Remake(size, ratio);
    canvas.fill(Qt::white);
}

void TBoardPicture::ChangeRatio(qreal ratio) {
    if (canvas.isNull() || canvas.devicePixelRatio() == ratio)
        return;
    Remake(logicalSize, ratio);
    PaintBoard();
}

void TBoardPicture::Remake(QSize size, qreal ratio) {
    // The device size from the same rounding as the cells' edges, so that the last column and
    // row of cells end where the bitmap does, and the bitmap where the next widget begins.
    logicalSize = size;
    canvas = QImage(DeviceEdge(size.width(), ratio, boardOrigin.x()),
                    DeviceEdge(size.height(), ratio, boardOrigin.y()), QImage::Format_RGB32);
    canvas.setDevicePixelRatio(ratio);
    // Clamped to the bitmap, so that a cell past its end covers no pixel and one across it only
    // the pixels on it.
    for (std::size_t c = 0; c < columnEdges.size(); ++c)
        columnEdges[c] = std::min(
            DeviceEdge(static_cast<int>(c) * CellSize, ratio, boardOrigin.x()), canvas.width());
    for (std::size_t r = 0; r < rowEdges.size(); ++r)
        rowEdges[r] = std::min(DeviceEdge(static_cast<int>(r) * CellSize, ratio, boardOrigin.y()),
                               canvas.height());
    cellSide = std::max(WidestSpan(columnEdges), WidestSpan(rowEdges));
}

QRect TBoardPicture::DeviceArea(const QRect &logical) const {
    const qreal ratio = canvas.devicePixelRatio();
    const int left = DeviceEdge(logical.x(), ratio, boardOrigin.x());
    const int top = DeviceEdge(logical.y(), ratio, boardOrigin.y());
    const int right = DeviceEdge(logical.x() + logical.width(), ratio, boardOrigin.x());
    const int bottom = DeviceEdge(logical.y() + logical.height(), ratio, boardOrigin.y());
    return QRect(left, top, right - left, bottom - top).intersected(canvas.rect());
}

void TBoardPicture::SetFont(const QFont &boardFont) {
    font = boardFont;
    RenewPictures();
}

const QImage &TBoardPicture::Picture(std::size_t slot) {
    // Compared with what the pictures were made for, not with each slot: a slot not made yet
    // must not discard the others.
    if (pictureRatio != canvas.devicePixelRatio() || pictureFormat != canvas.format() ||
        pictureSide != cellSide) {
        pictures.fill(QImage());
        pictureRatio = canvas.devicePixelRatio();
        pictureFormat = canvas.format();
        pictureSide = cellSide;
    }
    QImage &picture = pictures[slot];
    if (picture.isNull()) {
        const int side = pictureSide;
        const bool isCount = slot >= StateGlyph.size();
        const std::size_t index = isCount ? slot - StateGlyph.size() : slot;
        picture = QImage(side, side, canvas.format());
        picture.setDevicePixelRatio(pictureRatio);
        const QRgb background = StateColor[isCount ? std::size_t{stOpened} : index];
        picture.fill(background);
        QPainter painter(&picture);
        painter.setFont(font);
        painter.setPen(ReadableTextOn(
            background, QGuiApplication::palette().color(QPalette::WindowText).rgb()));
        const QChar glyph(isCount ? CountGlyph[index] : StateGlyph[index]);
        // The character's cell top at the square's top, as text is placed by its top-left corner.
        painter.drawText(QPointF(0, QFontMetricsF(font).ascent()), QString(glyph));
    }
    return picture;
}

QRect TBoardPicture::PaintCell(std::uint8_t row, std::uint8_t column) {
    const TCell &cell = CellAt(row, column);
    std::size_t slot = cell.State;
    if (cell.State == stOpened) {
        if (cell.Adjacent >= CountGlyph.size())
            throw RangeError();
        slot = StateGlyph.size() + cell.Adjacent;
    }
    if (!canvas.isNull())
        Blit(canvas, Picture(slot),
             QRect(QPoint(columnEdges[column], rowEdges[row]),
                   QPoint(columnEdges[column + 1] - 1, rowEdges[row + 1] - 1)));
    return {column * CellSize, row * CellSize, CellSize, CellSize};
}

QRect TBoardPicture::PaintBoard() {
    // Teal inside a 1-pixel black line along the outer edge.
    const QRect whole(QPoint(0, 0), logicalSize);
    if (canvas.isNull())
        return whole;
    {
        // One fill for the teal, then the four edges, rather than black over all of it first.
        // Each edge is as many device pixels as one logical pixel rounds to, along the bitmap's
        // own edge: the four come out alike at every ratio (2 at 1.5 and 1.75), where rounding
        // each line's window coordinates would make one of two opposite lines a pixel thinner.
        canvas.fill(QColor(clTeal));
        const int line = std::max(1, qRound(canvas.devicePixelRatio()));
        const int width = canvas.width(), height = canvas.height();
        for (const QRect &edge : {QRect(0, 0, width, line), QRect(0, height - line, width, line),
                                  QRect(0, 0, line, height), QRect(width - line, 0, line, height)})
            Fill(canvas, edge, clBlack);
    }
    ForEachAreaCell([this](int row, int column) {
        PaintCell(static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column));
    });
    return whole;
}
