/*
 * Turns an argument list into one action in a single left-to-right scan that ends early at a help
 * or version request or at an argument it cannot accept. Qt's options are only recognised and
 * stepped over: the result keeps no trace of them, and the list itself stays unchanged. The check
 * made after Qt has taken its options builds its refusal through the same helper as the scan, so
 * both kinds read alike.
 */
#include "app/CommandLine.h"

#include "platform/forms/Runtime.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace lullabrook {

namespace {

constexpr std::string_view kUsage = "usage: lullabrook [--help | --version]";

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

// The array length is deduced, so tables of different sizes share this one search. The match is
// exact and case-sensitive.
template <std::size_t N>
bool contains(const std::string_view (&names)[N], std::string_view name) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

}  // namespace

// Reason and usage go on one line, as in "lullabrook: unknown option '-x'; usage: ...". No line
// end is added, so whoever prints it has to supply one.
CommandLine CommandLine::refuse(const std::string& what) {
    CommandLine line;
    line.m_action = Action::Refuse;
    line.m_error = "lullabrook: " + what + "; " + std::string(kUsage);
    return line;
}

// The first deciding argument wins: "--help --bogus" shows the help, while "--bogus --help" is
// refused. An empty list, or one holding nothing but accepted Qt options, runs out of the loop and
// yields Run.
CommandLine CommandLine::parse(const std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            CommandLine line;
            line.m_action = Action::ShowHelp;
            return line;
        }
        if (argument == "--version" || argument == "-v") {
            CommandLine line;
            line.m_action = Action::ShowVersion;
            return line;
        }
        // Qt reads its options with one dash or two.
        std::string_view name = argument;
        // A lone "-" and an empty string are refused as arguments. A bare "--" leaves an empty
        // name, which no table holds, so it ends as an unknown option.
        if (name.starts_with("--"))
            name.remove_prefix(2);
        else if (name.starts_with("-") && name.size() > 1)
            name.remove_prefix(1);
        else
            return refuse("unexpected argument '" + argument + "'");
        // "-style=fusion" is looked up as "style". "-platform=xcb" does not pass here, and the
        // lookups below use the whole name with its "=", so it is refused as unknown.
        const auto equals = name.find('=');
        if (equals != std::string_view::npos && contains(kQtOptionsWithJoinedValue, name.substr(0, equals)))
            continue;
        if (contains(kQtOptionsWithValue, name)) {
            if (i + 1 == arguments.size())
                return refuse("option '" + argument + "' needs a value");
            // The value is skipped unread: in "-name --help" the second word is the name and shows
            // no help.
            ++i;
            continue;
        }
        if (contains(kQtFlags, name))
            continue;
        return refuse("unknown option '" + argument + "'");
    }
    return {};
}

CommandLine CommandLine::leftOverByQt(const std::vector<std::string>& remaining) {
    if (remaining.empty())
        return {};
    // Only the first leftover is named, however many there are.
    return refuse("unexpected argument '" + remaining.front() + "'");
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
