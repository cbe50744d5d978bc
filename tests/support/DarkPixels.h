// For the Qt tests: how many pixels of a picture are much darker than every fixed colour of the
// window (teal and red included), as text drawn in black, or nearly, shows up. Glyphs are
// antialiased, so their dark pixels are counted rather than compared.
#pragma once

#include <QImage>

inline int DarkPixels(const QImage &image) {
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 50;
    return dark;
}
