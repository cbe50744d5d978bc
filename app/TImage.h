// The board image: a widget that owns the board's bitmap (with its font and cell pictures),
// shows it, and reports mouse presses with the button and the position in its own pixels.
#pragma once

#include "Display.h"
#include "MouseCapture.h"

#include <QWidget>

class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget *parent = nullptr);

    // Makes the bitmap at the widget's size and the screen's pixel ratio, white, its device pixels
    // rounded from the widget's place in the window; nothing if it is made already. The window
    // makes it once its layout has given the board its size and place. It keeps its logical size
    // and place; on a screen of another ratio it is remade and the board redrawn.
    void CreateBitmap();
    // The bitmap: null until CreateBitmap.
    const QImage &Canvas() const { return picture.Image(); }
    TBoardPicture &Picture() { return picture; }

    // Paints one cell, or the whole board, into the bitmap and schedules the repaint. Nothing is
    // painted before the bitmap is made.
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
    // The handlers' work, which they run under the error boundary.
    bool RouteEvent(QEvent *event);
    void Paint(const QPaintEvent &event);

    void Changed(const QRect &area);
    // The logical rectangle to update for a logical area of the bitmap: at a fractional ratio
    // one that Qt rounds to take in all of the area's device pixels.
    QRect Cover(const QRect &area) const;

    TBoardPicture picture;
    QRect pending; // what changed since the last paint
    TMouseCapture capture;
};
