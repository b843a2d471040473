#pragma once

#include <QAccessibleWidget>

namespace lullabrook {

class ScrollBarWidget;

// A horizontal scroll bar as assistive technology sees it: a scroll bar
// whose level is the text the program gives ("Off", "-19.5 dB, playing"),
// as its value text and its description. It offers no numeric value: Qt
// 6.4's AT-SPI bridge carries no value text, and a screen reader (Orca)
// reads a value interface's bare number ("-13") in place of the level's
// words; the description is what it reads after the name and the role, and
// again whenever it changes (ScrollBarWidget::announceValue).
class ScrollBarAccessible : public QAccessibleWidget {
public:
    explicit ScrollBarAccessible(ScrollBarWidget* bar);
    // Installs the factory that gives every scroll bar this interface; once.
    static void install();

    QString text(QAccessible::Text which) const override;

private:
    ScrollBarWidget* bar() const;
};

}  // namespace lullabrook
