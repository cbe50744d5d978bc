// The game where no session bus is to be found.
#include "Bus.h"

#include <QByteArray>

#include <sys/stat.h>

#include <cstdlib>

void StartNoSessionBus() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    // The user's bus where the session manager put it, which D-Bus looks for before it would
    // start one.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat bus {};
    if (!runtime.isEmpty() && stat((runtime + "/bus").constData(), &bus) == 0 &&
        S_ISSOCK(bus.st_mode))
        return;
    // An address of a transport that D-Bus does not know: the connection fails at once, and Qt
    // says nothing of it.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}
