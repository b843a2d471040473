#pragma once

#include <QObject>

#include <functional>
#include <string>

class QAction;
class QMenu;

namespace lullabrook {

class Runtime;

// A menu of the form's menu bar, or an item of one. It raises its click
// through the runtime's error boundary: a menu when its list opens, an item
// when it is chosen. Like a control, it lives from the form's load to its
// unload; its action, in the window, may live a little longer and then
// reaches nothing.
class MenuItem : public QObject {
    Q_OBJECT
public:
    MenuItem(Runtime& runtime, QMenu* menu, std::string name);
    MenuItem(Runtime& runtime, QAction* action, std::string name);

    const std::string& name() const { return m_name; }
    QAction* action() const { return m_action; }
    std::function<void()> onClick;

private:
    void raiseClick();

    Runtime& m_runtime;
    QAction* m_action;
    std::string m_name;
};

}  // namespace lullabrook
