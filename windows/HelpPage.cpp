#include "windows/HelpPage.h"

#include <QPainter>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lullabrook {

namespace {

const QColor kTextColor(100, 4, 52);    // dark maroon
const QColor kFrameColor(156, 4, 156);  // purple
constexpr int kMargin = 8;              // pixels between text and page edge
constexpr int kColumnWidth = 262;       // the text column beside the picture

// Smooth value noise on an integer lattice, from a fixed hash: the texture
// is the same on every run and every machine.
double latticeValue(int x, int y, std::uint32_t seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8DA6B343u ^
                      static_cast<std::uint32_t>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return static_cast<double>(h & 0xFFFFu) / 65535.0;
}

double valueNoise(double x, double y, std::uint32_t seed) {
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0;
    const double fy = y - y0;
    const double sx = fx * fx * (3 - 2 * fx);
    const double sy = fy * fy * (3 - 2 * fy);
    const double top = latticeValue(x0, y0, seed) * (1 - sx) + latticeValue(x0 + 1, y0, seed) * sx;
    const double bottom = latticeValue(x0, y0 + 1, seed) * (1 - sx) + latticeValue(x0 + 1, y0 + 1, seed) * sx;
    return top * (1 - sy) + bottom * sy;
}

// Sum of octaves, 0..1.
double turbulence(double x, double y, std::uint32_t seed) {
    double sum = 0;
    double amplitude = 0.5;
    double norm = 0;
    for (int octave = 0; octave < 4; ++octave) {
        sum += amplitude * valueNoise(x, y, seed + static_cast<std::uint32_t>(octave));
        norm += amplitude;
        x *= 2;
        y *= 2;
        amplitude *= 0.5;
    }
    return sum / norm;
}

QString sectionHtml(const HelpPage::Section& section) {
    QString html;
    if (!section.heading.empty())
        html +=
            "<p style='margin:0'><b>" + QString::fromStdString(section.heading).toHtmlEscaped() + "</b></p>";
    html += "<p style='margin-top:0; margin-bottom:8px'>" +
            QString::fromStdString(section.text).toHtmlEscaped() + "</p>";
    return html;
}

// Draws sections as flowing text into a column of width, from top; returns
// the y just below the text.
int drawColumn(QPainter& painter, const std::vector<HelpPage::Section>& sections, int left, int top,
               int width) {
    QTextDocument document;
    QFont font("Arial");
    font.setPointSizeF(9.75);
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    document.setTextWidth(width);
    document.setDefaultStyleSheet("body { color: " + kTextColor.name() + "; }");
    QString html = "<body>";
    for (const auto& section : sections)
        html += sectionHtml(section);
    html += "</body>";
    document.setHtml(html);
    painter.save();
    painter.translate(left, top);
    document.drawContents(&painter);
    painter.restore();
    return top + static_cast<int>(std::ceil(document.size().height()));
}

}  // namespace

QImage makeMarbleBackdrop(QSize size, qreal devicePixelRatio) {
    QImage image(size * devicePixelRatio, QImage::Format_RGB32);
    image.setDevicePixelRatio(devicePixelRatio);
    for (int row = 0; row < image.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int column = 0; column < image.width(); ++column) {
            // The texture is a function of the page's logical pixels, so a
            // dense screen shows the same marble in finer detail.
            const double x = column / devicePixelRatio;
            const double y = row / devicePixelRatio;
            const double mottle = turbulence(x / 48.0, y / 48.0, 7);
            // Veins: a sine across the page, bent by turbulence, sharpened.
            const double bend = turbulence(x / 90.0, y / 90.0, 19);
            const double vein = std::pow(std::abs(std::sin((x * 0.6 + y) / 55.0 + bend * 7.0)), 0.25);
            const double light = 0.86 + 0.08 * mottle + 0.05 * vein;
            const int grey = std::clamp(static_cast<int>(light * 255.0), 0, 255);
            // A faint warm tint keeps the grey from looking flat.
            line[column] = qRgb(grey, grey, std::max(0, grey - 4));
        }
    }
    return image;
}

