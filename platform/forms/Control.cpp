#include "Control.h"

#include "ControlLink.h"
#include "ControlWidget.h"
#include "Conversions.h"
#include "Form.h"
#include "Runtime.h"

#include <QFocusEvent>
#include <QFont>
#include <QMouseEvent>

namespace lullabrook {

ControlLink::ControlLink(Control& control) : m_control(control) {}

bool ControlLink::eventFilter(QObject* /*watched*/, QEvent* event) {
    if (!m_control.canTakeFocus())
        return false;
    switch (event->type()) {
        case QEvent::FocusIn: {
            // Only focus the user gave counts; focus that follows the window
            // manager's activation comes at a time of its own choosing and is
            // left out, so that events come in the same order everywhere.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
                reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
                m_control.widgetFocusedByUser();
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // The press gives the focus before the widget acts on it, also in a
            // window that is not active yet (where Qt defers its focus event).
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
                m_control.widget()->isEnabled())
                m_control.widgetFocusedByUser();
            break;
        default:
            break;
    }
    return false;
}

Control::Control(Form& form, QWidget* widget)
    : m_form(form), m_widget(widget), m_link(std::make_unique<ControlLink>(*this)) {
    m_widget->installEventFilter(m_link.get());
    m_widget->show();
}

Control::~Control() {
    if (m_widget) {
        if (auto* controlWidget = dynamic_cast<ControlWidget*>(m_widget.data()))
            controlWidget->detachControl();
    }
    Runtime& runtime = m_form.runtime();
    runtime.focus().forget(this);
    runtime.cancelDeferred(this);
}

QObject* Control::context() const {
    return m_link.get();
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
    if (!m_form.isVisible())
        throw RuntimeError(
            ErrorNumber::InvalidProcedureCall,
            "Invalid procedure call or argument: SetFocus on a control of the hidden window '" +
                m_form.name() + "'");
    if (!canTakeFocus() || !m_widget->isEnabled() || !m_widget->isVisibleTo(m_form.window()))
        throw RuntimeError(
            ErrorNumber::InvalidProcedureCall,
            "Invalid procedure call or argument: SetFocus on a control that cannot take the focus");
    Runtime& runtime = m_form.runtime();
    QWidget* window = m_widget->window();
    window->raise();
    window->activateWindow();
    // Qt's own focus reason "other" is not counted as a user's focus, so a
    // synchronous focus event raises nothing; the runtime's focus moves below.
    m_widget->setFocus(Qt::OtherFocusReason);
    runtime.throwIfEnded();
    receiveFocus();
}

void Control::receiveFocus() {
    if (m_form.runtime().focus().moveTo(this) && onGotFocus)
        onGotFocus();
}

void Control::widgetFocusedByUser() {
    Runtime& runtime = m_form.runtime();
    if (runtime.focusedControl() == this || runtime.hasEnded())
        return;
    runtime.boundary([this] { receiveFocus(); });
}

}  // namespace lullabrook
