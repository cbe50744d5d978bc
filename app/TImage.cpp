// The board image widget.
#include "TImage.h"

#include "Application.h"
#include "Rules.h"

#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

#include <cmath>

TImage::TImage(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TImage::CreateBitmap() {
    // From the board's place in the window, where Qt rounds the widgets' edges to device pixels.
    picture.Create(size(), devicePixelRatioF(), mapTo(window(), QPoint(0, 0)));
}

void TImage::DrawCell(std::uint8_t row, std::uint8_t column) {
    Changed(picture.PaintCell(row, column));
}

void TImage::DrawBoard() {
    Changed(picture.PaintBoard());
}

void TImage::Changed(const QRect &area) {
    // One growing rectangle rather than a region of many: a cascade reports hundreds of cells
    // before the next paint, and merging each into a region costs more than painting them.
    pending = pending.united(Cover(area));
    update(pending);
}

QRect TImage::Cover(const QRect &area) const {
    // At a whole ratio the logical rectangle is exactly the cell's device pixels.
    const qreal ratio = picture.Image().devicePixelRatio();
    if (ratio == std::floor(ratio))
        return area;
    // Qt rounds a logical rectangle to device pixels its own way, which at a fractional ratio may
    // leave out a cell's last device column or row. The update asks for the logical rectangle
    // that covers every device pixel of the cell, where paintEvent shows them in the window:
    // from the pixel where the widget's logical position in the window falls, rounded. See
    // docs/workarounds.md, entry A4.
    const QPoint inWindow = mapTo(window(), QPoint(0, 0));
    const QPoint origin(qRound(inWindow.x() * ratio), qRound(inWindow.y() * ratio));
    const QRect device = picture.DeviceArea(area).translated(origin);
    return LogicalCover(device, ratio).translated(-inWindow);
}

namespace {

// The pixel of the board image under a position: whole pixels, rounded down, so that a
// position just left of or above the image stays negative.
QPoint PixelAt(const QPointF &position) {
    return {qFloor(position.x()), qFloor(position.y())};
}

// Whether a position lies on the board, as the board decides it for a press.
bool OnBoard(const QPointF &position) {
    const QPoint pixel = PixelAt(position);
    std::uint8_t row = 0, column = 0;
    return CellAtPixel(pixel.x(), pixel.y(), row, column);
}

} // namespace

// Each handler that Qt calls runs under the error boundary: no error passes back into Qt.
bool TImage::event(QEvent *event) {
    return TApplication::Guard(true, [&] { return RouteEvent(event); });
}

bool TImage::RouteEvent(QEvent *event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
        return QWidget::event(event);
    auto *mouse = static_cast<QMouseEvent *>(event);
    QWidget *receiver = capture.Receiver(*this, *mouse, OnBoard(mouse->position()));
    if (receiver == this)
        return QWidget::event(event);
    if (receiver)
        TMouseCapture::PassOn(*mouse, *receiver);
    return true;
}

void TImage::changeEvent(QEvent *event) {
    // A new colour scheme: the cell pictures are made again in its text colour.
    if (event->type() == QEvent::PaletteChange && !picture.IsNull())
        TApplication::Guard([this] {
            picture.RenewPictures();
            DrawBoard();
        });
    QWidget::changeEvent(event);
}

namespace {

// The bitmap's pixels go one for one onto the device pixels painted into, from the whole pixel
// where the widget is shown: at a fractional ratio the widget's logical position may fall
// between two (57 is 85.5 at 1.5), and the painter's own placement would start the bitmap half a
// pixel off, or resample it. The painter then works in the bitmap's pixels. See
// docs/workarounds.md, entry A5.
void SnapToDevicePixels(QPainter &painter, qreal ratio) {
    const QPointF origin = painter.deviceTransform().map(QPointF(0, 0));
    const QPointF shift = QPointF(qRound(origin.x()), qRound(origin.y())) - origin;
    painter.setWorldTransform(
        QTransform(1 / ratio, 0, 0, 1 / ratio, shift.x() / ratio, shift.y() / ratio));
}

} // namespace

void TImage::paintEvent(QPaintEvent *event) {
    TApplication::Guard([&] { Paint(*event); });
}

void TImage::Paint(const QPaintEvent &event) {
    // Moved to a screen of another density: the bitmap is remade there with the board redrawn
    // into it, before it is shown.
    CreateBitmap(); // should a paint come before the window has made it
    picture.ChangeRatio(devicePixelRatioF());
    const QImage &canvas = picture.Image();
    pending = QRect();
    const qreal ratio = canvas.devicePixelRatio();
    QPainter painter(this);
    SnapToDevicePixels(painter, ratio);
    // The bitmap's pixels under the area to paint, with a pixel to spare at fractional ratios.
    const QRectF area = event.rect();
    const QRect pixels =
        QRect(QPoint(qFloor(area.left() * ratio) - 1, qFloor(area.top() * ratio) - 1),
              QPoint(qCeil((area.left() + area.width()) * ratio),
                     qCeil((area.top() + area.height()) * ratio)))
            .intersected(canvas.rect());
    painter.drawImage(QRectF(pixels), canvas, QRectF(pixels));
}

void TImage::mousePressEvent(QMouseEvent *event) {
    TApplication::Guard([&] {
        const QPoint pixel = PixelAt(event->position());
        emit MouseDown(event->button(), pixel.x(), pixel.y());
    });
}
