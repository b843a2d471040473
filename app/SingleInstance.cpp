#include "app/SingleInstance.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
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
// The answers, each one line.
constexpr std::string_view kDone = "done\n";
constexpr std::string_view kEnding = "ending\n";
constexpr std::string_view kUnknown = "unknown\n";
constexpr std::size_t kLongestAnswer = 16;
// Between two tries of a later start, milliseconds: short beside a start-up,
// long beside a lock or connect call.
constexpr auto kRetryInterval = std::chrono::milliseconds(50);

std::string errorText(int error) {
    return std::strerror(error);
}

// A socket address for path; nullopt when the path does not fit.
std::optional<sockaddr_un> addressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return std::nullopt;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

// Whether the process at the other end of the connected socket fd runs as
// this process's user.
bool peerIsThisUser(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           size == sizeof credentials && credentials.uid == ::geteuid();
}

enum class Answer { Done, Ending, Unknown, Nobody };

// A later start's request to the instance listening at address. Nobody: no
// socket, nobody listening, a listener of another user, or no answer
// before the deadline.
Answer ask(const sockaddr_un& address, const std::string& request, Clock::time_point deadline) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Answer::Nobody;
    Answer reply = Answer::Nobody;
    // The request fits in an empty socket buffer (InstanceRequest::kLongest
    // bytes), so one send takes it whole.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        peerIsThisUser(fd) &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        std::string answer;
        while (answer.find('\n') == std::string::npos && answer.size() <= kLongestAnswer) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd entry{fd, POLLIN, 0};
            if (left <= 0 || ::poll(&entry, 1, static_cast<int>(left)) <= 0)
                break;
            char bytes[kLongestAnswer];
            const ssize_t got = ::recv(fd, bytes, sizeof bytes, 0);
            if (got <= 0)
                break;
            answer.append(bytes, static_cast<std::size_t>(got));
        }
        if (answer == kDone)
            reply = Answer::Done;
        else if (answer == kEnding)
            reply = Answer::Ending;
        else if (answer == kUnknown)
            reply = Answer::Unknown;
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

std::string SingleInstance::socketAddressPath() const {
    if (m_socketPath.size() < sizeof(sockaddr_un::sun_path))
        return m_socketPath;
    return "/proc/self/fd/" + std::to_string(m_folderFd) + "/" + kSocketName;
}

std::unique_ptr<SingleInstance> SingleInstance::claim(const std::string& folder,
                                                      std::chrono::milliseconds patience,
                                                      const InstanceRequest& request) {
    std::unique_ptr<SingleInstance> instance(new SingleInstance);
    const auto unguarded = [&](const std::string& why) {
        instance->m_outcome = Outcome::Unguarded;
        instance->m_message = "lullabrook: " + why + "; starting without the check for a running Lullabrook";
        if (instance->m_lockFd >= 0)
            ::close(instance->m_lockFd);
        instance->m_lockFd = -1;
        return std::move(instance);
    };

    // The folder is opened once and everything in it is reached through
    // that descriptor, so a folder swapped for another after the check is
    // never used.
    instance->m_folderFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (instance->m_folderFd < 0)
        return unguarded("cannot use the folder " + folder + ": " + errorText(errno));
    struct stat info {};
    if (::fstat(instance->m_folderFd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
        (info.st_mode & 077) != 0)
        return unguarded("the folder " + folder + " is not a private folder of this user");
    instance->m_socketPath = folder + "/" + kSocketName;
    const std::optional<sockaddr_un> address = addressOf(instance->socketAddressPath());
    if (!address)
        return unguarded("the socket path " + instance->socketAddressPath() + " is too long");
    const std::string lockPath = folder + "/" + kLockName;
    instance->m_lockFd =
        ::openat(instance->m_folderFd, kLockName, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (instance->m_lockFd < 0)
        return unguarded("cannot open " + lockPath + ": " + errorText(errno));

    const std::string requestBytes = request.encode();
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
        const Answer reply = ask(*address, requestBytes, deadline);
        if (reply == Answer::Done) {
            instance->endAsSecond(Outcome::HandedOver, {});
            return instance;
        }
        if (reply == Answer::Unknown) {
            instance->endAsSecond(
                Outcome::NotUnderstood,
                "lullabrook: the running Lullabrook does not know the request '" + request.verb() + "'");
            return instance;
        }
        if (Clock::now() >= deadline) {
            instance->endAsSecond(Outcome::NoAnswer,
                                  "lullabrook: Lullabrook is running already but did not answer within " +
                                      std::to_string(patience.count() / 1000) + " s (lock " + lockPath + ")");
            return instance;
        }
        std::this_thread::sleep_for(kRetryInterval);
    }
}

void SingleInstance::endAsSecond(Outcome outcome, std::string message) {
    m_outcome = outcome;
    m_message = std::move(message);
    ::close(m_lockFd);
    m_lockFd = -1;
}

bool SingleInstance::listen() {
    // A socket file here is a crash's leftover: whoever made it no longer
    // holds the lock.
    ::unlinkat(m_folderFd, kSocketName, 0);
    m_listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listenFd < 0)
        return false;
    const std::optional<sockaddr_un> address = addressOf(socketAddressPath());
    if (!address || ::bind(m_listenFd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
        ::listen(m_listenFd, 8) != 0) {
        const int error = address ? errno : ENAMETOOLONG;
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
        ::unlinkat(m_folderFd, kSocketName, 0);
        ::close(m_listenFd);
    }
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    if (m_folderFd >= 0)
        ::close(m_folderFd);
}

void SingleInstance::answer(std::function<Reply(const InstanceRequest&)> handle) {
    if (m_outcome != Outcome::First || m_listenNotifier)
        return;
    m_handle = std::move(handle);
    m_listenNotifier = std::make_unique<QSocketNotifier>(m_listenFd, QSocketNotifier::Read);
    QObject::connect(m_listenNotifier.get(), &QSocketNotifier::activated, m_listenNotifier.get(),
                     [this] { acceptConnections(); });
}

void SingleInstance::acceptConnections() {
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        // Another user's process reached the socket (its folder was opened
        // to others after the start): not a word to it.
        if (!peerIsThisUser(fd)) {
            ::close(fd);
            continue;
        }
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
    char bytes[InstanceRequest::kLongest + 1];
    const ssize_t got = ::recv(connection.fd, bytes, sizeof bytes, 0);
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (got <= 0) {
        closeConnection(connection);
        return;
    }
    connection.request.append(bytes, static_cast<std::size_t>(got));
    if (!InstanceRequest::complete(connection.request)) {
        if (connection.request.size() > InstanceRequest::kLongest)
            closeConnection(connection);
        return;
    }
    if (const std::optional<InstanceRequest> request = InstanceRequest::parse(connection.request)) {
        const Reply reply = m_handle(*request);
        const std::string_view answer = reply == Reply::Done     ? kDone
                                        : reply == Reply::Ending ? kEnding
                                                                 : kUnknown;
        // A few bytes into an empty socket buffer: the send does not block.
        ::send(connection.fd, answer.data(), answer.size(), MSG_NOSIGNAL);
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
