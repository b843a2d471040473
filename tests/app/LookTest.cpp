// How the windows look on desktops unlike the one they were drawn on: a dark
// palette, a machine without the titles' font, and a dense screen (ctest runs
// the DenseScreen tests again with QT_SCALE_FACTOR 1.5 and 2).

#include "platform/forms/FontSubstitutions.h"
#include "tests/app/AppHarness.h"
#include "windows/HelpPage.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMenuBar>
#include <QPalette>
#include <QPixmap>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace lullabrook::test {
namespace {

// Relative luminance and contrast ratio of two colours, as the web's
// accessibility guidelines define them (WCAG 2): 1 for equal colours, 21 for
// black on white; 4.5 is the least for body text.
double luminance(QRgb colour) {
    const auto linear = [](int channel) {
        const double s = channel / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(colour)) + 0.7152 * linear(qGreen(colour)) + 0.0722 * linear(qBlue(colour));
}

double contrast(QRgb a, QRgb b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of the text inside rect of image against its back colour:
// the back colour is the commonest colour there, the text colour the one
// that stands out from it most (the core of the glyphs' strokes).
double textContrast(const QImage& image, QRect rect) {
    std::map<QRgb, int> counts;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000u];
    const QRgb back = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                          return a.second < b.second;
                      })->first;
    double best = 1.0;
    for (const auto& [colour, count] : counts)
        best = std::max(best, contrast(colour, back));
    return best;
}

QImage grabbed(QWidget* widget) {
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A desktop's colours for Qt's Fusion style, set on the application for one
// test. The two dark ones: qt6ct's "darker" scheme (the one scripts/screenshot
// --dark shows), white text on charcoal, and the colours that Qt's GTK 3
// platform theme takes from GTK's dark Adwaita (scripts/screenshot
// --gtk-dark).
using Colours = std::vector<std::pair<QPalette::ColorRole, QRgb>>;

const Colours kQt6ctDarker = {
    {QPalette::WindowText, 0xFFFFFF},  {QPalette::Button, 0x424245},       {QPalette::Light, 0x979797},
    {QPalette::Midlight, 0x5E5C5B},    {QPalette::Dark, 0x302F2E},         {QPalette::Mid, 0x4A4947},
    {QPalette::Text, 0xFFFFFF},        {QPalette::BrightText, 0xFFFFFF},   {QPalette::ButtonText, 0xFFFFFF},
    {QPalette::Base, 0x3D3D3D},        {QPalette::Window, 0x222020},       {QPalette::Shadow, 0xE7E4E0},
    {QPalette::Highlight, 0x12608A},   {QPalette::HighlightedText, 0xF9F9F9},
    {QPalette::ToolTipBase, 0x3F3F36}, {QPalette::ToolTipText, 0xFFFFFF},
};

const Colours kGtkAdwaitaDark = {
    {QPalette::WindowText, 0xF0F0F0},  {QPalette::Button, 0x323232},       {QPalette::Light, 0x4B4B4B},
    {QPalette::Midlight, 0x2A2A2A},    {QPalette::Dark, 0x212121},         {QPalette::Mid, 0x262626},
    {QPalette::Text, 0xF0F0F0},        {QPalette::BrightText, 0x4B4B4B},   {QPalette::ButtonText, 0xF0F0F0},
    {QPalette::Base, 0x242424},        {QPalette::Window, 0x323232},       {QPalette::Shadow, 0x191919},
    {QPalette::Highlight, 0x308CC6},   {QPalette::HighlightedText, 0xF0F0F0},
    {QPalette::ToolTipBase, 0xFFFFDC}, {QPalette::ToolTipText, 0x000000},
};

class Desktop {
public:
    explicit Desktop(const Colours& colours) : m_saved(QApplication::palette()) {
        if (colours.empty())
            return;
        QPalette palette;
        for (const auto& [role, colour] : colours)
            palette.setColor(role, QColor::fromRgb(colour));
        QApplication::setPalette(palette);
    }
    ~Desktop() { QApplication::setPalette(m_saved); }

private:
    QPalette m_saved;
};

// The commonest colour of image inside rect.
QRgb commonestColour(const QImage& image, QRect rect) {
    std::map<QRgb, int> counts;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000u];
    return std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
               return a.second < b.second;
           })->first;
}

