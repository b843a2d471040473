#pragma once

#include "platform/forms/Color.h"
#include "platform/forms/Picture.h"

#include <optional>
#include <string>

namespace lullabrook {

enum class BorderStyle {
    FixedSingle,  // a title bar, not resizable
    Sizable,      // a title bar, resizable
    FixedDialog,  // a dialog border, not resizable
};

enum class StartUpPosition {
    CenterScreen,
    WindowsDefault,  // wherever the desktop puts a new window
};

// The design of a form: what the runtime builds each time it loads it.
struct FormDesign {
    std::string caption;
    BorderStyle border = BorderStyle::Sizable;
    bool controlBox = true;  // false: no title bar at all
    bool showInTaskbar = true;
    StartUpPosition startUpPosition = StartUpPosition::WindowsDefault;
    int clientWidthTwips = 4800;
    int clientHeightTwips = 3600;
    Color backColor = SystemColor::ButtonFace;
    std::optional<Picture> icon;  // none: no icon of its own
    bool keyPreview = false;      // the form sees key presses before its controls
    // What assistive technology calls the window; empty: its caption.
    std::string accessibleName;
};

}  // namespace lullabrook
