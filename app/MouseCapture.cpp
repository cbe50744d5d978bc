// The board image's mouse capture.
//
// Qt's implicit grab sends every mouse event to the board from a press on it until all buttons
// are up. The route says who takes each event:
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
#include "MouseCapture.h"

#include <QCoreApplication>
#include <QMouseEvent>

QWidget *TMouseCapture::Receiver(QWidget &board, const QMouseEvent &mouse, bool onBoard) {
    QWidget *receiver = &board;
    if (mouse.type() == QEvent::MouseButtonRelease)
        receiver = RouteRelease(board, mouse, onBoard);
    else if (mouse.type() != QEvent::MouseMove)
        receiver = RoutePress(board, mouse, onBoard);
    else if (route == TRoute::ControlHolds && holder)
        receiver = holder;
    if (mouse.buttons() == Qt::NoButton) {
        route = TRoute::Idle;
        holder = nullptr;
    }
    return receiver;
}

QWidget *TMouseCapture::RoutePress(QWidget &board, const QMouseEvent &mouse, bool onBoard) {
    if (onBoard && board.isEnabled() && mouse.button() == Qt::LeftButton) {
        route = TRoute::BoardHolds;
        return &board;
    }
    if (route == TRoute::BoardHolds)
        return &board;
    if (route == TRoute::ControlHolds && holder)
        return holder;
    route = TRoute::Passing;
    if (onBoard)
        return &board;
    holder = ControlAt(board, mouse.globalPosition());
    heldButton = mouse.button();
    if (holder)
        route = TRoute::ControlHolds;
    return holder;
}

QWidget *TMouseCapture::RouteRelease(QWidget &board, const QMouseEvent &mouse, bool onBoard) {
    if (route == TRoute::ControlHolds && holder) {
        if (mouse.button() == heldButton)
            route = TRoute::Passing;
        return holder;
    }
    if (route == TRoute::ControlHolds)
        route = TRoute::Passing;
    if (route != TRoute::Passing || onBoard)
        return &board;
    return ControlAt(board, mouse.globalPosition());
}

QWidget *TMouseCapture::ControlAt(const QWidget &board, const QPointF &global) {
    QWidget *top = board.window();
    const QPoint local = top->mapFromGlobal(global).toPoint();
    if (QWidget *control = top->childAt(local))
        return control;
    return top->rect().contains(local) ? top : nullptr;
}

void TMouseCapture::PassOn(const QMouseEvent &event, QWidget &target) {
    if (event.type() == QEvent::MouseButtonPress && target.isEnabled() &&
        (target.focusPolicy() & Qt::ClickFocus))
        target.setFocus(Qt::MouseFocusReason);
    const QPointF global = event.globalPosition();
    QMouseEvent passed(event.type(), target.mapFromGlobal(global), global, event.button(),
                       event.buttons(), event.modifiers(), event.pointingDevice());
    QCoreApplication::sendEvent(&target, &passed);
}
