#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class QKeyEvent;

namespace lullabrook {

// The runtime's application-wide key filter. It gives Tab and Shift+Tab in
// a form's window to the form (the runtime's own tab order), and with key
// preview on it hands each key press that yields a character to the form
// before the control with the focus sees it. It knows the windows only as
// Targets.
class KeyRouter : public QObject {
    Q_OBJECT
public:
    // A top-level window whose keys go through the router: a form's window.
    class Target {
    public:
        // Tab (forwards) or Shift+Tab (backwards) pressed on receiver, a
        // widget of the window; false when the window takes no keys (its
        // form is unloaded, and Qt is yet to delete it).
        virtual bool tabPressed(QWidget* receiver, bool backwards) = 0;
        // Whether the window sees key presses before its controls.
        virtual bool keyPreview() const = 0;
        // A key press that yields keyAscii, before the control with the
        // focus sees it; true when the key goes no further.
        virtual bool keyPressed(int keyAscii) = 0;

    protected:
        ~Target() = default;
    };

    KeyRouter() = default;

    // The character code of a key press, as the form's key-press event
    // reports it: the first character the key yields (Enter 13, Escape 27,
    // Backspace 8), or -1 for a key that yields none (arrows, function keys,
    // a modifier alone, Delete) and for Tab, which moves the focus.
    static int keyAscii(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether event, reaching widget, is a key press that an earlier widget
    // ignored: Qt then hands the same event on to that widget's parents and
    // runs the application's filters again for each. The form sees a key
    // once, at the first widget it reaches.
    bool isRedelivery(const QEvent* event, const QWidget* widget) const;

    // The key press being delivered and the last widget it reached. Its
    // first step, to the top-level QWindow that the window system hands it
    // to, is not a widget and is left out: the window passes the same event
    // on to its focus widget, which is the delivery that counts.
    const QEvent* m_current = nullptr;
    QPointer<QWidget> m_reached;
};

}  // namespace lullabrook
