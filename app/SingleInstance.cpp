#include "app/SingleInstance.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace lullabrook {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kLockName = "lullabrook.lock";
constexpr const char* kSocketName = "lullabrook.socket";
// The one request and its two answers, each one line.
constexpr std::string_view kRequest = "raise\n";
constexpr std::string_view kRaised = "raised\n";
constexpr std::string_view kEnding = "ending\n";
// A request longer than this is no request of ours.
constexpr std::size_t kLongestRequest = 64;
// Between two tries of a later start, milliseconds: short beside a start-up,
// long beside a lock or connect call.
constexpr auto kRetryInterval = std::chrono::milliseconds(50);

std::string errorText(int error) {
    return std::strerror(error);
}

enum class Reply { Raised, Ending, Nobody };

// A later start's request to the instance listening on path. Nobody: no
// socket, nobody listening, or no answer before the deadline.
Reply askToRaise(const std::string& path, Clock::time_point deadline) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Reply::Nobody;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    Reply reply = Reply::Nobody;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, kRequest.data(), kRequest.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(kRequest.size())) {
        std::string answer;
        while (answer.find('\n') == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd entry{fd, POLLIN, 0};
            if (left <= 0 || ::poll(&entry, 1, static_cast<int>(left)) <= 0)
                break;
            char bytes[32];
            const ssize_t got = ::recv(fd, bytes, sizeof bytes, 0);
            if (got <= 0)
                break;
            answer.append(bytes, static_cast<std::size_t>(got));
        }
        if (answer == kRaised)
            reply = Reply::Raised;
        else if (answer == kEnding)
            reply = Reply::Ending;
    }
    ::close(fd);
    return reply;
}

}  // namespace

struct SingleInstance::Connection {
    int fd = -1;
    std::string request;
    std::unique_ptr<QSocketNotifier> notifier;
};

std::string SingleInstance::defaultFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        return runtime;
    const char* temporary = std::getenv("TMPDIR");
    const std::string base = temporary && temporary[0] == '/' ? temporary : "/tmp";
    std::string folder = base + "/lullabrook-" + std::to_string(::getuid());
    // Made for this user alone; one that someone else made, or that others
    // may write into, is refused by claim().
    ::mkdir(folder.c_str(), 0700);
    return folder;
}

std::unique_ptr<SingleInstance> SingleInstance::claim(const std::string& folder,
                                                      std::chrono::milliseconds patience) {
    std::unique_ptr<SingleInstance> instance(new SingleInstance);
    const auto unguarded = [&](const std::string& why) {
        instance->m_outcome = Outcome::Unguarded;
        instance->m_message = "lullabrook: " + why + "; starting without the check for a running Lullabrook";
        if (instance->m_lockFd >= 0)
            ::close(instance->m_lockFd);
        instance->m_lockFd = -1;
        return std::move(instance);
    };

    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        return unguarded("cannot use the folder " + folder + ": " + errorText(errno));
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 077) != 0)
        return unguarded("the folder " + folder + " is not a private folder of this user");
    instance->m_socketPath = folder + "/" + kSocketName;
    if (instance->m_socketPath.size() >= sizeof(sockaddr_un::sun_path))
        return unguarded("the socket path " + instance->m_socketPath + " is too long");
    const std::string lockPath = folder + "/" + kLockName;
    instance->m_lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (instance->m_lockFd < 0)
        return unguarded("cannot open " + lockPath + ": " + errorText(errno));

    const auto deadline = Clock::now() + patience;
    for (;;) {
        if (::flock(instance->m_lockFd, LOCK_EX | LOCK_NB) == 0) {
            if (!instance->listen())
                return unguarded("cannot listen on " + instance->m_socketPath + ": " + errorText(errno));
            instance->m_outcome = Outcome::First;
            return instance;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return unguarded("cannot lock " + lockPath + ": " + errorText(errno));
        // Another instance holds the lock. It may not listen yet (it took
        // the lock a moment ago), or be ending (the lock comes free soon).
        if (askToRaise(instance->m_socketPath, deadline) == Reply::Raised) {
            instance->m_outcome = Outcome::HandedOver;
            ::close(instance->m_lockFd);
            instance->m_lockFd = -1;
            return instance;
        }
        if (Clock::now() >= deadline) {
            instance->m_outcome = Outcome::NoAnswer;
            instance->m_message = "lullabrook: Lullabrook is running already but did not answer within " +
                                  std::to_string(patience.count() / 1000) + " s (lock " + lockPath + ")";
            ::close(instance->m_lockFd);
            instance->m_lockFd = -1;
            return instance;
        }
        std::this_thread::sleep_for(kRetryInterval);
    }
}

bool SingleInstance::listen() {
    // A socket file here is a crash's leftover: whoever made it no longer
    // holds the lock.
    ::unlink(m_socketPath.c_str());
    m_listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listenFd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, m_socketPath.c_str(), m_socketPath.size() + 1);
    if (::bind(m_listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listenFd, 8) != 0) {
        const int error = errno;
        ::close(m_listenFd);
        m_listenFd = -1;
        errno = error;
        return false;
    }
    return true;
}

SingleInstance::~SingleInstance() {
    for (auto& connection : m_connections)
        ::close(connection->fd);
    m_connections.clear();
    m_listenNotifier.reset();
    if (m_listenFd >= 0) {
        // Removed while the lock is still held, so that it is never the
        // socket of a newer instance.
        ::unlink(m_socketPath.c_str());
        ::close(m_listenFd);
    }
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

void SingleInstance::answer(std::function<bool()> bringToFront) {
    if (m_outcome != Outcome::First || m_listenNotifier)
        return;
    m_bringToFront = std::move(bringToFront);
    m_listenNotifier = std::make_unique<QSocketNotifier>(m_listenFd, QSocketNotifier::Read);
    QObject::connect(m_listenNotifier.get(), &QSocketNotifier::activated, m_listenNotifier.get(),
                     [this] { acceptConnections(); });
}

void SingleInstance::acceptConnections() {
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        connection->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        Connection* raw = connection.get();
        QObject::connect(raw->notifier.get(), &QSocketNotifier::activated, raw->notifier.get(),
                         [this, raw] { readRequest(*raw); });
        m_connections.push_back(std::move(connection));
    }
}

void SingleInstance::readRequest(Connection& connection) {
    char bytes[kLongestRequest];
    const ssize_t got = ::recv(connection.fd, bytes, sizeof bytes, 0);
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (got <= 0) {
        closeConnection(connection);
        return;
    }
    connection.request.append(bytes, static_cast<std::size_t>(got));
    if (connection.request.find('\n') == std::string::npos) {
        if (connection.request.size() > kLongestRequest)
            closeConnection(connection);
        return;
    }
    if (connection.request == kRequest) {
        const std::string_view reply = m_bringToFront() ? kRaised : kEnding;
        // A few bytes into an empty socket buffer: the send does not block.
        ::send(connection.fd, reply.data(), reply.size(), MSG_NOSIGNAL);
    }
    closeConnection(connection);
}

void SingleInstance::closeConnection(Connection& connection) {
    // The notifier is inside its own signal here: it goes once control is
    // back in the event loop.
    connection.notifier->setEnabled(false);
    connection.notifier.release()->deleteLater();
    ::close(connection.fd);
    std::erase_if(m_connections, [&](const auto& entry) { return entry.get() == &connection; });
}

}  // namespace lullabrook
