/*
 * Converts a stored colour to Qt's, reading the palette afresh at each call.
 */
#include "Color.h"

#include "PaletteColor.h"

#include <QColor>
#include <QGuiApplication>

namespace lullabrook {

QColor toQColor(Color color) {
    if (isSystemColor(color)) {
        const QPalette palette = QGuiApplication::palette();
        // A system colour without a palette role falls back to the window colour.
        return palette.color(paletteRole(color).value_or(QPalette::Window));
    }
    // Red is the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
    return QColor(static_cast<int>(color & 0xFFu), static_cast<int>((color >> 8) & 0xFFu),
                  static_cast<int>((color >> 16) & 0xFFu));
}

}  // namespace lullabrook
