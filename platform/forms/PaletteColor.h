#pragma once

#include "Color.h"

#include <QPalette>

#include <optional>

class QWidget;

namespace lullabrook {

// The palette role that a system colour stands for, or nothing for an
// explicit colour (or a system colour without a role of its own).
std::optional<QPalette::ColorRole> paletteRole(Color color);

// Fills widget's background with color. A system colour follows the
// application palette (the widget paints with the role); an explicit colour
// is painted exactly as given.
void applyBackground(QWidget* widget, Color color);

}  // namespace lullabrook
