// What the player sees at every device pixel ratio: the real program under an Xvfb of the test's
// own at a Qt scale factor (and at 1.5 by the X resources' Xft.dpi too, as a desktop sets it),
// driven by XTest and read back from the X server's screen, as a screenshot takes it (not painted
// afresh by the test). At each ratio, after the start-up board, after the start of a game and after
// single cells redrawn by clicks, every device pixel of the board must be what the board's bitmap
// holds there: each cell's rectangle of device pixels, between the roundings of its edges' window
// coordinates, nothing but the cell's colour and the ink of its character; teal outside the play
// area; the black edge as wide on every side as one logical pixel rounds to. The board fills the
// device rows that Qt gives its widget, from round(57 x ratio) up to round(414 x ratio), where the
// bottom panel begins.
#include "BoardFixture.h"
#include "BoardInvariants.h"
#include "Handlers.h"
#include "Picture.h"

#include <gtest/gtest.h>

// After GoogleTest, whose names X11's macros (None) would replace.
#include "RealProgram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int ImageTop = 57;                      // the board image's top in the window
constexpr int BoardWidth = BoardCols * CellSize;  // 663
constexpr int BoardHeight = BoardRows * CellSize; // 357
constexpr std::uint32_t Teal = 0x008080, Black = 0;

// How far a channel of an antialiased glyph pixel may stray from the blend of the background
// towards the black text.
constexpr int InkTolerance = 24;

std::string Hex(std::uint32_t colour) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", colour);
    return text;
}

// Whether a pixel is the background, or black ink blended into it: every channel the same
// fraction of the background's, within the tolerance.
bool BackgroundOrInk(std::uint32_t pixel, std::uint32_t background) {
    const int p[3] = {int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF)};
    const int b[3] = {int(background >> 16 & 0xFF), int(background >> 8 & 0xFF),
                      int(background & 0xFF)};
    double share = 0;
    int lit = 0;
    for (int i = 0; i < 3; ++i)
        if (b[i] > 0) {
            share += double(p[i]) / b[i];
            ++lit;
        }
    share /= lit;
    for (int i = 0; i < 3; ++i)
        if (std::abs(p[i] - share * b[i]) > InkTolerance)
            return false;
    return true;
}

// The board's device geometry at a ratio, stated in the window's coordinates as Qt rounds the
// widgets' edges: window coordinate v falls on device pixel round(v * ratio), a column x of the
// board is window column x, a row y window row 57 + y; positions here are counted from the
// board's first device row and column.
class TDeviceBoard {
public:
    explicit TDeviceBoard(double deviceRatio) : ratio(deviceRatio) {
        for (int c = 0; c <= BoardCols; ++c)
            columns.push_back(Device(c * CellSize));
        for (int r = 0; r <= BoardRows; ++r)
            rows.push_back(Device(ImageTop + r * CellSize) - Device(ImageTop));
    }
    int Device(int logical) const { return static_cast<int>(std::lround(logical * ratio)); }
    // The device pixels of the board.
    int Width() const { return columns.back(); }
    int Height() const { return rows.back(); }
    // The width of the black edge on every side: one logical pixel, rounded.
    int Edge() const { return std::max(1, Device(1)); }
    // The cell whose device rectangle holds a device pixel.
    int Column(int x) const { return Cell(columns, x); }
    int Row(int y) const { return Cell(rows, y); }
    std::pair<int, int> Columns(int column) const { return {columns[column], columns[column + 1]}; }
    std::pair<int, int> Rows(int row) const { return {rows[row], rows[row + 1]}; }
    bool OnEdge(int x, int y) const {
        return x < Edge() || y < Edge() || x >= Width() - Edge() || y >= Height() - Edge();
    }

private:
    static int Cell(const std::vector<int> &edges, int at) {
        return static_cast<int>(std::upper_bound(edges.begin(), edges.end(), at) - edges.begin()) -
               1;
    }
    double ratio;
    std::vector<int> columns, rows;
};

