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

#include <X11/extensions/Xrandr.h>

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

// What the screen shows of the board's frame in the window's device pixels (the window's pixels
// row by row, its device width given), where the board meets the panels: the black edge must be
// as wide on every side as one logical pixel rounds to, inside it teal, and the rows on either
// side of the board the panels' own, a neutral light grey or white (not the backing store's black
// nor a colour left from before). The board's rows are those that Qt gives its widget, from
// round(57 x ratio) up to round(414 x ratio). Empty when all is right; else what is wrong, with
// the four edges' widths and the colours of a wrong row beside the board.
std::string FrameFaults(const std::vector<std::uint32_t> &window, int width, double ratio) {
    auto device = [ratio](int logical) { return static_cast<int>(std::lround(logical * ratio)); };
    const int top = device(ImageTop), bottom = device(ImageTop + BoardHeight);
    const int edge = std::max(1, device(1));
    const int height = width > 0 ? static_cast<int>(window.size()) / width : 0;
    if (width != device(BoardWidth) || height <= bottom)
        return "the window is " + std::to_string(width) + " x " + std::to_string(height) +
               " device pixels, not the ratio's " + std::to_string(device(BoardWidth));
    auto at = [&](int x, int y) {
        return window[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    };
    auto run = [&](int x, int y, int dx, int dy) {
        int length = 0;
        for (; x >= 0 && x < width && y >= top && y < bottom && at(x, y) == Black; x += dx, y += dy)
            ++length;
        return length;
    };
    std::ostringstream faults;
    // The edge and the teal inside it, all along each side.
    int wrong = 0;
    std::string first;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < width; ++x) {
            const int inward = std::min({x, width - 1 - x, y - top, bottom - 1 - y});
            if (inward > edge)
                continue;
            const std::uint32_t expected = inward < edge ? Black : Teal;
            if (at(x, y) != expected && wrong++ == 0)
                first = " (the first at device " + std::to_string(x) + "," + std::to_string(y) +
                        ": " + Hex(at(x, y)) + " where " + Hex(expected) + " belongs)";
        }
    if (wrong > 0)
        faults << wrong << " pixels of the edge or of the teal inside it are wrong" << first
               << "\n";
    // The board's first and last rows, all black: where one is not, the colours it shows.
    for (const int y : {top, bottom - 1}) {
        std::map<std::uint32_t, int> colours;
        for (int x = 0; x < width; ++x)
            ++colours[at(x, y)];
        if (colours.size() == 1 && colours.begin()->first == Black)
            continue;
        faults << "device row " << y << ", the board's " << (y == top ? "first" : "last")
               << ", shows:";
        for (const auto &[colour, count] : colours)
            faults << " " << count << " " << Hex(colour);
        faults << "\n";
    }
    // The panels' rows beside the board.
    for (const int y : {top - 1, bottom}) {
        std::map<std::uint32_t, int> colours;
        int foreign = 0;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = at(x, y);
            const int r = int(pixel >> 16 & 0xFF), g = int(pixel >> 8 & 0xFF),
                      b = int(pixel & 0xFF);
            ++colours[pixel];
            if (r != g || g != b || r < 100)
                ++foreign;
        }
        if (foreign == 0)
            continue;
        faults << "device row " << y << (y < top ? ", above the board" : ", under the board")
               << ", holds " << foreign << " pixels that no panel paints:";
        for (const auto &[colour, count] : colours)
            faults << " " << count << " " << Hex(colour);
        faults << "\n";
    }
    if (faults.tellp() == 0)
        return {};
    const int midX = width / 2, midY = (top + bottom) / 2;
    return faults.str() + "edges: top " + std::to_string(run(midX, top, 0, 1)) + ", bottom " +
           std::to_string(run(midX, bottom - 1, 0, -1)) + ", left " +
           std::to_string(run(0, midY, 1, 0)) + ", right " +
           std::to_string(run(width - 1, midY, -1, 0)) + " (each should be " +
           std::to_string(edge) + "), board rows " + std::to_string(top) + " to " +
           std::to_string(bottom - 1);
}

