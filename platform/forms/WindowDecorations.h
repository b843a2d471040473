#pragma once

#include <optional>

namespace lullabrook {

// Who draws the title bars of the program's fixed-size windows. On X11 and
// on Wayland compositors that decorate windows themselves (the
// xdg-decoration protocol), the desktop does, and it honours the window's
// buttons. On a Wayland compositor that leaves decorations to the client,
// Qt 6.4's own title bar always shows minimise, maximise and close and
// clips the caption to the room the three leave; there the forms draw a
// title bar of their own. A user's choice of Qt's Wayland decorations
// (QT_WAYLAND_DECORATION, QT_WAYLAND_DISABLE_WINDOWDECORATION) is left to Qt.
class WindowDecorations {
public:
    // Whether the forms draw the title bars of fixed-size windows; asked of
    // the compositor once, on the first call.
    static bool formsDrawTitleBars();
    // For tests: the answer from now on, or the compositor's again (nullopt).
    static void overrideForTests(std::optional<bool> formsDraw);

private:
    static std::optional<bool>& answer();
};

}  // namespace lullabrook
