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

namespace {

// The device pixel of the window's backing store where a widget's top-left corner is shown: its
// logical position in the window scaled and rounded, as Qt places the widget's own pixels.
QPoint DeviceOrigin(const QWidget &widget, qreal ratio) {
    const QPoint logical = widget.mapTo(widget.window(), QPoint(0, 0));
    return {qRound(logical.x() * ratio), qRound(logical.y() * ratio)};
}

} // namespace

void TImage::Changed(const QRect &area) {
    // Qt rounds a logical rectangle to device pixels its own way, which at a fractional ratio may
    // leave out a cell's last device column or row. The update asks for the logical rectangle
    // that covers every device pixel of the cell, where paintEvent shows them in the window.
    const qreal ratio = picture.Image().devicePixelRatio();
    const QPoint inWindow = mapTo(window(), QPoint(0, 0));
    const QRect device = picture.DeviceArea(area).translated(DeviceOrigin(*this, ratio));
    // One growing rectangle rather than a region of many: a cascade reports hundreds of cells
    // before the next paint, and merging each into a region costs more than painting them.
    pending = pending.united(LogicalCover(device, ratio).translated(-inWindow));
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
    QPainter painter(this);
    // The bitmap's pixels go one for one onto the device pixels painted into, from the whole
    // pixel where the widget is shown: at a fractional ratio the widget's logical position may
    // fall between two (57 is 85.5 at 1.5), and the painter's own placement would start the
    // bitmap half a pixel off, or resample it. The painter then works in the bitmap's pixels.
    const QPointF origin = painter.deviceTransform().map(QPointF(0, 0));
    const QPointF shift = QPointF(qRound(origin.x()), qRound(origin.y())) - origin;
    painter.setWorldTransform(
        QTransform(1 / ratio, 0, 0, 1 / ratio, shift.x() / ratio, shift.y() / ratio));
    // The bitmap's pixels under the area to paint, with a pixel to spare at fractional ratios.
    const QRectF area = event->rect();
    const QRect pixels =
        QRect(QPoint(qFloor(area.left() * ratio) - 1, qFloor(area.top() * ratio) - 1),
              QPoint(qCeil((area.left() + area.width()) * ratio),
                     qCeil((area.top() + area.height()) * ratio)))
            .intersected(canvas.rect());
    painter.drawImage(QRectF(pixels), canvas, QRectF(pixels));
}

void TImage::mousePressEvent(QMouseEvent *event) {
    const QPoint pixel = PixelAt(event->position());
    emit MouseDown(event->button(), pixel.x(), pixel.y());
}
