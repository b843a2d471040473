#pragma once

#include <QAccessibleWidget>

namespace lullabrook {

class LabelWidget;

// A label as assistive technology sees it. A label with a click handler is
// a button whose press action is its click (through the program's error
// boundary, as a mouse click); it never takes the keyboard focus. Any other
// label is static text. The name is the accessible name given to the
// label, else its caption without the spaces around it; the description is
// the one given to the label (for the titles, whether their channel plays).
class LabelAccessible : public QAccessibleWidget {
public:
    explicit LabelAccessible(LabelWidget* label);
    // Installs the factory that gives every label this interface; once.
    static void install();

    QAccessible::Role role() const override;
    QString text(QAccessible::Text which) const override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    LabelWidget* labelWidget() const;
    bool pressable() const;
};

}  // namespace lullabrook
