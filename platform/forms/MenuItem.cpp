#include "platform/forms/MenuItem.h"

#include "platform/forms/Runtime.h"

#include <QAction>
#include <QMenu>

#include <utility>

namespace lullabrook {

MenuItem::MenuItem(Runtime& runtime, QMenu* menu, std::string name)
    : m_runtime(runtime), m_action(menu->menuAction()), m_name(std::move(name)) {
    // A menu of the menu bar reports its click when its list opens.
    connect(menu, &QMenu::aboutToShow, this, &MenuItem::raiseClick);
}

MenuItem::MenuItem(Runtime& runtime, QAction* action, std::string name)
    : m_runtime(runtime), m_action(action), m_name(std::move(name)) {
    connect(action, &QAction::triggered, this, &MenuItem::raiseClick);
}

void MenuItem::raiseClick() {
    m_runtime.boundary([this] {
        if (onClick)
            onClick();
    });
}

}  // namespace lullabrook
