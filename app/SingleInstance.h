#pragma once

#include "app/InstanceRequest.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;

namespace lullabrook {

// One mixer for each user. The first start takes an exclusive lock on a file
// in the user's runtime folder and listens on a local socket beside it; a
// later start finds the lock taken, hands its request (InstanceRequest: to
// bring the mixer to the front, with the launcher's startup id or
// activation token) to the running instance over the socket, and ends.
//
// The socket is a file in the user's private folder, so no other user can
// reach it; the running instance also takes no request from a process of
// another user (the peer's credentials), nor a later start an answer from
// one. Its address is the path of the file when that fits in a socket
// address (107 characters), else the same file reached through the folder's
// open descriptor (/proc/self/fd/N/lullabrook.socket), whatever the length
// of the folder's path.
//
// The lock decides who is first: the kernel gives it to one process only,
// however close together two starts come, and takes it back when that
// process ends in any way, a crash included. So a socket file left by a
// crash never blocks a start: only the holder of the lock binds the socket,
// and it removes whatever file is in its way first. Neither the lock nor the
// socket is inherited by the processes the program starts (the web browser).
class SingleInstance {
public:
    enum class Outcome {
        First,       // this process runs the program and answers later starts
        HandedOver,  // the running instance carries the request out: end with status 0
        NoAnswer,    // an instance holds the lock but did not answer in time: end with status 1
        NotUnderstood,  // the running instance does not know the request's verb: end with status 1
        Unguarded,   // the folder cannot be used: run without the check (message() says why)
    };

    // The folder of the lock and the socket: $XDG_RUNTIME_DIR, or when it
    // is not set, a folder of the user's own in the temporary folder.
    static std::string defaultFolder();

    // The running instance's answer to a request.
    enum class Reply {
        Done,     // carried out
        Ending,   // the program is ending: the later start waits for the lock to come free
        Unknown,  // a verb this instance does not know
    };

    // Decides, before any window or sound stream opens, whether this process
    // runs the program; a later start hands the request over. It keeps
    // asking for up to `patience`: the first instance answers once its
    // start-up is over and its event loop runs.
    static std::unique_ptr<SingleInstance> claim(const std::string& folder,
                                                 std::chrono::milliseconds patience,
                                                 const InstanceRequest& request);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    Outcome outcome() const { return m_outcome; }
    // One line for standard error (NoAnswer, NotUnderstood, Unguarded);
    // empty otherwise.
    const std::string& message() const { return m_message; }

    // First only, once the Qt application exists: answers each later
    // start's request on the event loop with what handle returns. A
    // connection that sends anything but one well-formed request, or comes
    // from another user, is closed without an answer.
    void answer(std::function<Reply(const InstanceRequest&)> handle);

private:
    struct Connection;
    SingleInstance() = default;
    bool listen();
    // A second start's end: what became of its request, and the lock let go.
    void endAsSecond(Outcome outcome, std::string message);
    std::string socketAddressPath() const;
    void acceptConnections();
    void readRequest(Connection& connection);
    void closeConnection(Connection& connection);

    Outcome m_outcome = Outcome::Unguarded;
    std::string m_message;
    std::string m_socketPath;  // for messages; the address is socketAddressPath()
    int m_folderFd = -1;
    int m_lockFd = -1;
    int m_listenFd = -1;
    std::function<Reply(const InstanceRequest&)> m_handle;
    std::unique_ptr<QSocketNotifier> m_listenNotifier;
    std::vector<std::unique_ptr<Connection>> m_connections;
};

}  // namespace lullabrook
