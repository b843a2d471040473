/*
 * Ties a window to what was built for it and takes both down in a fixed order. The window is
 * hidden first, so no half-dismantled form shows, and is handed to Qt last, after the menu items
 * that hold bare pointers to its actions.
 */
#include "platform/forms/LoadedForm.h"

#include "platform/forms/Control.h"
#include "platform/forms/FormWindow.h"
#include "platform/forms/MenuItem.h"

#include <utility>

namespace lullabrook {

LoadedForm::LoadedForm(Form& form, const FormDesign& design)
    : m_form(form), m_window(new FormWindow(*this, design)), m_keyPreview(design.keyPreview) {}

LoadedForm::~LoadedForm() {
    m_window->hide();
    m_menuItems.clear();
    m_controls.clear();
    m_window->deleteLater();
}

void LoadedForm::adopt(std::unique_ptr<Control> control) {
    m_controls.push_back(std::move(control));
}

void LoadedForm::adopt(std::unique_ptr<MenuItem> item) {
    m_menuItems.push_back(std::move(item));
}

}  // namespace lullabrook