std::vector<HelpPage::Section> HelpPage::sections() {
    return {
        {"",
         "Lullabrook plays the sound of Light Rain as soon as it starts. Mix in any of the "
         "other sounds, each at its own volume, to make the blend that relaxes you best."},
        {"Turn on Sounds",
         "Click the name of a sound, or move its volume control to the right. The name's "
         "background turns green and the name turns bold, which shows that the sound is "
         "playing. The position of its volume slider shows it too."},
        {"Turn off Sound",
         "Click the green name of the sound, or set its volume slider all the way to the "
         "left, to zero."},
        {"Turn Off All Sounds", "Close Lullabrook, or turn off every sound that is playing."},
        {"Example",
         "In the picture, Light Waves plays at about two thirds of full volume, Light Rain at "
         "half volume, and Stream can barely be heard. Light Waves could be turned off by "
         "clicking its green name or by moving its slider all the way to the left."},
    };
}

HelpPage::HelpPage(const QImage& mixerPicture, QWidget* parent) : QWidget(parent) {
    setFixedSize(kWidth, kHeight);
    // A screen reader gets the page's text, which is otherwise only pixels.
    setAccessibleName("Instructions");
    QString description;
    for (const auto& section : sections())
        description += QString::fromStdString(
                           section.heading.empty() ? section.text : section.heading + ". " + section.text) +
                       "\n";
    setAccessibleDescription(description);
    // The page is drawn for the screen it opens on: in logical pixels, into
    // an image of the screen's device pixels.
    const qreal ratio = devicePixelRatioF();
    m_page = QImage(QSize(kWidth, kHeight) * ratio, QImage::Format_ARGB32_Premultiplied);
    m_page.setDevicePixelRatio(ratio);
    m_page.fill(Qt::transparent);

    QPainter painter(&m_page);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The backdrop is the same every time: made once per run and ratio.
    static QImage backdrop;
    if (backdrop.isNull() || backdrop.devicePixelRatio() != ratio)
        backdrop = makeMarbleBackdrop(QSize(kWidth - 2, kHeight - 2), ratio);
    painter.drawImage(QPoint(1, 1), backdrop);

    painter.setPen(kTextColor);
    QFont titleFont("Arial");
    titleFont.setPointSizeF(18);
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.drawText(QRect(0, 6, kWidth, 32), Qt::AlignHCenter | Qt::AlignVCenter, "Instructions");
    QFont lineFont("Arial");
    lineFont.setPointSizeF(9);
    painter.setFont(lineFont);
    painter.drawText(QRect(0, 38, kWidth, 20), Qt::AlignHCenter | Qt::AlignVCenter,
                     "Lullabrook was made to be easy to use.");

    const auto all = sections();
    const std::vector<Section> beside(all.begin(), all.begin() + 3);
    const std::vector<Section> below(all.begin() + 3, all.end());
    drawColumn(painter, beside, kMargin, kFrameTop, kColumnWidth);

    // The mixer picture inside its 2-pixel frame.
    const QRect frame(QPoint(kFrameLeft, kFrameTop), QPoint(kFrameRight - 1, kFrameBottom - 1));
    painter.fillRect(frame, kFrameColor);
    const QRect inside = frame.adjusted(2, 2, -2, -2);
    // A picture made for this screen fills the inside device pixel for
    // device pixel; any other is scaled to it.
    if (mixerPicture.deviceIndependentSize() == QSizeF(inside.size()))
        painter.drawImage(inside.topLeft(), mixerPicture);
    else if (!mixerPicture.isNull())
        painter.drawImage(QRectF(inside), mixerPicture);
    drawColumn(painter, below, kMargin, kFrameBottom + 10, kWidth - 2 * kMargin);
}

QImage HelpPage::render() const {
    return m_page;
}

void HelpPage::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.drawImage(0, 0, m_page);
}

}  // namespace lullabrook
