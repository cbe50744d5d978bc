// A build tool: writes PNG icons as a C++ header of pixel arrays, so that the program builds its
// window icons from memory, with no image file, image reader or format plugin at start-up.
// Each picture becomes an array of 32-bit premultiplied ARGB pixels, row after row, the layout
// of QImage::Format_ARGB32_Premultiplied, and windowIconPictures lists them with their sizes.
//
// usage: embed_icons OUTPUT.h SQUARE.png...
#include "PixelArray.h"

#include <QImage>
#include <QString>

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char *argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: embed_icons OUTPUT.h SQUARE.png...\n");
        return 2;
    }
    std::ofstream out(argv[1]);
    out << "// Written by embed_icons from the icon theme's PNGs.\n#include <cstdint>\n\n";
    std::string list;
    for (int file = 2; file < argc; ++file) {
        const QImage image = QImage(QString::fromLocal8Bit(argv[file]))
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (image.isNull() || image.width() != image.height()) {
            std::fprintf(stderr, "embed_icons: %s is not a square image\n", argv[file]);
            return 1;
        }
        const std::string name = "iconPixels" + std::to_string(file - 1);
        WritePixelArray(out, name, image);
        list += "    {" + std::to_string(image.width()) + ", " + name + "},\n";
    }
    out << "\nstruct TIconPicture {\n    int size;\n    const std::uint32_t *pixels;\n};\n"
        << "constexpr TIconPicture windowIconPictures[] = {\n"
        << list << "};\n";
    out.close();
    return out ? 0 : 1;
}
