/*
 * Brings up a private session bus with the AT-SPI launcher on it, and takes the whole process tree
 * down again. The constructor makes a temporary folder, starts the session bus, hands its address
 * to the launcher through the environment, then polls over D-Bus until the launcher answers.
 * Teardown walks /proc from the launcher's pid, because the processes it started are known only by
 * their parent links.
 */
#include "tests/support/AccessibilityBus.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace lullabrook::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kLauncher = "/usr/libexec/at-spi-bus-launcher";

// The parent process id of pid, from /proc; -1 when it is gone.
pid_t parentOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // "pid (name) state ppid ...": the name may hold spaces and brackets.
    const std::size_t close = text.rfind(')');
    // A process can vanish between the listing of /proc and this read; the text is then empty and
    // holds no bracket.
    if (close == std::string::npos)
        return -1;
    // For "812 (a) b) S 640 ..." the last bracket ends the name, so state reads "S" and parent
    // 640.
    std::istringstream rest(text.substr(close + 1));
    std::string state;
    pid_t parent = -1;
    rest >> state >> parent;
    return parent;
}

// Every descendant of root, children before grandchildren.
std::vector<pid_t> descendantsOf(pid_t root) {
    // The list is also the work queue: root seeds it and each pid found is searched for children
    // in turn. The loop goes by index because push_back may reallocate.
    std::vector<pid_t> found{root};
    for (std::size_t i = 0; i < found.size(); ++i) {
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            const pid_t pid = static_cast<pid_t>(std::stol(name));
            if (parentOf(pid) == found[i])
                found.push_back(pid);
        }
    }
    // Root was only the seed; stop() ends the launcher separately.
    found.erase(found.begin());
    return found;
}

}  // namespace

bool AccessibilityBus::installed() {
    if (!Subprocess::onPath("dbus-daemon") || !fs::exists(kLauncher) || !fs::exists("/usr/bin/python3"))
        return false;
    return Subprocess::run({"/usr/bin/python3", "-c", "import gi; gi.require_version('Atspi', '2.0')"})
               .exitStatus == 0;
}

AccessibilityBus::AccessibilityBus(std::chrono::milliseconds timeout) {
    std::string pattern = (fs::temp_directory_path() / "lullabrook-a11y-XXXXXX").string();
    // mkdtemp fills in the X's in place, so pattern holds the real name only after this call.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("AccessibilityBus: cannot make a temporary folder");
    m_folder = pattern;
    fs::create_directories(m_folder / "runtime");
    fs::permissions(m_folder / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    m_sessionBus = std::make_unique<SessionBus>(timeout);
    m_address = m_sessionBus->address();
    // The launcher keeps the accessibility bus's socket in the runtime
    // folder it is given, and reports that accessibility is on.
    const std::vector<std::string> env = withVariables(
        currentEnvironment(), {"DBUS_SESSION_BUS_ADDRESS=" + m_address,
                               "XDG_RUNTIME_DIR=" + (m_folder / "runtime").string(), "AT_SPI_BUS_ADDRESS="});
    // Counted from here, so the session bus's own start doesn't use up the launcher's time.
    const auto deadline = Clock::now() + timeout;
    const auto answers = [&](const std::vector<std::string>& call) {
        return Subprocess::run(call, env, std::chrono::milliseconds(3000)).exitStatus == 0;
    };
    m_launcher = std::make_unique<Subprocess>(
        Subprocess::Options{{kLauncher, "--launch-immediately", "--a11y=1"}, env, false, true});
    while (!answers({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                     "org.a11y.Bus.GetAddress"})) {
        if (Clock::now() >= deadline || !m_launcher->running()) {
            // A throwing constructor never runs the destructor, so the launcher's descendants must
            // be ended here.
            stop();
            throw std::runtime_error("AccessibilityBus: the AT-SPI bus launcher did not come up");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

AccessibilityBus::~AccessibilityBus() {
    stop();
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
}

void AccessibilityBus::stop() {
    if (m_launcher) {
        // The accessibility bus and the registry it started go first, by
        // their process ids, then the launcher.
        const std::vector<pid_t> children = descendantsOf(m_launcher->pid());
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            ::kill(*it, SIGTERM);
        m_launcher->stop();
        m_launcher.reset();
    }
    // Last, since the launcher is a client of this bus. A repeated stop(), as from the destructor,
    // finds both pointers null and does nothing.
    m_sessionBus.reset();
}

}  // namespace lullabrook::test
