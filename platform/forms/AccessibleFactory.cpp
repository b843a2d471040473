#include "AccessibleFactory.h"

#include "FormWindow.h"
#include "LabelAccessible.h"
#include "LabelWidget.h"
#include "ScrollBarAccessible.h"
#include "ScrollBarWidget.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFrame>

namespace lullabrook {

namespace {

// A form's window. Its role is read when asked: Qt makes the interface as
// soon as the window's first accessible property is set, which may be
// before the window knows its design.
class FormWindowAccessible : public QAccessibleWidget {
public:
    explicit FormWindowAccessible(FormWindow* window) : QAccessibleWidget(window) {}
    QAccessible::Role role() const override { return static_cast<FormWindow*>(widget())->accessibleRole(); }
};

// Qt asks with the name of each class of the object, most derived first;
// the casts answer at the first ask.
QAccessibleInterface* createAccessible(const QString& /*className*/, QObject* object) {
    if (auto* window = qobject_cast<FormWindow*>(object))
        return new FormWindowAccessible(window);
    if (auto* label = qobject_cast<LabelWidget*>(object))
        return new LabelAccessible(label);
    if (auto* bar = qobject_cast<ScrollBarWidget*>(object))
        return new ScrollBarAccessible(bar);
    // A frame control is a plain QFrame, whose role Qt gives as a border, a
    // "frame" on AT-SPI: the word a screen reader uses for a window. It is
    // a group of controls.
    if (object->metaObject() == &QFrame::staticMetaObject) {
        auto* frame = static_cast<QFrame*>(object);
        if (qobject_cast<FormWindow*>(frame->window()))
            return new QAccessibleWidget(frame, QAccessible::Grouping);
    }
    return nullptr;
}

}  // namespace

void installAccessibleFactory() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(createAccessible);
}

}  // namespace lullabrook
