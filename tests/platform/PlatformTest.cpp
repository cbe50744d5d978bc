// The platform wing's pure logic in-process, a table of rows each: the lines of a failed start and
// of a ratio that cannot show the window, the displays' names, Qt's words of a lost connection,
// the platform choice, the local X socket a display name reaches; and the session bus's sockets
// found, asked and set aside, against sockets of the test's own. No server is started: what Qt,
// the X server and the compositor do is pinned by the end-to-end tests.
#include "Bus.h"
#include "Choice.h"
#include "FailedStart.h"
#include "Messages.h"
#include "NamedCase.h"
#include "Screens.h"
#include "Wayland.h"
#include "X11.h"

#include <gtest/gtest.h>

#include <QSize>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

// Last: its macros (None, Bool) would change the names in GoogleTest's.
#include <X11/Xlib.h>

namespace {

// The environment variables given (NAME=value, or a bare NAME to remove) for the life of the
// object; what they were before afterwards.
class TEnvironment {
public:
    // Each variable is read and saved before it is changed, one after the other. A name given
    // twice is therefore saved twice, the second time with the value the first change gave it.
    explicit TEnvironment(const std::vector<std::string> &changes) {
        for (const std::string &change : changes) {
            // For a bare NAME, find gives npos, and substr(0, npos) is the whole text, so both
            // forms yield the name here.
            const std::string name = change.substr(0, change.find('='));
            const char *before = std::getenv(name.c_str());
            // The value is copied into a string at once, because the pointer from getenv may no
            // longer hold after the setenv or unsetenv below. A variable that was not set is saved
            // as nullopt, which is not the same as one set to nothing.
            saved.push_back({name, before ? std::optional<std::string>(before) : std::nullopt});
            // The '=' alone decides: "NAME=" sets the variable to an empty value, while "NAME"
            // removes it.
            if (change.find('=') == std::string::npos)
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), change.substr(change.find('=') + 1).c_str(), 1);
        }
    }
    ~TEnvironment() {
        // Going backwards matters when a name was given twice: the later entry holds a value set
        // by this object, and the earlier one, restored last, holds the real one.
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
    }
    // A copy would put the old values back a second time, at the end of its own life.
    TEnvironment(const TEnvironment &) = delete;
    TEnvironment &operator=(const TEnvironment &) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// The window's client size, as the program passes it.
const QSize Window(663, 481);

// What the line of a ratio must be: none, or one holding every word given.
struct TRatioRow : TNamedCase {
    // Passed as a number of its own beside the variables' texts, so a row can pair a ratio with a
    // text that says something else.
    double ratio;
    // The settings to blame, as NAME=value. Their number decides between "makes" and "make" and
    // between "unset it" and "unset them"; with none, the line speaks of the screen instead.
    QStringList variables;
    std::vector<QString> words; // none: the window can be shown
};

class RatioLineTable : public ::testing::TestWithParam<TRatioRow> {};

TEST_P(RatioLineTable, SaysWhyTheWindowCannotBeShownOrNothing) {
    const TRatioRow &row = GetParam();
    // The screen's name is the same for all rows, but a row whose variables are empty is the one
    // that expects to find it in the line.
    const QString line = RatioLine(QStringLiteral("HDMI-1"), row.ratio, Window, row.variables);
    if (row.words.empty()) {
        // A null QString equals an empty one, so either counts as no line.
        EXPECT_EQ(line, QString()) << line.toStdString();
        return;
    }
    // The words are looked for one by one, so the text between them and their order are left free;
    // a row fails once for each word that is missing.
    for (const QString &word : row.words)
        EXPECT_TRUE(line.contains(word))
            << "\"" << word.toStdString() << "\" missing from " << line.toStdString();
}

