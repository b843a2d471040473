#pragma once

// What every end-to-end fixture of the built program sets up the same way:
// the reasons to skip on a machine without the tools, the program's folder of
// tones, a private sound server whose output is recorded and read back by a
// Listener, and the program started from that folder with an environment of
// the test's session (an X display, a Wayland compositor). The fixture of
// each test adds its session and what only it needs.

#include "tests/e2e/Listener.h"
#include "tests/e2e/ProgramFolder.h"
#include "tests/support/PulseServer.h"
#include "tests/support/Subprocess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace lullabrook::test {

// The mixer's caption, by which the tests find its window, and the title of
// the program's message boxes.
inline constexpr const char* kMainCaption = "lullabrook.example";
inline constexpr const char* kAppTitle = "Lullabrook";
// The mixer window as the program designs it: a 176 x 314 pixel client area
// under the menu bar, with title i at x 1..96 and y 24 (i + 1) .. +25.
inline constexpr int kClientWidth = 176;
inline constexpr int kClientHeight = 314;

class E2eFixture : public ::testing::Test {
protected:
    using Clock = std::chrono::steady_clock;

    // The first of the reasons that is not empty: why the test cannot run
    // here, or empty when it can.
    static std::string firstMissing(std::initializer_list<std::string> reasons) {
        for (const std::string& reason : reasons)
            if (!reason.empty())
                return reason;
        return {};
    }
    static std::string soundServerMissing() {
        return PulseServer::installed() ? "" : "pulseaudio, pactl or parec is not installed";
    }

    void TearDown() override {
        if (m_program)
            m_program->stop();
    }

    // The program's folder alone, for a test that brings its own servers.
    void setUpFolder() { m_folder = std::make_unique<ProgramFolder>(); }

    // The program's folder and a private sound server whose sink's monitor
    // is recorded, once the recorder has samples.
    void setUpHearing() {
        using namespace std::chrono_literals;
        m_server = std::make_unique<PulseServer>();
        setUpFolder();
        m_recorder = m_server->recordMonitor();
        m_listener = std::make_unique<Listener>(*m_recorder);
        ASSERT_TRUE(m_recorder->waitForSamples(kWindow, 10s)) << "parec records nothing";
    }

    // The folder's program, started with environment; standard error into
    // errorFile when one is named.
    std::unique_ptr<Subprocess> launch(std::vector<std::string> environment,
                                       const std::string& errorFile = {}) const {
        return std::make_unique<Subprocess>(
            Subprocess::Options{{m_folder->program()}, std::move(environment), false, false, errorFile});
    }
    // The same as the test's program (m_program), from the time m_started.
    void startProgramWith(std::vector<std::string> environment, const std::string& errorFile = {}) {
        m_started = Clock::now();
        m_program = launch(std::move(environment), errorFile);
    }

    // Destroyed in the reverse order: the program before the recorder and
    // the server it plays to.
    std::unique_ptr<PulseServer> m_server;
    std::unique_ptr<ProgramFolder> m_folder;
    std::unique_ptr<MonitorRecorder> m_recorder;
    std::unique_ptr<Listener> m_listener;
    std::unique_ptr<Subprocess> m_program;
    Clock::time_point m_started;
};

}  // namespace lullabrook::test