// What is wrong with a picture of the board's device pixels, against the model: the cells
// (row, column) whose rectangles hold a pixel that is neither their colour nor ink in it, and
// the edge's pixels that are not black, each with its first wrong pixel.
struct TScreenFaults {
    std::map<std::pair<int, int>, std::string> cells;
    std::string edge;
    int edgePixels = 0;
    bool Empty() const { return cells.empty() && edgePixels == 0; }
};

TScreenFaults Faults(const std::vector<std::uint32_t> &pixels, const TDeviceBoard &board) {
    TScreenFaults faults;
    if (pixels.size() != static_cast<std::size_t>(board.Width()) * board.Height()) {
        faults.edge = "the screen could not be read";
        faults.edgePixels = 1;
        return faults;
    }
    for (int y = 0; y < board.Height(); ++y)
        for (int x = 0; x < board.Width(); ++x) {
            const std::uint32_t pixel =
                pixels[static_cast<std::size_t>(y) * board.Width() + static_cast<std::size_t>(x)];
            auto where = [&] {
                return " at device " + std::to_string(x) + "," + std::to_string(y) + ": " +
                       Hex(pixel);
            };
            if (board.OnEdge(x, y)) {
                if (pixel != Black && faults.edgePixels++ == 0)
                    faults.edge = "the black edge" + where();
                continue;
            }
            const int row = board.Row(y), column = board.Column(x);
            const std::uint32_t colour = CellColour(row, column);
            const bool right =
                InArea(row, column) ? BackgroundOrInk(pixel, colour) : pixel == colour;
            if (!right && !faults.cells.contains({row, column}))
                faults.cells[{row, column}] = where() + " in a cell of " + Hex(colour);
        }
    return faults;
}

// The widths of the four black lines, measured across the middle of each side.
std::string EdgeWidths(const std::vector<std::uint32_t> &pixels, const TDeviceBoard &board) {
    if (pixels.size() != static_cast<std::size_t>(board.Width()) * board.Height())
        return "(no picture)";
    auto at = [&](int x, int y) {
        return pixels[static_cast<std::size_t>(y) * board.Width() + static_cast<std::size_t>(x)];
    };
    auto run = [&](int x, int y, int dx, int dy) {
        int length = 0;
        while (x >= 0 && y >= 0 && x < board.Width() && y < board.Height() && at(x, y) == Black) {
            ++length;
            x += dx;
            y += dy;
        }
        return length;
    };
    const int midX = board.Width() / 2, midY = board.Height() / 2;
    std::ostringstream text;
    text << "top " << run(midX, 0, 0, 1) << ", bottom " << run(midX, board.Height() - 1, 0, -1)
         << ", left " << run(0, midY, 1, 0) << ", right " << run(board.Width() - 1, midY, -1, 0)
         << " (each should be " << board.Edge() << ")";
    return text.str();
}

// The ratio's name for the test and the files it leaves: 1.25 as 1_25.
std::string RatioName(double ratio) {
    std::ostringstream text;
    text << ratio;
    std::string name = text.str();
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
}

// A ratio, given to the game by QT_SCALE_FACTOR or, as an X11 desktop's scaling gives it, by the
// X resources' Xft.dpi (96 dots per inch for each unit: 144 at 150 %).
struct TScale {
    double ratio;
    bool fromXftDpi = false;
};

std::ostream &operator<<(std::ostream &out, const TScale &scale) {
    return out << scale.ratio << (scale.fromXftDpi ? " by Xft.dpi" : " by QT_SCALE_FACTOR");
}

class ScreenAtRatio : public TRealProgram, public ::testing::WithParamInterface<TScale> {
protected:
    double ratio = GetParam().ratio;
    TDeviceBoard board{ratio};
    int boardLeft = 0, boardTop = 0; // the board's top-left device pixel on the screen