// Shared by rows whose ratio is not 49, so the sizes they expect, such as 32768 for 49.4232, have
// to come from the ratio and not from this text.
const QStringList Scale49{QStringLiteral("QT_SCALE_FACTOR=49")};
// The words for a ratio that is zero, negative, infinite or not a number, where no size in pixels
// could be given.
const QString NoWindow = QStringLiteral("at which no window can be shown");
constexpr double Nan = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// The limit is 32767 a side after rounding. At 49.43 the window is 663 x 49.43 = 32772.09 by 481 x
// 49.43 = 23775.83, hence 32772 x 23776. The ratio advised is the whole part of 32767 / 663 =
// 49.42. A font DPI counts against 96: 100000 / 96 = 1041.67, 49 x 96 = 4704, and 0.0864 / 96 =
// 0.0009.
INSTANTIATE_TEST_SUITE_P(
    Rows, RatioLineTable,
    ::testing::Values(
        // 663 x 49.4223 = 32766.98, which rounds to the largest side itself.
        TRatioRow{{"AtTheLargestSide"}, 49.4223, Scale49, {}},
        // 32767.58 rounds past it, though its whole part does not.
        TRatioRow{{"RoundedPastTheLargestSide"},
                  49.4232,
                  Scale49,
                  {"32768 x", "unset it or set a ratio of at most 49"}},
        TRatioRow{{"BeyondTheLargestSide"},
                  49.43,
                  {QStringLiteral("QT_SCALE_FACTOR=49.43")},
                  {"QT_SCALE_FACTOR=49.43 makes the device pixel ratio 49.43", "32772 x 23776",
                   "beyond the 32767 a side", "unset it or set a ratio of at most 49"}},
        // 481 x 0.0009 rounds to no pixel, 663 x 0.0009 to one.
        TRatioRow{{"TheShortSideBelowAPixel"}, 0.0009, Scale49, {"1 x 0 on the display"}},
        // 481 x 0.00151 = 0.73 rounds to a pixel.
        TRatioRow{{"TheShortSideRoundedToAPixel"}, 0.00151, Scale49, {}},
        TRatioRow{{"One"}, 1, {}, {}},
        TRatioRow{{"Zero"}, 0, Scale49, {NoWindow, "a positive ratio such as 1 or 2"}},
        TRatioRow{{"NegativeZero"}, -0.0, Scale49, {NoWindow}},
        TRatioRow{{"Negative"}, -1, Scale49, {NoWindow}},
        TRatioRow{{"NotANumber"}, Nan, Scale49, {NoWindow}},
        TRatioRow{{"Infinite"}, Inf, Scale49, {NoWindow}},
        TRatioRow{{"NoVariableSet"},
                  100,
                  {},
                  {"the screen \"HDMI-1\" has a device pixel ratio of 100",
                   "check the display's scale setting"}},
        TRatioRow{
            {"TwoVariables"},
            100,
            {QStringLiteral("QT_SCALE_FACTOR=10"), QStringLiteral("QT_SCREEN_SCALE_FACTORS=10")},
            {"QT_SCALE_FACTOR=10 and QT_SCREEN_SCALE_FACTORS=10 make the device pixel "
             "ratio 100",
             "unset them or set a ratio of at most 49"}},
        TRatioRow{{"AFontDpi"},
                  100000 / 96.0,
                  {QStringLiteral("QT_FONT_DPI=100000")},
                  {"QT_FONT_DPI=100000 makes the device pixel ratio 1041.67",
                   "unset it or set a DPI of at most 4704 (a ratio of 49)"}},
        TRatioRow{{"AFontDpiOfNoPixel"},
                  0.0009,
                  {QStringLiteral("QT_FONT_DPI=0.0864")},
                  {"a DPI such as 96 or 192"}}),
    TCaseName());

// The memory a ratio's pictures take, and the line when the game cannot have it.
TEST(PicturesMemory, TheBackingStoreAndTheBoardAtFourBytesAPixel) {
    // Two pictures of the window's size, at four bytes a pixel: 2 x 663 x 481 x 4 = 2551224 bytes.
    // The LL makes the whole product 64 bits wide.
    EXPECT_EQ(PicturesBytes(1, Window), 2LL * 663 * 481 * 4);
    // Each side is rounded before they are multiplied: 32765.46 gives 32765 and 23771.02 gives
    // 23771. The product, 6230854520 bytes, does not fit in 32 bits.
    EXPECT_EQ(PicturesBytes(49.42, Window), 2LL * 32765 * 23771 * 4);
    const QString line =
        MemoryLine(QStringLiteral("HDMI-1"), 49.42, Window, PicturesBytes(49.42, Window),
                   {QStringLiteral("QT_SCALE_FACTOR=49.42")});
    // The whole line is compared here, not words of it. Its MB are of 1024 x 1024 bytes:
    // 6230854520 / 1048576 = 5942.2, shown as 5942.
    EXPECT_EQ(line.toStdString(),
              "cannot open the game's window: QT_SCALE_FACTOR=49.42 makes the device pixel ratio "
              "49.42, at which its 663 x 481 pixels would take 32765 x 23771 on the display and "
              "5942 MB of memory for its pictures, more than the game can have; unset it or set a "
              "ratio such as 1 or 2");
}

// Qt's fatal message when no platform started, as Qt 6.4 to 6.11 give it (W7).
const QString QtFatal = QStringLiteral(
    "This application failed to start because no Qt platform plugin could be initialized. "
    "Reinstalling the application may fix this problem.\n\nAvailable platform plugins are: "
    "wayland-egl, minimal, linuxfb, offscreen, xcb, eglfs, vnc, vkkhrdisplay, minimalegl, "
    "wayland.\n");
// The same where Qt's Wayland plugins are not installed.
const QString QtFatalWithoutWayland = QStringLiteral(
    "This application failed to start because no Qt platform plugin could be initialized. "
    "Reinstalling the application may fix this problem.\n\nAvailable platform plugins are: "
    "minimal, linuxfb, offscreen, xcb, eglfs, vnc, vkkhrdisplay, minimalegl.\n");
// Here the list of available plugins is missing altogether, which must be told apart from a list
// that merely lacks the platform tried.
const QString QtFatalWithoutAny = QStringLiteral(
    "This application failed to start because no Qt platform plugin could be initialized. "
    "Reinstalling the application may fix this problem.\n");

