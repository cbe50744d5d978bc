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

// Copies a picture into the canvas with its top-left corner at logical (x, y), line by line
// through raw pointers (one detach check per picture, not per line).
void Blit(QImage &canvas, const QImage &picture, int x, int y) {
    const int px = qRound(x * canvas.devicePixelRatio());
    const int py = qRound(y * canvas.devicePixelRatio());
    const int width = std::min(picture.width(), canvas.width() - px);
    const int height = std::min(picture.height(), canvas.height() - py);
    const int pixelBytes = canvas.depth() / 8;
    const std::size_t bytes = static_cast<std::size_t>(width) * pixelBytes;
    const qsizetype toStride = canvas.bytesPerLine();
    const qsizetype fromStride = picture.bytesPerLine();
    uchar *to = canvas.bits() + py * toStride + px * pixelBytes;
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

} // namespace

void InstallFontSubstitutes() {
    // The Debian faces first, then what Windows and macOS have under other names.
    QFont::insertSubstitutions(QStringLiteral("MSゴシック"),
                               {QStringLiteral("IPAGothic"), QStringLiteral("IPAゴシック"),
                                QStringLiteral("Noto Sans Mono CJK JP"),
                                QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"),
                                QStringLiteral("Hiragino Sans")});
    QFont::insertSubstitutions(QStringLiteral("MS明朝"),
                               {QStringLiteral("IPAMincho"), QStringLiteral("IPA明朝"),
                                QStringLiteral("Noto Serif CJK JP"), QStringLiteral("ＭＳ 明朝"),
                                QStringLiteral("MS Mincho"),
                                QStringLiteral("Hiragino Mincho ProN")});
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

void TBoardPicture::Create(QSize size, qreal ratio) {
    if (!canvas.isNull())
        return;
    canvas = QImage(size * ratio, QImage::Format_RGB32);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::white);
}

void TBoardPicture::ChangeRatio(qreal ratio) {
    if (canvas.isNull() || canvas.devicePixelRatio() == ratio)
        return;
    const QSize logical = canvas.deviceIndependentSize().toSize();
    canvas = QImage(logical * ratio, QImage::Format_RGB32);
    canvas.setDevicePixelRatio(ratio);
    PaintBoard();
}

void TBoardPicture::SetFont(const QFont &boardFont) {
    font = boardFont;
    RenewPictures();
}

const QImage &TBoardPicture::Picture(std::size_t slot) {
    // Compared with what the pictures were made for, not with each slot: a slot not made yet
    // must not discard the others.
    if (pictureRatio != canvas.devicePixelRatio() || pictureFormat != canvas.format()) {
        pictures.fill(QImage());
        pictureRatio = canvas.devicePixelRatio();
        pictureFormat = canvas.format();
    }
    QImage &picture = pictures[slot];
    if (picture.isNull()) {
        const int side = qRound(CellSize * pictureRatio);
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
    const int x = column * CellSize;
    const int y = row * CellSize;
    if (!canvas.isNull())
        Blit(canvas, Picture(slot), x, y);
    return {x, y, CellSize, CellSize};
}

QRect TBoardPicture::PaintBoard() {
    // Teal inside a 1-pixel black line along the outer edge.
    const QRect whole(QPoint(0, 0), canvas.deviceIndependentSize().toSize());
    if (canvas.isNull())
        return whole;
    {
        // One fill for the teal, then the four edges, rather than black over all of it first.
        canvas.fill(QColor(clTeal));
        QPainter painter(&canvas);
        const QColor edge(clBlack);
        painter.fillRect(QRect(0, 0, whole.width(), 1), edge);
        painter.fillRect(QRect(0, whole.height() - 1, whole.width(), 1), edge);
        painter.fillRect(QRect(0, 0, 1, whole.height()), edge);
        painter.fillRect(QRect(whole.width() - 1, 0, 1, whole.height()), edge);
    }
    ForEachAreaCell([this](int row, int column) {
        PaintCell(static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column));
    });
    return whole;
}
