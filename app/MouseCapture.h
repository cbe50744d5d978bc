// The board image's mouse capture, as on the game's original platform: only a left press on the
// enabled board keeps the mouse until its release; a press of another button, or on a disabled
// board, goes to the control under the pointer, which then keeps the mouse itself, where Qt's
// implicit grab would send them all to the board. See docs/workarounds.md, entry A11.
#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>

class QMouseEvent;

class TMouseCapture {
public:
    // Who takes a mouse event that Qt's implicit grab sent to the board: the board itself,
    // another control of its window (to pass the event on to with PassOn), or none. onBoard
    // says whether the event's position lies on the board. Moves the route on.
    QWidget *Receiver(QWidget &board, const QMouseEvent &mouse, bool onBoard);

    // Passes a mouse event on to a control, in its own coordinates, giving it the focus on a
    // press as a click would.
    static void PassOn(const QMouseEvent &event, QWidget &target);

private:
    // Who takes the mouse events of one grab (see MouseCapture.cpp).
    enum class TRoute : std::uint8_t { Idle, BoardHolds, Passing, ControlHolds };

    QWidget *RoutePress(QWidget &board, const QMouseEvent &mouse, bool onBoard);
    QWidget *RouteRelease(QWidget &board, const QMouseEvent &mouse, bool onBoard);
    // The control of the board's window under a point of the screen, the window itself between
    // its controls, or none outside it.
    static QWidget *ControlAt(const QWidget &board, const QPointF &global);

    TRoute route = TRoute::Idle;
    QPointer<QWidget> holder; // in ControlHolds: the control that took the press passed on,
    Qt::MouseButton heldButton = Qt::NoButton; // until the release of that press's button
};