struct TFailedStartRow : TNamedCase {
    // The text Qt stops with. Its list of available plugins is what tells a platform that is not
    // installed from one that failed.
    QString message;
    // The platforms tried, in the order in which their reasons must appear in the line.
    QStringList tried;
    // The whole value the user gave for the platform. It is filled in the row where that value
    // names no platform, since the line then quotes it.
    QString usersValue;
    std::vector<std::string> environment; // NAME=value, or a bare NAME unset
    std::string line;                     // after "cannot open the game's window: "
};

class FailedStartTable : public ::testing::TestWithParam<TFailedStartRow> {};

TEST_P(FailedStartTable, NamesEachPlatformsReasonOnce) {
    const TFailedStartRow &row = GetParam();
    // It must stand before the call and live past it, as the reasons depend on DISPLAY,
    // WAYLAND_DISPLAY and XDG_RUNTIME_DIR. A variable the row does not list keeps the value the
    // test was started with.
    const TEnvironment environment(row.environment);
    // Compared whole, so a reason given twice or in another order fails.
    EXPECT_EQ(FailedStartLine(row.message, row.tried, row.usersValue).toStdString(),
              "cannot open the game's window: " + row.line);
}

const QString Xcb = QStringLiteral("xcb"), Wl = QStringLiteral("wayland");
const std::string XcbOff = "Qt's X11 platform is not installed; install the Debian package "
                           "libqt6gui6";
// The same ten names as in QtFatal but in alphabetical order: the line sorts Qt's list rather than
// repeating it as it came.
const std::string Every = "eglfs, linuxfb, minimal, minimalegl, offscreen, vkkhrdisplay, vnc, "
                          "wayland, wayland-egl, xcb";

// Being installed is looked at before the connection: with DISPLAY=:0 and no xcb in Qt's list, the
// package is named and not the server. Platforms that fail for one reason, as wayland and
// wayland-egl do, share one sentence; different reasons are joined by "; and". A WAYLAND_DISPLAY
// that is a full path needs no runtime folder, so its absence is not blamed. Of a fatal message
// about something else, the first line is kept.
INSTANTIATE_TEST_SUITE_P(
    Rows, FailedStartTable,
    ::testing::Values(
        TFailedStartRow{{"NoDisplaySet"},
                        QtFatal,
                        {Xcb},
                        {},
                        {"DISPLAY"},
                        "no display is set (DISPLAY is empty); start the game from a desktop "
                        "session"},
        TFailedStartRow{{"NoServerAtTheDisplay"},
                        QtFatal,
                        {Xcb},
                        {},
                        {"DISPLAY=:917"},
                        "cannot connect to the display \":917\"; check that its X server runs "
                        "and accepts this user"},
        TFailedStartRow{{"TwoWaylandPlatformsOneReason"},
                        QtFatal,
                        {Wl, QStringLiteral("wayland-egl")},
                        {},
                        {"WAYLAND_DISPLAY=gone", "XDG_RUNTIME_DIR=/run/user/1000"},
                        "cannot connect to the Wayland display \"gone\"; check that its "
                        "compositor runs"},
        TFailedStartRow{{"AnUnknownNameThenX"},
                        QtFatal,
                        {QStringLiteral("nosuch"), Xcb},
                        {},
                        {"DISPLAY"},
                        "Qt has no platform \"nosuch\" (QT_QPA_PLATFORM names it; Qt has " + Every +
                            "); and no display is set (DISPLAY is empty); start the game from a "
                            "desktop session"},
        TFailedStartRow{{"WaylandWithoutARuntimeFolder"},
                        QtFatal,
                        {Wl},
                        {},
                        {"WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"},
                        "cannot connect to the Wayland display \"wayland-0\": XDG_RUNTIME_DIR, "
                        "the folder of its socket, is not set"},
        TFailedStartRow{{"WaylandByItsPathWithoutARuntimeFolder"},
                        QtFatal,
                        {Wl},
                        {},
                        {"WAYLAND_DISPLAY=/run/w", "XDG_RUNTIME_DIR"},
                        "cannot connect to the Wayland display \"/run/w\"; check that its "
                        "compositor runs"},
        TFailedStartRow{{"WaylandNotInstalled"},
                        QtFatalWithoutWayland,
                        {Wl},
                        {},
                        {"WAYLAND_DISPLAY"},
                        "Qt's Wayland platform, for the Wayland display \"wayland-0\", is not "
                        "installed; install the Debian package qt6-wayland"},
        TFailedStartRow{{"XNotInstalled"},
                        QStringLiteral("This application failed to start because no Qt platform "
                                       "plugin could be initialized.\n\nAvailable platform "
                                       "plugins are: minimal, offscreen.\n"),
                        {Xcb},
                        {},
                        {"DISPLAY=:0"},
                        XcbOff},
        TFailedStartRow{{"NoPlatformsAtAll"},
                        QtFatalWithoutAny,
                        {QStringLiteral("eglfs")},
                        {},
                        {},
                        "Qt finds none of its platforms; reinstall the Debian package libqt6gui6"},
        TFailedStartRow{{"InstalledButFailed"},
                        QtFatal,
                        {QStringLiteral("eglfs")},
                        {},
                        {},
                        "Qt's platform \"eglfs\" did not start; QT_LOGGING_RULES=\"qt.qpa.*=true\" "
                        "shows why"},
        TFailedStartRow{{"ANameListOfNothing"},
                        QtFatal,
                        {},
                        QStringLiteral(";;;"),
                        {},
                        "QT_QPA_PLATFORM=\";;;\" names no platform; unset it or name one of "
                        "Qt's: " +
                            Every},
        TFailedStartRow{{"AnotherFatalMessage"},
                        QStringLiteral("Cannot create window: no screens available\nmore"),
                        {Xcb},
                        {},
                        {},
                        "Qt stopped: Cannot create window: no screens available"}),
    TCaseName());

