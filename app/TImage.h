// The board image: a widget that shows a persistent bitmap of its own size and reports mouse
// presses with the button and the position in its own pixels.
#pragma once

#include <QImage>
#include <QWidget>

class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget *parent = nullptr);

    // The bitmap, created at first use at the widget's size and the screen's pixel ratio and
    // never resized afterwards.
    QImage &Canvas();
    // Schedules a repaint of a logical rectangle of the bitmap.
    void CanvasChanged(const QRect &area);

signals:
    void MouseDown(Qt::MouseButton button, int x, int y);
    // The screen's pixel ratio differs from the bitmap's: the owner redraws it in full.
    void PixelRatioChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QImage canvas;
    QRect pending; // what changed since the last paint
};
