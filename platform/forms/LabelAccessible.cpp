/*
 * Answers assistive technology from the label widget's live state and stores nothing itself. The
 * role, the action list and the press all rest on one test, pressable(), so a label offers a press
 * just when it calls itself a button. A press goes to LabelWidget::click(), which emits the same
 * signal as a mouse click.
 */
#include "platform/forms/LabelAccessible.h"

#include "platform/forms/AccessibleFactory.h"
#include "platform/forms/Label.h"
#include "platform/forms/LabelWidget.h"

namespace lullabrook {

LabelAccessible::LabelAccessible(LabelWidget* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

void LabelAccessible::install() {
    installAccessibleFactoryFor<LabelWidget, LabelAccessible>();
}

LabelWidget* LabelAccessible::labelWidget() const {
    return static_cast<LabelWidget*>(widget());
}

bool LabelAccessible::pressable() const {
    // Null once the label is gone while its widget still waits to be deleted; the widget then
    // answers as static text.
    const Label* label = labelWidget()->control();
    return label && label->onClick;
}

QAccessible::Role LabelAccessible::role() const {
    return pressable() ? QAccessible::Button : QAccessible::StaticText;
}

QString LabelAccessible::text(QAccessible::Text which) const {
    if (which == QAccessible::Name) {
        const QString given = widget()->accessibleName();
        // A given name is passed on untouched; only the caption is trimmed, so "  Play " reads as
        // "Play".
        return given.isEmpty() ? labelWidget()->text().trimmed() : given;
    }
    return QAccessibleWidget::text(which);
}

QStringList LabelAccessible::actionNames() const {
    // The widget's own actions leave out the focus, which a label never
    // takes.
    return pressable() ? QStringList{pressAction()} : QStringList{};
}

void LabelAccessible::doAction(const QString& actionName) {
    if (actionName == pressAction() && pressable())
        labelWidget()->click();
}

QStringList LabelAccessible::keyBindingsForAction(const QString& /*actionName*/) const {
    return {};
}

}  // namespace lullabrook
