// The game on Wayland. The compositor is asked, and libwayland's log handler set, through the
// Wayland client library that Qt's Wayland platform loads, opened here with dlopen: the program
// does not link it, so the X11 path pays nothing. The few declarations needed are those of the
// library's stable ABI.
#include "Wayland.h"

#include "Messages.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <QSysInfo>

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// The Wayland client library, opened once and kept; none where it is not installed, and then
// there is no Wayland platform either.
void *WaylandClientLibrary() {
    static void *const library = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_LOCAL);
    return library;
}

struct wl_display;
struct wl_proxy;
struct wl_interface;

// The registry's events: a global offered, a global gone.
struct TRegistryListener {
    void (*global)(void *data, wl_proxy *registry, std::uint32_t name, const char *interface,
                   std::uint32_t version);
    void (*globalRemove)(void *data, wl_proxy *registry, std::uint32_t name);
};

// wl_display.get_registry's opcode.
constexpr std::uint32_t GetRegistry = 1;

// The library's entry points used here, or none when one is missing.
struct TWaylandClient {
    explicit TWaylandClient(void *library) {
        connect = reinterpret_cast<decltype(connect)>(dlsym(library, "wl_display_connect"));
        disconnect =
            reinterpret_cast<decltype(disconnect)>(dlsym(library, "wl_display_disconnect"));
        roundtrip = reinterpret_cast<decltype(roundtrip)>(dlsym(library, "wl_display_roundtrip"));
        marshal = reinterpret_cast<decltype(marshal)>(dlsym(library, "wl_proxy_marshal_flags"));
        version = reinterpret_cast<decltype(version)>(dlsym(library, "wl_proxy_get_version"));
        addListener =
            reinterpret_cast<decltype(addListener)>(dlsym(library, "wl_proxy_add_listener"));
        destroy = reinterpret_cast<decltype(destroy)>(dlsym(library, "wl_proxy_destroy"));
        registryInterface =
            static_cast<const wl_interface *>(dlsym(library, "wl_registry_interface"));
    }
    bool Complete() const {
        return connect && disconnect && roundtrip && marshal && version && addListener && destroy &&
               registryInterface;
    }

    wl_display *(*connect)(const char *name) = nullptr;
    void (*disconnect)(wl_display *display) = nullptr;
    int (*roundtrip)(wl_display *display) = nullptr;
    wl_proxy *(*marshal)(wl_proxy *proxy, std::uint32_t opcode, const wl_interface *interface,
                         std::uint32_t version, std::uint32_t flags, ...) = nullptr;
    std::uint32_t (*version)(wl_proxy *proxy) = nullptr;
    int (*addListener)(wl_proxy *proxy, void (**implementation)(void), void *data) = nullptr;
    void (*destroy)(wl_proxy *proxy) = nullptr;
    const wl_interface *registryInterface = nullptr;
};

void NoteGlobal(void *data, wl_proxy *, std::uint32_t, const char *interface, std::uint32_t) {
    if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0)
        *static_cast<bool *>(data) = true;
}

void IgnoreGlobalRemoved(void *, wl_proxy *, std::uint32_t) {}

const TRegistryListener registryListener{NoteGlobal, IgnoreGlobalRemoved};

std::atomic<bool> LogMuted = false;

// libwayland's own log handler, which is vfprintf to standard error, unless muted.
__attribute__((format(printf, 1, 0))) void WaylandLog(const char *format, va_list arguments) {
    if (!LogMuted)
        std::vfprintf(stderr, format, arguments);
}

// Puts WaylandLog in place of libwayland's handler, once; false without the library. Unmuted, it
// writes what libwayland's own would.
bool SetLogHandler() {
    static const bool set = [] {
        using TLogFunction = void (*)(const char *, va_list);
        void *library = WaylandClientLibrary();
        void *setter = library ? dlsym(library, "wl_log_set_handler_client") : nullptr;
        if (setter)
            reinterpret_cast<void (*)(TLogFunction)>(setter)(WaylandLog);
        return setter != nullptr;
    }();
    return set;
}

// The compositor asked over a connection of its own, whose failure libwayland would report
// in lines of its own (a missing runtime folder): they are not the user's business.
bool AskCompositorForDecorations() {
    void *library = WaylandClientLibrary();
    if (!library)
        return false;
    const bool muted = LogMuted.exchange(SetLogHandler());
    bool offered = false;
    const TWaylandClient wayland(library);
    if (wayland.Complete()) {
        // The display named by WAYLAND_DISPLAY, the one Qt reaches (a socket handed over in
        // WAYLAND_SOCKET is Qt's alone; then this finds no compositor, or another one).
        if (wl_display *display = wayland.connect(nullptr)) {
            auto *displayProxy = reinterpret_cast<wl_proxy *>(display);
            wl_proxy *registry =
                wayland.marshal(displayProxy, GetRegistry, wayland.registryInterface,
                                wayland.version(displayProxy), 0, nullptr);
            if (registry) {
                // The listener table is read, never written, by the library.
                wayland.addListener(registry,
                                    reinterpret_cast<void (**)(void)>(
                                        const_cast<TRegistryListener *>(&registryListener)),
                                    &offered);
                if (wayland.roundtrip(display) < 0)
                    offered = false;
                wayland.destroy(registry);
            }
            wayland.disconnect(display);
        }
    }
    LogMuted = muted;
    return offered;
}

} // namespace

// See docs/workarounds.md, entry W6.
void MuteWaylandLog(bool mute, bool waylandTried) {
    LogMuted = mute && waylandTried && !UserLoggingRules() && SetLogHandler();
}

bool CompositorDrawsDecorations() {
    static std::optional<bool> offered;
    if (!offered)
        offered = AskCompositorForDecorations();
    return *offered;
}

// See docs/workarounds.md, entry W18.
bool WaylandShowsTrueColours() {
    return QSysInfo::ByteOrder == QSysInfo::LittleEndian;
}

// See docs/workarounds.md, entry W8: from Qt 6.8 on, Qt loads no client buffers by itself.
void ChooseWaylandClientBuffers() {
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    if (qEnvironmentVariableIsSet("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION"))
        return;
    if (CompositorDrawsDecorations())
        qputenv("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "none");
#endif
}

// See docs/workarounds.md, entry W5. As W4's, the warning reaches the session's handler under
// any logging rules only through LetDefaultWarningsThrough (Messages.cpp).
bool IsWaylandLossMessage(const QString &message) {
    return message.startsWith(QLatin1String("The Wayland connection"));
}

// See docs/workarounds.md, entry W9.
void EndBeforeWaylandTeardown(int code) {
    std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
    // A sanitized build still checks for leaks, as it would at the end of a normal exit.
    __lsan_do_leak_check();
#endif
    _exit(code);
}