TEST(DarkPalette, EveryTextStandsOutFromItsBackColour) {
    Desktop desktop(kQt6ctDarker);
    AppHarness h;
    ASSERT_TRUE(h.startUp());  // the splash is up
    h.main().menuInstructions().action()->trigger();

    const QImage client = grabbed(h.main().clientArea());
    auto* menuBar = h.main().window()->findChild<QMenuBar*>();
    ASSERT_NE(menuBar, nullptr);
    const QImage menu = grabbed(menuBar);
    const auto inside = [](QWidget* w) { return w->rect().adjusted(2, 2, -2, -2); };
    struct Text {
        const char* what;
        QImage image;
        QRect rect;
    };
    // Inside each label's one-pixel border; the playing title is Light Rain's.
    const Text texts[] = {
        {"the Sound header", client, QRect(3, 2, 90, 21)},
        {"the Volume header", client, QRect(98, 2, 76, 21)},
        {"a title that plays", client, h.title(2).widget()->geometry().adjusted(2, 2, -2, -2)},
        {"a title that is off", client, h.title(5).widget()->geometry().adjusted(2, 2, -2, -2)},
        {"the File menu", menu, menuBar->actionGeometry(menuBar->actions().at(0))},
        {"the Help menu", menu, menuBar->actionGeometry(menuBar->actions().at(1))},
        {"About: the product name", grabbed(h.about().productNameLabel().widget()),
         inside(h.about().productNameLabel().widget())},
        {"About: the version", grabbed(h.about().versionLabel().widget()),
         inside(h.about().versionLabel().widget())},
        {"About: Close", grabbed(h.about().closeButton().widget()), inside(h.about().closeButton().widget())},
        {"Instructions: Close", grabbed(h.instructions().closeButton().widget()),
         inside(h.instructions().closeButton().widget())},
        {"Instructions: the visit button", grabbed(h.instructions().visitButton().widget()),
         inside(h.instructions().visitButton().widget())},
    };
    for (const Text& text : texts) {
        SCOPED_TRACE(text.what);
        EXPECT_GE(textContrast(text.image, text.rect), 4.5);
    }
}

// Where the text's ink lies in image (pixels that stand out from the back
// colour), inside the one-pixel border.
struct Ink {
    int top = -1;
    int bottom = -1;
    int left = -1;
    int right = -1;
};

Ink inkOf(const QImage& image) {
    const QRgb back = image.pixel(2, 2);
    Ink ink;
    for (int y = 1; y < image.height() - 1; ++y)
        for (int x = 1; x < image.width() - 1; ++x)
            if (contrast(image.pixel(x, y), back) > 2.0) {
                if (ink.top < 0)
                    ink.top = y;
                ink.bottom = y;
                ink.left = ink.left < 0 ? x : std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
            }
    return ink;
}

// Where the titles' face is missing, the desktop's fallback stands in for it.
// Without the URW fonts that is DejaVu Sans, wider than Comic Neue: " Heavy
// Waves" takes 92 of the 94 pixels inside the label, and 102 in bold.
class WithoutComicNeue {
public:
    WithoutComicNeue() {
        QFont::removeSubstitutions("Comic Sans MS");
        QFont::insertSubstitution("Comic Sans MS", "DejaVu Sans");
    }
    ~WithoutComicNeue() {
        QFont::removeSubstitutions("Comic Sans MS");
        installFontSubstitutions();
    }
};

