// The screens that the window is to be shown on, checked before Qt is asked to: each check ends
// the game with its one line where Qt would abort, crash, paint nothing or idle without a
// window. Each is one entry of docs/workarounds.md; the lines they say follow, for the tests
// that read them.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

// Entry W11: a platform that started without a screen (linuxfb without a framebuffer) ends the
// game, as Qt would abort at the first window. Once the application object stands.
void EndWithoutScreen();

// Entry W12: a display of fewer than 15 bits of colour ends the game, as Qt cannot paint windows
// at that depth. Before the first window.
void EndBelowFifteenBits();

// Entry W14: a screen whose device pixel ratio the window, of the size given in logical pixels,
// cannot be shown at ends the game. Every screen, as the window may go to any of them. Before
// the first window.
void EndAtRatioWithoutWindow(const QSize &window);

// Entry W20: a screen at whose ratio the window's pictures take more memory than the game can
// have ends the game. After EndAtRatioWithoutWindow, which refuses the ratios whose sizes no
// count of bytes can hold.
void EndWithoutPicturesMemory(const QSize &window);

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
