// What the program writes to standard error: nothing in a normal run, and one line a user can
// act on when it cannot start or loses its display. Qt's own notes are turned off by logging
// rules, so that a developer can turn them back on with QT_LOGGING_RULES.
#pragma once

#include <QString>

// Writes one line on standard error, after the program's name: "vorbik: line".
void SayLine(const QString &line);

// Turns Qt's debug, info and warning messages off, unless QT_LOGGING_RULES is set: its rules
// then decide alone, so that QT_LOGGING_RULES="*.debug=true" shows everything. Qt's critical and
// fatal messages are left on. Called first thing in main.
void QuietQtMessages();

// For as long as it lives, a fatal message of Qt's (which the making of the application object
// raises when no platform starts) is said in one line naming what could not be reached or is
// missing, and the program exits with code 1 rather than abort. Qt's critical notes and
// libwayland's own lines, which say the same in other words, are dropped unless QT_LOGGING_RULES
// is set; every other message goes where it went before.
class TStartReport {
public:
    TStartReport();
    ~TStartReport();
    TStartReport(const TStartReport &) = delete;
    TStartReport &operator=(const TStartReport &) = delete;
};

// From its making until it goes (main's return), the loss of the display ends the program with
// one line naming the display and exit code 1, however the loss is noticed: an Xlib call that
// finds the connection broken (Xlib's own handler would print two lines of its own), or Qt's
// exit(1) when its event reader finds it broken. Made before the application object, so that
// the opening of the connection is covered too.
class TLostDisplayReport {
public:
    TLostDisplayReport();
    ~TLostDisplayReport();
    // Once the application object stands: on Wayland, the compositor's going away is said in
    // one line naming the Wayland display, as Qt's own ending there (a warning, then _exit)
    // would say nothing under the quiet rules.
    void PlatformStarted();
    TLostDisplayReport(const TLostDisplayReport &) = delete;
    TLostDisplayReport &operator=(const TLostDisplayReport &) = delete;
};

// The display the program runs on, as the user named it (DISPLAY for X11), quoted; or a
// description when it names none.
QString DisplayDescription();
