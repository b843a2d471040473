#pragma once

#include <QObject>

class QKeyEvent;

namespace lullabrook {

// The runtime's application-wide key filter. It gives every form's Tab and
// Shift+Tab to the form (the runtime's own tab order), and with key preview
// on it hands each key press that yields a character to the form before the
// control with the focus sees it.
class KeyRouter : public QObject {
    Q_OBJECT
public:
    KeyRouter() = default;

    // The character code of a key press, as the form's key-press event
    // reports it: the first character the key yields (Enter 13, Escape 27,
    // Backspace 8), or -1 for a key that yields none (arrows, function keys,
    // a modifier alone, Delete) and for Tab, which moves the focus.
    static int keyAscii(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The key press being delivered. Qt hands an ignored key press on to
    // the parent widgets and runs the application's filters again for each;
    // the form must see it once.
    const QEvent* m_current = nullptr;
};

}  // namespace lullabrook
