#pragma once

#include <QAccessibleWidget>

namespace lullabrook {

class ScrollBarWidget;

// A horizontal scroll bar as assistive technology sees it: its value and
// range are the scroll bar's own (Min at the left end), its value text the
// one the program gives ("Off", "-19.5 dB"). Qt's AT-SPI bridge passes no
// value text on, so the description carries it there too. A value set
// through the interface is a change by the user.
class ScrollBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ScrollBarAccessible(ScrollBarWidget* bar);
    // Installs the factory that gives every scroll bar this interface; once.
    static void install();

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text which) const override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

private:
    ScrollBarWidget* bar() const;
};

}  // namespace lullabrook
