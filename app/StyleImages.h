// Pictures that Qt's styles read from Qt's own resources, put ready by the program in the way
// that costs least.
#pragma once

#include <QImage>
#include <QImageReader>
#include <QString>

// Puts Fusion's group-box frame where the style's loading by file name finds it, so that no
// image-format plugin is loaded for it (see docs/workarounds.md, entry W13): the pixels compiled
// in while Qt's file is the one they came from, else the file as Qt's built-in reader reads it.
// Call it once the application object stands, before the first paint.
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
