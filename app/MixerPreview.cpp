#include "app/MixerPreview.h"

#include "channels/ChannelStrips.h"
#include "channels/SoundCatalogue.h"
#include "product/Product.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace lullabrook {

namespace {

constexpr int kBorder = 4;  // pixels of window border on each side
const QColor kActiveTitle(40, 70, 140);
// The face of the window frame and of the close box drawn around the mixer.
const QColor kFrameFace(212, 208, 200);

}  // namespace

MixerPreview::MixerPreview(Runtime& runtime) : MixerWindowDesign(runtime, "MixerPreview") {}

// Chosen by recording and not by row, so the example stays with its sounds if the catalogue is
// reordered.
std::int16_t MixerPreview::exampleStep(product::Sound sound) {
    switch (sound) {
        case product::Sound::LightWaves:
            return kLightWavesStep;
        case product::Sound::LightRain:
            return kLightRainStep;
        case product::Sound::Stream:
            return kStreamStep;
        default:
            return ChannelStrips::kVolumeMinStep;
    }
}

QImage MixerPreview::render(QSize size, qreal devicePixelRatio) {
    hide();  // loads the design without showing it

    // The strips as the running mixer sets them up, in the example state.
    SoundCatalogue catalogue;
    catalogue.fill();
    for (std::int16_t i = 0; i < kChannelCount; ++i) {
        HScrollBar& volume = hsVolume(i);
        ChannelStrips::setVolumeRange(volume, ChannelStrips::kVolumeMinStep, ChannelStrips::kVolumeMaxStep);
        const std::int16_t step = exampleStep(product::kCatalogue[static_cast<std::size_t>(i)].sound);
        volume.setValue(step);
        Label& title = lblSoundTitle(i);
        title.setCaption(" " + catalogue.title(i));
        const bool playing = step > ChannelStrips::kVolumeMinStep;
        if (playing)
            title.setBackColor(ChannelStrips::kActiveColor);
        title.setFontBold(playing);
    }

    // The window as the screen shows it: every size below is in logical
    // pixels, and the images hold devicePixelRatio device pixels to one.
    QWidget* w = window();
    w->ensurePolished();
    w->adjustSize();
    const QSize windowSize = w->size();
    QImage inside(windowSize * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    inside.setDevicePixelRatio(devicePixelRatio);
    inside.fill(Qt::transparent);
    w->render(&inside);
    unload();

    // Title bar height: whatever the border and the window leave.
    const int titleHeight = std::max(14, size.height() - 2 * kBorder - windowSize.height());
    const QSize pictureSize(size.width(), 2 * kBorder + titleHeight + windowSize.height());
    QImage picture(pictureSize * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(kFrameFace);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(64, 64, 64));
    painter.drawRect(QRect(QPoint(0, 0), pictureSize).adjusted(0, 0, -1, -1));

    const QRect bar(kBorder, kBorder, size.width() - 2 * kBorder, titleHeight);
    painter.fillRect(bar, kActiveTitle);
    const int iconSize = std::min(16, titleHeight - 2);
    painter.drawImage(QRect(bar.left() + 2, bar.top() + (titleHeight - iconSize) / 2, iconSize, iconSize),
                      loadPicture(product::kIconResource).image(QSize(iconSize, iconSize), devicePixelRatio));
    QFont captionFont("Arial");
    captionFont.setPixelSize(std::max(8, titleHeight - 6));
    captionFont.setBold(true);
    painter.setFont(captionFont);
    painter.setPen(Qt::white);
    const QRect closeBox(bar.right() - titleHeight + 3, bar.top() + 2, titleHeight - 4, titleHeight - 4);
    painter.drawText(
        QRect(bar.left() + iconSize + 5, bar.top(), closeBox.left() - bar.left() - iconSize - 6, titleHeight),
        Qt::AlignVCenter | Qt::AlignLeft, QString::fromStdString(windowCaption()));
    painter.fillRect(closeBox, kFrameFace);
    painter.setPen(QPen(Qt::black, 1.5));
    painter.drawLine(closeBox.topLeft() + QPoint(3, 3), closeBox.bottomRight() - QPoint(3, 3));
    painter.drawLine(closeBox.topRight() + QPoint(-3, 3), closeBox.bottomLeft() + QPoint(3, -3));

    painter.drawImage(QPoint(kBorder, kBorder + titleHeight), inside);
    painter.end();
    if (pictureSize == size)
        return picture;
    // A window taller than the picture allows (a large menu font) is
    // squeezed to fit.
    QImage fitted = picture.scaled(size * devicePixelRatio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    fitted.setDevicePixelRatio(devicePixelRatio);
    return fitted;
}

}  // namespace lullabrook
