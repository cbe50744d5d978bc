// The board image: a widget that owns the board's bitmap (with its font and cell pictures),
// shows it, and reports mouse presses with the button and the position in its own pixels.
#pragma once

#include "Display.h"

#include <QPointer>
#include <QWidget>

class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget *parent = nullptr);

    // The bitmap, created at first use at the widget's size and the screen's pixel ratio. It
    // keeps its logical size; on a screen of another ratio it is remade and the board redrawn.
    QImage &Canvas();
    TBoardPicture &Picture() { return picture; }

    // Paints one cell, or the whole board, into the bitmap and schedules the repaint.
    void DrawCell(std::uint8_t row, std::uint8_t column);
    void DrawBoard();

signals:
    void MouseDown(Qt::MouseButton button, int x, int y);

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // Who takes the mouse events of one grab (see TImage::event).
    enum class TMouseRoute : std::uint8_t { Idle, BoardHolds, Passing, ControlHolds };

    void Changed(const QRect &area);
    // The receiver of a mouse event by the route, which it moves on: this widget for the
    // board, another control to pass the event on to, or none.
    QWidget *RoutePress(const QMouseEvent &mouse);
    QWidget *RouteRelease(const QMouseEvent &mouse);
    // The control of the window under a point of the screen, the window itself between its
    // controls, or none outside it.
    QWidget *ControlAt(const QPointF &global) const;
    // Passes a mouse event on to a control, in its own coordinates.
    void PassOn(QMouseEvent *event, QWidget *target);

    TBoardPicture picture;
    QRect pending; // what changed since the last paint
    TMouseRoute route = TMouseRoute::Idle;
    QPointer<QWidget> holder; // in ControlHolds: the control that took the press passed on,
    Qt::MouseButton heldButton = Qt::NoButton; // until the release of that press's button
};
