#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

namespace lullabrook {

class Control;
class Form;

// The program's own keyboard focus, kept apart from Qt's so that
// focus-received events come in the same order on every platform: the
// control that has it, and the order in which the forms' windows came to
// the front, to hand the focus on when the window that has it goes, and the
// window the program last asked to come to the front. It only keeps the
// pointers; the controls raise their own events, and a control or form that
// goes takes itself out.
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

    // The window the program last raised and asked the window manager to
    // activate, or nullptr (also once that window is gone). A focus move
    // within the active window asks again only when another window has been
    // asked for since: the window manager may not have got to that request
    // yet, and the latest request is the one it carries out.
    QWidget* requestedFront() const { return m_requestedFront; }
    void requestedToFront(QWidget* window) { m_requestedFront = window; }

private:
    Control* m_control = nullptr;
    std::vector<Form*> m_frontOrder;
    QPointer<QWidget> m_requestedFront;
};

}  // namespace lullabrook
