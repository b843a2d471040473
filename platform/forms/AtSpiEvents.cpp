#include "platform/forms/AtSpiEvents.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QString>

namespace lullabrook {

namespace {

// The name Qt's bridge gives its connection to the accessibility bus, and
// the paths it gives the objects it exposes there.
constexpr const char* kBridgeConnection = "a11y";
constexpr const char* kObjectPathPrefix = "/org/a11y/atspi/accessible/";
constexpr const char* kNullPath = "/org/a11y/atspi/null";
constexpr const char* kObjectEvents = "org.a11y.atspi.Event.Object";

}  // namespace

bool AtSpiEvents::descriptionChanged(QObject* object, const QString& description) {
    QDBusConnection bus(QString::fromLatin1(kBridgeConnection));
    if (!bus.isConnected())
        return false;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    if (!accessible || !accessible->isValid())
        return false;
    const QString path = QString::fromLatin1(kObjectPathPrefix) + QString::number(QAccessible::uniqueId(accessible));
    // The event's arguments, as every AT-SPI event has them: its detail
    // ("accessible-description"), two numbers that this event leaves at 0,
    // the new value, and a reference to no object.
    QDBusArgument none;
    none.beginStructure();
    none << bus.baseService() << QDBusObjectPath(QString::fromLatin1(kNullPath));
    none.endStructure();
    QDBusMessage event = QDBusMessage::createSignal(path, QString::fromLatin1(kObjectEvents),
                                                    QStringLiteral("PropertyChange"));
    event.setArguments({QStringLiteral("accessible-description"), 0, 0,
                        QVariant::fromValue(QDBusVariant(description)), QVariant::fromValue(none)});
    return bus.send(event);
}

}  // namespace lullabrook
