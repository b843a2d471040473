/*
 * Puts the mixer on the session bus as a media player and tells the desktop when its state
 * changes. The constructor registers a BusObject and then the service name; Qt passes incoming
 * calls to handleMessage(), which answers property reads from m_status and m_title and hands
 * playback and Quit to the runtime as tasks. When an outermost handler returns, publish() compares
 * the mixer with those two strings, updates them and signals the difference. Property reads and
 * signals therefore agree, and a change made by a bus call is announced the same way as one made
 * by the user.
 */
#include "app/MprisService.h"

#include "app/Application.h"
#include "product/Product.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

#include <functional>
#include <iostream>

namespace lullabrook {

namespace {

// The interface names are spelled out again in kIntrospection, so the two places must be changed
// together.
constexpr const char* kRootInterface = "org.mpris.MediaPlayer2";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
// The one "track" is the mix; its id stays the same whatever plays.
constexpr const char* kTrackId = "/example/lullabrook/Lullabrook/Mix";

// A string_view need not end in a zero byte, so its length is passed along.
QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The words are those the MPRIS standard sets for PlaybackStatus, so they must not be translated
// or respelled.
const char* statusName(MediaControls::Status status) {
    switch (status) {
        case MediaControls::Status::Playing:
            return "Playing";
        case MediaControls::Status::Paused:
            return "Paused";
        case MediaControls::Status::Stopped:
            break;
    }
    return "Stopped";
}

// Light Rain and Stream give "Light Rain, Stream"; an empty list gives an empty string.
std::string joinedTitles(const std::vector<std::string>& titles) {
    std::string joined;
    for (const std::string& title : titles)
        joined += (joined.empty() ? "" : ", ") + title;
    return joined;
}

// The id is wrapped as an object path so that it travels with D-Bus type o; a plain QString would
// go out as type s. Both properties() and publish() build the value here, so a read and a signal
// have the same form.
QVariantMap metadata(const std::string& title) {
    return {{"mpris:trackid", QVariant::fromValue(QDBusObjectPath(kTrackId))},
            {"xesam:title", QString::fromStdString(title)}};
}

// The interfaces as introspection shows them; Qt adds the standard ones.
constexpr const char* kIntrospection = R"(  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="DesktopEntry" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek"><arg name="Offset" type="x" direction="in"/></method>
    <method name="SetPosition">
      <arg name="TrackId" type="o" direction="in"/>
      <arg name="Position" type="x" direction="in"/>
    </method>
    <method name="OpenUri"><arg name="Uri" type="s" direction="in"/></method>
    <signal name="Seeked"><arg name="Position" type="x"/></signal>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Rate" type="d" access="read"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Volume" type="d" access="read"/>
    <property name="Position" type="x" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
  </interface>
)";

}  // namespace

// Answers the calls to /org/mpris/MediaPlayer2. Qt hands them over on the
// thread the object lives on, the user-interface thread; the properties are
// read from what the service last published, so that answering them never
// touches the mixer.
class MprisService::BusObject : public QDBusVirtualObject {
public:
    explicit BusObject(MprisService& service) : m_service(service) {}

