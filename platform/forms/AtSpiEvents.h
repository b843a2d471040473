#pragma once

class QObject;
class QString;

namespace lullabrook {

// Events for the AT-SPI clients (screen readers) that Qt's own bridge sends
// wrong. Qt 6.4's bridge reports a new accessible description with the
// object's path where the text belongs, so Orca cannot read it ("bad content
// sent to speak()") and says nothing. These are sent on the bridge's own
// connection to the accessibility bus, from the path the bridge gives the
// object, so that a client takes them for the bridge's.
class AtSpiEvents {
public:
    // Tells the clients that object's accessible description is now
    // description. False when the bridge has no connection (no
    // accessibility bus, or a Qt that names it otherwise) or object no
    // accessible interface: the caller then raises Qt's own event.
    static bool descriptionChanged(QObject* object, const QString& description);
};

}  // namespace lullabrook
