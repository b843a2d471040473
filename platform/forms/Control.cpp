#include "platform/forms/Control.h"

#include "platform/forms/Conversions.h"
#include "platform/forms/Runtime.h"

#include <QFocusEvent>
#include <QFont>
#include <QMouseEvent>

#include <utility>

namespace lullabrook {

Control::Control(Runtime& runtime, QWidget* widget) : m_runtime(runtime), m_widget(widget) {
    m_widget->installEventFilter(this);
    m_widget->show();
}

Control::~Control() {
    // What the runtime keeps of the control goes with it.
    m_runtime.focus().forget(this);
    m_runtime.cancelDeferred(this);
}

void Control::raise(const std::function<void()>& event) {
    m_runtime.boundary(event);
}

void Control::raiseWhenIdle(std::function<void()> event) {
    m_runtime.deferUntilIdle(this, std::move(event));
}

bool Control::eventFilter(QObject* /*watched*/, QEvent* event) {
    if (!canTakeFocus())
        return false;
    bool focusedByUser = false;
    switch (event->type()) {
        case QEvent::FocusIn: {
            // Only focus the user gave counts; focus that follows the window
            // manager's activation comes at a time of its own choosing and is
            // left out, so that events come in the same order everywhere.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            focusedByUser = reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
                            reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // The press gives the focus before the widget acts on it, also in a
            // window that is not active yet (where Qt defers its focus event).
            focusedByUser =
                static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_widget->isEnabled();
            break;
        default:
            break;
    }
    if (focusedByUser && m_runtime.focusedControl() != this && !m_runtime.hasEnded())
        raise([this] { receiveFocus(); });
    return false;
}

void Control::setGeometryTwips(int left, int top, int width, int height) {
    m_widget->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                          twipsToPixels(height));
}

void Control::setFont(const FontSpec& font) {
    QFont qfont(QString::fromStdString(font.family));
    qfont.setPointSizeF(font.pointSize);
    qfont.setBold(font.bold);
    m_widget->setFont(qfont);
}

void Control::setAccessibleName(const std::string& name) {
    m_widget->setAccessibleName(QString::fromStdString(name));
}

void Control::setAccessibleDescription(const std::string& description) {
    m_widget->setAccessibleDescription(QString::fromStdString(description));
}

void Control::setTabIndex(std::int16_t index) {
    if (index < 0)
        throw RuntimeError(ErrorNumber::InvalidPropertyValue,
                           "Invalid property value: TabIndex " + std::to_string(index));
    m_tabIndex = index;
}

void Control::setFocus() {
    // The control's window is its form's: the form's name is the window's.
    QWidget* window = m_widget->window();
    if (!window->isVisible())
        throw RuntimeError(
            ErrorNumber::InvalidProcedureCall,
            "Invalid procedure call or argument: SetFocus on a control of the hidden window '" +
                window->objectName().toStdString() + "'");
    if (!canTakeFocus() || !m_widget->isEnabled() || !m_widget->isVisibleTo(window))
        throw RuntimeError(
            ErrorNumber::InvalidProcedureCall,
            "Invalid procedure call or argument: SetFocus on a control that cannot take the focus");
    // The window comes to the front with the focus, unless it is the active
    // window already and the last the program asked for: each request is a
    // round trip to the display server and a few more of its events, and a
    // drag moves the focus to the bar it moves at every step.
    if (!window->isActiveWindow() || m_runtime.focus().requestedFront() != window) {
        window->raise();
        window->activateWindow();
        m_runtime.focus().requestedToFront(window);
    }
    // Qt's own focus reason "other" is not counted as a user's focus, so a
    // synchronous focus event raises nothing; the program's focus moves below.
    m_widget->setFocus(Qt::OtherFocusReason);
    m_runtime.throwIfEnded();
    receiveFocus();
}

void Control::receiveFocus() {
    if (m_runtime.focus().moveTo(this))
        call(onGotFocus);
}

}  // namespace lullabrook
