// The lines that say why the game cannot start: no platform of Qt's started, the platform found
// no screen, or the display has too few colours.
#pragma once

#include <QString>
#include <QStringList>

// Why none of the platforms tried started, from the fatal message Qt gave (which lists the
// platforms it has).
QString FailedStartLine(const QString &qtMessage, const QStringList &tried);

// The platform started but found no screen to show the window on.
QString NoScreenLine(const QString &platform);

// The display's colour depth is one that Qt cannot paint windows at.
QString ColourDepthLine(const QString &display, int depth);
