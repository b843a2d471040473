#include "tests/support/OrcaScreenReader.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace lullabrook::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kDummyModule = "/usr/lib/speech-dispatcher-modules/sd_dummy";

// The utterance of one "SPEECH OUTPUT" line of Orca's debug log:
//   12:00:00.000000 - SPEECH OUTPUT: 'Off.'{'established': False}
//   12:00:00.000000 - SPEECH OUTPUT: 'tab ' {'established': False}
//   12:00:00.000000 - SPEECH OUTPUT: 'Off.' voice=system{...}
// or nothing for any other line.
bool utteranceOf(const std::string& line, std::string& text) {
    static const std::string marker = "SPEECH OUTPUT: '";
    const std::size_t start = line.find(marker);
    if (start == std::string::npos)
        return false;
    const std::size_t from = start + marker.size();
    // The text ends at the last quote before the voice and the speech
    // settings that follow it.
    std::size_t end = line.rfind("'{");
    if (const std::size_t voice = line.rfind("' voice="); voice != std::string::npos && voice >= from)
        end = voice;
    else if (const std::size_t spaced = line.rfind("' {"); spaced != std::string::npos && spaced >= from)
        end = spaced;
    if (end == std::string::npos || end < from)
        return false;
    text = line.substr(from, end - from);
    return true;
}

}  // namespace

bool OrcaScreenReader::installed() {
    return Subprocess::onPath("orca") && Subprocess::onPath("speech-dispatcher") && fs::exists(kDummyModule);
}

OrcaScreenReader::OrcaScreenReader(const std::string& display, const std::string& sessionBusVariable,
                                   std::chrono::milliseconds timeout) {
    try {
        start(display, sessionBusVariable, timeout);
    } catch (...) {
        stop();
        std::error_code ignored;
        if (!m_folder.empty())
            fs::remove_all(m_folder, ignored);
        throw;
    }
}

