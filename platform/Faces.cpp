// The Japanese faces: their substitutes, and the check of them at start-up.
#include "Faces.h"

#include <QFont>
#include <QStringList>

#include <array>

#if VORBIK_FONTCONFIG
#include <fontconfig/fontconfig.h>
#else
#include <QFontDatabase>
#endif

namespace {

struct TSubstitutes {
    QString name;
    QStringList faces;
};

// The names the window's fonts ask for, and the faces that stand in for them, in order.
const std::array<TSubstitutes, 2> &Substitutes() {
    static const std::array<TSubstitutes, 2> substitutes{{
        {QStringLiteral("MSゴシック"),
         {QStringLiteral("IPAGothic"), QStringLiteral("IPAゴシック"),
          QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("ＭＳ ゴシック"),
          QStringLiteral("MS Gothic"), QStringLiteral("Hiragino Sans")}},
        {QStringLiteral("MS明朝"),
         {QStringLiteral("IPAMincho"), QStringLiteral("IPA明朝"),
          QStringLiteral("Noto Serif CJK JP"), QStringLiteral("ＭＳ 明朝"),
          QStringLiteral("MS Mincho"), QStringLiteral("Hiragino Mincho ProN")}},
    }};
    return substitutes;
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
    for (const auto &[name, faces] : Substitutes())
        QFont::insertSubstitutions(name, faces);
}

QString MissingFacesLine() {
    for (const auto &[name, faces] : Substitutes())
        for (const QString &face : faces)
            if (FaceInstalled(face))
                return {};
    return QStringLiteral("no Japanese font is installed, so the captions and the board cannot be "
                          "read; install the Debian packages fonts-ipafont-gothic and "
                          "fonts-ipafont-mincho");
}
