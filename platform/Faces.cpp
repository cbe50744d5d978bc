// The Japanese faces, looked up in fontconfig at start-up.
#include "Faces.h"

#include "Messages.h"

#include <QFont>
#include <QStringList>

#include <fontconfig/fontconfig.h>

namespace {

// Whether fontconfig has a face of this family name, as named, without substitutes.
bool FaceInstalled(const QString &family) {
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY,
                       reinterpret_cast<const FcChar8 *>(family.toUtf8().constData()));
    FcObjectSet *properties = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet *faces = FcFontList(nullptr, pattern, properties);
    const bool found = faces && faces->nfont > 0;
    if (faces)
        FcFontSetDestroy(faces);
    FcObjectSetDestroy(properties);
    FcPatternDestroy(pattern);
    return found;
}

} // namespace

void CheckJapaneseFaces() {
    // The substitutions are the program's own, all of them for its Japanese names; they are read
    // back from Qt so that the list of faces stays in one place.
    const QStringList names = QFont::substitutions();
    for (const QString &name : names)
        for (const QString &face : QFont::substitutes(name))
            if (FaceInstalled(face))
                return;
    SayLine(QStringLiteral("no Japanese font is installed, so the captions and the board cannot be "
                           "read; install the Debian packages fonts-ipafont-gothic and "
                           "fonts-ipafont-mincho"));
}
