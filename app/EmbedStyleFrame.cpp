// A build tool: writes the Fusion style's group-box frame, as Qt's built-in PNG reader reads it
// from Qt's resources, as a C++ header of pixels, with the size and time of the file it came
// from. The program then puts the picture where the style looks for it without decoding a PNG at
// start-up, as long as the Qt it runs with has that very file.
//
// usage: embed_style_frame OUTPUT.h (on any Qt platform; the build names the offscreen one)
#include "PixelArray.h"
#include "StyleImages.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <cstdio>
#include <fstream>

int main(int argc, char *argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: embed_style_frame OUTPUT.h\n");
        return 2;
    }
    // The frame is among Qt Widgets' resources, which the application object registers.
    QApplication application(argc, argv);
    const QImage image = ReadStylePicture(GroupBoxFramePath);
    if (image.isNull() || image.depth() != 32) {
        std::fprintf(stderr, "embed_style_frame: no 32-bit picture at %s\n",
                     qPrintable(GroupBoxFramePath));
        return 1;
    }
    const QFileInfo file(GroupBoxFramePath);
    std::ofstream out(argv[1]);
    out << "// Written by embed_style_frame from Qt's resources.\n#include <QImage>\n\n"
        << "#include <cstdint>\n\n"
        << "constexpr qint64 groupBoxFrameFileSize = " << file.size() << ";\n"
        << "constexpr qint64 groupBoxFrameFileTime = " << file.lastModified().toSecsSinceEpoch()
        << ";\n"
        << "constexpr int groupBoxFrameWidth = " << image.width() << ";\n"
        << "constexpr int groupBoxFrameHeight = " << image.height() << ";\n"
        << "constexpr auto groupBoxFrameFormat = static_cast<QImage::Format>("
        << static_cast<int>(image.format()) << ");\n";
    WritePixelArray(out, "groupBoxFramePixels", image);
    out.close();
    return out ? 0 : 1;
}