    // The path is ignored because the object is registered for kObjectPath alone.
    QString introspect(const QString&) const override { return QString::fromLatin1(kIntrospection); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            // Not expected; should Qt ever call from another thread, the
            // call waits for the user-interface thread.
            QMetaObject::invokeMethod(
                this, [this, message, connection] { handleMessage(message, connection); },
                Qt::QueuedConnection);
            // True tells Qt that the call is taken care of, so that it sends no error of its own;
            // the queued copy of the message is answered later.
            return true;
        }
        const QString interface = message.interface();
        const QString member = message.member();
        // D-Bus lets a caller leave the interface out. Such a call is matched by member name
        // against the root interface first, then the player's; property calls must name their
        // interface, since an empty one does not match here.
        if (interface == QLatin1String(kPropertiesInterface))
            return answerProperties(message, connection);
        if (interface == QLatin1String(kRootInterface) || interface.isEmpty()) {
            if (member == QLatin1String("Raise")) {
                // Raise acts at once even while a handler runs; the other calls that do something
                // go through act().
                m_service.m_application.bringToFront();
                return reply(message, connection);
            }
            if (member == QLatin1String("Quit")) {
                // As File > Exit: the program ends at once.
                act([this] {
                    // The menu item is looked up when the task runs, not when the call arrives, as
                    // the task may have waited in between.
                    MenuItem& exit = m_service.m_application.mainForm().menuExit();
                    if (exit.onClick)
                        exit.onClick();
                });
                return reply(message, connection);
            }
        }
        if (interface == QLatin1String(kPlayerInterface) || interface.isEmpty()) {
            // The tasks below capture this reference and may run after handleMessage() has
            // returned, so the MediaControls must outlive the service, whose destructor cancels
            // what still waits.
            MediaControls& controls = m_service.m_controls;
            if (member == QLatin1String("Play"))
                act([&controls] { controls.play(); });
            else if (member == QLatin1String("Pause"))
                act([&controls] { controls.pause(); });
            else if (member == QLatin1String("PlayPause"))
                act([&controls] { controls.playPause(); });
            else if (member == QLatin1String("Stop"))
                act([&controls] { controls.stop(); });
            else if (member == QLatin1String("OpenUri"))
                return error(message, connection, "org.freedesktop.DBus.Error.NotSupported",
                             "Lullabrook plays its own sounds only");
            else if (member != QLatin1String("Next") && member != QLatin1String("Previous") &&
                     member != QLatin1String("Seek") && member != QLatin1String("SetPosition"))
                return false;
            // Next, Previous, Seek and SetPosition do nothing: there is one
            // mix and no position in it (CanGoNext, CanGoPrevious and
            // CanSeek are false).
            return reply(message, connection);
        }
        // Qt answers a call refused with false with an error reply, so unknown members and
        // interfaces need none from here.
        return false;
    }

private:
    // The call's work as a handler of the program: now, or once the running
    // one has returned. The outermost-return hook then publishes what it
    // changed.
    void act(std::function<void()> task) {
        Runtime& runtime = m_service.m_application.runtime();
        // The object serves as the key of the task, by which ~MprisService() cancels it. The
        // caller gets its reply right after this, so a reply means that the call was accepted, not
        // that its work is done.
        runtime.deferUntilIdle(this, std::move(task));
    }

    // The result is true so that handleMessage() can return it directly; error() does the same,
    // because an error reply also counts as an answer.
    static bool reply(const QDBusMessage& message, const QDBusConnection& connection) {
        connection.send(message.createReply());
        return true;
    }

    static bool error(const QDBusMessage& message, const QDBusConnection& connection, const char* name,
                      const char* text) {
        connection.send(message.createErrorReply(QLatin1String(name), QLatin1String(text)));
        return true;
    }

    // An interface that is neither of the two gives an empty map, which answerProperties() relies
    // on to detect it.
    QVariantMap properties(const QString& interface) const {
        if (interface == QLatin1String(kRootInterface))
            return {{"CanQuit", true},
                    {"CanRaise", true},
                    {"HasTrackList", false},
                    {"Identity", toQString(product::kTitle)},
                    {"DesktopEntry", toQString(product::kApplicationId)},
                    {"SupportedUriSchemes", QStringList()},
                    {"SupportedMimeTypes", QStringList()}};
        // The C++ type of each value decides its D-Bus type, which has to match kIntrospection:
        // Position is a qlonglong to go out as x, where a plain 0 would go out as i, and the rates
        // are doubles for d.
        if (interface == QLatin1String(kPlayerInterface))
            return {{"PlaybackStatus", QString::fromStdString(m_service.m_status)},
                    {"Rate", 1.0},
                    {"Metadata", metadata(m_service.m_title)},
                    {"Volume", 1.0},
                    {"Position", QVariant::fromValue(qlonglong(0))},
                    {"MinimumRate", 1.0},
                    {"MaximumRate", 1.0},
                    {"CanGoNext", false},
                    {"CanGoPrevious", false},
                    {"CanPlay", true},
                    {"CanPause", true},
                    {"CanSeek", false},
                    {"CanControl", true}};
        return {};
    }

    bool answerProperties(const QDBusMessage& message, const QDBusConnection& connection) {
        const QList<QVariant> arguments = message.arguments();
        // value() gives an empty QVariant when the argument is missing, so a call with too few
        // arguments ends in one of the error replies below.
        const QString interface = arguments.value(0).toString();
        const QVariantMap all = properties(interface);
        if (message.member() == QLatin1String("GetAll")) {
            if (all.isEmpty())
                return error(message, connection, "org.freedesktop.DBus.Error.UnknownInterface",
                             "No such interface");
            connection.send(message.createReply(QVariant(all)));
            return true;
        }
        const QString name = arguments.value(1).toString();
        if (!all.contains(name))
            return error(message, connection, "org.freedesktop.DBus.Error.UnknownProperty",
                         "No such property");
        if (message.member() == QLatin1String("Get")) {
            // Get is declared to return a variant, hence the QDBusVariant around the value;
            // GetAll's map already carries its values as variants.
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(all.value(name)))));
            return true;
        }
        // Set: the mixer's levels are its scroll bars' alone.
        return error(message, connection, "org.freedesktop.DBus.Error.PropertyReadOnly",
                     "The property is read-only");
    }

    // The service owns this object through m_object, so the reference stays valid for the object's
    // whole life.
    MprisService& m_service;
};

