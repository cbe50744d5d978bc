// The game where no session bus is to be found, or one that does not answer.
#include "Bus.h"

#include "Messages.h"

#include <QByteArray>
#include <QStringList>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>

namespace {

// How long a bus may take to answer the opening of a connection.
constexpr int AnswerMilliseconds = 1000;

// A D-Bus address's value with its %XX escapes undone; none where an escape is malformed.
std::optional<std::string> Unescaped(const QString &value) {
    const QByteArray bytes = value.toUtf8();
    std::string text;
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        if (bytes[at] != '%') {
            text += bytes[at];
            continue;
        }
        bool hex = false;
        const int byte = bytes.mid(at + 1, 2).toInt(&hex, 16);
        if (!hex || at + 2 >= bytes.size())
            return std::nullopt;
        text += static_cast<char>(byte);
        at += 2;
    }
    return text;
}

// Reads the first line the bus writes after the opening, within the time left; true for any
// byte at all.
bool Answered(int fd, int milliseconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd reply{fd, POLLIN, 0};
        const int ready = poll(&reply, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char byte = 0;
        // A bus that closes the connection has answered too, and D-Bus will hear the same.
        return read(fd, &byte, 1) >= 0;
    }
}

} // namespace

std::optional<TBusSocket> FirstBusSocket(const QString &address) {
    const QString entry = address.section(u';', 0, 0);
    if (!entry.startsWith(QLatin1String("unix:")))
        return std::nullopt;
    for (const QString &pair : entry.mid(5).split(u',')) {
        const QString key = pair.section(u'=', 0, 0), value = pair.section(u'=', 1);
        const bool abstract = key == QLatin1String("abstract");
        if (key != QLatin1String("path") && !abstract)
            continue;
        const std::optional<std::string> name = Unescaped(value);
        if (!name || name->empty())
            return std::nullopt;
        return TBusSocket{*name, abstract};
    }
    return std::nullopt;
}

TBusAnswer AskBus(const TBusSocket &socketName, int milliseconds) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t room = sizeof address.sun_path - 1 - (socketName.abstract ? 1 : 0);
    if (socketName.name.size() > room)
        return TBusAnswer::Unreachable;
    socketName.name.copy(address.sun_path + (socketName.abstract ? 1 : 0), room);
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + (socketName.abstract ? 1 : 0) +
                               socketName.name.size() + (socketName.abstract ? 0 : 1));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return TBusAnswer::Unreachable;
    TBusAnswer answer = TBusAnswer::Unreachable;
    // The opening of D-Bus's authentication: a zero byte, then a command without a mechanism,
    // which a bus answers with the mechanisms it offers.
    static constexpr char opening[] = "\0AUTH\r\n";
    if (connect(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0)
        answer = send(fd, opening, sizeof opening - 1, MSG_NOSIGNAL) ==
                             static_cast<ssize_t>(sizeof opening - 1) &&
                         Answered(fd, milliseconds)
                     ? TBusAnswer::Yes
                     : TBusAnswer::No;
    close(fd);
    return answer;
}

namespace {

// The session bus that D-Bus would connect to: the one the environment names, else the socket in
// the user's runtime folder, and whether it answers.
struct TSessionBus {
    // DBUS_SESSION_BUS_ADDRESS as set, empty where it is not.
    QString named;
    // Its first socket (none for another transport), or the runtime folder's where none is named.
    std::optional<TBusSocket> socket;
    // The bus in the words of the line.
    QString described;
    // How the socket answered; Unreachable where there is none.
    TBusAnswer answer = TBusAnswer::Unreachable;
};

TSessionBus FindSessionBus() {
    TSessionBus bus;
    bus.named = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!bus.named.isEmpty()) {
        bus.socket = FirstBusSocket(bus.named);
        bus.described = u'"' + bus.named + u'"';
    } else {
        // The user's bus where the session manager put it, which D-Bus looks for before it
        // would start one.
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        struct stat found {};
        if (!runtime.isEmpty() && stat((runtime + "/bus").constData(), &found) == 0 &&
            S_ISSOCK(found.st_mode)) {
            bus.socket = TBusSocket{(runtime + "/bus").toStdString(), false};
            bus.described = QStringLiteral("at ") + QString::fromLocal8Bit(runtime + "/bus");
        }
    }
    if (bus.socket)
        bus.answer = AskBus(*bus.socket, AnswerMilliseconds);
    return bus;
}

// See docs/workarounds.md, entry W15: no bus is named, and nothing takes a connection at the
// runtime folder's socket (a socket there that nothing takes is no bus). A named bus, whatever
// its transport, is left to D-Bus, which reports one that nothing takes or finds its next entry.
bool NoSessionBusToJoin(const TSessionBus &bus) {
    return bus.named.isEmpty() && bus.answer == TBusAnswer::Unreachable;
}

// See docs/workarounds.md, entry W19: the bus takes the connection and says nothing, so Qt would
// wait on it without end; the line says that the game runs without it.
bool SilentSessionBus(const TSessionBus &bus) {
    if (bus.answer != TBusAnswer::No)
        return false;
    SayLine(QStringLiteral("the session bus %1 does not answer; the game runs without it, out of "
                           "screen readers' reach")
                .arg(bus.described));
    return true;
}

} // namespace

void StartNoSessionBus() {
    const TSessionBus bus = FindSessionBus();
    // An address of a transport that D-Bus does not know: the connection fails at once, and Qt
    // says nothing of it.
    if (NoSessionBusToJoin(bus) || SilentSessionBus(bus))
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}