void OrcaScreenReader::start(const std::string& display, const std::string& sessionBusVariable,
                             std::chrono::milliseconds timeout) {
    std::string pattern = (fs::temp_directory_path() / "lullabrook-orca-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("OrcaScreenReader: cannot make a temporary folder");
    m_folder = pattern;
    for (const char* sub : {"home", "config/speech-dispatcher", "data", "runtime", "preferences", "bin"})
        fs::create_directories(m_folder / sub);
    fs::permissions(m_folder / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    // Speech goes to the dummy module alone; the server ends by itself 5 s
    // after its last client has gone, and before that by its pid file.
    std::ofstream(m_folder / "config/speech-dispatcher/speechd.conf")
        << "AddModule \"dummy\" \"sd_dummy\" \"\"\n"
        << "DefaultModule dummy\n"
        << "Timeout 5\n";
    // Orca refuses to start while another Orca of the same user runs
    // anywhere on the machine (it asks pgrep), though this one has a session
    // bus of its own: the pgrep it finds first answers that none runs.
    {
        std::ofstream(m_folder / "bin/pgrep") << "#!/bin/sh\nexit 1\n";
        fs::permissions(m_folder / "bin/pgrep", fs::perms::owner_all, fs::perm_options::replace);
    }
    const char* path = std::getenv("PATH");

    // A raw terminal, so that the log reaches the master side as written.
    m_terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_terminal < 0 || ::grantpt(m_terminal) != 0 || ::unlockpt(m_terminal) != 0)
        throw std::runtime_error("OrcaScreenReader: cannot open a pseudo-terminal");
    const std::string logPath = ::ptsname(m_terminal);
    m_logSide = ::open(logPath.c_str(), O_RDWR | O_NOCTTY);
    termios raw{};
    if (m_logSide < 0 || ::tcgetattr(m_logSide, &raw) != 0)
        throw std::runtime_error("OrcaScreenReader: cannot open " + logPath);
    ::cfmakeraw(&raw);
    ::tcsetattr(m_logSide, TCSANOW, &raw);

    const std::vector<std::string> env = withVariables(
        currentEnvironment(),
        {"DISPLAY=" + display, sessionBusVariable, "AT_SPI_BUS_ADDRESS=", "WAYLAND_DISPLAY=",
         "HOME=" + (m_folder / "home").string(), "XDG_CONFIG_HOME=" + (m_folder / "config").string(),
         "XDG_DATA_HOME=" + (m_folder / "data").string(), "XDG_RUNTIME_DIR=" + (m_folder / "runtime").string(),
         "GSETTINGS_BACKEND=memory", "NO_AT_BRIDGE=1",
         "PATH=" + (m_folder / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")});
    m_orca = std::make_unique<Subprocess>(Subprocess::Options{
        {"orca", "--debug-file", logPath, "--user-prefs", (m_folder / "preferences").string()},
        env,
        false,
        false,
        (m_folder / "orca-errors.log").string()});
    // Orca waits on the terminal while nobody reads it, so nothing is lost
    // before the thread starts.
    m_reader = std::thread([this] { drain(); });
    const auto deadline = Clock::now() + timeout;
    while (waitForSpeech(0, {"Screen reader on"}, std::chrono::milliseconds(0)) < 0) {
        if (Clock::now() >= deadline || !m_orca->running()) {
            std::string tail;
            {
                std::lock_guard lock(m_mutex);
                tail = m_tail;
            }
            std::ifstream errors(m_folder / "orca-errors.log");
            const std::string said((std::istreambuf_iterator<char>(errors)), std::istreambuf_iterator<char>());
            throw std::runtime_error("OrcaScreenReader: Orca did not come up; the end of its log:\n" + tail +
                                     "\nits standard error:\n" + said);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

OrcaScreenReader::~OrcaScreenReader() {
    stop();
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
}

void OrcaScreenReader::drain() {
    char buffer[65536];
    while (!m_stopping) {
        pollfd ready{m_terminal, POLLIN, 0};
        if (::poll(&ready, 1, 50) <= 0)
            continue;
        const ssize_t got = ::read(m_terminal, buffer, sizeof buffer);
        if (got <= 0)
            continue;
        std::lock_guard lock(m_mutex);
        m_partial.append(buffer, static_cast<std::size_t>(got));
        std::size_t begin = 0;
        for (std::size_t end; (end = m_partial.find('\n', begin)) != std::string::npos; begin = end + 1) {
            const std::string line = m_partial.substr(begin, end - begin);
            std::string text;
            if (utteranceOf(line, text))
                m_spoken.push_back(text);
            m_tail += line + "\n";
        }
        m_partial.erase(0, begin);
        constexpr std::size_t kTail = 4000;  // characters
        if (m_tail.size() > 2 * kTail)
            m_tail.erase(0, m_tail.size() - kTail);
    }
}

std::vector<std::string> OrcaScreenReader::spoken() const {
    std::lock_guard lock(m_mutex);
    return m_spoken;
}

int OrcaScreenReader::waitForSpeech(std::size_t from, const std::vector<std::string>& words,
                                    std::chrono::milliseconds timeout) const {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const std::vector<std::string> lines = spoken();
        for (std::size_t i = from; i < lines.size(); ++i) {
            bool all = true;
            for (const std::string& word : words)
                all = all && lines[i].find(word) != std::string::npos;
            if (all)
                return static_cast<int>(i);
        }
        if (Clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void OrcaScreenReader::stop() {
    if (m_orca) {
        m_orca->stop();
        m_orca.reset();
    }
    if (m_reader.joinable()) {
        m_stopping = true;
        m_reader.join();
    }
    for (int* fd : {&m_logSide, &m_terminal})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    // The speech server Orca started runs on, detached; its pid file names it.
    std::ifstream pidFile(m_folder / "runtime/speech-dispatcher/pid/speech-dispatcher.pid");
    pid_t pid = 0;
    if (pidFile >> pid && pid > 1)
        ::kill(pid, SIGTERM);
}

}  // namespace lullabrook::test
