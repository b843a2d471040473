#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QObject;

namespace lullabrook {

class ControlLink;
class Form;
class Runtime;

// Font of a control's design. Family names are the design's own ("Comic
// Sans MS", "Arial", "MS Sans Serif"); the runtime maps them to installed
// look-alikes.
struct FontSpec {
    std::string family;
    double pointSize = 8.25;
    bool bold = false;
};

// Base of every control on a form: owns nothing but its Qt widget, which is
// a child of the form's window and goes with it when the form is unloaded.
class Control {
public:
    Control(Form& form, QWidget* widget);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    Form& form() const { return m_form; }
    QWidget* widget() const { return m_widget; }

    // Design geometry in twips, relative to the parent's client area.
    void setGeometryTwips(int left, int top, int width, int height);
    void setFont(const FontSpec& font);
    void setAccessibleName(const std::string& name);
    // What assistive technology reads after the name, such as a state the
    // control shows only by its colour.
    void setAccessibleDescription(const std::string& description);

    // Position in the form's tab order; only controls that can take the
    // focus (scroll bars, command buttons, picture boxes) are visited by Tab.
    std::int16_t tabIndex() const { return m_tabIndex; }
    void setTabIndex(std::int16_t index);
    virtual bool canTakeFocus() const { return false; }

    // Gives the control the keyboard focus and activates its window. Raises
    // error 5 when the form is not visible or the control cannot take the
    // focus. Raises the focus-received event when the focus was elsewhere.
    void setFocus();
    std::function<void()> onGotFocus;
    // Makes this the control with the program's focus and raises its
    // focus-received event when the focus was elsewhere; Qt's focus is the
    // caller's. For the form's Tab and the window that comes to the front.
    void receiveFocus();

    // Called by the widget when the user gave it the focus (mouse, Tab,
    // access key). Raises the focus-received event when the program's focus
    // was elsewhere; runs the handler through the runtime's error boundary.
    void widgetFocusedByUser();

protected:
    // Context object for the control's own signal connections: it goes with
    // the control, so a widget that outlives its control (its window is
    // deleted later) never calls into a destroyed control.
    QObject* context() const;

private:
    Form& m_form;
    QPointer<QWidget> m_widget;
    std::unique_ptr<ControlLink> m_link;
    std::int16_t m_tabIndex = 0;
};

}  // namespace lullabrook
