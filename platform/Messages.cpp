// The program's lines on standard error and the quiet logging rules.
#include "Messages.h"

#include <QLoggingCategory>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#if __has_include(<unistd.h>)
#include <unistd.h>
#endif

namespace {

// A line as written on standard error: after the program's name, in the locale's encoding.
QByteArray LineBytes(const QString &line) {
    return "vorbik: " + line.toLocal8Bit() + '\n';
}

QByteArray EndingLine;
std::atomic_flag EndingSaid = ATOMIC_FLAG_INIT;

} // namespace

void SayLine(const QString &line) {
    std::fputs(LineBytes(line).constData(), stderr);
    std::fflush(stderr);
}

void PrepareEndingLine(const QString &line) {
    EndingLine = LineBytes(line);
}

namespace {

// Writes the bytes and ends the program; the first caller alone, a second one waits for its end.
[[noreturn]] void EndWithBytes(const QByteArray &bytes) {
#if __has_include(<unistd.h>)
    if (EndingSaid.test_and_set()) {
        for (;;)
            pause();
    }
    for (qsizetype at = 0; at < bytes.size();) {
        const ssize_t wrote = write(STDERR_FILENO, bytes.constData() + at,
                                    static_cast<std::size_t>(bytes.size() - at));
        if (wrote <= 0 && errno != EINTR)
            break;
        at += wrote > 0 ? wrote : 0;
    }
#else
    if (EndingSaid.test_and_set()) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    }
    std::fputs(bytes.constData(), stderr);
    std::fflush(stderr);
#endif
    std::_Exit(1);
}

} // namespace

void EndWithPreparedLine() {
    EndWithBytes(EndingLine);
}

void EndWithLine(const QString &line) {
    EndWithBytes(LineBytes(line));
}

namespace {

// The filter in place before the program's: Qt's own, which applies the logging rules.
QLoggingCategory::CategoryFilter FilterBefore = nullptr;
// Whether the rules in force show the default category's warnings.
std::atomic<bool> DefaultWarningsShown = true;

// Applies the rules, then lets the default category's warnings through to the message handler
// whatever they say ("default.warning=true" under any rules), as Qt's word of a lost display is
// one of them; the handler drops those that the rules would not show. Needed by entries W4 and
// W5 of docs/workarounds.md alone (IsXLossMessage, IsWaylandLossMessage): it goes when both have
// gone.
void LetDefaultWarningsThrough(QLoggingCategory *category) {
    if (FilterBefore)
        FilterBefore(category);
    if (std::strcmp(category->categoryName(), "default") == 0) {
        DefaultWarningsShown = category->isWarningEnabled();
        category->setEnabled(QtWarningMsg, true);
    }
}

} // namespace

bool UserLoggingRules() {
    static const bool set = qEnvironmentVariableIsSet("QT_LOGGING_RULES");
    return set;
}

void QuietQtMessages() {
    if (!FilterBefore)
        FilterBefore = QLoggingCategory::installFilter(LetDefaultWarningsThrough);
    if (!UserLoggingRules())
        QLoggingCategory::setFilterRules(
            QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
}

bool MessageShown(QtMsgType type, const char *category) {
    const bool defaultCategory = !category || std::strcmp(category, "default") == 0;
    return type != QtWarningMsg || !defaultCategory || DefaultWarningsShown;
}
