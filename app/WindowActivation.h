#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace lullabrook {

// Brings a window that is already on the screen (or minimised) to the front
// for a later start of the program, the way the desktop expects a program to
// answer a start it did not itself make:
//
// - On X11 the launcher's startup id (DESKTOP_STARTUP_ID) carries the time
//   of the user's click ("..._TIME1234"); the activation request to the
//   window manager carries that time, so that a manager with focus-stealing
//   prevention sees a request as recent as the user's click. The startup
//   notification is then completed with "remove: ID=..." on the root
//   window, which Qt sends only for the first start's id, when a window is
//   first shown.
// - On Wayland the launcher's activation token (XDG_ACTIVATION_TOKEN) goes
//   with the activation request (xdg-activation); Qt 6.4 reads it from the
//   environment when it activates a window, and uses it once.
//
// A minimised window is restored first: it is not mapped, and the desktop
// neither raises nor activates a window that is not mapped.
class WindowActivation {
public:
    static void prepare(QWidget* window, const std::string& activationToken);
    // After Qt's own raise and activation of window.
    static void complete(QWidget* window, const std::string& startupId);

    // The X server time in a startup id ("..._TIME1234"), or nullopt.
    static std::optional<std::uint32_t> timeOfStartupId(std::string_view startupId);
    // The startup-notification message that ends the startup of id,
    // quoted where the id needs it.
    static std::string removeMessage(std::string_view startupId);
};

}  // namespace lullabrook
