/*
 * Keeps a 16-bit value between two bounds that may stand in either order, and mirrors it onto a
 * slider whose range starts at 0. Assignments by the program and moves by the user both end in
 * changeValue, which stores the value, brings the slider into line with its signals blocked,
 * announces the value and then runs onChange.
 */
#include "platform/forms/HScrollBar.h"

#include "platform/RuntimeError.h"
#include "platform/forms/ScrollBarWidget.h"

#include <QSignalBlocker>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace lullabrook {

namespace {

[[noreturn]] void invalidValue(const char* property, int value) {
    throw RuntimeError(ErrorNumber::InvalidPropertyValue,
                       std::string("Invalid property value: ") + property + " " + std::to_string(value));
}

}  // namespace

HScrollBar::HScrollBar(Runtime& runtime, QWidget* parent)
    : Control(runtime, new ScrollBarWidget(parent)), m_bar(static_cast<ScrollBarWidget*>(widget())) {
    m_bar->setControl(this);
    // The program's own changes move the widget with its signals blocked,
    // so every position it reports is the user's.
    connect(m_bar, &QAbstractSlider::valueChanged, this,
            [this](int position) { raise([this, position] { userMovedTo(position); }); });
    syncWidget();
}

// With Max 100 and a value of 20, a Min of 50 clamps the value to 50 and raises onChange; a value
// still between the bounds raises nothing.
void HScrollBar::setMin(std::int16_t min) {
    m_min = min;
    syncWidget();
    const auto [low, high] = std::minmax(m_min, m_max);
    changeValue(std::clamp(m_value, low, high));
}

void HScrollBar::setMax(std::int16_t max) {
    m_max = max;
    syncWidget();
    const auto [low, high] = std::minmax(m_min, m_max);
    changeValue(std::clamp(m_value, low, high));
}

void HScrollBar::setSmallChange(std::int16_t change) {
    if (change < 1)
        invalidValue("SmallChange", change);
    m_smallChange = change;
    syncWidget();
}

void HScrollBar::setLargeChange(std::int16_t change) {
    if (change < 1)
        invalidValue("LargeChange", change);
    m_largeChange = change;
    syncWidget();
}

void HScrollBar::setValue(std::int16_t value) {
    const auto [low, high] = std::minmax(m_min, m_max);
    if (value < low || value > high)
        invalidValue("Value", value);
    changeValue(value);
}

void HScrollBar::setValueText(std::function<std::string(std::int16_t)> text) {
    m_valueText = std::move(text);
    m_bar->announceValue();
}

std::string HScrollBar::valueText() const {
    return m_valueText ? m_valueText(m_value) : std::to_string(m_value);
}

// With Min 10 and Max 0, the value 7 lies at position 10 - 7 = 3, and userMovedTo turns 3 back
// into 7.
int HScrollBar::positionOf(int value) const {
    return m_max >= m_min ? value - m_min : m_min - value;
}

void HScrollBar::userMovedTo(int position) {
    const int value = m_max >= m_min ? m_min + position : m_min - position;
    const auto [low, high] = std::minmax(m_min, m_max);
    changeValue(static_cast<std::int16_t>(std::clamp<int>(value, low, high)));
}

void HScrollBar::syncWidget() {
    const QSignalBlocker blocker(m_bar);
    m_bar->setRange(0, std::abs(int{m_max} - int{m_min}));
    m_bar->setSingleStep(m_smallChange);
    m_bar->setPageStep(m_largeChange);
    // The range has to be set first, because the slider clamps a position to the range it has at
    // that moment.
    m_bar->setValue(positionOf(m_value));
}

void HScrollBar::changeValue(std::int16_t value) {
    if (value == m_value) {
        syncWidget();
        return;
    }
    // The value and the slider are both up to date before onChange runs, so a handler reads the
    // new value and may itself assign another.
    m_value = value;
    syncWidget();
    m_bar->announceValue();
    if (onChange)
        onChange();
}

}  // namespace lullabrook
