#include "platform/forms/PaletteColor.h"

#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <deque>

namespace lullabrook {

namespace {

// System colour indices, as the window designs number them.
constexpr unsigned kScrollBar = 0;
constexpr unsigned kDesktop = 1;
constexpr unsigned kActiveCaption = 2;
constexpr unsigned kInactiveCaption = 3;
constexpr unsigned kMenu = 4;
constexpr unsigned kWindow = 5;
constexpr unsigned kWindowFrame = 6;
constexpr unsigned kMenuText = 7;
constexpr unsigned kWindowText = 8;
constexpr unsigned kCaptionText = 9;
constexpr unsigned kHighlight = 13;
constexpr unsigned kHighlightText = 14;
constexpr unsigned kButtonFace = 15;
constexpr unsigned kButtonShadow = 16;
constexpr unsigned kGrayText = 17;
constexpr unsigned kButtonText = 18;
constexpr unsigned kButtonHighlight = 20;
constexpr unsigned kDarkShadow = 21;
constexpr unsigned kLight = 22;
constexpr unsigned kInfoText = 23;
constexpr unsigned kInfoBackground = 24;

}  // namespace

std::optional<QPalette::ColorRole> paletteRole(Color color) {
    if (!isSystemColor(color))
        return std::nullopt;
    switch (color & 0xFFu) {
        case kScrollBar:
            return QPalette::Button;
        case kDesktop:
            return QPalette::Dark;
        case kActiveCaption:
            return QPalette::Highlight;
        case kInactiveCaption:
            return QPalette::Mid;
        case kMenu:
            return QPalette::Window;
        case kWindow:
            return QPalette::Base;
        case kWindowFrame:
            return QPalette::Shadow;
        case kMenuText:
        case kWindowText:
            return QPalette::WindowText;
        case kCaptionText:
            return QPalette::HighlightedText;
        case kHighlight:
            return QPalette::Highlight;
        case kHighlightText:
            return QPalette::HighlightedText;
        case kButtonFace:
            return QPalette::Button;
        case kButtonShadow:
            return QPalette::Dark;
        case kGrayText:
            return QPalette::PlaceholderText;
        case kButtonText:
            return QPalette::ButtonText;
        case kButtonHighlight:
            return QPalette::Light;
        case kDarkShadow:
            return QPalette::Shadow;
        case kLight:
            return QPalette::Midlight;
        case kInfoText:
            return QPalette::ToolTipText;
        case kInfoBackground:
            return QPalette::ToolTipBase;
        default:
            return std::nullopt;
    }
}

QColor toQColor(Color color) {
    if (isSystemColor(color)) {
        const QPalette palette = QGuiApplication::palette();
        return palette.color(paletteRole(color).value_or(QPalette::Window));
    }
    return QColor(static_cast<int>(color & 0xFFu), static_cast<int>((color >> 8) & 0xFFu),
                  static_cast<int>((color >> 16) & 0xFFu));
}

void applyBackground(QWidget* widget, Color color) {
    widget->setAutoFillBackground(true);
    if (const auto role = paletteRole(color)) {
        // The palette's own colours: whatever an explicit back colour set
        // before is dropped.
        widget->setPalette(QPalette());
        widget->setBackgroundRole(*role);
        return;
    }
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, toQColor(color));
    widget->setPalette(palette);
    widget->setBackgroundRole(QPalette::Window);
}

void applyTextBackground(QWidget* widget, Color color, std::initializer_list<QPalette::ColorRole> textRoles) {
    applyBackground(widget, color);
    if (isSystemColor(color))
        return;
    // A back colour of the design's own stays whatever the desktop's
    // palette, so the text on it stays too: black, as the designs are
    // drawn. A dark palette's white text would not read on it.
    QPalette palette = widget->palette();
    for (const QPalette::ColorRole role : textRoles)
        palette.setColor(role, Qt::black);
    widget->setPalette(palette);
}

QPalette sharedPalette(const QPalette& palette) {
    // Few palettes are in use at once (one per set of colours the windows
    // paint on); the oldest is let go when a new one would make more.
    constexpr std::size_t kKept = 16;
    static std::deque<QPalette> kept;
    auto found = std::find(kept.begin(), kept.end(), palette);
    if (found == kept.end()) {
        if (kept.size() == kKept)
            kept.pop_front();
        kept.push_back(palette);
        found = kept.end() - 1;
    }
    QPalette shared = *found;
    // The colour group the widget is in now (active, inactive, disabled) is
    // the caller's and no part of the colours.
    shared.setCurrentColorGroup(palette.currentColorGroup());
    return shared;
}

}  // namespace lullabrook
