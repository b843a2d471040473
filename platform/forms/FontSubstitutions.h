#pragma once

namespace lullabrook {

// Maps the font families of the window designs ("Comic Sans MS", "Arial",
// "MS Sans Serif") to installed look-alikes. The runtime installs them when
// it is made; they may be installed again at any time.
void installFontSubstitutions();

}  // namespace lullabrook
