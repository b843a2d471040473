#include "platform/forms/ScrollBarWidget.h"

#include "platform/forms/AtSpiEvents.h"
#include "platform/forms/PaletteColor.h"
#include "platform/forms/ScrollBarAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>

namespace lullabrook {

namespace {

// The application's style, except that a click in the trough always pages
// towards the click instead of jumping there.
class PagingScrollBarStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ScrollBar_LeftClickAbsolutePosition ||
            hint == SH_ScrollBar_MiddleClickAbsolutePosition)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QStyle* pagingStyle() {
    static QPointer<PagingScrollBarStyle> style;
    if (!style) {
        QStyle* base = QStyleFactory::create(QApplication::style()->name());
        style = new PagingScrollBarStyle(base);
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

// The thumb stands out from the trough by this contrast ratio.
constexpr double kThumbContrast = 4.0;

struct ThumbColours {
    QColor trough;
    QColor thumb;
};

// The contrast ratio of two colours as WCAG 2 defines it, from their
// relative luminance: 1 for equal colours, 21 for black on white.
double contrastRatio(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& colour) {
        const auto linear = [](int channel) {
            const double s = channel / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.red()) + 0.7152 * linear(colour.green()) + 0.0722 * linear(colour.blue());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

ThumbColours thumbColours(const QPalette& palette) {
    // The trough in the button colour; the thumb that colour moved towards
    // the button text's until the two stand 4 to 1 apart in the contrast
    // of the web's accessibility guidelines (WCAG 2; 3 to 1 is the least
    // they ask of a control's state): darker on a light palette, lighter on
    // a dark one. A text colour too close to the button's is replaced by
    // black or white, whichever stands further from it.
    const QColor trough = palette.color(QPalette::Button);
    QColor ink = palette.color(QPalette::ButtonText);
    if (contrastRatio(ink, trough) < kThumbContrast)
        ink = contrastRatio(Qt::black, trough) > contrastRatio(Qt::white, trough) ? QColor(Qt::black)
                                                                                 : QColor(Qt::white);
    const auto mix = [&](double share) {
        const auto channel = [share](int from, int to) {
            return static_cast<int>(std::lround(from + (to - from) * share));
        };
        return QColor(channel(trough.red(), ink.red()), channel(trough.green(), ink.green()),
                      channel(trough.blue(), ink.blue()));
    };
    // The contrast grows with the share of the ink (the luminance is
    // monotonic along the line between the two), so a bisection finds the
    // least share that reaches it.
    double low = 0.0;
    double high = 1.0;
    for (int i = 0; i < 16; ++i) {
        const double middle = (low + high) / 2;
        (contrastRatio(mix(middle), trough) >= kThumbContrast ? high : low) = middle;
    }
    return {trough, mix(high)};
}

}  // namespace

ScrollBarWidget::ScrollBarWidget(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {
    ScrollBarAccessible::install();
    setStyle(pagingStyle());
    setTracking(false);
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::PreventContextMenu);
}

void ScrollBarWidget::initStyleOption(QStyleOptionSlider* option) const {
    QScrollBar::initStyleOption(option);
    // The style draws the arrows with the palette shared by every scroll bar
    // on the same colours: the widget's own palette is a copy of its own for
    // every scroll bar of every load of a window, and the style's pixmap
    // cache keeps what it draws by the palette's identity.
    option->palette = sharedPalette(option->palette);
}

QRect ScrollBarWidget::subControlRect(QStyle::SubControl part) const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, part, this);
}

void ScrollBarWidget::keyPressEvent(QKeyEvent* event) {
    SliderAction action = SliderNoAction;
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            action = SliderSingleStepSub;
            break;
        case Qt::Key_Right:
        case Qt::Key_Down:
            action = SliderSingleStepAdd;
            break;
        case Qt::Key_PageUp:
            action = SliderPageStepSub;
            break;
        case Qt::Key_PageDown:
            action = SliderPageStepAdd;
            break;
        case Qt::Key_Home:
            action = SliderToMinimum;
            break;
        case Qt::Key_End:
            action = SliderToMaximum;
            break;
        default:
            event->ignore();
            return;
    }
    event->accept();
    triggerAction(action);
}

void ScrollBarWidget::mousePressEvent(QMouseEvent* event) {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QStyle::SubControl part =
        style()->hitTestComplexControl(QStyle::CC_ScrollBar, &option, event->position().toPoint(), this);
    if (event->button() == Qt::LeftButton &&
        (part == QStyle::SC_ScrollBarAddLine || part == QStyle::SC_ScrollBarSubLine))
        m_pressedArrow = part;
    QScrollBar::mousePressEvent(event);
}

void ScrollBarWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_pressedArrow != QStyle::SC_None) {
        m_pressedArrow = QStyle::SC_None;
        update();
    }
    QScrollBar::mouseReleaseEvent(event);
}

void ScrollBarWidget::wheelEvent(QWheelEvent* event) {
    // The scroll bar does not react to the wheel; the window may.
    event->ignore();
}

void ScrollBarWidget::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, this);
    const QRect thumb = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);

    // The style draws the arrows. The trough and the thumb are drawn here,
    // flat: the level is where the thumb stands, and the styles draw a thumb
    // of nearly the trough's colour (Fusion's is 1.1 to 1.2 times as bright
    // as its trough, on light and dark palettes alike).
    // An arrow held down is drawn pressed, as Qt's own scroll bar does.
    option.subControls = QStyle::SC_ScrollBarAddLine | QStyle::SC_ScrollBarSubLine;
    option.activeSubControls = QStyle::SC_None;
    if (m_pressedArrow != QStyle::SC_None) {
        option.activeSubControls = m_pressedArrow;
        option.state |= QStyle::State_Sunken;
    }
    style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
    const ThumbColours colours = thumbColours(option.palette);
    painter.fillRect(groove, colours.trough);
    painter.fillRect(thumb, colours.thumb);
    // A line in the palette's shadow colour along the trough's edges parts
    // it from the arrows and from the scroll bars above and below.
    painter.setPen(QPen(option.palette.color(QPalette::Dark), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(groove).adjusted(0.5, 0.5, -0.5, -0.5));

    // The focus cue: a 2-pixel border in the highlight colour inside the
    // scroll bar's own rectangle, so that it shows which scroll bar the
    // arrow keys move without moving anything.
    if (!hasFocus())
        return;
    painter.setPen(QPen(palette().color(QPalette::Highlight), kFocusCueWidth));
    painter.setBrush(Qt::NoBrush);
    const qreal inset = kFocusCueWidth / 2.0;
    painter.drawRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
}

void ScrollBarWidget::announceValue() {
    // The value's text is the description on AT-SPI, so a change of it is
    // announced as a change of the description, on the AT-SPI bus with the
    // text itself where the bridge's own event would carry none.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(this);
    if (accessible && AtSpiEvents::descriptionChanged(this, accessible->text(QAccessible::Description)))
        return;
    QAccessibleEvent textEvent(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&textEvent);
}

}  // namespace lullabrook
