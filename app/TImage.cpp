// The board image widget.
#include "TImage.h"

#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

TImage::TImage(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QImage &TImage::Canvas() {
    if (canvas.isNull()) {
        const qreal ratio = devicePixelRatioF();
        canvas = QImage(size() * ratio, QImage::Format_RGB32);
        canvas.setDevicePixelRatio(ratio);
        canvas.fill(Qt::white);
    }
    return canvas;
}

void TImage::CanvasChanged(const QRect &area) {
    // One growing rectangle rather than a region of many: a cascade reports hundreds of cells
    // before the next paint, and merging each into a region costs more than painting them.
    pending = pending.united(area);
    update(pending);
}

void TImage::paintEvent(QPaintEvent *event) {
    if (!canvas.isNull() && canvas.devicePixelRatio() != devicePixelRatioF()) {
        // Moved to a screen of another density: remake the bitmap there and let the owner redraw.
        const QSize logical = canvas.deviceIndependentSize().toSize();
        canvas = QImage(logical * devicePixelRatioF(), QImage::Format_RGB32);
        canvas.setDevicePixelRatio(devicePixelRatioF());
        emit PixelRatioChanged();
    }
    pending = QRect();
    QPainter painter(this);
    const QRect area = event->rect();
    painter.drawImage(area, Canvas(),
                      QRectF(area.topLeft() * canvas.devicePixelRatio(),
                             area.size() * canvas.devicePixelRatio()));
}

void TImage::mousePressEvent(QMouseEvent *event) {
    // Whole pixels, rounded down, so that a press just left of or above the image stays negative.
    emit MouseDown(event->button(), qFloor(event->position().x()), qFloor(event->position().y()));
}
