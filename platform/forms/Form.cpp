#include "Form.h"

#include "FormWindow.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace lullabrook {

MenuItem::MenuItem(Form& form, QAction* action, std::string name)
    : m_form(form), m_action(action), m_name(std::move(name)) {}

Form::Form(Runtime& runtime, std::string name) : m_runtime(runtime), m_name(std::move(name)) {
    // At the end of the session a loaded form gets its close request, as
    // when the user closes it.
    m_sessionEndId = m_runtime.sessionEnd().join([this] {
        if (isLoaded()) {
            bool accept = true;
            closeRequested(accept);
        }
    });
}

Form::~Form() {
    // The derived form is gone already: its control pointers cannot be
    // released any more, and need not be.
    destroyWindow(false);
    m_runtime.sessionEnd().leave(m_sessionEndId);
    m_runtime.focus().forget(this);
}

void Form::load() {
    if (m_window || m_loading)
        return;
    struct LoadingFlag {
        bool& flag;
        explicit LoadingFlag(bool& f) : flag(f) { flag = true; }
        ~LoadingFlag() { flag = false; }
    } loading(m_loading);

    const FormDesign formDesign = design();
    m_keyPreview = formDesign.keyPreview;
    m_connections = std::make_unique<QObject>();
    m_window = new FormWindow(*this, formDesign);
    createControls();
    if (!m_window)
        return;
    m_window->finishLayout();
    Form_Load();
}

void Form::show() {
    load();
    if (!m_window)
        return;  // Form_Load unloaded the form again.
    if (!m_window->isVisible()) {
        m_window->placeForFirstShow();
        if (!m_window->focusWidget()) {
            const auto order = tabOrder();
            if (!order.empty())
                order.front()->widget()->setFocus(Qt::OtherFocusReason);
        }
        m_window->show();
    }
    m_window->raise();
    m_window->activateWindow();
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
    if (Control* target = controlOf(m_window->focusWidget()))
        target->setFocus();
}

Control* Form::controlOf(const QWidget* widget) const {
    if (!widget)
        return nullptr;
    for (const auto& control : m_controls)
        if (control->widget() == widget && control->canTakeFocus())
            return control.get();
    return nullptr;
}

void Form::hide() {
    load();
    if (!m_window)
        return;
    const bool passFocus = m_window->isVisible() && hasFocus();
    m_window->hide();
    m_runtime.throwIfEnded();
    if (passFocus)
        passFocusOn();
}

void Form::unload() {
    const bool passFocus = isVisible() && hasFocus();
    destroyWindow(true);
    if (passFocus)
        passFocusOn();
}

bool Form::hasFocus() const {
    const Control* focused = m_runtime.focusedControl();
    return focused && std::any_of(m_controls.begin(), m_controls.end(),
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

void Form::destroyWindow(bool releasePointers) {
    if (!m_window)
        return;
    FormWindow* window = m_window;
    window->detachForm();
    window->hide();
    m_window = nullptr;
    m_keyPreview = false;
    if (releasePointers)
        releaseControls();
    m_connections.reset();
    m_menuItems.clear();
    m_controls.clear();
    // Deleted later: unload may run inside an event handler of one of the
    // window's own widgets, which Qt still uses after the handler returns.
    window->deleteLater();
}

void Form::setFocus() {
    if (!isVisible())
        throw RuntimeError(
            ErrorNumber::InvalidProcedureCall,
            "Invalid procedure call or argument: SetFocus on the hidden window '" + m_name + "'");
    m_window->raise();
    m_window->activateWindow();
    m_runtime.focus().broughtToFront(this);
    m_runtime.throwIfEnded();
    const auto order = tabOrder();
    if (!order.empty())
        order.front()->setFocus();
}

bool Form::isVisible() const {
    return m_window && m_window->isVisible();
}

std::uintptr_t Form::hWnd() {
    load();
    if (!m_window)
        return 0;
    return static_cast<std::uintptr_t>(m_window->winId());
}

QWidget* Form::window() const {
    return m_window;
}

QWidget* Form::clientArea() const {
    return m_window ? m_window->clientArea() : nullptr;
}

std::vector<Control*> Form::tabOrder() const {
    std::vector<Control*> order;
    for (const auto& control : m_controls) {
        QWidget* widget = control->widget();
        if (control->canTakeFocus() && widget && widget->isEnabled() &&
            (!m_window || widget->isVisibleTo(m_window)))
            order.push_back(control.get());
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const Control* a, const Control* b) { return a->tabIndex() < b->tabIndex(); });
    return order;
}

void Form::closeRequested(bool& accept) {
    accept = true;
    m_runtime.boundary([this] {
        Form_QueryUnload();
        unload();
    });
}

void Form::keyPressed(int keyAscii, bool& consumed) {
    m_runtime.boundary([this, keyAscii] { Form_KeyPress(keyAscii); });
    // A key whose handler unloaded the form (or ended the program) goes no
    // further.
    consumed = !isLoaded() || m_runtime.hasEnded();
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
    auto* window = static_cast<FormWindow*>(m_window);
    QMenu* menu = window->menuBar()->addMenu(QString::fromStdString(caption));
    auto item = std::make_unique<MenuItem>(*this, menu->menuAction(), name);
    MenuItem* raw = item.get();
    // A menu of the menu bar reports its click when its list opens.
    QObject::connect(menu, &QMenu::aboutToShow, m_connections.get(), [this, raw] {
        m_runtime.boundary([raw] {
            if (raw->onClick)
                raw->onClick();
        });
    });
    m_menuItems.push_back(std::move(item));
    return *raw;
}

MenuItem& Form::addMenuItem(MenuItem& menu, const std::string& name, const std::string& caption) {
    QMenu* list = menu.action()->menu();
    QAction* action = list->addAction(QString::fromStdString(caption));
    auto item = std::make_unique<MenuItem>(*this, action, name);
    MenuItem* raw = item.get();
    QObject::connect(action, &QAction::triggered, m_connections.get(), [this, raw] {
        m_runtime.boundary([raw] {
            if (raw->onClick)
                raw->onClick();
        });
    });
    m_menuItems.push_back(std::move(item));
    return *raw;
}

}  // namespace lullabrook
