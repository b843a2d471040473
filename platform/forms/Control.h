#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

class QEvent;

namespace lullabrook {

class Runtime;

// Font of a control's design. Family names are the design's own ("Comic
// Sans MS", "Arial", "MS Sans Serif"); the runtime maps them to installed
// look-alikes.
struct FontSpec {
    std::string family;
    double pointSize = 8.25;
    bool bold = false;
};

// Base of every control on a form. The form owns its controls, from its
// load to its unload; a control owns nothing but its Qt widget, which lies
// in the form's window and goes with it (Qt deletes the window later, once
// the event it is handling has returned).
//
// A control raises its events itself, through raise(): the one way from a
// widget into the program's handlers, by the runtime's error boundary. Its
// widget only reports what the user did, by its signals (connected with
// the control as their context, so that they reach nothing once the
// control is gone) or by the focus events the control watches.
class Control : public QObject {
    Q_OBJECT
public:
    Control(Runtime& runtime, QWidget* widget);
    ~Control() override;

    Runtime& runtime() const { return m_runtime; }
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
    // error 5 when the window is not visible or the control cannot take the
    // focus. Raises the focus-received event when the focus was elsewhere.
    void setFocus();
    std::function<void()> onGotFocus;
    // Makes this the control with the program's focus and raises its
    // focus-received event when the focus was elsewhere; Qt's focus is the
    // caller's. For the form's Tab and the window that comes to the front.
    void receiveFocus();

protected:
    // Raises one of the control's events for what the user did: runs event
    // (the program's handler, with whatever the control does before it)
    // through the runtime's error boundary.
    void raise(const std::function<void()>& event);
    // The same for an event that must not interrupt a running handler (a
    // timer's tick in a message box's event loop): it waits until that
    // handler has returned. A wait of this control's is replaced.
    void raiseWhenIdle(std::function<void()> event);
    // Runs handler when the program has set it.
    static void call(const std::function<void()>& handler) {
        if (handler)
            handler();
    }

    // Watches the widget for the ways the user gives it the focus.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Runtime& m_runtime;
    QPointer<QWidget> m_widget;
    std::int16_t m_tabIndex = 0;
};

}  // namespace lullabrook
