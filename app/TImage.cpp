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

namespace {

// The pixel of the board image under a position: whole pixels, rounded down, so that a
// position just left of or above the image stays negative.
QPoint PixelAt(const QPointF &position) {
    return {qFloor(position.x()), qFloor(position.y())};
}

} // namespace

// Qt's implicit grab sends every mouse event here from a press on the board until all buttons
// are up. On the original platform only a left press on the enabled board keeps the mouse, so
// the route says who takes each event:
//
//   route         press                           release                  move
//   Idle          as Passing                      board                    board
//   BoardHolds    board                           board                    board
//   Passing       on the board: board             on the board: board      board
//                 off it: the control under the   off it: the control
//                 pointer (-> ControlHolds)       under the pointer
//   ControlHolds  the holder                      the holder (its          the holder
//                                                 button's: -> Passing)
//
// A left press on the enabled board goes to the board and moves any route to BoardHolds. An
// event after which no button is held moves the route to Idle.
bool TImage::event(QEvent *event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
        return QWidget::event(event);
    auto *mouse = static_cast<QMouseEvent *>(event);
    QWidget *receiver = this;
    if (type == QEvent::MouseButtonRelease)
        receiver = RouteRelease(*mouse);
    else if (type != QEvent::MouseMove)
        receiver = RoutePress(*mouse);
    else if (route == TMouseRoute::ControlHolds && holder)
        receiver = holder;
    if (mouse->buttons() == Qt::NoButton) {
        route = TMouseRoute::Idle;
        holder = nullptr;
    }
    if (receiver == this)
        return QWidget::event(event);
    PassOn(mouse, receiver);
    return true;
}

QWidget *TImage::RoutePress(const QMouseEvent &mouse) {
    const bool onBoard = rect().contains(PixelAt(mouse.position()));
    if (onBoard && isEnabled() && mouse.button() == Qt::LeftButton) {
        route = TMouseRoute::BoardHolds;
        return this;
    }
    if (route == TMouseRoute::BoardHolds)
        return this;
    if (route == TMouseRoute::ControlHolds && holder)
        return holder;
    route = TMouseRoute::Passing;
    if (onBoard)
        return this;
    holder = ControlAt(mouse.globalPosition());
    heldButton = mouse.button();
    if (holder)
        route = TMouseRoute::ControlHolds;
    return holder;
}

QWidget *TImage::RouteRelease(const QMouseEvent &mouse) {
    if (route == TMouseRoute::ControlHolds && holder) {
        if (mouse.button() == heldButton)
            route = TMouseRoute::Passing;
        return holder;
    }
    if (route == TMouseRoute::ControlHolds)
        route = TMouseRoute::Passing;
    if (route != TMouseRoute::Passing || rect().contains(PixelAt(mouse.position())))
        return this;
    return ControlAt(mouse.globalPosition());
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
    const QPoint pixel = PixelAt(event->position());
    emit MouseDown(event->button(), pixel.x(), pixel.y());
}
