#pragma once

namespace lullabrook {

class Control;

// Mixin of the widget classes that call back into their control from event
// handlers. The control detaches its widget when it is destroyed; the widget
// may live a little longer (its window is deleted later) and then does
// nothing.
class ControlWidget {
public:
    virtual ~ControlWidget() = default;
    virtual void detachControl() = 0;
};

}  // namespace lullabrook
