// The board image: a widget that owns the board's bitmap (with its font and cell pictures),
// shows it, and reports mouse presses with the button and the position in its own pixels.
#pragma once

#include "Display.h"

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
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void Changed(const QRect &area);

    TBoardPicture picture;
    QRect pending; // what changed since the last paint
};
