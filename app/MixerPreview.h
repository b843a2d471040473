#pragma once

#include "app/MixerWindowDesign.h"
#include "product/Catalogue.h"

#include <QImage>
#include <QSize>

namespace lullabrook {

// A never-shown copy of the mixer window's design, set to the example state
// that the help page explains: Light Waves at about two thirds, Light Rain at
// half and Stream a little above off, their titles green and bold. render()
// draws it as a window picture with a title bar, for the help page.
class MixerPreview : public MixerWindowDesign {
public:
    explicit MixerPreview(Runtime& runtime);

    // The picture at size (in pixels of the screen's logical scale), drawn
    // for a screen of devicePixelRatio device pixels to the pixel: a title
    // bar with the cloud icon, the caption and a close button, then the menu
    // bar and the client area as the real window draws them on that screen,
    // inside a thin window border. The image holds size x devicePixelRatio
    // pixels and carries the ratio, so that it is drawn at size, 1:1.
    QImage render(QSize size, qreal devicePixelRatio = 1.0);

    // Scroll-bar steps of the example; every other channel is off.
    static constexpr std::int16_t kLightWavesStep = -7;
    static constexpr std::int16_t kLightRainStep = -10;
    static constexpr std::int16_t kStreamStep = -18;
    // The example's step of a recording's channel: one of the above, else
    // the off position of the strips' range.
    static std::int16_t exampleStep(product::Sound sound);
};

}  // namespace lullabrook
