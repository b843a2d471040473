#pragma once

#include <QAccessible>

namespace lullabrook {

// Installs factory, which makes the accessible interfaces of one class of
// the forms' widgets (a form's window, a label, a scroll bar), unless it is
// installed already. Each of those classes installs its own when its first
// widget is made, before Qt asks for that widget's interface; Qt asks the
// factories with the name of each class of the object, most derived first,
// and the factories answer at the first ask.
void installAccessibleFactory(QAccessible::InterfaceFactory factory);

// The factory that gives each widget of the class Widget (or derived from
// it) the interface Accessible, made from the widget; nullptr for any other
// object.
template <class Widget, class Accessible>
QAccessibleInterface* createAccessible(const QString& /*className*/, QObject* object) {
    auto* widget = qobject_cast<Widget*>(object);
    return widget ? new Accessible(widget) : nullptr;
}

// Installs createAccessible<Widget, Accessible>, once.
template <class Widget, class Accessible>
void installAccessibleFactoryFor() {
    installAccessibleFactory(&createAccessible<Widget, Accessible>);
}

}  // namespace lullabrook