struct TDisplayNameRow : TNamedCase {
    bool wayland;
    std::vector<std::string> environment;
    // With its quotation marks, since they are part of the answer: a name is quoted, while "(none
    // named)" stands bare.
    const char *quoted;
};

class DisplayNameTable : public ::testing::TestWithParam<TDisplayNameRow> {};

TEST_P(DisplayNameTable, QuotedAsTheUserNamedIt) {
    // Kept in a variable so that it lasts through the call below; a temporary would restore the
    // environment before DisplayName reads it.
    const TEnvironment environment(GetParam().environment);
    EXPECT_EQ(DisplayName(GetParam().wayland).toStdString(), GetParam().quoted);
}

// The name is kept as the user wrote it, with the screen number of ":3.1" and the "unix" of
// "unix:3". With nothing set, Wayland falls back to its default name "wayland-0", while X has no
// default to show.
INSTANTIATE_TEST_SUITE_P(
    Rows, DisplayNameTable,
    ::testing::Values(TDisplayNameRow{{"X"}, false, {"DISPLAY=:3.1"}, "\":3.1\""},
                      TDisplayNameRow{{"XUnixN"}, false, {"DISPLAY=unix:3"}, "\"unix:3\""},
                      TDisplayNameRow{{"XNoneNamed"}, false, {"DISPLAY"}, "(none named)"},
                      TDisplayNameRow{{"Wayland"}, true, {"WAYLAND_DISPLAY=w-1"}, "\"w-1\""},
                      TDisplayNameRow{
                          {"WaylandNoneNamed"}, true, {"WAYLAND_DISPLAY"}, "\"wayland-0\""}),
    TCaseName());

struct TLossRow : TNamedCase {
    const char *message;
    // What each of the two checks must answer. Both false means a message that is not a lost
    // connection, such as an ordinary X error.
    bool x, wayland;
};

class LossMessageTable : public ::testing::TestWithParam<TLossRow> {};

// Both checks are put to every message, so that neither takes the other's words for its own. The
// words must open the message: the row that has them after "qt.qpa: " expects false from both.
TEST_P(LossMessageTable, KnowsQtsWordsOfABrokenConnection) {
    const QString message = QString::fromUtf8(GetParam().message);
    EXPECT_EQ(IsXLossMessage(message), GetParam().x);
    EXPECT_EQ(IsWaylandLossMessage(message), GetParam().wayland);
}

// Qt's words on 6.4, 6.8 and 6.11 (W4, W5).
INSTANTIATE_TEST_SUITE_P(
    Rows, LossMessageTable,
    ::testing::Values(
        TLossRow{
            {"XBroke"}, "The X11 connection broke (error 1). Did the X11 server die?", true, false},
        TLossRow{{"XBrokeOtherwise"}, "The X11 connection broke: I/O error (code 1)", true, false},
        TLossRow{{"WaylandBroke"},
                 "The Wayland connection broke. Did the Wayland compositor die?",
                 false,
                 true},
        TLossRow{{"WaylandFatalError"},
                 "The Wayland connection experienced a fatal error: Protocol error",
                 false,
                 true},
        TLossRow{{"AnXError"}, "QXcbConnection: XCB error: 3 (BadWindow)", false, false},
        TLossRow{{"QuotedLater"}, "qt.qpa: The X11 connection broke", false, false},
        TLossRow{{"Empty"}, "", false, false}),
    TCaseName());

struct TChoiceRow : TNamedCase {
    TPlatformSurroundings surroundings;
    // What the compositor answers if it is asked; in rows where it must not be asked, the value
    // has no effect.
    bool compositorDraws;
    // In the order in which they are to be tried; empty where the user's value names none.
    QStringList platforms;
    // Whether the question may be put at all, which is checked apart from the choice, as the right
    // platforms could also come out after a needless question.
    bool compositorAsked;
};

class PlatformChoiceTable : public ::testing::TestWithParam<TChoiceRow> {};

TEST_P(PlatformChoiceTable, TheUsersElseTheCompositorsAnswerElseX) {
    const TChoiceRow &row = GetParam();
    bool asked = false;
    // The compositor's answer is passed as a function, not as a value, so that ChoosePlatform can
    // leave it uncalled; the lambda notes the call in asked.
    const TPlatformChoice choice = ChoosePlatform(row.surroundings, [&] {
        asked = true;
        return row.compositorDraws;
    });
    EXPECT_EQ(choice.platforms, row.platforms) << choice.platforms.join(u';').toStdString();
    EXPECT_EQ(asked, row.compositorAsked);
    // The user's value comes back as it was given, with its options, colons and capitals, so that
    // a later line can quote it.
    EXPECT_EQ(choice.usersValue, row.surroundings.qpaPlatform);
}

