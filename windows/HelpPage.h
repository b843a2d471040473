#pragma once

#include <QImage>
#include <QWidget>

#include <string>
#include <vector>

namespace lullabrook {

// The help page of the Instructions window, 476 x 642 pixels: maroon text on
// a pale marble backdrop, with a picture of the mixer in the example state
// that the page explains, inside a purple frame. The outermost pixel row and
// column on each side are left unpainted, so they show the picture box's own
// back colour.
class HelpPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 476;
    static constexpr int kHeight = 642;
    // Outer corners of the 2-pixel purple frame around the mixer picture.
    static constexpr int kFrameLeft = 274;
    static constexpr int kFrameTop = 70;
    static constexpr int kFrameRight = 462;
    static constexpr int kFrameBottom = 434;

    // A heading and the paragraph under it, in reading order.
    struct Section {
        std::string heading;
        std::string text;
    };
    static std::vector<Section> sections();

    // mixerPicture is best made for the screen's device-pixel ratio (an image
    // of the frame's inside times the ratio, carrying the ratio); any other
    // size is scaled to the frame.
    HelpPage(const QImage& mixerPicture, QWidget* parent);

    // The whole page as drawn, for tests and the screenshot: kWidth x
    // kHeight logical pixels at the device-pixel ratio of the page's screen.
    QImage render() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_page;
};

// A pale grey marble texture of size logical pixels at devicePixelRatio:
// soft mottling with a few darker veins. The same pixels on every run.
QImage makeMarbleBackdrop(QSize size, qreal devicePixelRatio = 1.0);

}  // namespace lullabrook