TEST(FallbackFont, EveryTitleStaysOnOneLineInsideItsLabel) {
    WithoutComicNeue fallback;
    AppHarness h;
    ASSERT_TRUE(h.startUp());
    for (const bool bold : {false, true}) {
        for (int i = 0; i < kChannelCount; ++i) {
            Label& title = h.title(i);
            title.setFontBold(bold);
            QWidget* label = title.widget();
            SCOPED_TRACE(title.caption() + " in " + QFontInfo(label->font()).family().toStdString() +
                         (bold ? ", bold" : ""));
            const QFontMetrics metrics(label->font());
            const Ink ink = inkOf(grabbed(label));
            ASSERT_GE(ink.top, 0) << "no text drawn";
            EXPECT_LT(ink.bottom - ink.top, metrics.height()) << "more than one line";
            // The line shows as much of the title as fits, give or take the
            // glyph an ellipsis takes the place of (a wrapped title shows its
            // first word alone), and nothing is cut at the right: the last
            // column inside the border stays clear.
            const QString text = QString::fromStdString(title.caption());
            const int room = label->width() - 2 - metrics.horizontalAdvance(' ');
            EXPECT_GE(ink.right - ink.left + 1,
                      std::min(metrics.horizontalAdvance(text.trimmed()), room) - 16);
            EXPECT_LT(ink.right, label->width() - 2);
        }
    }
}

// The level is the thumb's place in its trough: at every device-pixel ratio
// and in the default colours and the two dark desktops' the thumb stands out
// from the trough by at least 3:1, the contrast asked of a control's state
// (WCAG 2's non-text contrast). Measured on the mixer's pixels, on a channel
// that is off (thumb at the left end) and on Light Rain, which plays and has
// the focus.
TEST(DenseScreen, EveryLooksThumbStandsOutFromItsTrough) {
    const std::pair<const char*, Colours> looks[] = {
        {"the default colours", {}}, {"qt6ct's darker", kQt6ctDarker}, {"GTK's dark Adwaita", kGtkAdwaitaDark}};
    for (const auto& [look, colours] : looks) {
        Desktop desktop(colours);
        AppHarness h;
        ASSERT_TRUE(h.startUp());
        h.about().hide();
        QWidget* client = h.main().clientArea();
        const QImage image = grabbed(client);
        const qreal ratio = image.devicePixelRatio();
        // A part of the bar in the image's device pixels, less a margin of
        // 3 pixels on each side for the edges and the focus cue.
        const auto inDevicePixels = [&](QWidget* bar, QRect part) {
            const QRectF r = QRectF(part.translated(bar->mapTo(client, QPoint(0, 0)))).adjusted(3, 3, -3, -3);
            return QRect(QPoint(static_cast<int>(std::ceil(r.left() * ratio)), static_cast<int>(std::ceil(r.top() * ratio))),
                         QPoint(static_cast<int>(std::floor(r.right() * ratio)) - 1,
                                static_cast<int>(std::floor(r.bottom() * ratio)) - 1));
        };
        for (const int channel : {5, 2}) {
            auto* bar = static_cast<QScrollBar*>(h.volume(channel).widget());
            SCOPED_TRACE(std::string(look) + ", " + h.title(channel).caption() + " at " +
                         std::to_string(h.volume(channel).value()) + ", ratio " + std::to_string(ratio));
            const QRect thumb = inDevicePixels(bar, scrollBarPart(bar, QStyle::SC_ScrollBarSlider));
            const QRect trough = inDevicePixels(bar, scrollBarPart(bar, QStyle::SC_ScrollBarAddPage));
            ASSERT_FALSE(thumb.isEmpty());
            ASSERT_FALSE(trough.isEmpty());
            const QRgb thumbColour = commonestColour(image, thumb);
            const QRgb troughColour = commonestColour(image, trough);
            const double measured = contrast(thumbColour, troughColour);
            RecordProperty(std::string(look) + " " + std::to_string(channel),
                           QColor(thumbColour).name().toStdString() + " on " +
                               QColor(troughColour).name().toStdString() + ": " + std::to_string(measured));
            EXPECT_GE(measured, 3.0) << "thumb " << QColor(thumbColour).name().toStdString() << " on trough "
                                     << QColor(troughColour).name().toStdString();
        }
    }
}

// The example state of the help page's picture, made on the real mixer: Light
// Waves at -7, Light Rain at -10, Stream at -18, their titles bold.
void setExample(AppHarness& h) {
    h.volume(0).setValue(-7);
    h.volume(2).setValue(-10);
    h.volume(4).setValue(-18);
}