// Surroundings where both Wayland and X are at hand. Without a user's value they would lead to a
// question to the compositor, so a row shows that the value overrides them. The last member is
// left at its default, which stands for right colours.
TPlatformSurroundings Users(const char *value) {
    return {QString::fromUtf8(value), QStringLiteral("wayland-0"), {}, QStringLiteral(":0")};
}
// Both orders keep the second platform as a fallback; the compositor's answer merely decides which
// comes first.
const QStringList WaylandThenX{Wl, Xcb}, XThenWayland{Xcb, Wl};

// The compositor is asked when four things hold: no user's value, a sign of Wayland, an X display
// to fall back on, and right colours. Lacking one of them, the answer could change nothing. A
// user's list is cut at ';', then each entry at ':' with its options dropped and its name in small
// letters: "XCB:nograb;wayland" gives xcb, wayland. Empty parts are skipped, so ":xcb" gives xcb
// and ";;;" gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Rows, PlatformChoiceTable,
    ::testing::Values(
        TChoiceRow{{"XSession"}, {{}, {}, {}, QStringLiteral(":0")}, true, {Xcb}, false},
        TChoiceRow{{"NoDisplayAtAll"}, {}, true, {Xcb}, false},
        TChoiceRow{{"WaylandWithTitleBars"},
                   {{}, QStringLiteral("wayland-0"), {}, QStringLiteral(":0")},
                   true,
                   WaylandThenX,
                   true},
        TChoiceRow{{"WaylandWithoutTitleBars"},
                   {{}, QStringLiteral("wayland-0"), {}, QStringLiteral(":0")},
                   false,
                   XThenWayland,
                   true},
        TChoiceRow{{"OnlyTheSessionTypeSaysWayland"},
                   {{}, {}, QStringLiteral("wayland"), QStringLiteral(":0")},
                   false,
                   XThenWayland,
                   true},
        // Where Qt's Wayland buffers would show the colours wrong (a big-endian machine).
        TChoiceRow{{"WaylandOfFalseColoursWithX"},
                   {{}, QStringLiteral("wayland-0"), {}, QStringLiteral(":0"), false},
                   true,
                   XThenWayland,
                   false},
        TChoiceRow{{"WaylandOfFalseColoursWithoutX"},
                   {{}, QStringLiteral("wayland-0"), {}, {}, false},
                   true,
                   {Wl},
                   false},
        TChoiceRow{
            {"WaylandWithoutX"}, {{}, QStringLiteral("wayland-0"), {}, {}}, true, {Wl}, false},
        TChoiceRow{{"TheUsersX"}, Users("xcb"), true, {Xcb}, false},
        TChoiceRow{
            {"TheUsersListWithOptions"}, Users("XCB:nograb;wayland"), true, XThenWayland, false},
        TChoiceRow{{"TheUsersNameAfterAColon"}, Users(":xcb"), true, {Xcb}, false},
        TChoiceRow{{"TheUsersEmptyEntries"},
                   Users(";;offscreen;"),
                   true,
                   {QStringLiteral("offscreen")},
                   false},
        TChoiceRow{{"TheUsersNothing"}, Users(";;;"), true, {}, false},
        TChoiceRow{{"TheUsersColons"}, Users(":::"), true, {}, false}),
    TCaseName());

struct TSocketRow : TNamedCase {
    const char *display;
    // The path of the server's socket file; empty where the display is not a local one or has no
    // number.
    const char *socket;
};

class LocalServerSocketTable : public ::testing::TestWithParam<TSocketRow> {};

TEST_P(LocalServerSocketTable, OnlyForALocalDisplay) {
    EXPECT_EQ(LocalServerSocket(QString::fromUtf8(GetParam().display)), GetParam().socket);
}

// The number between the colon and the dot names the socket, and the screen after the dot is
// dropped: ":12.1" gives X12. Beginning with a colon is not enough to be local, as "::1:0" is an
// IPv6 host with display 0.
INSTANTIATE_TEST_SUITE_P(
    Rows, LocalServerSocketTable,
    ::testing::Values(TSocketRow{{"Local"}, ":0", "/tmp/.X11-unix/X0"},
                      TSocketRow{{"AScreen"}, ":12.1", "/tmp/.X11-unix/X12"},
                      TSocketRow{{"Unix"}, "unix:3", "/tmp/.X11-unix/X3"},
                      TSocketRow{{"UnixScreen"}, "unix:3.0", "/tmp/.X11-unix/X3"},
                      TSocketRow{{"AnotherHost"}, "host:0", ""}, TSocketRow{{"IPv6"}, "::1:0", ""},
                      TSocketRow{{"NotANumber"}, ":abc", ""}, TSocketRow{{"None"}, "", ""}),
    TCaseName());

struct TBusAddressRow : TNamedCase {
    const char *address;
    // None where the first entry gives no socket that can be connected to by a name, or where its
    // name cannot be read.
    std::optional<TBusSocket> socket;
};

