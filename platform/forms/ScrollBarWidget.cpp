#include "platform/forms/ScrollBarWidget.h"

#include "platform/forms/PaletteColor.h"
#include "platform/forms/ScrollBarAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>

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
    // The thumb in the darker button colour on a pale trough, so that the
    // level can be read at a glance; the style's own pale thumb is hard to
    // tell from the trough. Given to the style alone, in the palette shared
    // by every scroll bar on the same colours: a palette of the widget's own
    // would be a new one for every scroll bar of every load of a window.
    QPalette colours = option->palette;
    colours.setColor(QPalette::Button, colours.color(QPalette::Button).darker(125));
    colours.setColor(QPalette::Window, colours.color(QPalette::Window).lighter(108));
    option->palette = sharedPalette(colours);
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

void ScrollBarWidget::wheelEvent(QWheelEvent* event) {
    // The scroll bar does not react to the wheel; the window may.
    event->ignore();
}

void ScrollBarWidget::paintEvent(QPaintEvent* event) {
    QScrollBar::paintEvent(event);
    // The focus cue: a 2-pixel border in the highlight colour inside the
    // scroll bar's own rectangle, so that it shows which scroll bar the
    // arrow keys move without moving anything.
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Highlight), kFocusCueWidth));
    painter.setBrush(Qt::NoBrush);
    const qreal inset = kFocusCueWidth / 2.0;
    painter.drawRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
}

void ScrollBarWidget::announceValue() {
    // Qt announces the new position itself, and the readers ask for the
    // value again; the value's text is read as the description on AT-SPI,
    // so that change is announced here.
    QAccessibleEvent textEvent(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&textEvent);
}

}  // namespace lullabrook
