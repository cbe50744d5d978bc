// Where the window stands on the screen: its stored position while the whole window fits the
// screen's available area, otherwise the nearest position that fits.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// The top-left corner for a window of `size` (its frame included) that would stand at `stored`:
// `stored` itself while the window lies inside `area`; otherwise moved, on each axis apart, by the
// least amount that brings it inside, and to the area's left or top edge on an axis along which
// the window is larger than the area. All in logical pixels.
QPoint FitIntoArea(QPoint stored, QSize size, QRect area);

// Puts a top-level window at `stored` now and, as it is first shown (its size then settled),
// fits it into the available area of its screen with FitIntoArea, frame included where known.
void PlaceOnScreen(QWidget &window, QPoint stored);
