/*
 * Brings up a compositor process on a bus and folders of its own, then opens a remote-desktop
 * session on it through which keys are typed. The constructor's order matters: the process needs
 * the folders and the bus address, the session needs the running compositor, and the first key
 * needs the started session. The D-Bus connection is not a member; Qt keeps it under
 * m_connectionName, where pressKey and the destructor find it again. Together with the object path
 * in m_session, that name is all pressKey needs.
 */
#include "tests/e2e/MutterSession.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QLibraryInfo>

#include <stdlib.h>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace lullabrook::test {

namespace fs = std::filesystem;

namespace {

// Names the socket in three places that must agree: Mutter's option, the wait for the socket file,
// and the WAYLAND_DISPLAY given to programs.
constexpr const char* kDisplayName = "lullabrook-mutter-0";
constexpr const char* kRemoteDesktop = "org.gnome.Mutter.RemoteDesktop";
constexpr unsigned kKeysymShift = 0xffe1;

// QtDBus wants an application object; the test has none of its own.
void ensureApplication() {
    if (QCoreApplication::instance())
        return;
    // QCoreApplication keeps references to argc and argv, so they must live as long as it does;
    // hence static.
    static int argc = 1;
    static char name[] = "lullabrook-e2e";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

}  // namespace

std::string MutterSession::missingReason() {
    if (!Subprocess::onPath("mutter"))
        return "mutter is not installed";
    if (!SessionBus::installed())
        return "dbus-daemon or dbus-send is not installed";
    if (!fs::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() +
                    "/platforms/libqwayland-generic.so"))
        return "Qt's Wayland platform (qt6-wayland) is not installed";
    return {};
}

MutterSession::MutterSession(std::chrono::milliseconds timeout) {
    std::string pattern = (fs::temp_directory_path() / "lullabrook-mutter-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("MutterSession: cannot make a temporary folder");
    m_folder = pattern;
    for (const char* sub : {"runtime", "config", "data", "cache"}) {
        fs::create_directories(m_folder / sub);
        fs::permissions(m_folder / sub, fs::perms::owner_all, fs::perm_options::replace);
    }
    m_bus = std::make_unique<SessionBus>();
    // connectToBus wants the bare address, so the variable's name and equals sign, 25 characters,
    // are cut off.
    const std::string address = m_bus->sessionVariable().substr(std::string("DBUS_SESSION_BUS_ADDRESS=").size());
    // No stored settings are read or written: GSettings in memory.
    m_mutter = std::make_unique<Subprocess>(Subprocess::Options{
        {"mutter", "--headless", "--wayland", "--no-x11", "--virtual-monitor", "1024x768",
         std::string("--wayland-display=") + kDisplayName},
        withVariables(currentEnvironment(),
                      {m_bus->sessionVariable(), "XDG_RUNTIME_DIR=" + (m_folder / "runtime").string(),
                       "XDG_CONFIG_HOME=" + (m_folder / "config").string(),
                       "XDG_DATA_HOME=" + (m_folder / "data").string(),
                       "XDG_CACHE_HOME=" + (m_folder / "cache").string(), "GSETTINGS_BACKEND=memory",
                       "WAYLAND_DISPLAY=", "DISPLAY="}),
        false, false, (m_folder / "mutter.log").string()});

    ensureApplication();
    // The folder's unique name makes the connection's name unique too; Qt would hand back an
    // existing connection for a name already in use.
    m_connectionName = "lullabrook-mutter-" + m_folder.filename().string();
    QDBusConnection bus =
        QDBusConnection::connectToBus(QString::fromStdString(address), QString::fromStdString(m_connectionName));
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const fs::path socket = m_folder / "runtime" / kDisplayName;
    // The socket file alone does not show that the remote-desktop service answers, so the wait
    // ends only when CreateSession gives a valid object path.
    for (;;) {
        if (bus.isConnected() && fs::exists(socket)) {
            QDBusInterface desktop(kRemoteDesktop, "/org/gnome/Mutter/RemoteDesktop", kRemoteDesktop, bus);
            const QDBusReply<QDBusObjectPath> session = desktop.call("CreateSession");
            if (session.isValid()) {
                m_session = session.value().path().toStdString();
                break;
            }
        }
        // Tested after the attempt, so even a zero timeout gets one try, and a Mutter that has
        // exited ends the wait early. The destructor does not run when a constructor throws, so
        // the process is stopped here.
        if (std::chrono::steady_clock::now() >= deadline || !m_mutter->running()) {
            std::ifstream log(m_folder / "mutter.log");
            const std::string text(std::istreambuf_iterator<char>(log), {});
            m_mutter->stop();
            throw std::runtime_error("MutterSession: mutter did not come up:\n" + text);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    QDBusInterface session(kRemoteDesktop, QString::fromStdString(m_session),
                           QString(kRemoteDesktop) + ".Session", bus);
    const QDBusMessage started = session.call("Start");
    if (started.type() == QDBusMessage::ErrorMessage) {
        m_mutter->stop();
        throw std::runtime_error("MutterSession: the remote-desktop session did not start: " +
                                 started.errorMessage().toStdString());
    }
    // Mutter makes the session's virtual keyboard at its first key, and only
    // then gives its seat a keyboard: a Shift now, before any client comes,
    // so that the program finds a seat with a keyboard.
    pressKey(kKeysymShift);
}

MutterSession::~MutterSession() {
    // Clients go before the bus they use, and the folder last, once Mutter no longer writes its
    // log there. The error_code overload keeps a failed removal from throwing out of the
    // destructor.
    QDBusConnection::disconnectFromBus(QString::fromStdString(m_connectionName));
    m_mutter->stop();
    m_bus.reset();
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
}

std::vector<std::string> MutterSession::programEnvironment(std::vector<std::string> base,
                                                           const std::string& runtimeFolder) const {
    // The display is an absolute socket path because the program gets a different XDG_RUNTIME_DIR,
    // in which a bare display name would not be found.
    return withVariables(std::move(base),
                         {"WAYLAND_DISPLAY=" + (m_folder / "runtime" / kDisplayName).string(),
                          "QT_QPA_PLATFORM=wayland", "DISPLAY=", "XDG_RUNTIME_DIR=" + runtimeFolder});
}

void MutterSession::pressKey(unsigned keysym) {
    QDBusConnection bus = QDBusConnection(QString::fromStdString(m_connectionName));
    QDBusInterface session(kRemoteDesktop, QString::fromStdString(m_session),
                           QString(kRemoteDesktop) + ".Session", bus);
    // Press first, then release. The argument types count, as QtDBus builds the call's signature
    // from them: unsigned and bool go out as "ub".
    for (const bool down : {true, false}) {
        const QDBusMessage reply = session.call("NotifyKeyboardKeysym", keysym, down);
        if (reply.type() == QDBusMessage::ErrorMessage)
            throw std::runtime_error("MutterSession: the key did not go through: " +
                                     reply.errorMessage().toStdString());
    }
}

}  // namespace lullabrook::test
