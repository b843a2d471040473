/*
 * Runs a private headless Weston from a temporary folder and drives it over a Unix control socket.
 * The constructor writes the configuration, starts the process and retries the socket until it
 * connects; that connection, m_control, then carries the window list, keys, clicks and close
 * requests, which all go through command(). Screenshots take another path, a separate client
 * process on the Wayland display. stop() ends the connection and the process, and the destructor
 * removes the folder after it.
 */
#include "tests/e2e/WestonCompositor.h"

#include <QLibraryInfo>

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace lullabrook::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Passed to Weston as --socket and used again by displayName(), so both name the same socket.
constexpr const char* kSocketName = "wayland-test";

// No panel, no screen lock, no input method and no idle fade: the screen
// holds the program's windows on the desktop's background alone.
constexpr const char* kConfig =
    "[core]\nidle-time=0\n"
    "[shell]\npanel-position=none\nlocking=false\n"
    "[input-method]\npath=\n";

// Returns a connected descriptor that the caller owns, or -1, which the constructor takes as "not
// listening yet, try again". A path that is too long throws instead, since no retry could help.
int connectTo(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The >= keeps a byte for the terminating null that strcpy writes: with Linux's 108-byte
    // sun_path, 107 characters fit and 108 throw.
    if (path.string().size() >= sizeof address.sun_path)
        throw std::runtime_error("WestonCompositor: control socket path too long");
    std::strcpy(address.sun_path, path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    ::close(fd);
    return -1;
}

}  // namespace

bool WestonCompositor::installed() {
    return Subprocess::onPath("weston") && Subprocess::onPath("weston-screenshooter") &&
           fs::exists(LULLABROOK_WESTON_BACKEND_DIR "/headless-backend.so") &&
           fs::exists(LULLABROOK_WESTON_TEST_MODULE);
}

// An empty string means that nothing is missing; WaylandE2eFixture skips the test with any other
// text as the reason.
std::string WestonCompositor::missingReason() {
    if (!installed())
        return "weston, its headless back end or the tests' compositor module is missing";
    if (!fs::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() +
                    "/platforms/libqwayland-generic.so"))
        return "Qt's Wayland platform (qt6-wayland) is not installed";
    return {};
}

std::vector<std::string> WestonCompositor::programEnvironment(std::vector<std::string> base,
                                                              const std::string& runtimeFolder) const {
    // WAYLAND_DISPLAY is an absolute path because the program gets a runtime folder other than
    // Weston's, and a bare socket name would be looked up there. DISPLAY is emptied so that the
    // program has no X display to use.
    return withVariables(std::move(base), {"WAYLAND_DISPLAY=" + displayName(), "QT_QPA_PLATFORM=wayland",
                                           "DISPLAY=", "XDG_RUNTIME_DIR=" + runtimeFolder});
}

