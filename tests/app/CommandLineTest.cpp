// The command line as the program reads it before Qt starts: its two
// options, Qt's own options let through, and everything else refused.

#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace lullabrook::test {
namespace {

using Action = CommandLine::Action;

TEST(CommandLine, ActsOnItsOptionsLetsQtOptionsThroughAndRefusesTheRest) {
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
        std::string joined;
        for (const auto& a : c.arguments)
            joined += "[" + a + "]";
        SCOPED_TRACE(joined);
        const CommandLine line = CommandLine::parse(c.arguments);
        EXPECT_EQ(line.action(), c.action);
        if (c.action == Action::Refuse) {
            EXPECT_NE(line.error().find(c.error), std::string::npos) << line.error();
            EXPECT_EQ(line.error().find('\n'), std::string::npos) << "a refusal is one line";
            EXPECT_NE(line.error().find("usage: lullabrook [--help | --version]"), std::string::npos);
        }
    }
}

TEST(CommandLine, WhatQtLeavesBehindIsRefused) {
    EXPECT_EQ(CommandLine::leftOverByQt({}).action(), Action::Run);
    const CommandLine line = CommandLine::leftOverByQt({"-nograb"});
    EXPECT_EQ(line.action(), Action::Refuse);
    EXPECT_NE(line.error().find("'-nograb'"), std::string::npos);
}

// The version printed is the About window's, and the package's.
TEST(CommandLine, VersionIsTheProgramsAndThePackages) {
    EXPECT_EQ(CommandLine::version(), "Lullabrook " LULLABROOK_VERSION);
}

}  // namespace
}  // namespace lullabrook::test
