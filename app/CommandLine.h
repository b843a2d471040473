#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lullabrook {

// The program's command line, read before Qt starts, so that --help,
// --version and a refusal need no display. The program takes no arguments of
// its own beyond those two and the ones that drive the mixer: --play,
// --pause and --toggle (one of them at most) and --stop-after DURATION, the
// sleep timer, which the running instance carries out, or this start once
// its own start-up is over (see RemoteControl). Qt's own options (-platform, -display, -session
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

    // What --play, --pause and --toggle ask of the mixer.
    enum class Media { None, Play, Pause, Toggle };

    Action action() const { return m_action; }
    Media media() const { return m_media; }
    // The sleep timer's length from --stop-after: zero cancels a running
    // one; nullopt when the option was not given.
    std::optional<std::chrono::seconds> stopAfter() const { return m_stopAfter; }
    // Whether the command line drives the mixer rather than asking for it.
    bool drivesMixer() const { return m_media != Media::None || m_stopAfter.has_value(); }
    // The one line of a refusal: what is wrong, and the usage.
    const std::string& error() const { return m_error; }

    static std::string help();
    // "Lullabrook 0.9.13", the version of the About window.
    static std::string version();
    static constexpr int kRefusedStatus = 2;

    // The longest sleep timer: a day. A longer one is taken for a mistake.
    static constexpr std::chrono::seconds kLongestStopAfter{24 * 60 * 60};
    // A duration of hours, minutes and seconds, each a number of at most
    // five digits with its unit (h, m, s), in that order, each at most once
    // ("45m", "1h30m", "90s", "2h5s"), or a bare "0"; at most
    // kLongestStopAfter. Else nullopt.
    static std::optional<std::chrono::seconds> parseDuration(std::string_view text);

private:
    static CommandLine refuse(const std::string& what);
    // Takes arguments[i], and its value (moving i on), when it is one of the
    // options that drive the mixer; a refusal when it is one wrongly given.
    // False when it is none of them.
    bool takeMixerOption(const std::vector<std::string>& arguments, std::size_t& i);

    Action m_action = Action::Run;
    Media m_media = Media::None;
    std::optional<std::chrono::seconds> m_stopAfter;
    std::string m_error;
};

}  // namespace lullabrook
