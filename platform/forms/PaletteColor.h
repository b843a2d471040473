#pragma once

#include "platform/forms/Color.h"

#include <QColor>
#include <QPalette>

#include <initializer_list>
#include <optional>

class QWidget;

namespace lullabrook {

// The colour to paint with: system colours come from the application palette.
QColor toQColor(Color color);

// The palette role that a system colour stands for, or nothing for an
// explicit colour (or a system colour without a role of its own).
std::optional<QPalette::ColorRole> paletteRole(Color color);

// Fills widget's background with color. A system colour follows the
// application palette (the widget paints with the role); an explicit colour
// is painted exactly as given. For a container: the controls in it keep
// their own colours (and their text colours) from the palette.
void applyBackground(QWidget* widget, Color color);

// The same for a widget that draws text straight onto its background (a
// label, a menu bar). With an explicit colour the text is fixed with it,
// black in each of textRoles, the roles the widget draws its text in; with
// a system colour the text follows the palette, as the back colour does.
void applyTextBackground(QWidget* widget, Color color,
                         std::initializer_list<QPalette::ColorRole> textRoles = {QPalette::WindowText});

// A palette of the same colours as palette, and the same object every time
// for the same colours. Qt's styles keep what they draw in one pixmap cache
// whose keys include the palette's identity (its cache key), so a widget
// that paints with a palette made anew for it (each load of a window) would
// add to that cache every time; painted with the shared palette, it finds
// what the last widget of its colours drew.
QPalette sharedPalette(const QPalette& palette);

}  // namespace lullabrook
