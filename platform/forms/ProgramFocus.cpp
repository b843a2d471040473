/*
 * Records focus and window order as bare pointers that it compares but neither owns nor follows.
 */
#include "platform/forms/ProgramFocus.h"

#include <algorithm>

namespace lullabrook {

bool ProgramFocus::moveTo(Control* control) {
    if (m_control == control)
        return false;
    m_control = control;
    return true;
}

void ProgramFocus::forget(const Control* control) {
    if (m_control == control)
        m_control = nullptr;
}

void ProgramFocus::broughtToFront(Form* form) {
    // Taking the form out first keeps it in the list at most once: A, B, C with A brought forward
    // becomes B, C, A.
    forget(form);
    m_frontOrder.push_back(form);
}

void ProgramFocus::forget(const Form* form) {
    std::erase(m_frontOrder, form);
}

}  // namespace lullabrook
