#pragma once

#include "platform/forms/Control.h"
#include "platform/forms/ControlArray.h"
#include "platform/forms/ControlRef.h"
#include "platform/forms/FormDesign.h"
#include "platform/forms/MenuItem.h"
#include "platform/forms/Runtime.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace lullabrook {

class LoadedForm;

// One window of the program. Each form object exists once, for the whole
// program; its window and controls are built when the form is loaded and
// destroyed when it is unloaded (see LoadedForm), and built again by the
// next show, hide or focus request. The design's members that name its
// controls are ControlRefs and ControlArrays, which empty themselves at the
// unload.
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

    bool isLoaded() const { return m_loaded != nullptr; }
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
    // A close request, whatever its cause: Form_QueryUnload, then the unload.
    void closeRequested();
    // A key press that yields keyAscii, with key preview on; true when the
    // key goes no further (its handler unloaded the form or ended the
    // program).
    bool keyPressed(int keyAscii);
    // Tab (forwards) or Shift+Tab (backwards) pressed on receiver, a widget
    // of this form: moves the focus to the next control in tab order.
    void tabPressed(QWidget* receiver, bool backwards);
    // Whether the form sees key presses before its controls (its design's
    // key preview); false when not loaded.
    bool keyPreview() const;

protected:
    virtual FormDesign design() const = 0;
    // Creates the controls of the design with add<>() and menus with addMenu().
    virtual void createControls() = 0;

    // Event handlers. Form_QueryUnload runs on every close request, whatever
    // its cause; after it returns, the form is unloaded.
    virtual void Form_Load() {}
    virtual void Form_QueryUnload() {}
    virtual void Form_KeyPress(int /*keyAscii*/) {}

    // Creates a control as a child of parent (the client area when null);
    // it lives until the form is unloaded.
    template <class T, class... Args>
    T& add(QWidget* parent, Args&&... args) {
        auto control =
            std::make_unique<T>(m_runtime, parent ? parent : clientArea(), std::forward<Args>(args)...);
        T& made = *control;
        adopt(std::move(control));
        return made;
    }
    MenuItem& addMenu(const std::string& name, const std::string& caption);
    MenuItem& addMenuItem(MenuItem& menu, const std::string& name, const std::string& caption);

private:
    void adopt(std::unique_ptr<Control> control);
    // The focusable control whose widget is widget, or nullptr.
    Control* controlOf(const QWidget* widget) const;
    // Whether the program's focus is on one of this form's controls.
    bool hasFocus() const;
    // Gives the focus to the visible form brought to the front most recently.
    void passFocusOn();

    Runtime& m_runtime;
    std::string m_name;
    Form* m_owner = nullptr;
    std::unique_ptr<LoadedForm> m_loaded;
    bool m_loading = false;
    int m_sessionEndId = 0;
};

}  // namespace lullabrook
