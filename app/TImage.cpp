// The board image widget.
#include "TImage.h"

#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

TImage::TImage(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QImage &TImage::Canvas() {
    if (picture.IsNull())
        picture.Create(size(), devicePixelRatioF());
    return picture.Image();
}

void TImage::DrawCell(std::uint8_t row, std::uint8_t column) {
    Canvas();
    Changed(picture.PaintCell(row, column));
}

void TImage::DrawBoard() {
    Canvas();
    Changed(picture.PaintBoard());
}

void TImage::Changed(const QRect &area) {
    // One growing rectangle rather than a region of many: a cascade reports hundreds of cells
    // before the next paint, and merging each into a region costs more than painting them.
    pending = pending.united(area);
    update(pending);
}

void TImage::paintEvent(QPaintEvent *event) {
    // Moved to a screen of another density: the bitmap is remade there with the board redrawn
    // into it, before it is shown.
    const QImage &canvas = Canvas();
    picture.ChangeRatio(devicePixelRatioF());
    pending = QRect();
    const qreal ratio = canvas.devicePixelRatio();
    const QRect area = event->rect();
    QPainter painter(this);
    painter.drawImage(area, canvas, QRectF(area.topLeft() * ratio, area.size() * ratio));
}

void TImage::mousePressEvent(QMouseEvent *event) {
    // Whole pixels, rounded down, so that a press just left of or above the image stays negative.
    emit MouseDown(event->button(), qFloor(event->position().x()), qFloor(event->position().y()));
}
