// The base of the platform wing: the program's one way to say a line on standard error, its one
// way to end with a line, and the logging rules that keep Qt's own notes quiet.
#pragma once

#include <QByteArray>
#include <QString>

// Writes one line on standard error, after the program's name: "vorbik: line".
void SayLine(const QString &line);

// Makes ready the line that EndWithPreparedLine says, so that saying it needs no allocation.
void PrepareEndingLine(const QString &line);

// Says the prepared line and ends the program at once with exit code 1: no exit handlers or
// destructors run, as they could reach a lost display again and print more. Safe in a signal
// handler; a second caller (another thread) waits for the first one's end.
[[noreturn]] void EndWithPreparedLine();

// Says the line and ends as EndWithPreparedLine does, leaving the prepared line as it is. Not
// for a signal handler, as it allocates.
[[noreturn]] void EndWithLine(const QString &line);

// Whether the user set QT_LOGGING_RULES: then its rules decide alone, and nothing of Qt's that
// reaches the program is dropped.
bool UserLoggingRules();

// Turns Qt's debug, info and warning messages off, unless the user's rules decide. Whatever the
// rules, the default category's warnings reach the program's message handler, which hears of a
// lost display from them and drops the others that the rules would not show (MessageShown). Qt's
// critical and fatal messages are left on.
void QuietQtMessages();

// Whether the logging rules in force show a message of the type and category that reached the
// program's message handler.
bool MessageShown(QtMsgType type, const char *category);
