/*
 * Reads the arguments in a single pass from left to right and returns the outcome as a value: run,
 * print something, or refuse with a message. Each argument is tried as a printing option, then as
 * a mixer option, then as one of Qt's, and the first that fits none ends the pass with a refusal.
 * The option tables hold the accepted spellings, and those of the mixer options serve again when
 * the arguments left behind by Qt are checked. Nothing here prints or exits; the caller acts on
 * the result.
 */
#include "app/CommandLine.h"

#include "platform/forms/Runtime.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

namespace lullabrook {

namespace {

// Has no line break of its own, because refuse() appends it to a message meant to be one line;
// help() adds the breaks it needs.
constexpr std::string_view kUsage =
    "usage: lullabrook [--help | --version | --play | --pause | --toggle] [--stop-after DURATION]";
constexpr std::string_view kStopAfter = "--stop-after";

// Qt's options that take a value as the next argument: those of
// QGuiApplication and QApplication, and the X11 platform's -display and
// -name (the instance name of the window class).
constexpr std::string_view kQtOptionsWithValue[] = {
    "platform",        "platformpluginpath", "platformtheme", "plugin",
    "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "session",
    "display",         "geometry",           "name",          "style",
    "stylesheet"};
// The two that QApplication also reads as "-style=fusion".
constexpr std::string_view kQtOptionsWithJoinedValue[] = {"style", "stylesheet"};
// Qt's options without a value.
constexpr std::string_view kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb"};

// The options that drive the mixer's play and pause.
constexpr std::pair<std::string_view, CommandLine::Media> kMediaOptions[] = {
    {"--play", CommandLine::Media::Play},
    {"--pause", CommandLine::Media::Pause},
    {"--toggle", CommandLine::Media::Toggle}};

// Finds the spelling for a message. None is not in the table and gives an empty view, so callers
// ask only once a media option has been taken.
std::string_view mediaOption(CommandLine::Media media) {
    for (const auto& [option, meaning] : kMediaOptions)
        if (meaning == media)
            return option;
    return {};
}

// What --help and --version ask for, whatever else the command line holds.
std::optional<CommandLine::Action> printingOption(std::string_view argument) {
    if (argument == "--help" || argument == "-h")
        return CommandLine::Action::ShowHelp;
    if (argument == "--version" || argument == "-v")
        return CommandLine::Action::ShowVersion;
    return std::nullopt;
}

template <std::size_t N>
bool contains(const std::string_view (&names)[N], std::string_view name) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

}  // namespace

// Starts from a fresh CommandLine, so no option accepted earlier survives in a refusal, even when
// takeMixerOption() assigns the result over *this.
CommandLine CommandLine::refuse(const std::string& what) {
    CommandLine line;
    line.m_action = Action::Refuse;
    line.m_error = "lullabrook: " + what + "; " + std::string(kUsage);
    return line;
}

// Cuts one number and its unit off the front in each round and adds up the seconds: "1h30m" gives
// 1 * 3600 + 30 * 60 = 5400.
std::optional<std::chrono::seconds> CommandLine::parseDuration(std::string_view text) {
    // The only number accepted without a unit. "0s" reaches the same zero through the loop.
    if (text == "0")
        return std::chrono::seconds(0);
    constexpr std::pair<char, long> kUnits[] = {{'h', 3600}, {'m', 60}, {'s', 1}};
    // Bounds the sum before the limit is tested: even "99999h99999m99999s" comes to 366096339,
    // which fits a 32-bit long.
    constexpr std::size_t kMostDigits = 5;
    long total = 0;
    std::size_t unit = 0;  // the first unit that may still come
    while (!text.empty()) {
        std::size_t digits = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
            ++digits;
        // Refuses a missing number ("h"), one too long, and one with no unit after it ("45"). The
        // last test also keeps text[digits] below within the text.
        if (digits == 0 || digits > kMostDigits || digits == text.size())
            return std::nullopt;
        long number = 0;
        for (std::size_t i = 0; i < digits; ++i)
            number = number * 10 + (text[i] - '0');
        const char symbol = text[digits];
        // The search goes on from where the last unit left off and never back, which enforces both
        // the order and the single use. In "30m1h", the m leaves only s to come, so h runs off the
        // end and the text is refused.
        while (unit < std::size(kUnits) && kUnits[unit].first != symbol)
            ++unit;
        if (unit == std::size(kUnits))
            return std::nullopt;
        total += number * kUnits[unit].second;
        ++unit;
        text.remove_prefix(digits + 1);
    }
    // No unit was read only when the text was empty. The limit itself is allowed: "24h" is 86400
    // and passes, "24h1s" is 86401 and does not.
    if (unit == 0 || total > kLongestStopAfter.count())
        return std::nullopt;
    return std::chrono::seconds(total);
}

// True means that the argument was dealt with, not that it was accepted: after a refusal *this has
// been replaced, so the caller must look at m_action before it goes on.
bool CommandLine::takeMixerOption(const std::vector<std::string>& arguments, std::size_t& i) {
    const std::string& argument = arguments[i];
    const auto mediaMatch = std::find_if(std::begin(kMediaOptions), std::end(kMediaOptions),
                                         [&](const auto& option) { return option.first == argument; });
    if (mediaMatch != std::end(kMediaOptions)) {
        if (m_media == mediaMatch->second)
            *this = refuse("'" + argument + "' is given twice");
        else if (m_media != Media::None)
            *this = refuse("'" + std::string(mediaOption(m_media)) + "' and '" + argument +
                           "' cannot go together");
        else
            m_media = mediaMatch->second;
        return true;
    }
    const bool joined = argument.starts_with(std::string(kStopAfter) + "=");
    if (argument != kStopAfter && !joined)
        return false;
    // Tests whether a value is present, not whether it is above zero, so an earlier "--stop-after
    // 0" counts as given.
    if (m_stopAfter) {
        *this = refuse("'" + std::string(kStopAfter) + "' is given twice");
        return true;
    }
    if (!joined && i + 1 == arguments.size()) {
        *this = refuse("option '" + std::string(kStopAfter) + "' needs a duration");
        return true;
    }
    // The separate form moves the caller's index onto the value, so that parse() does not judge it
    // as an argument of its own. "--stop-after=" yields an empty value, which parseDuration()
    // turns down.
    const std::string value = joined ? argument.substr(kStopAfter.size() + 1) : arguments[++i];
    m_stopAfter = parseDuration(value);
    if (!m_stopAfter)
        *this = refuse("'" + value + "' is not a duration such as 45m, 1h30m or 90s");
    return true;
}

CommandLine CommandLine::parse(const std::vector<std::string>& arguments) {
    CommandLine line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (const std::optional<Action> shown = printingOption(argument)) {
            // Drops the mixer options read so far, so "--play --help" shows the help and no longer
            // drives the mixer.
            line = CommandLine();
            line.m_action = *shown;
            return line;
        }
        if (line.takeMixerOption(arguments, i)) {
            if (line.m_action == Action::Refuse)
                return line;
            continue;
        }
        // Qt reads its options with one dash or two.
        std::string_view name = argument;
        // A bare "--" leaves an empty name, which is in no table and ends as an unknown option; a
        // bare "-" is refused as an unexpected argument.
        if (name.starts_with("--"))
            name.remove_prefix(2);
        else if (name.starts_with("-") && name.size() > 1)
            name.remove_prefix(1);
        else
            return refuse("unexpected argument '" + argument + "'");
        const auto equals = name.find('=');
        // Only these two names may be joined to a value. "-platform=x" matches no table with its
        // equals sign and is refused below.
        if (equals != std::string_view::npos && contains(kQtOptionsWithJoinedValue, name.substr(0, equals)))
            continue;
        if (contains(kQtOptionsWithValue, name)) {
            if (i + 1 == arguments.size())
                return refuse("option '" + argument + "' needs a value");
            // The value is stepped over unread, so it may look like an option without being taken
            // for one.
            ++i;
            continue;
        }
        if (contains(kQtFlags, name))
            continue;
        return refuse("unknown option '" + argument + "'");
    }
    return line;
}