    void SetUp() override {
        TRealProgram::SetUp();
        if (HasFatalFailure())
            return;
        // Room for the window at ratio 3 (1989 x 1443 device pixels).
        StartServerWithXTest("2200x1600x24");
        if (HasFatalFailure())
            return;
        std::ostringstream factor;
        factor << ratio;
        std::vector<std::string> scaling = {"QT_SCALE_FACTOR",
                                            "QT_SCREEN_SCALE_FACTORS",
                                            "QT_AUTO_SCREEN_SCALE_FACTOR",
                                            "QT_ENABLE_HIGHDPI_SCALING",
                                            "QT_USE_PHYSICAL_DPI",
                                            "QT_SCALE_FACTOR_ROUNDING_POLICY"};
        if (GetParam().fromXftDpi) {
            const std::string resources =
                "Xft.dpi:\t" + std::to_string(std::lround(96 * ratio)) + "\n";
            XChangeProperty(x, DefaultRootWindow(x), XA_RESOURCE_MANAGER, XA_STRING, 8,
                            PropModeReplace,
                            reinterpret_cast<const unsigned char *>(resources.data()),
                            static_cast<int>(resources.size()));
            XSync(x, False);
        } else {
            scaling.front() = "QT_SCALE_FACTOR=" + factor.str();
        }
        StartGame(With(ChildEnvironment(display), scaling));
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(WindowShown()) << "the game's window did not appear\n" << err.Text();
        // The window's device size shows the ratio that the game took.
        ASSERT_EQ(server->Attributes(mainWindow).width, board.Width())
            << "the game did not take the ratio " << ratio;
        const auto [left, top] = server->Origin(mainWindow);
        boardLeft = left;
        boardTop = top + board.Device(ImageTop);
    }

    std::vector<std::uint32_t> Shown() {
        return server->ScreenPixels(boardLeft, boardTop, board.Width(), board.Height());
    }

    // Waits until the screen shows the model's board, read at one device pixel inside each cell,
    // then until every device pixel is right; on failure, the cells that are not, and the edge.
    // The cells named in `watched` are counted apart, as those that a step redrew alone.
    void ExpectShown(const std::string &step, const std::set<std::pair<int, int>> &watched = {}) {
        const std::string expected = ModelPicture();
        std::string picture;
        WaitFor(
            [&] {
                const std::vector<std::uint32_t> pixels = Shown();
                if (pixels.size() != static_cast<std::size_t>(board.Width()) * board.Height())
                    return false;
                picture = ShownPicture([&](int lx, int ly) {
                    const int dx = board.Device(lx) + 1, dy = board.Device(ly) + 1;
                    return pixels[static_cast<std::size_t>(dy) * board.Width() +
                                  static_cast<std::size_t>(dx)];
                });
                return picture == expected;
            },
            StepTimeout);
        ASSERT_EQ(picture, expected) << step << ": the board shown is not the model's";
        std::vector<std::uint32_t> pixels;
        TScreenFaults faults;
        WaitFor(
            [&] {
                pixels = Shown();
                faults = Faults(pixels, board);
                return faults.Empty();
            },
            2s);
        KeepScreenshot(step);
        if (faults.Empty())
            return;
        std::ostringstream report;
        int watchedFaults = 0;
        for (const auto &[cell, fault] : faults.cells)
            watchedFaults += watched.contains(cell) ? 1 : 0;
        report << "at ratio " << ratio << ", " << step << ": " << faults.cells.size()
               << " cells hold pixels of another colour";
        if (!watched.empty())
            report << " (" << watchedFaults << " of the " << watched.size()
                   << " cells redrawn alone)";
        report << ", " << faults.edgePixels << " pixels of the edge are not black; edges "
               << EdgeWidths(pixels, board) << "\n";
        if (!faults.edge.empty())
            report << "  " << faults.edge << "\n";
        int listed = 0;
        for (const auto &[cell, fault] : faults.cells) {
            if (++listed > 20)
                break;
            const auto [left, right] = board.Columns(cell.second);
            const auto [top, bottom] = board.Rows(cell.first);
            report << "  cell " << cell.first << "," << cell.second << " (device columns " << left
                   << " to " << right - 1 << ", rows " << top << " to " << bottom - 1 << ")"
                   << fault << "\n";
        }
        ADD_FAILURE() << report.str();
    }