WestonCompositor::WestonCompositor(std::chrono::milliseconds timeout) {
    // mkdtemp replaces the X's in place, so this has to be a writable string, and it holds the
    // real folder name afterwards.
    std::string pattern = (fs::temp_directory_path() / "lullabrook-weston-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("WestonCompositor: cannot make a temporary folder");
    m_folder = pattern;
    fs::create_directories(m_folder / "runtime");
    fs::permissions(m_folder / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // Weston starts.
    std::ofstream(m_folder / "weston.ini") << kConfig;
    const fs::path control = m_folder / "control";

    std::vector<std::string> env =
        withVariables(currentEnvironment(), {"XDG_RUNTIME_DIR=" + (m_folder / "runtime").string(),
                                             "LULLABROOK_WESTON_CONTROL=" + control.string()});
    // --debug lets any client take screenshots, among them the test's own
    // screenshooter.
    m_process = std::make_unique<Subprocess>(Subprocess::Options{
        {"weston", "--backend=headless-backend.so", "--use-pixman", "--width=1024", "--height=768",
         std::string("--socket=") + kSocketName, "--config=" + (m_folder / "weston.ini").string(),
         std::string("--modules=") + LULLABROOK_WESTON_TEST_MODULE, "--debug",
         "--log=" + (m_folder / "weston.log").string()},
        env,
        false,
        true});

    const auto deadline = Clock::now() + timeout;
    // A successful connection is the sign that Weston is up. If the process ends first, the wait
    // stops at once rather than at the deadline, and the log goes into the exception.
    while ((m_control = connectTo(control)) < 0) {
        if (Clock::now() >= deadline || !m_process->running()) {
            std::ifstream log(m_folder / "weston.log");
            std::stringstream text;
            text << log.rdbuf();
            stop();
            throw std::runtime_error("WestonCompositor: weston did not come up:\n" + text.str());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

WestonCompositor::~WestonCompositor() {
    // Weston is stopped first so that it no longer uses the folder being removed. The error_code
    // overload keeps a failed removal from throwing out of the destructor.
    stop();
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
}

std::string WestonCompositor::displayName() const {
    return (m_folder / "runtime" / kSocketName).string();
}

void WestonCompositor::stop() {
    if (m_control >= 0) {
        ::close(m_control);
        // Lets stop() run twice without closing the descriptor again, and makes a later command()
        // throw.
        m_control = -1;
    }
    if (m_process)
        m_process->stop();
}

// Sends one line and blocks until its reply is complete, so replies stay paired with commands. For
// "windows" with two windows open, the reply is three lines and the first two are returned; other
// commands return an empty list. A reply that starts with "error" throws.
std::vector<std::string> WestonCompositor::command(const std::string& line) {
    if (m_control < 0)
        throw std::runtime_error("WestonCompositor: not running");
    const std::string sent = line + "\n";
    if (::write(m_control, sent.data(), sent.size()) != static_cast<ssize_t>(sent.size()))
        throw std::runtime_error("WestonCompositor: the module does not take commands");
    // One reply line per command; the window list ends with "end".
    std::vector<std::string> lines;
    std::string current;
    for (;;) {
        char c = 0;
        // Reading byte by byte stops exactly at the newline, so no buffer has to be kept between
        // calls.
        const ssize_t n = ::read(m_control, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error("WestonCompositor: the module closed its socket");
        if (c != '\n') {
            current.push_back(c);
            continue;
        }
        if (current.rfind("error", 0) == 0)
            throw std::runtime_error("WestonCompositor: '" + line + "': " + current);
        if (current == "end" || current == "ok" || line != "windows")
            return lines;
        lines.push_back(current);
        current.clear();
    }
}

std::vector<WaylandWindow> WestonCompositor::windows() {
    std::vector<WaylandWindow> list;
    for (const std::string& line : command("windows")) {
        std::istringstream in(line);
        // Takes the leading word of the line, which is not used.
        std::string word;
        WaylandWindow w;
        int focused = 0;
        in >> word >> w.id >> w.pid >> w.x >> w.y >> w.width >> w.height >> focused;
        w.focused = focused != 0;
        // The title comes last and takes the rest of the line, so it may contain spaces: "1 Two
        // Words" gives focused and the title "Two Words".
        std::getline(in >> std::ws, w.title);
        list.push_back(w);
    }
    return list;
}

// Keeps the order of windows(); WaylandE2eTest relies on it, taking the first entry as the window
// in front.
std::vector<WaylandWindow> WestonCompositor::windowsOf(pid_t pid) {
    std::vector<WaylandWindow> list;
    for (const WaylandWindow& w : windows())
        if (w.pid == pid)
            list.push_back(w);
    return list;
}

void WestonCompositor::pressKey(unsigned int code) {
    // The code is a Linux input event code such as KEY_TAB. The press is answered before the
    // release is sent.
    command("key " + std::to_string(code) + " 1");
    command("key " + std::to_string(code) + " 0");
}

void WestonCompositor::click(int x, int y) {
    command("click " + std::to_string(x) + " " + std::to_string(y));
}

void WestonCompositor::close(const WaylandWindow& window) {
    command("close " + std::to_string(window.id));
}

fs::path WestonCompositor::screenshot() {
    // The screenshooter writes into its working folder under a name of its
    // own; a folder per shot tells which file is the new one.
    const fs::path folder = m_folder / ("shot-" + std::to_string(++m_shots));
    fs::create_directories(folder);
    // The shell receives the folder as $0, so its name needs no quoting inside the script. With
    // exec, the exit status is the screenshooter's own.
    const ProcessResult result =
        Subprocess::run({"sh", "-c", "cd \"$0\" && exec weston-screenshooter", folder.string()},
                        withVariables(currentEnvironment(), {"WAYLAND_DISPLAY=" + displayName()}));
    if (result.exitStatus != 0)
        return {};
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".png")
            return entry.path();
    // A run that succeeds but leaves no PNG gives the same empty path as a failed one, so callers
    // test for empty.
    return {};
}

}  // namespace lullabrook::test
