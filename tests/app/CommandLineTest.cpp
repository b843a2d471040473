// The command line as the program reads it before Qt starts: its options,
// those that drive the mixer with their durations, Qt's own options let
// through, and everything else refused.

#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <optional>

namespace lullabrook::test {
namespace {

// The arguments as a trace shows them, each in brackets, so that an empty
// one or one with spaces can be told apart.
std::string bracketed(const std::vector<std::string>& arguments) {
    // Built by appending, so no arguments give an empty string while one empty argument gives
    // "[]"; {"-platform", "xcb"} gives "[-platform][xcb]".
    std::string joined;
    for (const auto& a : arguments)
        joined += "[" + a + "]";
    return joined;
}

using Action = CommandLine::Action;

// Each row goes through CommandLine::parse on its own, without the program's name in front: the
// first row, with no arguments at all, must run the program. An option that takes a value uses up
// the argument after it, which is why "--help" after "-qwindowtitle" runs the program, while "x"
// after "-reverse", which takes none, is refused.
TEST(CommandLine, ActsOnItsOptionsLetsQtOptionsThroughAndRefusesTheRest) {
    // The error is read only in rows that expect Refuse; the empty string in the others checks
    // nothing.
    const struct {
        std::vector<std::string> arguments;
        Action action;
        const char* error;  // a part of the refusal's line
    } cases[] = {
        {{}, Action::Run, ""},
        {{"--help"}, Action::ShowHelp, ""},
        {{"-h"}, Action::ShowHelp, ""},
        {{"--version"}, Action::ShowVersion, ""},
        {{"-v"}, Action::ShowVersion, ""},
        // Qt's options, with one dash or two, with their values.
        {{"-platform", "xcb", "-display", ":1", "-session", "1a2b", "-reverse"}, Action::Run, ""},
        {{"--platform", "wayland", "-style=fusion", "--stylesheet=a.qss", "-name", "x"}, Action::Run, ""},
        // A value that looks like an option is still the value.
        {{"-qwindowtitle", "--help"}, Action::Run, ""},
        {{"-platform", "offscreen", "--version"}, Action::ShowVersion, ""},
        {{"--bogus"}, Action::Refuse, "unknown option '--bogus'"},
        {{"extra"}, Action::Refuse, "unexpected argument 'extra'"},
        {{"-"}, Action::Refuse, "unexpected argument '-'"},
        {{""}, Action::Refuse, "unexpected argument ''"},
        {{"-platform"}, Action::Refuse, "option '-platform' needs a value"},
        // Qt reads only -style and -stylesheet with an equals sign.
        {{"-platform=xcb"}, Action::Refuse, "unknown option '-platform=xcb'"},
        {{"--help=yes"}, Action::Refuse, "unknown option '--help=yes'"},
        {{"-reverse", "x"}, Action::Refuse, "unexpected argument 'x'"},
    };
    for (const auto& c : cases) {
        // Names the row in any failure below; the trace ends with the loop's pass, so rows don't
        // pile up.
        SCOPED_TRACE(bracketed(c.arguments));
        const CommandLine line = CommandLine::parse(c.arguments);
        EXPECT_EQ(line.action(), c.action);
        if (c.action == Action::Refuse) {
            // Looks for a part of the text, since the same line also holds the usage checked
            // below.
            EXPECT_NE(line.error().find(c.error), std::string::npos) << line.error();
            EXPECT_EQ(line.error().find('\n'), std::string::npos) << "a refusal is one line";
            // The two literals join into one string, so the usage must match to the character,
            // spaces included. An option added to the program's usage has to be added here too.
            EXPECT_NE(
                line.error().find("usage: lullabrook [--help | --version | --play | --pause | --toggle] "
                                  "[--stop-after DURATION]"),
                std::string::npos);
        }
    }
}

// Durations are compared in seconds, so different spellings of one length meet: "1h30m" and "90m"
// both give 5400 seconds.
TEST(CommandLine, PlayPauseToggleAndTheSleepTimerDriveTheMixer) {
    using Media = CommandLine::Media;
    using std::chrono::seconds;
    // An empty stopAfter means the option was not given, which differs from seconds(0), the
    // request to cancel the timer.
    const struct {
        std::vector<std::string> arguments;
        Media media;
        std::optional<seconds> stopAfter;
    } cases[] = {
        {{}, Media::None, std::nullopt},
        {{"--play"}, Media::Play, std::nullopt},
        {{"--pause"}, Media::Pause, std::nullopt},
        {{"--toggle"}, Media::Toggle, std::nullopt},
        {{"--stop-after", "45m"}, Media::None, seconds(45 * 60)},
        {{"--stop-after=1h30m"}, Media::None, seconds(90 * 60)},
        {{"--stop-after", "90s"}, Media::None, seconds(90)},
        {{"--stop-after", "2h5s"}, Media::None, seconds(2 * 3600 + 5)},
        {{"--stop-after", "90m"}, Media::None, seconds(90 * 60)},
        {{"--stop-after", "24h"}, Media::None, seconds(24 * 3600)},
        // Zero cancels the sleep timer, with a unit or without.
        {{"--stop-after", "0"}, Media::None, seconds(0)},
        {{"--stop-after", "0m"}, Media::None, seconds(0)},
        {{"--play", "--stop-after", "30m", "-platform", "xcb"}, Media::Play, seconds(30 * 60)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(bracketed(c.arguments));
        const CommandLine line = CommandLine::parse(c.arguments);
        // Ends the whole test at the first row that is refused, as the values read below mean
        // something only for an accepted line; later rows are then not tried.
        ASSERT_EQ(line.action(), Action::Run) << line.error();
        EXPECT_EQ(line.media(), c.media);
        EXPECT_EQ(line.stopAfter(), c.stopAfter);
        // Asks whether a duration was given, not whether it is above zero: "--stop-after 0" must
        // still reach the mixer, or the timer could not be cancelled.
        EXPECT_EQ(line.drivesMixer(), c.media != Media::None || c.stopAfter.has_value());
    }
}

// The rows fix the limits of the duration format: a unit is needed except for a lone "0", units
// are lower case, run from larger to smaller and come once each, and signs, spaces and fractions
// are refused. The longest duration is a day: "24h" passes in the test above, "24h1s" (86401
// seconds) fails here. The twenty-digit number is too large for 64 bits and must be refused, not
// wrapped round to a small value.
TEST(CommandLine, EveryOtherDurationAndEveryClashIsRefused) {
    const struct {
        std::vector<std::string> arguments;
        const char* error;
    } cases[] = {
        {{"--stop-after", "45"}, "'45' is not a duration such as 45m, 1h30m or 90s"},
        {{"--stop-after", ""}, "'' is not a duration"},
        {{"--stop-after", "m"}, "'m' is not a duration"},
        {{"--stop-after", "1.5h"}, "'1.5h' is not a duration"},
        {{"--stop-after", "-5m"}, "'-5m' is not a duration"},
        {{"--stop-after", "+5m"}, "'+5m' is not a duration"},
        {{"--stop-after", "45M"}, "'45M' is not a duration"},
        {{"--stop-after", "1m1h"}, "'1m1h' is not a duration"},
        {{"--stop-after", "1h1h"}, "'1h1h' is not a duration"},
        {{"--stop-after", "45 m"}, "'45 m' is not a duration"},
        {{"--stop-after", " 45m"}, "' 45m' is not a duration"},
        {{"--stop-after", "45m "}, "'45m ' is not a duration"},
        {{"--stop-after", "1d"}, "'1d' is not a duration"},
        {{"--stop-after", "0x10s"}, "'0x10s' is not a duration"},
        {{"--stop-after", "00"}, "'00' is not a duration"},
        {{"--stop-after", "25h"}, "'25h' is not a duration"},
        {{"--stop-after", "24h1s"}, "'24h1s' is not a duration"},
        {{"--stop-after", "999999s"}, "'999999s' is not a duration"},
        {{"--stop-after", "99999999999999999999s"}, "is not a duration"},
        {{"--stop-after=45"}, "'45' is not a duration"},
        {{"--stop-after"}, "option '--stop-after' needs a duration"},
        {{"--stop-after", "1m", "--stop-after", "2m"}, "'--stop-after' is given twice"},
        {{"--play", "--pause"}, "'--play' and '--pause' cannot go together"},
        {{"--toggle", "--play"}, "'--toggle' and '--play' cannot go together"},
        {{"--pause", "--pause"}, "'--pause' is given twice"},
        {{"--play=yes"}, "unknown option '--play=yes'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(bracketed(c.arguments));
        const CommandLine line = CommandLine::parse(c.arguments);
        ASSERT_EQ(line.action(), Action::Refuse);
        // For two clashing options the message names them in the order given, so "--toggle --play"
        // expects '--toggle' first.
        EXPECT_NE(line.error().find(c.error), std::string::npos) << line.error();
        EXPECT_EQ(line.error().find('\n'), std::string::npos) << "a refusal is one line";
    }
}

TEST(CommandLine, WhatQtLeavesBehindIsRefused) {
    // Nothing left over is the normal case and must let the program run.
    EXPECT_EQ(CommandLine::leftOverByQt({}).action(), Action::Run);
    const CommandLine line = CommandLine::leftOverByQt({"-nograb"});
    EXPECT_EQ(line.action(), Action::Refuse);
    EXPECT_NE(line.error().find("'-nograb'"), std::string::npos);
    // Qt leaves the options that drive the mixer, with their values.
    EXPECT_EQ(CommandLine::leftOverByQt({"--toggle", "--stop-after", "45m", "--stop-after=1h"}).action(),
              Action::Run);
    // An accepted option in front must not end the check early: the refusal names the argument
    // after it.
    const CommandLine extra = CommandLine::leftOverByQt({"--play", "-nograb"});
    EXPECT_EQ(extra.action(), Action::Refuse);
    EXPECT_NE(extra.error().find("'-nograb'"), std::string::npos);
}

// The version printed is the About window's, and the package's.
TEST(CommandLine, VersionIsTheProgramsAndThePackages) {
    // The two literals are joined by the compiler, so LULLABROOK_VERSION must be defined as a
    // quoted string; a bare number would not compile.
    EXPECT_EQ(CommandLine::version(), "Lullabrook " LULLABROOK_VERSION);
}

}  // namespace
}  // namespace lullabrook::test
