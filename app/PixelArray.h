// For the build tools that compile pictures into the program: a picture of 32-bit pixels written
// as a C++ array, row after row, eight pixels to a line.
#pragma once

#include <QImage>

#include <cstdio>
#include <ostream>
#include <string>

inline void WritePixelArray(std::ostream &out, const std::string &name, const QImage &image) {
    out << "constexpr std::uint32_t " << name << "[] = {";
    char pixel[24];
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            std::snprintf(pixel, sizeof pixel, "%s0x%08x,", x % 8 ? " " : "\n    ",
                          static_cast<unsigned>(line[x]));
            out << pixel;
        }
    }
    out << "\n};\n";
}