    // With VORBIK_SCREENSHOTS naming a folder, the window as the screen shows it is left there
    // (a PPM for each ratio and step), to look at by eye.
    void KeepScreenshot(const std::string &step) {
        const char *folder = std::getenv("VORBIK_SCREENSHOTS");
        if (!folder || !*folder)
            return;
        const auto [left, top] = server->Origin(mainWindow);
        const XWindowAttributes attributes = server->Attributes(mainWindow);
        const std::vector<std::uint32_t> pixels =
            server->ScreenPixels(left, top, attributes.width, attributes.height);
        std::string name = step;
        std::replace(name.begin(), name.end(), ' ', '-');
        std::ofstream file(std::string(folder) + "/ratio-" + RatioName(ratio) + "-" + name + ".ppm",
                           std::ios::binary);
        file << "P6\n" << attributes.width << " " << attributes.height << "\n255\n";
        for (const std::uint32_t pixel : pixels)
            file << char(pixel >> 16 & 0xFF) << char(pixel >> 8 & 0xFF) << char(pixel & 0xFF);
    }

    // A click of a button at the middle of a cell on the screen, which the model has taken
    // already; then a wait until the screen shows the cell's new colour, so that each click's
    // cell is repainted alone rather than in one repaint of many.
    void Click(std::pair<int, int> cell, unsigned int button) {
        const auto [row, column] = cell;
        const int cx = boardLeft + static_cast<int>((column * CellSize + CellSize / 2.0) * ratio);
        const int cy = boardTop + static_cast<int>((row * CellSize + CellSize / 2.0) * ratio);
        server->Click(cx, cy, button);
        const int left = boardLeft + board.Columns(column).first + 1;
        const int top = boardTop + board.Rows(row).first + 1;
        WaitFor(
            [&] {
                const std::vector<std::uint32_t> pixel = server->ScreenPixels(left, top, 1, 1);
                return !pixel.empty() && pixel.front() == CellColour(row, column);
            },
            5s);
    }
};

TEST_P(ScreenAtRatio, EveryCellShowsItsBitmapRectangle) {
    ProgramStartLayout();
    ExpectShown("start-up");

    BeginGame();
    server->Focus(mainWindow);
    server->Key(XK_b, true);
    ExpectShown("after Alt+B");

    // Right clicks on hidden cells picked at random, mines or not (each redraws its one cell
    // lime), and left clicks on mine-free hidden cells with a mine around them (aqua, no
    // cascade), each shown before the next; the game goes on.
    std::vector<std::pair<int, int>> hidden = HiddenCells(true), safe;
    for (const auto &cell : HiddenCells(false)) {
        hidden.push_back(cell);
        if (Board[cell.first][cell.second].Adjacent > 0)
            safe.push_back(cell);
    }
    std::mt19937 random(23);
    std::shuffle(hidden.begin(), hidden.end(), random);
    std::shuffle(safe.begin(), safe.end(), random);
    std::set<std::pair<int, int>> redrawn;
    for (const auto &cell : hidden) {
        if (redrawn.size() == 14)
            break;
        BoardPress(static_cast<std::uint8_t>(cell.first), static_cast<std::uint8_t>(cell.second),
                   mbRight);
        Click(cell, Button3);
        redrawn.insert(cell);
    }
    int left = 0;
    for (const auto &cell : safe) {
        if (left == 4)
            break;
        if (redrawn.contains(cell))
            continue;
        BoardPress(static_cast<std::uint8_t>(cell.first), static_cast<std::uint8_t>(cell.second),
                   mbLeft);
        Click(cell, Button1);
        redrawn.insert(cell);
        ++left;
    }
    ASSERT_EQ(StageShown(), TBoardStage::Game);
    ExpectShown("after clicks", redrawn);
}

INSTANTIATE_TEST_SUITE_P(Ratios, ScreenAtRatio,
                         ::testing::Values(TScale{1.0}, TScale{1.25}, TScale{1.5}, TScale{1.75},
                                           TScale{2.0}, TScale{3.0}, TScale{1.5, true}),
                         [](const ::testing::TestParamInfo<TScale> &param) {
                             return RatioName(param.param.ratio) +
                                    (param.param.fromXftDpi ? "_FromXftDpi" : "");
                         });

} // namespace
