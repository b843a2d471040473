#pragma once

#include <string>
#include <vector>

namespace lullabrook {

// The program's command line, read before Qt starts, so that --help,
// --version and a refusal need no display. The program takes no arguments of
// its own beyond those two. Qt's own options (-platform, -display, -session
// and the others its documentation lists), which Qt-aware launchers and
// session managers may pass, are let through for QApplication to take out;
// whatever QApplication leaves behind is refused (see leftOverByQt).
class CommandLine {
public:
    enum class Action {
        Run,          // start the program
        ShowHelp,     // print help() on standard output, status 0
        ShowVersion,  // print version() on standard output, status 0
        Refuse,       // print error() on standard error, status 2
    };

    // arguments: argv[1] to argv[argc - 1].
    static CommandLine parse(const std::vector<std::string>& arguments);
    // The arguments that QApplication did not take out of argv, argv[0]
    // excluded: a Run command line refused after all when this is not empty.
    static CommandLine leftOverByQt(const std::vector<std::string>& remaining);

    Action action() const { return m_action; }
    // The one line of a refusal: what is wrong, and the usage.
    const std::string& error() const { return m_error; }

    static std::string help();
    // "Lullabrook 0.9.13", the version of the About window.
    static std::string version();
    static constexpr int kRefusedStatus = 2;

private:
    static CommandLine refuse(const std::string& what);

    Action m_action = Action::Run;
    std::string m_error;
};

}  // namespace lullabrook