class BusAddressTable : public ::testing::TestWithParam<TBusAddressRow> {};

TEST_P(BusAddressTable, TheFirstEntrysLocalSocket) {
    const std::optional<TBusSocket> found = FirstBusSocket(QString::fromUtf8(GetParam().address));
    // An ASSERT, because the lines below read both optionals: past this point either both hold a
    // socket or neither does.
    ASSERT_EQ(found.has_value(), GetParam().socket.has_value());
    if (found) {
        EXPECT_EQ(found->name, GetParam().socket->name);
        // An abstract socket has no file, so the same name with this flag wrong would lead to
        // another socket.
        EXPECT_EQ(found->abstract, GetParam().socket->abstract);
    }
}

// Keys after a comma, such as guid, are not part of the name. Escapes are two hexadecimal digits:
// %20 gives a space and %2c a comma; "%zz" and the cut "%2" spoil the entry. The first entry alone
// counts, so a tcp entry followed by a unix one gives none.
INSTANTIATE_TEST_SUITE_P(
    Rows, BusAddressTable,
    ::testing::Values(
        TBusAddressRow{{"Path"}, "unix:path=/run/user/1000/bus", TBusSocket{"/run/user/1000/bus"}},
        TBusAddressRow{{"AbstractWithAGuid"},
                       "unix:abstract=/tmp/dbus-Xy,guid=0123",
                       TBusSocket{"/tmp/dbus-Xy", true}},
        TBusAddressRow{{"Escaped"}, "unix:path=/tmp/a%20b%2c", TBusSocket{"/tmp/a b,"}},
        TBusAddressRow{{"FirstOfAList"}, "unix:path=/a;unix:path=/b", TBusSocket{"/a"}},
        TBusAddressRow{{"Tcp"}, "tcp:host=localhost,port=4000", std::nullopt},
        TBusAddressRow{{"Autolaunch"}, "autolaunch:", std::nullopt},
        TBusAddressRow{{"TcpFirst"}, "tcp:host=h,port=1;unix:path=/b", std::nullopt},
        TBusAddressRow{{"ATemporaryFolder"}, "unix:tmpdir=/tmp", std::nullopt},
        TBusAddressRow{{"ABadEscape"}, "unix:path=/tmp/%zz", std::nullopt},
        TBusAddressRow{{"ACutEscape"}, "unix:path=/tmp/%2", std::nullopt},
        TBusAddressRow{{"EmptyPath"}, "unix:path=", std::nullopt}),
    TCaseName());

// A listening socket of the test's own at a path: one that answers the opening of a D-Bus
// connection as a bus does (with the mechanisms it offers), or one that takes connections and
// never says a word.
class TBusSocketServer {
public:
    // The socket listens before the constructor returns, so a client may connect at once. Without
    // answers no thread runs: the kernel still completes connections from the queue of eight, and
    // the client then waits for words that do not come.
    TBusSocketServer(const std::filesystem::path &path, bool answers) {
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The copy writes no terminating zero and may stop one byte short of the array's end; the
        // zero comes from the address having been zeroed above.
        path.string().copy(address.sun_path, sizeof address.sun_path - 1);
        // ADD_FAILURE and not an ASSERT, which returns from the function and so cannot be used in
        // a constructor.
        if (bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
            listen(fd, 8) != 0)
            ADD_FAILURE() << "cannot listen at " << path;
        // Started last, when the descriptor it polls is already listening.
        if (answers)
            server = std::thread([this] { Answer(); });
    }
    ~TBusSocketServer() {
        // The order matters: the flag lets the thread leave its loop, the join waits for that, and
        // only then is the descriptor closed that the thread polls. The silent server has no
        // thread, hence the question whether it can be joined.
        stop = true;
        if (server.joinable())
            server.join();
        close(fd);
    }
    // The thread works through this object's address, so the object can be neither copied nor
    // moved; the test builds it in place with emplace.
    TBusSocketServer(const TBusSocketServer &) = delete;
    TBusSocketServer &operator=(const TBusSocketServer &) = delete;

private:
    void Answer() {
        while (!stop) {
            pollfd wait{fd, POLLIN, 0};
            // The wait ends after 50 ms even with no client, so that stop is looked at again and
            // the destructor is not held up. A timeout and an error both go round the loop.
            if (poll(&wait, 1, 50) != 1)
                continue;
            const int client = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            char opening[16];
            // What the client says is not looked at; some bytes are enough for an answer. A client
            // that closes without a word gives 0 here and gets none.
            if (client >= 0 && read(client, opening, sizeof opening) > 0) {
                // A server's reply in the D-Bus handshake, ending in CR LF as its lines do. The
                // length written leaves out the zero that ends the C string.
                static constexpr char offer[] = "REJECTED EXTERNAL\r\n";
                [[maybe_unused]] const ssize_t sent = write(client, offer, sizeof offer - 1);
            }
            if (client >= 0)
                close(client);
        }
    }

    int fd = -1;
    // Atomic because the destructor sets it in one thread while Answer reads it in another.
    std::atomic<bool> stop = false;
    std::thread server;
};