MprisService::MprisService(Application& application, MediaControls& controls)
    : m_application(application), m_controls(controls) {
    // Filled before the object is registered, so that the first property read finds real values
    // and publish() signals only what changes from here on.
    m_status = statusName(m_controls.status());
    m_title = joinedTitles(m_controls.titles());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::cerr << "lullabrook: no session bus, so the desktop's media controls cannot reach the mixer ("
                  << bus.lastError().message().toStdString() << ")" << std::endl;
        return;
    }
    m_object = std::make_unique<BusObject>(*this);
    // The object goes first, so that a client that sees the name appear finds the object in place.
    // If that fails, the name is not asked for.
    if (!bus.registerVirtualObject(kObjectPath, m_object.get()) || !bus.registerService(kServiceName)) {
        std::cerr << "lullabrook: the desktop's media controls cannot reach the mixer: " << kServiceName
                  << " is not ours on the session bus (" << bus.lastError().message().toStdString() << ")"
                  << std::endl;
        // Taken off the bus before reset() destroys it, since the bus was given only a plain
        // pointer.
        bus.unregisterObject(kObjectPath);
        m_object.reset();
        return;
    }
    // Set only once both registrations have succeeded; the destructor does nothing without it, as
    // there is then no hook, task or name to take back.
    m_registered = true;
    // After the hook that keeps the media controls told of the mixer's
    // changes (RemoteControl), which was added first.
    m_hook = application.runtime().addOutermostReturnHook([this] { publish(); });
}

MprisService::~MprisService() {
    if (!m_registered)
        return;
    // First nothing may call back into this service: the hook captures this, and a waiting task
    // refers to the BusObject. Then the name and the object leave the bus, while m_object,
    // destroyed after this body, still exists.
    m_application.runtime().removeOutermostReturnHook(m_hook);
    m_application.runtime().cancelDeferred(m_object.get());
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(kServiceName);
    bus.unregisterObject(kObjectPath);
}

// Runs after every outermost handler, so it often finds nothing new and sends nothing. If Stream
// joins Light Rain while the mixer plays, the title becomes "Light Rain, Stream" and the status
// stays "Playing", so the signal carries Metadata alone.
void MprisService::publish() {
    const std::string status = statusName(m_controls.status());
    const std::string title = joinedTitles(m_controls.titles());
    QVariantMap changed;
    if (status != m_status)
        changed.insert("PlaybackStatus", QString::fromStdString(status));
    if (title != m_title)
        changed.insert("Metadata", metadata(title));
    if (changed.isEmpty())
        return;
    // Stored before the signal is sent, so that a client that reads the properties in response
    // gets the values just announced.
    m_status = status;
    m_title = title;
    QDBusMessage signal = QDBusMessage::createSignal(kObjectPath, kPropertiesInterface, "PropertiesChanged");
    // PropertiesChanged takes the interface, the changed values and the names of properties
    // changed without a value; the last list is empty because the new values are included.
    signal << QString::fromLatin1(kPlayerInterface) << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

}  // namespace lullabrook
