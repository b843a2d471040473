#pragma once

#include "tests/support/Subprocess.h"

#include <sys/types.h>
#include <chrono>
#include <filesystem>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lullabrook::test {

// The Orca screen reader on a private session's accessibility bus, as a
// blind user runs it: what it would say is read from its own debug log
// (its "SPEECH OUTPUT" lines), and its speech goes to speech-dispatcher with
// the dummy output module, so nothing is heard. The log is written to a
// pseudo-terminal that a thread of this object drains: Orca's Python
// buffers a file 8 KiB at a time, a terminal a line at a time, so what it
// says is there as it says it. Orca's preferences, its
// speech server's configuration and runtime folder live in a folder of its
// own; Orca and the speech server it starts are stopped by their process
// ids (the server's from its pid file).
class OrcaScreenReader {
public:
    // Whether Orca and speech-dispatcher with its dummy module are installed.
    static bool installed();

    // Starts Orca on display with the session bus at sessionBusVariable
    // ("DBUS_SESSION_BUS_ADDRESS=..."), and waits until it has said that it
    // is on; throws std::runtime_error when it does not within timeout.
    OrcaScreenReader(const std::string& display, const std::string& sessionBusVariable,
                     std::chrono::milliseconds timeout = std::chrono::milliseconds(30000));
    ~OrcaScreenReader();
    OrcaScreenReader(const OrcaScreenReader&) = delete;
    OrcaScreenReader& operator=(const OrcaScreenReader&) = delete;

    // Everything Orca has said so far, one utterance an entry, in order.
    std::vector<std::string> spoken() const;

    // Waits until an utterance from index `from` on contains every one of
    // words; returns its index, or -1 after timeout.
    int waitForSpeech(std::size_t from, const std::vector<std::string>& words,
                      std::chrono::milliseconds timeout) const;

    void stop();

private:
    void start(const std::string& display, const std::string& sessionBusVariable,
               std::chrono::milliseconds timeout);
    void drain();

    std::filesystem::path m_folder;
    int m_terminal = -1;  // the pseudo-terminal's master side
    int m_logSide = -1;   // its other side, which Orca writes its log to
    std::atomic<bool> m_stopping{false};
    std::thread m_reader;
    mutable std::mutex m_mutex;
    std::string m_partial;               // the log's last line, while Orca writes it
    std::string m_tail;                  // the log's last few lines, for an error
    std::vector<std::string> m_spoken;  // the utterances so far
    std::unique_ptr<Subprocess> m_orca;
};

}  // namespace lullabrook::test
