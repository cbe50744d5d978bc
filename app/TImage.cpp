// The board image widget.
#include "TImage.h"

#include <QCoreApplication>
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

bool TImage::event(QEvent *event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
        return QWidget::event(event);
    auto *mouse = static_cast<QMouseEvent *>(event);
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    const bool onBoard = rect().contains(mouse->position().toPoint());
    if (press && mouse->buttons() == mouse->button())
        // The first button of a grab: only a left press on the enabled board keeps the mouse.
        passingOn = !isEnabled() || mouse->button() != Qt::LeftButton;
    else if (press && onBoard && isEnabled() && mouse->button() == Qt::LeftButton)
        passingOn = false; // a left press on the board keeps the mouse from here on

    // Passed on: everything while a control holds a press passed on to it, and presses and
    // releases off the board.
    QPointer<QWidget> target = passedTo;
    const bool passed = passingOn && (target || (!onBoard && type != QEvent::MouseMove));
    if (passed) {
        if (!target) {
            target = ControlAt(mouse->globalPosition());
            if (press) {
                passedTo = target;
                passedButton = mouse->button();
            }
        } else if (type == QEvent::MouseButtonRelease && mouse->button() == passedButton) {
            passedTo = nullptr;
        }
        PassOn(mouse, target);
    }
    if (mouse->buttons() == Qt::NoButton) {
        passingOn = false;
        passedTo = nullptr;
    }
    return passed || QWidget::event(event);
}

QWidget *TImage::ControlAt(const QPointF &global) const {
    QWidget *top = window();
    const QPoint local = top->mapFromGlobal(global).toPoint();
    if (QWidget *control = top->childAt(local))
        return control;
    return top->rect().contains(local) ? top : nullptr;
}

void TImage::PassOn(QMouseEvent *event, QWidget *target) {
    if (!target || target == this)
        return;
    if (event->type() == QEvent::MouseButtonPress && target->isEnabled() &&
        (target->focusPolicy() & Qt::ClickFocus))
        target->setFocus(Qt::MouseFocusReason);
    const QPointF global = event->globalPosition();
    QMouseEvent passed(event->type(), target->mapFromGlobal(global), global, event->button(),
                       event->buttons(), event->modifiers(), event->pointingDevice());
    QCoreApplication::sendEvent(target, &passed);
}

void TImage::changeEvent(QEvent *event) {
    // A new colour scheme: the cell pictures are made again in its text colour.
    if (event->type() == QEvent::PaletteChange && !picture.IsNull()) {
        picture.RenewPictures();
        DrawBoard();
    }
    QWidget::changeEvent(event);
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
