// The colour depth and the Japanese faces, checked at start-up.
#include "Surroundings.h"

#include "Logging.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

bool ColourDepthSupported() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen || screen->depth() >= 15)
        return true;
    SayLine(QStringLiteral("the display %1 has a colour depth of %2 bits, which the game cannot "
                           "draw at; use a display of 16 or 24 bits")
                .arg(DisplayDescription())
                .arg(screen->depth()));
    return false;
}

void CheckJapaneseFaces() {
    // The substitutions are the program's own, all of them for its Japanese names; they are read
    // back from Qt so that the list of faces stays in one place.
    const QStringList installed = QFontDatabase::families();
    const QStringList names = QFont::substitutions();
    for (const QString &name : names)
        for (const QString &face : QFont::substitutes(name))
            if (installed.contains(face, Qt::CaseInsensitive))
                return;
    SayLine(QStringLiteral("no Japanese font is installed, so the captions and the board cannot be "
                           "read; install the Debian packages fonts-ipafont-gothic and "
                           "fonts-ipafont-mincho"));
}
