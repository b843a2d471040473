/*
 * Answers assistive technology from the HScrollBar behind the widget, not from the widget's own
 * range, which starts at 0 whatever Min is. Each query fetches the control anew, because the
 * widget can outlive it; without a control, numbers come back as invalid variants and texts fall
 * to Qt's default. Writing goes the other way, through the widget's position.
 */
#include "platform/forms/ScrollBarAccessible.h"

#include "platform/forms/AccessibleFactory.h"
#include "platform/forms/HScrollBar.h"
#include "platform/forms/ScrollBarWidget.h"

#include <cmath>
#include <cstdlib>

namespace lullabrook {

ScrollBarAccessible::ScrollBarAccessible(ScrollBarWidget* bar)
    : QAccessibleWidget(bar, QAccessible::ScrollBar) {}

void ScrollBarAccessible::install() {
    installAccessibleFactoryFor<ScrollBarWidget, ScrollBarAccessible>();
}

ScrollBarWidget* ScrollBarAccessible::bar() const {
    return static_cast<ScrollBarWidget*>(widget());
}

// Qt finds the value methods only through this cast. The explicit static_cast matters: the value
// interface is a second base class, so its address differs from that of this, and a void pointer
// would lose the difference.
void* ScrollBarAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString ScrollBarAccessible::text(QAccessible::Text which) const {
    const HScrollBar* control = bar()->control();
    if (control && which == QAccessible::Value)
        return QString::fromStdString(control->valueText());
    // A description set on the widget itself wins; the value text only fills an empty one.
    if (control && which == QAccessible::Description && widget()->accessibleDescription().isEmpty())
        return QString::fromStdString(control->valueText());
    return QAccessibleWidget::text(which);
}

QVariant ScrollBarAccessible::currentValue() const {
    const HScrollBar* control = bar()->control();
    return control ? QVariant(int{control->value()}) : QVariant();
}

void ScrollBarAccessible::setCurrentValue(const QVariant& value) {
    const HScrollBar* control = bar()->control();
    if (!control)
        return;
    // Through the widget's position, as the keys and the mouse move it: the
    // change reaches the program through its error boundary.
    bar()->setValue(control->positionOf(static_cast<int>(std::lround(value.toDouble()))));
}

QVariant ScrollBarAccessible::maximumValue() const {
    const HScrollBar* control = bar()->control();
    return control ? QVariant(int{control->max()}) : QVariant();
}

QVariant ScrollBarAccessible::minimumValue() const {
    const HScrollBar* control = bar()->control();
    return control ? QVariant(int{control->min()}) : QVariant();
}

QVariant ScrollBarAccessible::minimumStepSize() const {
    const HScrollBar* control = bar()->control();
    return control ? QVariant(int{control->smallChange()}) : QVariant();
}

}  // namespace lullabrook