// What is wrong with the board's frame as the screen shows the game's window now.
std::string ShownFrameFaults(TXConnection &server, Window window, double ratio) {
    const auto [left, top] = server.Origin(window);
    const XWindowAttributes attributes = server.Attributes(window);
    return FrameFaults(server.ScreenPixels(left, top, attributes.width, attributes.height),
                       attributes.width, ratio);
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
        ASSERT_NO_FATAL_FAILURE(TRealProgram::SetUp());
        // Room for the window at ratio 3 (1989 x 1443 device pixels). Without -noreset an Xvfb
        // drops its root window's properties, Xft.dpi among them, whenever its last client leaves.
        ASSERT_NO_FATAL_FAILURE(StartServerWithXTest("2200x1600x24", {"-noreset"}));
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
        ASSERT_NO_FATAL_FAILURE(StartGame(With(ChildEnvironment(display), scaling)));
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

    // Waits until the screen shows the board's frame as it should be where the board meets the
    // panels; on failure, what is wrong there.
    void ExpectFrame(const std::string &step) {
        std::string faults;
        WaitFor(
            [&] {
                faults = ShownFrameFaults(*server, mainWindow, ratio);
                return faults.empty();
            },
            2s);
        EXPECT_EQ(faults, "") << "at ratio " << ratio << ", " << step;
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

// The board's frame where it meets the panels, at start-up and after a game's start has drawn
// the whole board again: each edge as wide as the others, and every device row between the panels
// the board's.
TEST_P(ScreenAtRatio, TheFrameIsAlikeOnEverySideAndMeetsThePanels) {
    ProgramStartLayout();
    ExpectShown("start-up");
    ExpectFrame("start-up");
    BeginGame();
    server->Focus(mainWindow);
    server->Key(XK_b, true);
    ExpectShown("after Alt+B");
    ExpectFrame("after Alt+B");
}

INSTANTIATE_TEST_SUITE_P(Ratios, ScreenAtRatio,
                         ::testing::Values(TScale{1.0}, TScale{1.25}, TScale{1.5}, TScale{1.75},
                                           TScale{2.0}, TScale{3.0}, TScale{1.25, true},
                                           TScale{1.5, true}, TScale{1.75, true}),
                         TCaseName{[](const TScale &scale) {
                             return RatioName(scale.ratio) +
                                    (scale.fromXftDpi ? "_FromXftDpi" : "");
                         }});

// Two monitors side by side on one X screen, as a desktop with two of them has (RandR's
// monitors, which Qt's X platform takes for its screens), each with a scale factor of its own
// (QT_SCREEN_SCALE_FACTORS, in the monitors' order). The game starts on the first; the test moves
// its window onto the second and back, as a player drags it, and reads the board's frame and every
// cell from the screen after each move: nothing of what the other ratio painted may stay, in the
// row under the board above all, which at 1.25 was no control's.
struct TTwoScreens : TNamedCase {
    double first, second;
};

class FrameAcrossScreens : public TRealProgram, public ::testing::WithParamInterface<TTwoScreens> {
protected:
    static constexpr int MonitorWidth = 1400, MonitorHeight = 1000;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(TRealProgram::SetUp());
        ASSERT_NO_FATAL_FAILURE(StartServerWithXTest(std::to_string(2 * MonitorWidth) + "x" +
                                                         std::to_string(MonitorHeight) + "x24",
                                                     {"-noreset"}));
        int event = 0, error = 0;
        ASSERT_TRUE(XRRQueryExtension(x, &event, &error)) << "Xvfb has no RandR extension";
        ASSERT_NO_FATAL_FAILURE(SetMonitors());
        std::ostringstream factors;
        factors << "QT_SCREEN_SCALE_FACTORS=" << GetParam().first << ";" << GetParam().second;
        ASSERT_NO_FATAL_FAILURE(
            StartGame(With(ChildEnvironment(display),
                           {factors.str(), "QT_SCALE_FACTOR", "QT_AUTO_SCREEN_SCALE_FACTOR",
                            "QT_ENABLE_HIGHDPI_SCALING", "QT_USE_PHYSICAL_DPI",
                            "QT_SCALE_FACTOR_ROUNDING_POLICY"})));
        ASSERT_TRUE(WindowShown()) << "the game's window did not appear\n" << err.Text();
    }

    // The screen's one output goes to the left monitor, the right one has none.
    void SetMonitors() {
        const Window root = DefaultRootWindow(x);
        XRRScreenResources *resources = XRRGetScreenResources(x, root);
        ASSERT_TRUE(resources && resources->noutput >= 1) << "Xvfb's RandR has no output";
        for (int side = 0; side < 2; ++side) {
            XRRMonitorInfo *monitor = XRRAllocateMonitor(x, side == 0 ? 1 : 0);
            monitor->name = XInternAtom(x, side == 0 ? "LEFT" : "RIGHT", False);
            monitor->x = side * MonitorWidth;
            monitor->y = 0;
            monitor->width = MonitorWidth;
            monitor->height = MonitorHeight;
            monitor->mwidth = 370;
            monitor->mheight = 265;
            if (side == 0)
                monitor->outputs[0] = resources->outputs[0];
            XRRSetMonitor(x, root, monitor);
            XRRFreeMonitors(monitor);
        }
        XRRFreeScreenResources(resources);
        XSync(x, False);
        int count = 0;
        XRRMonitorInfo *monitors = XRRGetMonitors(x, root, True, &count);
        XRRFreeMonitors(monitors);
        ASSERT_EQ(count, 2) << "the two monitors were not set";
    }

    // Moves the window onto a monitor, as no window manager stands between, and waits until it
    // has the ratio's device width there.
    void MoveTo(int monitor, double ratio) {
        XMoveWindow(x, mainWindow, monitor * MonitorWidth + 100, 100);
        XSync(x, False);
        const int width = static_cast<int>(std::lround(BoardWidth * ratio));
        ASSERT_TRUE(WaitFor(
            [&] {
                const auto [left, top] = server->Origin(mainWindow);
                return server->Attributes(mainWindow).width == width &&
                       left >= monitor * MonitorWidth && left < (monitor + 1) * MonitorWidth;
            },
            StepTimeout))
            << "the window did not take the ratio " << ratio << " on monitor " << monitor;
    }

    // Waits until the screen shows the board of the model and its frame, every device pixel of
    // both, at a ratio.
    void ExpectBoard(double ratio, const std::string &step) {
        const TDeviceBoard board(ratio);
        std::string frame;
        TScreenFaults faults;
        WaitFor(
            [&] {
                frame = ShownFrameFaults(*server, mainWindow, ratio);
                const auto [left, top] = server->Origin(mainWindow);
                faults = Faults(server->ScreenPixels(left, top + board.Device(ImageTop),
                                                     board.Width(), board.Height()),
                                board);
                return frame.empty() && faults.Empty();
            },
            StepTimeout);
        EXPECT_EQ(frame, "") << step << ", at ratio " << ratio;
        EXPECT_TRUE(faults.Empty()) << step << ", at ratio " << ratio << ": " << faults.cells.size()
                                    << " cells hold pixels of another colour, " << faults.edgePixels
                                    << " pixels of the edge are not black";
    }
};

TEST_P(FrameAcrossScreens, NoPixelKeepsTheOtherRatiosColours) {
    const double first = GetParam().first, second = GetParam().second;
    ProgramStartLayout();
    ASSERT_EQ(server->Attributes(mainWindow).width, std::lround(BoardWidth * first))
        << "the game did not take the first monitor's ratio " << first;
    ExpectBoard(first, "at start-up on the first monitor");
    ASSERT_NO_FATAL_FAILURE(MoveTo(1, second));
    ExpectBoard(second, "moved onto the second monitor");
    ASSERT_NO_FATAL_FAILURE(MoveTo(0, first));
    ExpectBoard(first, "moved back");
}

INSTANTIATE_TEST_SUITE_P(Moves, FrameAcrossScreens,
                         ::testing::Values(TTwoScreens{{"From1_5To1_25"}, 1.5, 1.25},
                                           TTwoScreens{{"From1_25To1_75"}, 1.25, 1.75},
                                           TTwoScreens{{"From1To1_5"}, 1, 1.5}),
                         TCaseName());

} // namespace