// What the game's standard error receives while the object lives.
class TStandardErrorCapture {
public:
    // The descriptor itself is redirected, not the stream, so text written past stdio is caught
    // too. The flush comes first, so that what was buffered earlier still goes to the old place.
    TStandardErrorCapture() {
        std::fflush(stderr);
        char pattern[] = "/tmp/vorbik-platform-XXXXXX";
        file = mkstemp(pattern);
        // The file loses its name at once but lives on while the descriptor is open, so nothing is
        // left in /tmp even if the test dies.
        unlink(pattern);
        saved = dup(STDERR_FILENO);
        dup2(file, STDERR_FILENO);
    }
    ~TStandardErrorCapture() {
        // Does nothing if Text has already put standard error back; needed where a test ends
        // without reading the text.
        Restore();
        close(file);
    }
    // Reading ends the capture: what is written to standard error afterwards goes to its usual
    // place and is not in a second call's text.
    std::string Text() {
        Restore();
        std::string text;
        char buffer[1024];
        for (off_t at = 0;;) {
            // Read at an offset of its own, since the file's position is shared with the
            // redirected descriptor and stands after the last byte written. The end of the file
            // and an error both end the text.
            const ssize_t got = pread(file, buffer, sizeof buffer, at);
            if (got <= 0)
                return text;
            text.append(buffer, static_cast<std::size_t>(got));
            at += got;
        }
    }
    TStandardErrorCapture(const TStandardErrorCapture &) = delete;
    TStandardErrorCapture &operator=(const TStandardErrorCapture &) = delete;

private:
    void Restore() {
        // A negative value means already restored, so the destructor may call this again after
        // Text.
        if (saved < 0)
            return;
        // Flushed while the descriptor still leads to the file; later, the buffered text would
        // escape the capture.
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
        saved = -1;
    }
    int file = -1, saved = -1;
};

// What stands at the runtime folder's "bus" when the game looks. In the last case a bus does
// answer, but at "user-bus", where it must not be found.
enum class TAtBus { Nothing, AFile, AnAnsweringBus, ASilentBus, ABusUnderAnotherName };

struct TSessionBusRow : TNamedCase {
    // Independent of the address named: a row may have a silent bus here and an address that leads
    // elsewhere.
    TAtBus atRuntimeBus;
    // DBUS_SESSION_BUS_ADDRESS, "{bus}" for the runtime folder's bus; none: unset.
    std::optional<std::string> named;
    // What the address must be afterwards; none: unset.
    std::optional<std::string> address;
    // Whether one line on standard error is due. It is due when a bus was there and kept silent,
    // not when there was none.
    bool saysLine;
};

class SessionBusTable : public ::testing::TestWithParam<TSessionBusRow> {
protected:
    // A new folder for each row, so no socket of an earlier one is found. mkdtemp writes the name
    // into the array, which is why the pattern is not a constant. If it fails, the ASSERT keeps
    // the test's body from running.
    void SetUp() override {
        char pattern[] = "/tmp/vorbik-runtime-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        runtime = pattern;
    }
    // The server is local to the test's body and gone by now, but its socket file remains and is
    // removed with the folder. The error code keeps a failed removal from throwing.
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(runtime, ignored);
    }
    std::filesystem::path runtime;
};

// Where no bus is named and none answers at the runtime folder's socket, D-Bus is told that
// there is none; a bus that takes the connection and says nothing is set aside with one line; a
// bus that answers, or one named in a way the game cannot ask, is left as it is.
TEST_P(SessionBusTable, ABusThatCannotAnswerIsSetAside) {
    const TSessionBusRow &row = GetParam();
    const std::string bus = (runtime / "bus").string();
    // Declared outside the switch so that the server, where the row has one, is still there while
    // StartNoSessionBus asks it.
    std::optional<TBusSocketServer> server;
    switch (row.atRuntimeBus) {
    case TAtBus::Nothing:
        break;
    case TAtBus::AFile:
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before the bus is looked for.
        std::ofstream(runtime / "bus") << "not a socket\n";
        break;
    case TAtBus::AnAnsweringBus:
        server.emplace(runtime / "bus", true);
        break;
    case TAtBus::ASilentBus:
        server.emplace(runtime / "bus", false);
        break;
    case TAtBus::ABusUnderAnotherName:
        server.emplace(runtime / "user-bus", true);
        break;
    }
    // The folder's name is known only at run time, so the rows write "{bus}" for its socket; at
    // replaces those five characters. A text without them comes back unchanged.
    const auto expand = [&](std::string text) {
        if (const std::size_t at = text.find("{bus}"); at != std::string::npos)
            text.replace(at, 5, bus);
        return text;
    };
    // Both variables are settled in every row, so the session bus of whoever runs the test plays
    // no part. The destructor also undoes what StartNoSessionBus makes of the address.
    const TEnvironment environment({"XDG_RUNTIME_DIR=" + runtime.string(),
                                    row.named ? "DBUS_SESSION_BUS_ADDRESS=" + expand(*row.named)
                                              : "DBUS_SESSION_BUS_ADDRESS"});
    // Begun right before the call and ended by Text right after it, so it holds the words of
    // StartNoSessionBus and nothing from the checks.
    TStandardErrorCapture err;
    StartNoSessionBus();
    const std::string said = err.Text();
    const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (row.address)
        EXPECT_EQ(address ? std::string(address) : "(unset)", expand(*row.address));
    else
        EXPECT_EQ(address, nullptr) << address;
    if (row.saysLine) {
        // rfind from position 0 can match at the start alone, so this asks whether the text begins
        // with these words.
        EXPECT_EQ(said.rfind("vorbik: the session bus ", 0), 0u) << said;
        EXPECT_NE(said.find("does not answer; the game runs without it"), std::string::npos)
            << said;
        // The first line break is also the last character, so the text is exactly one line.
        EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    } else {
        EXPECT_EQ(said, "");
    }
}

