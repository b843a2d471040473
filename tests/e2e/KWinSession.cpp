/*
 * Runs a private KWin compositor without a real screen and tells the tests which window is active
 * and how the windows are stacked. The constructor makes a temporary folder, starts a session bus,
 * then KWin on that bus, and loads and starts a script in it over D-Bus. From then on the state
 * travels one way: the script prints a line at each change, KWin's standard error goes to
 * kwin.log, and lastReport() parses the newest such line. The folder holds the log, the script and
 * the Wayland socket, so it has to outlive KWin.
 */
#include "tests/e2e/KWinSession.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <stdlib.h>

namespace lullabrook::test {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kKWin = "/usr/bin/kwin_wayland";
// What a report line in the log starts with. The part after "js: " repeats what kScript prints, so
// the two change together.
constexpr const char* kReportPrefix = "js: lullabrook-test ";

// The test's script in KWin: one line on KWin's standard error for every
// change it is told of, with the windows in stacking order (each window's
// stackingOrder, lowest first).
constexpr const char* kScript = R"(
function report() {
    var windows = workspace.clientList().slice();
    windows.sort(function (a, b) { return a.stackingOrder - b.stackingOrder; });
    var captions = [];
    for (var i = 0; i < windows.length; ++i)
        captions.push(windows[i].caption);
    var active = workspace.activeClient;
    print("lullabrook-test active=" + (active ? active.caption : "") + "\t" + captions.join("\t"));
}
workspace.clientActivated.connect(report);
workspace.clientAdded.connect(report);
workspace.clientRemoved.connect(report);
report();
)";

// A file that cannot be opened reads as empty text, which lastReport() turns into an empty report.
std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::string KWinSession::missingReason() {
    if (!fs::exists(kKWin))
        return "kwin_wayland is not installed (Debian package kwin-wayland)";
    if (!SessionBus::installed())
        return "dbus-daemon or dbus-send is not installed";
    return {};
}

KWinSession::KWinSession() {
    // mkdtemp replaces the X's in place, so afterwards pattern holds the real folder name.
    std::string pattern = (fs::temp_directory_path() / "lullabrook-kwin-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("KWinSession: cannot make a temporary folder");
    m_folder = pattern;
    fs::create_directories(m_folder / "runtime");
    fs::permissions(m_folder / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    // A plain copy carries no file capability.
    fs::copy_file(kKWin, m_folder / "kwin_wayland");
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before KWin is asked to load it.
    std::ofstream(m_folder / "report.js") << kScript;

    m_bus = std::make_unique<SessionBus>();
    const std::string bus = m_bus->address();
    // Used for KWin and for each dbus-send below, so that both reach the private bus.
    const std::vector<std::string> env = withVariables(
        currentEnvironment(), {"XDG_RUNTIME_DIR=" + (m_folder / "runtime").string(),
                               "DBUS_SESSION_BUS_ADDRESS=" + bus, "DISPLAY=", "WAYLAND_DISPLAY=",
                               "QT_QPA_PLATFORM=", "QT_LOGGING_RULES=kwin_scripting.debug=true"});
    m_kwin = std::make_unique<Subprocess>(Subprocess::Options{
        {(m_folder / "kwin_wayland").string(), "--virtual", "--socket", "kwin", "--no-lockscreen",
         "--no-global-shortcuts", "--width", "1024", "--height", "768"},
        env,
        false,
        false,
        (m_folder / "kwin.log").string()});

    // The script is loaded once KWin answers on the bus.
    const std::vector<std::string> send = {"dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin",
                                           "/Scripting"};
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    for (;;) {
        auto load = send;
        load.insert(load.end(), {"org.kde.kwin.Scripting.loadScript",
                                 "string:" + (m_folder / "report.js").string(), "string:lullabrook-test"});
        // The socket file is looked for first; until it exists, no dbus-send is run.
        if (fs::exists(m_folder / "runtime" / "kwin") && Subprocess::run(load, env).exitStatus == 0)
            break;
        if (Clock::now() >= deadline || !m_kwin->running()) {
            const std::string log = readFile(m_folder / "kwin.log");
            // The destructor does not run when a constructor throws, hence the explicit stop.
            stop();
            throw std::runtime_error("KWinSession: KWin did not come up:\n" + log);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    auto start = send;
    start.push_back("org.kde.kwin.Scripting.start");
    if (Subprocess::run(start, env).exitStatus != 0) {
        stop();
        throw std::runtime_error("KWinSession: the script did not start");
    }
}

KWinSession::~KWinSession() {
    stop();
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
}

// KWin goes before the bus it is connected to. Either may not have been started yet.
void KWinSession::stop() {
    if (m_kwin)
        m_kwin->stop();
    m_bus.reset();
}

// An absolute path, which Wayland clients accept in WAYLAND_DISPLAY, so programs can have a
// runtime folder other than KWin's.
std::string KWinSession::displayName() const {
    return (m_folder / "runtime" / "kwin").string();
}

std::vector<std::string> KWinSession::programEnvironment(std::vector<std::string> base,
                                                         const std::string& runtimeFolder) const {
    return withVariables(std::move(base), {"WAYLAND_DISPLAY=" + displayName(), "QT_QPA_PLATFORM=wayland",
                                           "DISPLAY=", "XDG_RUNTIME_DIR=" + runtimeFolder});
}

// Reads the whole log again at each call. For "active=A", "B", "A" separated by tabs, active is
// "A" and stack is {"B", "A"}, with A on top. With no report yet, both are empty.
KWinSession::Report KWinSession::lastReport() {
    std::istringstream log(readFile(m_folder / "kwin.log"));
    std::string line, last;
    while (std::getline(log, line))
        if (line.starts_with(kReportPrefix))
            last = line.substr(std::char_traits<char>::length(kReportPrefix));
    Report report;
    if (!last.starts_with("active="))
        return report;
    std::istringstream fields(last.substr(7));
    std::string field;
    std::getline(fields, report.active, '\t');
    while (std::getline(fields, field, '\t'))
        report.stack.push_back(field);
    return report;
}

std::string KWinSession::describe(const Report& report) {
    std::string text = "active: \"" + report.active + "\", stack from the bottom:";
    for (const std::string& caption : report.stack)
        text += " \"" + caption + "\"";
    return text;
}

}  // namespace lullabrook::test
