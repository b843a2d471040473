#include "platform/forms/ScrollBarAccessible.h"

#include "platform/forms/AccessibleFactory.h"
#include "platform/forms/HScrollBar.h"
#include "platform/forms/ScrollBarWidget.h"

#include <QLoggingCategory>

namespace lullabrook {

ScrollBarAccessible::ScrollBarAccessible(ScrollBarWidget* bar)
    : QAccessibleWidget(bar, QAccessible::ScrollBar) {}

void ScrollBarAccessible::install() {
    installAccessibleFactoryFor<ScrollBarWidget, ScrollBarAccessible>();
    // Qt's scroll bar reports every new position to the AT-SPI bridge,
    // which warns on each one that the scroll bar has no value interface
    // ("ValueChanged event and no ValueInterface"): that is meant here, so
    // the bridge's warnings are left out (QT_LOGGING_RULES still brings them
    // back).
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("qt.accessibility.atspi.warning=false"));
        return true;
    }();
    (void)quiet;
}

ScrollBarWidget* ScrollBarAccessible::bar() const {
    return static_cast<ScrollBarWidget*>(widget());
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

}  // namespace lullabrook
