#include "platform/forms/KeyRouter.h"

#include <QKeyEvent>
#include <QWidget>

namespace lullabrook {

int KeyRouter::keyAscii(const QKeyEvent& event) {
    // A key held with Alt or the logo key yields no character on the desktop
    // the windows were drawn for (Alt with a letter is a menu's access key
    // there), though X11 and Wayland give such a key its letter as text.
    // Ctrl with a letter does yield one, a control character.
    if (event.modifiers() & (Qt::AltModifier | Qt::MetaModifier))
        return -1;
    switch (event.key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Delete:
            return -1;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 13;
        case Qt::Key_Escape:
            return 27;
        case Qt::Key_Backspace:
            return 8;
        default:
            break;
    }
    const QString text = event.text();
    if (text.isEmpty())
        return -1;
    return text.at(0).unicode();
}

bool KeyRouter::isRedelivery(const QEvent* event, const QWidget* widget) const {
    return event == m_current && m_reached && widget != m_reached && widget->isAncestorOf(m_reached);
}

bool KeyRouter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyRelease:
            // Each key press from the window system follows one of these,
            // so a new press is never taken for the last one, even when it
            // lies at the same address.
            m_current = nullptr;
            m_reached = nullptr;
            return false;
        case QEvent::KeyPress:
            break;
        default:
            return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    if (isRedelivery(event, widget)) {
        m_reached = widget;
        return false;
    }
    m_current = event;
    m_reached = widget;

    auto* target = dynamic_cast<Target*>(widget->window());
    if (!target)
        return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    const Qt::KeyboardModifiers modifiers =
        key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if ((key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab) && modifiers == Qt::NoModifier) {
        const bool backwards = key.key() == Qt::Key_Backtab || (key.modifiers() & Qt::ShiftModifier);
        return target->tabPressed(widget, backwards);
    }
    if (!target->keyPreview())
        return false;
    const int ascii = keyAscii(key);
    if (ascii < 0)
        return false;
    const bool consumed = target->keyPressed(ascii);
    // A nested event loop inside the handler may have seen other keys; the
    // control with the focus may still get this one.
    m_current = event;
    m_reached = widget;
    return consumed;
}

}  // namespace lullabrook
