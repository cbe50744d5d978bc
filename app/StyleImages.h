// Pictures that Qt's styles read from Qt's own resources, put ready by the program in the way
// that costs least.
#pragma once

#include <QImage>
#include <QImageReader>
#include <QString>

// The group-box frame of the Fusion style. The style asks for it by file name, and Qt's image
// reader then offers the file to every installed image-format plugin (loading each of them, with
// libjpeg and the like) before its built-in PNG reader takes it. The program leaves the picture
// in QPixmapCache under the key that QPixmap's loading by file name looks up, so the style finds
// it there: the pixels compiled in at build time (app/EmbedStyleFrame.cpp) while Qt's file is the
// one they came from, else as the built-in reader alone reads the file. Nothing to do under any
// other style. Call it once the application object stands, before the first paint.
void PreloadStyleImages();

inline const QString GroupBoxFramePath =
    QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png");

// A PNG file as Qt's built-in reader reads it, with no plugin asked.
inline QImage ReadStylePicture(const QString &path) {
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

// The key under which QPixmap's loading of a file by its name finds a picture in QPixmapCache,
// Qt's own and not public (see docs/workarounds.md, entry W13):
// "qt_pixmap", the absolute path, then the file's time, its size and the pixmap type, each as the
// hexadecimal digits of its bytes in memory order, low nibble first.
QString PixmapFileCacheKey(const QString &path);
