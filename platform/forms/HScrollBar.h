#pragma once

#include "platform/forms/Control.h"

#include <cstdint>
#include <functional>
#include <string>

namespace lullabrook {

class ScrollBarWidget;

// A horizontal scroll bar with 16-bit Min, Max, SmallChange, LargeChange and
// Value. Min is at the left end and Max at the right end.
//
// Change events: assigning a Value that differs from the current one raises
// onChange before the assignment returns; assigning the current value raises
// nothing. A change by the user raises onChange once per new value; a thumb
// drag raises it once, on release. Moving Min or Max past the value pulls the
// value along and raises onChange too.
//
// User input: the arrows and Left/Up/Right/Down move by SmallChange (Left and
// Up towards Min), the trough and Page Up/Page Down by LargeChange (Page Up
// towards Min), stopping at the ends. A click or Tab gives the focus.
class HScrollBar : public Control {
public:
    HScrollBar(Runtime& runtime, QWidget* parent);

    std::int16_t min() const { return m_min; }
    std::int16_t max() const { return m_max; }
    std::int16_t smallChange() const { return m_smallChange; }
    std::int16_t largeChange() const { return m_largeChange; }
    std::int16_t value() const { return m_value; }

    void setMin(std::int16_t min);
    void setMax(std::int16_t max);
    // 1 to 32767; anything else raises error 380.
    void setSmallChange(std::int16_t change);
    void setLargeChange(std::int16_t change);
    // Min..Max (either order of Min and Max); anything else raises error 380.
    void setValue(std::int16_t value);

    bool canTakeFocus() const override { return true; }

    // What assistive technology reads as the value ("Off", "-19.5 dB"),
    // given the value; without it, the number.
    void setValueText(std::function<std::string(std::int16_t)> text);
    std::string valueText() const;

    std::function<void()> onChange;

    // The widget's own position for value: its range is 0..|Max - Min|,
    // with position 0 at Min, so that Min stays at the left end whatever
    // the order of Min and Max.
    int positionOf(int value) const;

private:
    // The user moved the widget to position (keys, mouse, assistive
    // technology).
    void userMovedTo(int position);
    void syncWidget();
    void changeValue(std::int16_t value);

    ScrollBarWidget* m_bar;
    std::int16_t m_min = 0;
    std::int16_t m_max = 32767;
    std::int16_t m_smallChange = 1;
    std::int16_t m_largeChange = 1;
    std::int16_t m_value = 0;
    std::function<std::string(std::int16_t)> m_valueText;
};

}  // namespace lullabrook
