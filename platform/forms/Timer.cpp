#include "platform/forms/Timer.h"

#include "platform/forms/Runtime.h"

#include <QTimer>
#include <QWidget>

namespace lullabrook {

Timer::Timer(Runtime& runtime, QWidget* parent)
    : Control(runtime, new QWidget(parent)), m_timer(new QTimer(this)) {
    // A timer has no appearance; its widget only anchors it to the window.
    widget()->hide();
    widget()->setFocusPolicy(Qt::NoFocus);
    m_timer->setTimerType(Qt::PreciseTimer);
    // A tick in a nested event loop (a message box inside a handler) waits
    // until that handler has returned.
    connect(m_timer, &QTimer::timeout, this, [this] { raiseWhenIdle([this] { call(onTimer); }); });
}

void Timer::setEnabled(bool enabled) {
    m_enabled = enabled;
    restart();
}

void Timer::setInterval(std::int32_t milliseconds) {
    if (milliseconds < 0 || milliseconds > 65535)
        throw RuntimeError(ErrorNumber::InvalidPropertyValue,
                           "Invalid property value: Interval " + std::to_string(milliseconds));
    m_interval = milliseconds;
    restart();
}

void Timer::restart() {
    // A new interval, or switching the timer on, starts a new count; a tick
    // still waiting for the end of a handler is dropped.
    runtime().cancelDeferred(this);
    if (m_enabled && m_interval > 0)
        m_timer->start(m_interval);
    else
        m_timer->stop();
}

}  // namespace lullabrook
