// Board pictures as text.
#include "Picture.h"

#include "Board.h"
#include "BoardInvariants.h"

char ColourLetter(std::uint32_t colour) {
    switch (colour) {
    case 0xFFFF00:
        return 'Y';
    case 0x00FF00:
        return 'L';
    case 0xFF0000:
        return 'R';
    case 0x00FFFF:
        return 'A';
    case 0x008080:
        return 'T';
    default:
        return '?';
    }
}

namespace {

std::string EachCell(const std::function<char(int row, int column)> &letter) {
    std::string picture;
    for (int row = 0; row < BoardRows; ++row) {
        for (int column = 0; column < BoardCols; ++column)
            picture += letter(row, column);
        picture += '\n';
    }
    return picture;
}

} // namespace

std::string ModelPicture() {
    return EachCell([](int row, int column) { return ColourLetter(CellColour(row, column)); });
}

std::string ShownPicture(const std::function<std::uint32_t(int x, int y)> &pixelAt) {
    return EachCell([&](int row, int column) {
        const int offset = InArea(row, column) ? 0 : CellSize / 2;
        return ColourLetter(pixelAt(column * CellSize + offset, row * CellSize + offset));
    });
}