// What DBUS_SESSION_BUS_ADDRESS must hold once the bus has been set aside.
const std::string Disabled = "disabled:";

// Without a named address, the runtime folder's socket is tried, and anything but an answer ends
// in "disabled:". A named address is replaced only if its socket takes the connection and stays
// silent; where nothing listens, it is kept without a word. The row over TCP has a silent bus in
// the runtime folder as well: since the address names another, that one must not be asked.
INSTANTIATE_TEST_SUITE_P(
    Rows, SessionBusTable,
    ::testing::Values(
        TSessionBusRow{{"NoneAnywhere"}, TAtBus::Nothing, std::nullopt, Disabled, false},
        TSessionBusRow{{"AFileThatIsNoSocket"}, TAtBus::AFile, std::nullopt, Disabled, false},
        TSessionBusRow{{"TheUsersBus"}, TAtBus::AnAnsweringBus, std::nullopt, std::nullopt, false},
        TSessionBusRow{
            {"ABusUnderAnotherName"}, TAtBus::ABusUnderAnotherName, std::nullopt, Disabled, false},
        TSessionBusRow{{"ASilentBus"}, TAtBus::ASilentBus, std::nullopt, Disabled, true},
        TSessionBusRow{{"NamedAndAnswering"},
                       TAtBus::AnAnsweringBus,
                       "unix:path={bus}",
                       "unix:path={bus}",
                       false},
        TSessionBusRow{{"NamedAndSilent"}, TAtBus::ASilentBus, "unix:path={bus}", Disabled, true},
        TSessionBusRow{
            {"NamedWhereNothingIs"}, TAtBus::Nothing, "unix:path={bus}", "unix:path={bus}", false},
        TSessionBusRow{{"NamedOverTcp"},
                       TAtBus::ASilentBus,
                       "tcp:host=localhost,port=9",
                       "tcp:host=localhost,port=9",
                       false},
        TSessionBusRow{{"Autolaunch"}, TAtBus::Nothing, "autolaunch:", "autolaunch:", false}),
    TCaseName());

// Qt's X11 platform sets an I/O error handler of its own once it has connected, through the
// XSetIOErrorHandler that the dynamic linker gives a library; the program's handler must stay in
// place all the same (W1).
TEST(XlibIOErrorHandler, QtsOwnIsNotLetThrough) {
    using TSetter = XIOErrorHandler (*)(XIOErrorHandler);
    // Loaded where Qt's X11 platform has it, among the libraries every lookup sees.
    void *xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);
    ASSERT_NE(xlib, nullptr) << dlerror();
    // Looked up through the library's own handle, this is Xlib's function. The lookup by
    // RTLD_DEFAULT below goes in the order the dynamic linker uses for a library's calls, with the
    // program first.
    const auto xlibSetter = reinterpret_cast<TSetter>(dlsym(xlib, "XSetIOErrorHandler"));
    const auto reached = reinterpret_cast<TSetter>(dlsym(RTLD_DEFAULT, "XSetIOErrorHandler"));
    ASSERT_NE(xlibSetter, nullptr);
    ASSERT_NE(reached, nullptr);
    // They differ only if the program has a function of this name that the linker can see;
    // otherwise Qt's call would go straight to Xlib.
    EXPECT_NE(reached, xlibSetter) << "a library's call reaches Xlib's own setter";
    // Xlib's own handler, which prints its lines and exits: the one that nullptr puts back.
    const XIOErrorHandler before = xlibSetter(nullptr);
    // The setter returns the handler it replaces. The call above put in the default and gave the
    // old handler; this one gives the default and puts the old one back, so nothing has changed
    // yet.
    const XIOErrorHandler xlibsOwn = xlibSetter(before);
    // It must not return, as Xlib expects of such a handler, and is never meant to run: it serves
    // as an address that can be recognised.
    const XIOErrorHandler qts = [](Display *) -> int { std::_Exit(99); };
    // The call as Qt's platform would make it, by the function that the linker finds first.
    reached(qts);
    // Xlib has no way to ask for the handler, so it is read by setting another; this also puts
    // back the one from before the test.
    const XIOErrorHandler installed = xlibSetter(before);
    // Neither the handler just passed, nor Xlib's default, nor none: what remains is one that the
    // program's function put in place itself.
    EXPECT_NE(installed, qts);
    EXPECT_NE(installed, xlibsOwn);
    EXPECT_NE(installed, nullptr);
    dlclose(xlib);
}

} // namespace
