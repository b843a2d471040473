#include "platform/forms/CommandButtonWidget.h"

#include <QKeyEvent>

namespace lullabrook {

CommandButtonWidget::CommandButtonWidget(QWidget* parent) : QPushButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAutoDefault(false);
}

void CommandButtonWidget::keyPressEvent(QKeyEvent* event) {
    // Return, or Enter on the keypad, alone: a click at once, on the press,
    // and once more for each repeat while the key is held.
    const bool clickKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (clickKey && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

}  // namespace lullabrook
