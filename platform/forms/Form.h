#pragma once

#include "Color.h"
#include "Control.h"
#include "Picture.h"
#include "Runtime.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QWidget;
class QMenuBar;
class QAction;
class QObject;

namespace lullabrook {

class FormWindow;

enum class BorderStyle {
    FixedSingle,  // a title bar, not resizable
    Sizable,      // a title bar, resizable
    FixedDialog,  // a dialog border, not resizable
};

enum class StartUpPosition {
    CenterScreen,
    WindowsDefault,  // wherever the desktop puts a new window
};

// The design of a form: what the runtime builds each time it loads it.
struct FormDesign {
    std::string caption;
    BorderStyle border = BorderStyle::Sizable;
    bool controlBox = true;  // false: no title bar at all
    bool showInTaskbar = true;
    StartUpPosition startUpPosition = StartUpPosition::WindowsDefault;
    int clientWidthTwips = 4800;
    int clientHeightTwips = 3600;
    Color backColor = SystemColor::ButtonFace;
    std::optional<Picture> icon;  // none: no icon of its own
    bool keyPreview = false;      // the form sees key presses before its controls
    // What assistive technology calls the window; empty: its caption.
    std::string accessibleName;
};

// A menu item of the form's menu bar, or a menu of it.
class MenuItem {
public:
    MenuItem(Form& form, QAction* action, std::string name);
    const std::string& name() const { return m_name; }
    QAction* action() const { return m_action; }
    std::function<void()> onClick;

private:
    Form& m_form;
    QAction* m_action;
    std::string m_name;
};

// One window of the program. Each form object exists once, for the whole
// program; its window is created when the form is loaded and destroyed when
// it is unloaded, and loaded again by the next show, hide or focus request.
class Form {
public:
    Form(Runtime& runtime, std::string name);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    Runtime& runtime() const { return m_runtime; }
    const std::string& name() const { return m_name; }

    // Loads the form if it is not loaded: builds its window from the design,
    // creates its controls, then runs Form_Load.
    void load();
    // Loads the form if needed (Form_Load runs inside), shows it modeless and
    // brings it to the front with the focus on the control that had it, or
    // else on its first control in tab order. Called from the form's own
    // Form_Load, it leaves the program's focus where it is: the load handler
    // gives it when it is ready.
    void show();
    // Loads the form if needed and leaves it hidden.
    void hide();
    // Destroys the window and its controls; Form_QueryUnload does not run.
    void unload();
    // Activates the window and gives the focus to its first control in tab
    // order; error 5 when the window is not visible.
    void setFocus();

    bool isLoaded() const { return m_window != nullptr; }
    bool isVisible() const;
    // Native handle of the window; loads the form.
    std::uintptr_t hWnd();

    // The window and its client area (below the menu bar); nullptr when not loaded.
    QWidget* window() const;
    QWidget* clientArea() const;

    // The form whose window this form's window belongs to: a desktop keeps
    // it over the owner's window and out of its task list. It stays a
    // separate modeless window of its own. Null (the default): no owner.
    void setOwner(Form* owner) { m_owner = owner; }
    Form* owner() const { return m_owner; }

    // Controls in tab order that can take the focus, for Tab and Shift+Tab.
    std::vector<Control*> tabOrder() const;

    // Entry points used by the form's window; not for the program's code.
    void closeRequested(bool& accept);
    void keyPressed(int keyAscii, bool& consumed);
    // Tab (forwards) or Shift+Tab (backwards) pressed on receiver, a widget
    // of this form: moves the focus to the next control in tab order.
    void tabPressed(QWidget* receiver, bool backwards);
    // Whether the form sees key presses before its controls (its design's
    // key preview); false when not loaded.
    bool keyPreview() const { return m_keyPreview; }

protected:
    virtual FormDesign design() const = 0;
    // Creates the controls of the design with add<>() and menus with addMenu().
    virtual void createControls() = 0;
    // Forgets every control pointer; called when the form is unloaded.
    virtual void releaseControls() = 0;

    // Event handlers. Form_QueryUnload runs on every close request, whatever
    // its cause; after it returns, the form is unloaded.
    virtual void Form_Load() {}
    virtual void Form_QueryUnload() {}
    virtual void Form_KeyPress(int /*keyAscii*/) {}

    // Creates a control as a child of parent (the client area when null).
    template <class T, class... Args>
    T& add(QWidget* parent, Args&&... args) {
        auto control =
            std::make_unique<T>(m_runtime, parent ? parent : clientArea(), std::forward<Args>(args)...);
        T& ref = *control;
        m_controls.push_back(std::move(control));
        return ref;
    }
    MenuItem& addMenu(const std::string& name, const std::string& caption);
    MenuItem& addMenuItem(MenuItem& menu, const std::string& name, const std::string& caption);

private:
    void destroyWindow(bool releasePointers);
    // The focusable control whose widget is widget, or nullptr.
    Control* controlOf(const QWidget* widget) const;
    // Whether the program's focus is on one of this form's controls.
    bool hasFocus() const;
    // Gives the focus to the visible form brought to the front most recently.
    void passFocusOn();

    Runtime& m_runtime;
    std::string m_name;
    Form* m_owner = nullptr;
    FormWindow* m_window = nullptr;
    std::vector<std::unique_ptr<Control>> m_controls;
    std::vector<std::unique_ptr<MenuItem>> m_menuItems;
    bool m_loading = false;
    bool m_keyPreview = false;
    int m_sessionEndId = 0;
    // Context of the menu items' signal connections while the form is
    // loaded; deleting it at unload cuts them.
    std::unique_ptr<QObject> m_connections;
};

}  // namespace lullabrook