// Works on what remains after QApplication has removed its own options, so any Qt option still
// present is refused here as well.
CommandLine CommandLine::leftOverByQt(const std::vector<std::string>& remaining) {
    // Qt leaves the options that drive the mixer, which parse() has judged
    // already; anything else it left is not ours.
    for (std::size_t i = 0; i < remaining.size(); ++i) {
        const std::string& argument = remaining[i];
        const bool media = std::any_of(std::begin(kMediaOptions), std::end(kMediaOptions),
                                       [&](const auto& option) { return option.first == argument; });
        if (media || argument.starts_with(std::string(kStopAfter) + "="))
            continue;
        // The option and its value are skipped together; otherwise the "45m" of "--stop-after 45m"
        // would be refused as a stray argument.
        if (argument == kStopAfter && i + 1 < remaining.size()) {
            ++i;
            continue;
        }
        return refuse("unexpected argument '" + argument + "'");
    }
    // A default CommandLine has the action Run and carries no mixer options, so those must be
    // taken from the result of parse().
    return {};
}

std::string CommandLine::help() {
    return std::string(kUsage) +
           "\n"
           "\n"
           "Plays up to twelve looping nature sounds and coloured noise, each at its own\n"
           "level; Light Rain starts by itself. Starting it again while it runs brings\n"
           "the running mixer to the front.\n"
           "\n"
           "  -h, --help     show this help and end\n"
           "  -v, --version  show the version and end\n"
           "  --play         play the paused mix, or Light Rain when none is paused\n"
           "  --pause        pause every playing sound, keeping each one's level\n"
           "  --toggle       pause when anything plays, else play\n"
           "  --stop-after DURATION\n"
           "                 the sleep timer: after DURATION (45m, 1h30m, 90s; at most\n"
           "                 24h) the whole mix fades out over a minute and pauses;\n"
           "                 a new one replaces the old, and 0 cancels it\n"
           "\n"
           "The last four drive the running mixer and end at once; with none running,\n"
           "the program starts and then carries them out. Touching the mixer during\n"
           "the fade cancels the sleep timer and brings the mix back.\n"
           "\n"
           "Qt's own options (-platform, -display, -session and the like) are passed on\n"
           "to Qt.\n";
}

std::string CommandLine::version() {
    const AppInfo app;
    return app.title + " " + std::to_string(app.major) + "." + std::to_string(app.minor) + "." +
           std::to_string(app.revision);
}

}  // namespace lullabrook
