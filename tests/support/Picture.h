// The board as a picture of letters, one per cell and a line per row, by the colour the board
// image shows in each cell: Y yellow (hidden), L lime (marked), R red (hit), A aqua (opened),
// T teal (outside the area), ? anything else. The picture the model calls for and the picture
// read off an image compare as text, so a failure shows where they differ.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The letter of a colour given as 0xRRGGBB.
char ColourLetter(std::uint32_t colour);

// The picture the model calls for: each cell's CellColour.
std::string ModelPicture();

// The picture an image shows, where pixelAt(x, y) gives the colour (0xRRGGBB) at logical pixel
// (x, y) of the board image. Read at each area cell's top-left pixel, where its colour begins,
// and outside the area at the cell's centre, clear of the image's black edge.
std::string ShownPicture(const std::function<std::uint32_t(int x, int y)> &pixelAt);
