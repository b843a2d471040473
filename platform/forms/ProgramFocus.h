#pragma once

#include <vector>

namespace lullabrook {

class Control;
class Form;

// The program's own keyboard focus, kept apart from Qt's so that
// focus-received events come in the same order on every platform: the
// control that has it, and the order in which the forms' windows came to
// the front, to hand the focus on when the window that has it goes. It only
// keeps the pointers; the controls raise their own events, and a control or
// form that goes takes itself out.
class ProgramFocus {
public:
    // The control with the program's focus, or nullptr.
    Control* control() const { return m_control; }
    // Gives control the focus; false when it had it already.
    bool moveTo(Control* control);
    void forget(const Control* control);

    // The forms whose windows came to the front, the most recent last.
    const std::vector<Form*>& frontOrder() const { return m_frontOrder; }
    void broughtToFront(Form* form);
    void forget(const Form* form);

private:
    Control* m_control = nullptr;
    std::vector<Form*> m_frontOrder;
};

}  // namespace lullabrook
