#pragma once

#include "platform/RuntimeError.h"

#include <QPointer>

namespace lullabrook {

// A form's reference to one of its controls or menu items, as the form's
// design keeps them: set when the form builds its controls at the load, and
// empty from the unload on, when the control goes. Nothing needs to clear
// it, and it never points at a control that is gone: used while empty, it
// raises error 91.
template <class T>
class ControlRef {
public:
    ControlRef& operator=(T& control) {
        m_control = &control;
        return *this;
    }

    T& operator*() const { return get(); }
    T* operator->() const { return &get(); }
    explicit operator bool() const { return !m_control.isNull(); }

private:
    T& get() const {
        if (!m_control)
            throw RuntimeError(ErrorNumber::ObjectNotSet,
                               "Object variable not set: a control of a window that is not loaded");
        return *m_control;
    }

    QPointer<T> m_control;
};

}  // namespace lullabrook