// The share of pixels of part that equal (within a small tolerance per
// channel) the pixels of whole at offset, both in device pixels; every
// step-th pixel across and down.
double matchAt(const QImage& whole, const QImage& part, QPoint offset, int step = 1) {
    int equal = 0;
    int compared = 0;
    for (int y = 0; y < part.height(); y += step)
        for (int x = 0; x < part.width(); x += step) {
            const QRgb a = whole.pixel(offset.x() + x, offset.y() + y);
            const QRgb b = part.pixel(x, y);
            equal += std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8 &&
                     std::abs(qBlue(a) - qBlue(b)) <= 8;
            ++compared;
        }
    return static_cast<double>(equal) / compared;
}

// At every device-pixel ratio the help page's picture of the mixer fills the
// inside of its purple frame and shows the mixer as the screen does, device
// pixel for device pixel: neither shrunk, nor scaled, nor blurred.
TEST(DenseScreen, TheHelpPagesMixerIsTheRealMixerPixelForPixel) {
    AppHarness h;
    ASSERT_TRUE(h.startUp());
    setExample(h);
    ASSERT_EQ(h.boldTitles(), "0,2,4");
    h.main().menuInstructions().action()->trigger();

    const QPixmap pagePixmap = h.instructions().helpPage().grab();
    const qreal ratio = pagePixmap.devicePixelRatio();
    RecordProperty("ratio", std::to_string(ratio));
    const QImage page = pagePixmap.toImage().convertToFormat(QImage::Format_RGB32);
    const QImage mixer = grabbed(h.main().window());
    ASSERT_DOUBLE_EQ(mixer.devicePixelRatio(), ratio);
    const auto device = [ratio](int logical) { return static_cast<int>(std::lround(logical * ratio)); };

    // The frame's inside, in device pixels.
    const QRect inside(QPoint(device(HelpPage::kFrameLeft + 2), device(HelpPage::kFrameTop + 2)),
                       QPoint(device(HelpPage::kFrameRight - 2) - 1, device(HelpPage::kFrameBottom - 2) - 1));
    // The picture reaches every edge of the inside: no purple is left there.
    const QRgb purple = qRgb(156, 4, 156);
    for (const QPoint corner :
         {inside.topLeft(), inside.topRight(), inside.bottomLeft(), inside.bottomRight()})
        EXPECT_NE(page.pixel(corner), purple) << "purple at (" << corner.x() << ", " << corner.y() << ")";

    // The mixer window (menu bar and client area) stands in the picture's
    // lower right part, inside the picture's own window border: found on a
    // sample of its pixels, then compared whole.
    QPoint found;
    double sampled = -1;
    for (int dy = 0; dy <= device(12); ++dy)
        for (int dx = 0; dx <= device(12); ++dx) {
            const QPoint at(inside.right() + 1 - dx - mixer.width(),
                            inside.bottom() + 1 - dy - mixer.height());
            if (at.x() < inside.left() || at.y() < inside.top())
                continue;
            const double match = matchAt(page, mixer, at, 5);
            if (match > sampled) {
                sampled = match;
                found = at;
            }
        }
    ASSERT_GE(sampled, 0);
    EXPECT_GT(matchAt(page, mixer, found), 0.97);
}

TEST(DenseScreen, TheTitlesPointerIsDrawnForTheScreensRatio) {
    AppHarness h;
    ASSERT_TRUE(h.startUp());
    const qreal ratio = h.title(0).widget()->devicePixelRatioF();
    const QCursor pointer = h.title(0).widget()->cursor();
    ASSERT_EQ(pointer.shape(), Qt::BitmapCursor);
    // The file holds the hand at 32 and at 64 pixels; the one nearer 32
    // pixels on the screen's scale is shown (the larger at 1.5), with the hot
    // spot at the finger tip in its own pixels, as the X server takes it.
    const int imageRatio = ratio < 1.5 ? 1 : 2;
    EXPECT_EQ(pointer.pixmap().size(), QSize(32, 32) * imageRatio);
    EXPECT_DOUBLE_EQ(pointer.pixmap().devicePixelRatio(), imageRatio);
    EXPECT_EQ(pointer.hotSpot(), QPoint(12, 1) * imageRatio);
}

}  // namespace
}  // namespace lullabrook::test
