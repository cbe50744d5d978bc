// The lines that say why the game cannot start: no platform of Qt's started, the platform found
// no screen, the display has too few colours, or a screen's device pixel ratio is one that the
// window cannot be shown at, or whose pictures take more memory than the game can have.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

// Why none of the platforms tried started, from the fatal message Qt gave (which lists the
// platforms it has); where none was tried, the user's QT_QPA_PLATFORM named none.
QString FailedStartLine(const QString &qtMessage, const QStringList &tried,
                        const QString &usersValue);

// The platform started but found no screen to show the window on.
QString NoScreenLine(const QString &platform);

// The display's colour depth is one that Qt cannot paint windows at.
QString ColourDepthLine(const QString &display, int depth);

// Qt's variables that set the device pixel ratio, as the user set them ("QT_SCALE_FACTOR=-1"):
// QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS and QT_FONT_DPI.
QStringList ScaleVariables();

// Why the window, of the size given in logical pixels, cannot be shown on the screen named at its
// device pixel ratio: the ratio is not a positive number, or the window's size in device pixels
// is below one pixel or beyond what a display can map. The line names the variables given
// (ScaleVariables), or the screen where none is set. Empty where the window can be shown.
QString RatioLine(const QString &screen, qreal ratio, const QSize &window,
                  const QStringList &variables);

// The bytes that the window's pictures take at most at the ratio: its backing store and the
// board's bitmap inside it, at 4 bytes a device pixel. For a ratio that RatioLine accepts.
qint64 PicturesBytes(qreal ratio, const QSize &window);

// The ratio makes the window's pictures take more memory (the bytes given) than the game can
// have.
QString MemoryLine(const QString &screen, qreal ratio, const QSize &window, qint64 bytes,
                   const QStringList &variables);
