#include "platform/forms/Form.h"

#include "platform/forms/FormWindow.h"
#include "platform/forms/LoadedForm.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace lullabrook {

Form::Form(Runtime& runtime, std::string name) : m_runtime(runtime), m_name(std::move(name)) {
    // At the end of the session a loaded form gets its close request, as
    // when the user closes it.
    m_sessionEndId = m_runtime.sessionEnd().join([this] {
        if (isLoaded())
            closeRequested();
    });
}

Form::~Form() {
    m_loaded.reset();
    m_runtime.sessionEnd().leave(m_sessionEndId);
    m_runtime.focus().forget(this);
}

void Form::load() {
    if (m_loaded || m_loading)
        return;
    struct LoadingFlag {
        bool& flag;
        explicit LoadingFlag(bool& f) : flag(f) { flag = true; }
        ~LoadingFlag() { flag = false; }
    } loading(m_loading);

    m_loaded = std::make_unique<LoadedForm>(*this, design());
    createControls();
    if (!m_loaded)
        return;
    m_loaded->window()->finishLayout();
    Form_Load();
}

void Form::adopt(std::unique_ptr<Control> control) {
    m_loaded->adopt(std::move(control));
}

void Form::show() {
    load();
    if (!m_loaded)
        return;  // Form_Load unloaded the form again.
    FormWindow* window = m_loaded->window();
    if (!window->isVisible()) {
        window->placeForFirstShow();
        if (!window->focusWidget()) {
            const auto order = tabOrder();
            if (!order.empty())
                order.front()->widget()->setFocus(Qt::OtherFocusReason);
        }
        window->show();
    }
    window->raise();
    window->activateWindow();
    m_runtime.focus().requestedToFront(window);
    m_runtime.focus().broughtToFront(this);
    m_runtime.throwIfEnded();
    // A form that shows itself from its own Form_Load is still being set
    // up: its controls get the program's focus when the program asks for
    // it, so that no focus-received handler runs before the load handler
    // means it to. Qt's focus widget is set all the same, for the keyboard.
    if (m_loading)
        return;
    // The window that comes to the front takes the focus at once, as the
    // desktop would give it: to the control that had it in this window, or
    // else its first control in tab order. Done here rather than on Qt's
    // activation event, which comes whenever the window manager gets to it.
    if (Control* target = controlOf(window->focusWidget()))
        target->setFocus();
}

Control* Form::controlOf(const QWidget* widget) const {
    if (!widget || !m_loaded)
        return nullptr;
    for (const auto& control : m_loaded->controls())
        if (control->widget() == widget && control->canTakeFocus())
            return control.get();
    return nullptr;
}

void Form::hide() {
    load();
    if (!m_loaded)
        return;
    const bool passFocus = isVisible() && hasFocus();
    m_loaded->window()->hide();
    m_runtime.throwIfEnded();
    if (passFocus)
        passFocusOn();
}

void Form::unload() {
    const bool passFocus = isVisible() && hasFocus();
    m_loaded.reset();
    if (passFocus)
        passFocusOn();
}

bool Form::hasFocus() const {
    const Control* focused = m_runtime.focusedControl();
    if (!focused || !m_loaded)
        return false;
    const auto& controls = m_loaded->controls();
    return std::any_of(controls.begin(), controls.end(),
                       [focused](const auto& control) { return control.get() == focused; });
}

void Form::passFocusOn() {
    // When the window with the focus goes away, the desktop hands the focus
    // to the window behind it. Doing it here, at once, keeps the order of
    // events the same on every platform, with or without a window manager,
    // and leaves the keyboard working in the program's remaining window.
    const std::vector<Form*>& order = m_runtime.focus().frontOrder();
    const auto next = std::find_if(order.rbegin(), order.rend(),
                                   [this](const Form* form) { return form != this && form->isVisible(); });
    if (next != order.rend())
        (*next)->show();
}

void Form::setFocus() {
    if (!isVisible())
        throw RuntimeError(
            ErrorNumber::InvalidProcedureCall,
            "Invalid procedure call or argument: SetFocus on the hidden window '" + m_name + "'");
    QWidget* window = m_loaded->window();
    window->raise();
    window->activateWindow();
    m_runtime.focus().requestedToFront(window);
    m_runtime.focus().broughtToFront(this);
    m_runtime.throwIfEnded();
    const auto order = tabOrder();
    if (!order.empty())
        order.front()->setFocus();
}

bool Form::isVisible() const {
    return m_loaded && m_loaded->window()->isVisible();
}

std::uintptr_t Form::hWnd() {
    load();
    if (!m_loaded)
        return 0;
    return static_cast<std::uintptr_t>(m_loaded->window()->winId());
}

QWidget* Form::window() const {
    return m_loaded ? m_loaded->window() : nullptr;
}

QWidget* Form::clientArea() const {
    return m_loaded ? m_loaded->window()->clientArea() : nullptr;
}

bool Form::keyPreview() const {
    return m_loaded && m_loaded->keyPreview();
}

std::vector<Control*> Form::tabOrder() const {
    std::vector<Control*> order;
    if (!m_loaded)
        return order;
    QWidget* window = m_loaded->window();
    for (const auto& control : m_loaded->controls()) {
        QWidget* widget = control->widget();
        if (control->canTakeFocus() && widget && widget->isEnabled() && widget->isVisibleTo(window))
            order.push_back(control.get());
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const Control* a, const Control* b) { return a->tabIndex() < b->tabIndex(); });
    return order;
}

void Form::closeRequested() {
    m_runtime.boundary([this] {
        Form_QueryUnload();
        unload();
    });
}

bool Form::keyPressed(int keyAscii) {
    m_runtime.boundary([this, keyAscii] { Form_KeyPress(keyAscii); });
    // A key whose handler unloaded the form (or ended the program) goes no
    // further.
    return !isLoaded() || m_runtime.hasEnded();
}

void Form::tabPressed(QWidget* receiver, bool backwards) {
    m_runtime.boundary([this, receiver, backwards] {
        const auto order = tabOrder();
        if (order.empty())
            return;
        const auto holds = [receiver](const Control* control) {
            QWidget* widget = control->widget();
            return widget == receiver || widget->isAncestorOf(receiver);
        };
        const auto current = std::find_if(order.begin(), order.end(), holds);
        const std::size_t count = order.size();
        std::size_t next;
        if (current == order.end()) {
            next = backwards ? count - 1 : 0;
        } else {
            const auto at = static_cast<std::size_t>(current - order.begin());
            next = backwards ? (at + count - 1) % count : (at + 1) % count;
        }
        Control* target = order[next];
        target->widget()->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        m_runtime.throwIfEnded();
        target->receiveFocus();
    });
}

MenuItem& Form::addMenu(const std::string& name, const std::string& caption) {
    QMenu* menu = m_loaded->window()->menuBar()->addMenu(QString::fromStdString(caption));
    auto item = std::make_unique<MenuItem>(m_runtime, menu, name);
    MenuItem& made = *item;
    m_loaded->adopt(std::move(item));
    return made;
}

MenuItem& Form::addMenuItem(MenuItem& menu, const std::string& name, const std::string& caption) {
    QAction* action = menu.action()->menu()->addAction(QString::fromStdString(caption));
    auto item = std::make_unique<MenuItem>(m_runtime, action, name);
    MenuItem& made = *item;
    m_loaded->adopt(std::move(item));
    return made;
}

}  // namespace lullabrook
