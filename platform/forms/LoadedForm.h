#pragma once

#include "platform/forms/FormDesign.h"

#include <QObject>

#include <memory>
#include <vector>

namespace lullabrook {

class Control;
class Form;
class FormWindow;
class MenuItem;

// What a form is while it is loaded: its window, and the controls and menu
// items built from its design. The form holds it from the load to the
// unload and owns nothing else of the load. Destroying it destroys every
// control and menu item, which empties every ControlRef and QPointer to
// them (the design's members, the widgets' links back, the window's link to
// its form); the window itself goes to Qt to delete once the event being
// handled has returned, since the unload may come from one of its widgets'
// own event handlers.
class LoadedForm : public QObject {
    Q_OBJECT
public:
    LoadedForm(Form& form, const FormDesign& design);
    ~LoadedForm() override;

    Form& form() const { return m_form; }
    FormWindow* window() const { return m_window; }
    bool keyPreview() const { return m_keyPreview; }

    // The controls in the order they were made.
    const std::vector<std::unique_ptr<Control>>& controls() const { return m_controls; }
    void adopt(std::unique_ptr<Control> control);
    void adopt(std::unique_ptr<MenuItem> item);

private:
    Form& m_form;
    FormWindow* m_window;
    bool m_keyPreview;
    std::vector<std::unique_ptr<Control>> m_controls;
    std::vector<std::unique_ptr<MenuItem>> m_menuItems;
};

}  // namespace lullabrook
