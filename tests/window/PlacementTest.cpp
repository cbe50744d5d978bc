// The window's place on screens of every size: the placement rule over a table of screens and
// scale factors, and the real window shown on a screen too small for its stored position.
#include "Placement.h"
#include "NamedCase.h"
#include "WindowFixture.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <cctype>
#include <ostream>
#include <string>

namespace {

// The window as the game shows it, frame included: 663 x 481 client pixels under a title bar
// and a thin border of a common window manager.
constexpr QSize Framed(663 + 2 * 4, 481 + 30 + 4);
constexpr QPoint Stored(192, 107);

struct TFitCase : TNamedCase {
    QSize screen;    // in device pixels
    int scale;       // the screen's scale factor
    int panelHeight; // a task bar along the bottom, in logical pixels
    QPoint expected;
};

class FitIntoAreaTable : public ::testing::TestWithParam<TFitCase> {};

TEST_P(FitIntoAreaTable, TheStoredPositionOrTheNearestThatFits) {
    const TFitCase &fit = GetParam();
    const QRect area(QPoint(0, 0), fit.screen / fit.scale - QSize(0, fit.panelHeight));
    const QPoint placed = FitIntoArea(Stored, Framed, area);
    EXPECT_EQ(placed, fit.expected);
    // On an axis where the window is no larger than the area, all of it is inside.
    if (Framed.width() <= area.width()) {
        EXPECT_GE(placed.x(), area.left());
        EXPECT_LE(placed.x() + Framed.width(), area.left() + area.width());
    }
    if (Framed.height() <= area.height()) {
        EXPECT_GE(placed.y(), area.top());
        EXPECT_LE(placed.y() + Framed.height(), area.top() + area.height());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, FitIntoAreaTable,
    ::testing::Values(
        // Ordinary screens: the stored position.
        TFitCase{"1024x768", {1024, 768}, 1, 0, Stored},
        TFitCase{"1920x1080", {1920, 1080}, 1, 40, Stored},
        TFitCase{"2560x1440 at scale 2", {2560, 1440}, 2, 0, Stored},
        TFitCase{"exactly wide and high enough", {192 + 671, 107 + 515}, 1, 0, Stored},
        // Too small for the stored position, large enough for the window: moved in by the least
        // amount, on one axis or both.
        TFitCase{"800x600", {800, 600}, 1, 0, {129, 85}},
        TFitCase{"1024x768 with a tall task bar", {1024, 768}, 1, 200, {192, 53}},
        TFitCase{"one pixel too narrow", {192 + 670, 768}, 1, 0, {191, 107}},
        TFitCase{"1280x1024 at scale 2", {1280, 1024}, 2, 0, {0, 0}},
        TFitCase{"1366x1100 at scale 2", {1366, 1100}, 2, 0, {12, 35}},
        // Smaller than the window: the top-left corner on the axis it overflows.
        TFitCase{"640x480", {640, 480}, 1, 0, {0, 0}},
        TFitCase{"640x1024", {640, 1024}, 1, 0, {0, 107}},
        TFitCase{"1024x480", {1024, 480}, 1, 0, {192, 0}},
        TFitCase{"800x600 at scale 3", {800, 600}, 3, 0, {0, 0}}),
    TCaseName());

// An area that does not start at the origin: a second screen, or a panel along the top or left.
TEST(FitIntoArea, AnAreaAwayFromTheOrigin) {
    EXPECT_EQ(FitIntoArea(Stored, Framed, QRect(1024, 0, 1920, 1080)), QPoint(1024, 107));
    EXPECT_EQ(FitIntoArea(Stored, Framed, QRect(0, 300, 1024, 768)), QPoint(192, 300));
    EXPECT_EQ(FitIntoArea(Stored, Framed, QRect(-1280, 0, 640, 480)), QPoint(-1280, 0));
    EXPECT_EQ(FitIntoArea({2000, 2000}, Framed, QRect(48, 32, 1024, 768)), QPoint(401, 285));
}

// The real window on the offscreen screen its test run is given (see tests/CMakeLists.txt): it
// ends where the rule puts it, whatever the size of the screen. The offscreen platform gives
// windows a frame of 2 device pixels on each side: 667 x 485 in all at scale 1, 665 x 483 at 2.
struct TScreenCase {
    QSize logical; // the screen's available area in logical pixels
    QPoint expected;
};
constexpr TScreenCase ScreenCases[] = {
    {{1024, 768}, Stored},    // an ordinary screen
    {{800, 600}, {133, 107}}, // moved left only
    {{640, 480}, {0, 0}},     // smaller than the window both ways
    {{640, 512}, {0, 29}},    // 1280 x 1024 at scale 2: narrower than the window, tall enough
};

TEST(WindowPlacement, TheShownWindowStandsWhereTheRulePutsIt) {
    const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
    const TScreenCase *found = nullptr;
    for (const TScreenCase &screenCase : ScreenCases)
        if (screenCase.logical == available)
            found = &screenCase;
    ASSERT_NE(found, nullptr) << "no expected position for a screen of " << available.width()
                              << " x " << available.height();
    TWindow window;
    EXPECT_EQ(window.form().frameGeometry().topLeft(), found->expected);
    EXPECT_EQ(window.form().size(), QSize(663, 481));
}

} // namespace
