// The style pictures put ready.
#include "StyleImages.h"

#include "StyleFrame.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyle>

#include <cstdint>

namespace {

// The digits of a value's bytes in memory order, each byte's low nibble first.
template <typename T> void AppendBytesInHex(QString &to, T value) {
    static constexpr char16_t digits[] = u"0123456789abcdef";
    const auto *bytes = reinterpret_cast<const unsigned char *>(&value);
    for (std::size_t i = 0; i < sizeof value; ++i) {
        to += QChar(digits[bytes[i] & 0xf]);
        to += QChar(digits[bytes[i] >> 4]);
    }
}

} // namespace

QString PixmapFileCacheKey(const QString &path) {
    const QFileInfo info(path);
    QString key = QStringLiteral("qt_pixmap") + info.absoluteFilePath();
    AppendBytesInHex(key, static_cast<std::uint32_t>(info.lastModified().toSecsSinceEpoch()));
    AppendBytesInHex(key, static_cast<std::uint64_t>(info.size()));
    AppendBytesInHex(key, std::uint32_t{0}); // a plain pixmap, not a bitmap
    return key;
}

// See docs/workarounds.md, entry W13.
void PreloadStyleImages() {
    if (QApplication::style()->name() != QLatin1String("fusion"))
        return;
    const QFileInfo file(GroupBoxFramePath);
    const bool compiledIn = file.size() == groupBoxFrameFileSize &&
                            file.lastModified().toSecsSinceEpoch() == groupBoxFrameFileTime;
    const QImage frame = compiledIn
                             ? QImage(reinterpret_cast<const uchar *>(groupBoxFramePixels),
                                      groupBoxFrameWidth, groupBoxFrameHeight, groupBoxFrameFormat)
                             : ReadStylePicture(GroupBoxFramePath);
    if (!frame.isNull())
        QPixmapCache::insert(PixmapFileCacheKey(GroupBoxFramePath), QPixmap::fromImage(frame));
}
