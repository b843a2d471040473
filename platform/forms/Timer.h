#pragma once

#include "platform/forms/Control.h"

#include <cstdint>
#include <functional>

class QTimer;

namespace lullabrook {

// A timer of a form. Interval in milliseconds: 0 stops it; a non-zero value
// starts a new count. Ticks come through the event loop, never inside a
// handler, and end with the timer when its form is unloaded.
class Timer : public Control {
public:
    Timer(Runtime& runtime, QWidget* parent);

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    std::int32_t interval() const { return m_interval; }
    // 0 to 65535; anything else raises error 380.
    void setInterval(std::int32_t milliseconds);

    std::function<void()> onTimer;

private:
    void restart();
    QTimer* m_timer;
    bool m_enabled = true;
    std::int32_t m_interval = 0;
};

}  // namespace lullabrook
