/*
 * Decides once whether the forms draw their own title bars and keeps the answer for later calls.
 * The cheap checks of platform and environment come first, so the compositor is contacted only on
 * Wayland with neither variable set. A build without the Wayland client library answers no.
 */
#include "platform/forms/WindowDecorations.h"

#include <QGuiApplication>
#include <QString>

#ifdef LULLABROOK_HAVE_WAYLAND_CLIENT
#include <wayland-client.h>

#include <cstring>
#endif

namespace lullabrook {

namespace {

#ifdef LULLABROOK_HAVE_WAYLAND_CLIENT
// Looks through the compositor's globals, on a connection of our own that
// only reads the registry, for the decoration manager of xdg-decoration.
bool compositorDecorates() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return true;  // Qt could not connect either; nothing to draw for.
    bool decorates = false;
    const wl_registry_listener listener = {
        [](void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
            if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0)
                *static_cast<bool*>(data) = true;
        },
        [](void*, wl_registry*, std::uint32_t) {},
    };
    wl_registry* registry = wl_display_get_registry(display);
    // The listener and the flag are locals that the registry points to, so both must live until
    // the roundtrip is over.
    wl_registry_add_listener(registry, &listener, &decorates);
    // Globals are announced by events. The roundtrip waits until the compositor has handled the
    // registry request and those events are dispatched; without it the flag would still be false.
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return decorates;
}
#endif

bool askDesktop() {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return false;
    // Being set is enough, even to an empty value.
    if (qEnvironmentVariableIsSet("QT_WAYLAND_DECORATION") ||
        qEnvironmentVariableIsSet("QT_WAYLAND_DISABLE_WINDOWDECORATION"))
        return false;
#ifdef LULLABROOK_HAVE_WAYLAND_CLIENT
    return !compositorDecorates();
#else
    return false;
#endif
}

}  // namespace

// An empty optional means not asked yet, which is why a test override of nullopt makes the next
// call ask again.
std::optional<bool>& WindowDecorations::answer() {
    static std::optional<bool> value;
    return value;
}

bool WindowDecorations::formsDrawTitleBars() {
    if (!answer())
        answer() = askDesktop();
    return *answer();
}

void WindowDecorations::overrideForTests(std::optional<bool> formsDraw) {
    answer() = formsDraw;
}

}  // namespace lullabrook
