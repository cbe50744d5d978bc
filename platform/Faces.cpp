// The Japanese faces: their substitutes, and the check of them at start-up.
#include "Faces.h"

#include <QFont>
#include <QStringList>

#if VORBIK_FONTCONFIG
#include <fontconfig/fontconfig.h>
#else
#include <QFontDatabase>
#endif

namespace {

struct TSubstitutes {
    const char16_t *name;
    QStringList faces;
};

// The names the window's fonts ask for, and the faces that stand in for them, in order.
const TSubstitutes &Gothic() {
    static const TSubstitutes gothic{u"MSゴシック",
                                     {QStringLiteral("IPAGothic"), QStringLiteral("IPAゴシック"),
                                      QStringLiteral("Noto Sans Mono CJK JP"),
                                      QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"),
                                      QStringLiteral("Hiragino Sans")}};
    return gothic;
}

const TSubstitutes &Mincho() {
    static const TSubstitutes mincho{u"MS明朝",
                                     {QStringLiteral("IPAMincho"), QStringLiteral("IPA明朝"),
                                      QStringLiteral("Noto Serif CJK JP"),
                                      QStringLiteral("ＭＳ 明朝"), QStringLiteral("MS Mincho"),
                                      QStringLiteral("Hiragino Mincho ProN")}};
    return mincho;
}

// Whether the system has a face of this family name, as named, without substitutes.
bool FaceInstalled(const QString &family) {
#if VORBIK_FONTCONFIG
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
#else
    return QFontDatabase::hasFamily(family);
#endif
}

} // namespace

void InstallFontSubstitutes() {
    for (const TSubstitutes *substitutes : {&Gothic(), &Mincho()})
        QFont::insertSubstitutions(QString::fromUtf16(substitutes->name), substitutes->faces);
}

QString MissingFacesLine() {
    for (const TSubstitutes *substitutes : {&Gothic(), &Mincho()})
        for (const QString &face : substitutes->faces)
            if (FaceInstalled(face))
                return {};
    return QStringLiteral("no Japanese font is installed, so the captions and the board cannot be "
                          "read; install the Debian packages fonts-ipafont-gothic and "
                          "fonts-ipafont-mincho");
}
