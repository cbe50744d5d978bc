// The lines that say why the game cannot start: no platform of Qt's started, the platform found
// no screen, the display has too few colours, or a screen's device pixel ratio is one that the
// window cannot be shown at.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

// Why none of the platforms tried started, from the fatal message Qt gave (which lists the
// platforms it has).
QString FailedStartLine(const QString &qtMessage, const QStringList &tried);

// The platform started but found no screen to show the window on.
QString NoScreenLine(const QString &platform);

// The display's colour depth is one that Qt cannot paint windows at.
QString ColourDepthLine(const QString &display, int depth);

// Why the window, of the size given in logical pixels, cannot be shown on the screen named at its
// device pixel ratio: the ratio is not a positive number, or the window's size in device pixels
// is below one pixel or beyond what a display can map. Empty where the window can be shown.
QString RatioLine(const QString &screen, qreal ratio, const QSize &window);
