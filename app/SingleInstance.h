#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;

namespace lullabrook {

// One mixer for each user. The first start takes an exclusive lock on a file
// in the user's runtime folder and listens on a local socket beside it; a
// later start finds the lock taken, asks the running instance over the
// socket to bring its mixer to the front, and ends.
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
        HandedOver,  // the running instance brings its mixer to the front: end with status 0
        NoAnswer,    // an instance holds the lock but did not answer in time: end with status 1
        Unguarded,   // the folder cannot be used: run without the check (message() says why)
    };

    // The folder of the lock and the socket: $XDG_RUNTIME_DIR, or when it
    // is not set, a folder of the user's own in the temporary folder.
    static std::string defaultFolder();

    // Decides, before any window or sound stream opens, whether this process
    // runs the program. A later start keeps asking for up to `patience`: the
    // first instance answers once its start-up is over and its event loop
    // runs.
    static std::unique_ptr<SingleInstance> claim(const std::string& folder,
                                                 std::chrono::milliseconds patience);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    Outcome outcome() const { return m_outcome; }
    // One line for standard error (NoAnswer, Unguarded); empty otherwise.
    const std::string& message() const { return m_message; }

    // First only, once the Qt application exists: answers each later
    // start's request on the event loop by calling bringToFront, which
    // returns false when the program is ending (the later start then waits
    // for the lock to come free).
    void answer(std::function<bool()> bringToFront);

private:
    struct Connection;
    SingleInstance() = default;
    bool listen();
    void acceptConnections();
    void readRequest(Connection& connection);
    void closeConnection(Connection& connection);

    Outcome m_outcome = Outcome::Unguarded;
    std::string m_message;
    std::string m_socketPath;
    int m_lockFd = -1;
    int m_listenFd = -1;
    std::function<bool()> m_bringToFront;
    std::unique_ptr<QSocketNotifier> m_listenNotifier;
    std::vector<std::unique_ptr<Connection>> m_connections;
};

}  // namespace lullabrook
