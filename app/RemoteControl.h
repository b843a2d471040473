#pragma once

#include "app/CommandLine.h"
#include "app/InstanceRequest.h"
#include "app/MediaControls.h"
#include "app/SleepTimer.h"

#include <chrono>
#include <optional>

namespace lullabrook {

class Application;

// What drives the mixer from outside its windows: the play and pause of the
// media controls (MediaControls, which the desktop's media controls share)
// and the sleep timer, asked for on the command line (--play, --pause,
// --toggle, --stop-after) of this start, or of a later one over the instance
// socket ("control" with "media" and "stop-after").
//
// Made after start-up, on the user-interface thread; from then on it keeps
// the media controls and the sleep timer told of every change in the mixer
// (an outermost-return hook).
class RemoteControl {
public:
    // The verb and the arguments of a later start's request to drive the
    // mixer: "media" is play, pause or toggle; "stop-after" the sleep
    // timer's length in seconds, 0 to cancel it.
    static constexpr std::string_view kControl = "control";
    static constexpr std::string_view kMedia = "media";
    static constexpr std::string_view kStopAfter = "stop-after";

    // The fade's length in milliseconds, for tests only: a test hook that
    // shortens the sleep timer's minute-long fade so that a test need not
    // wait for it. Whole numbers from 1 to 60000; anything else is ignored.
    static constexpr const char* kFadeVariable = "LULLABROOK_TEST_SLEEP_FADE_MS";

    RemoteControl(Application& application, std::chrono::milliseconds fade = fadeFromEnvironment());
    ~RemoteControl();
    RemoteControl(const RemoteControl&) = delete;
    RemoteControl& operator=(const RemoteControl&) = delete;

    MediaControls& mediaControls() { return m_controls; }
    SleepTimer& sleepTimer() { return m_sleepTimer; }

    // The request a later start sends for a command line that drives the
    // mixer.
    static InstanceRequest request(const CommandLine& commandLine);
    // A later start's request, carried out as soon as no handler runs;
    // false, and nothing done, when it is not one that request() makes.
    bool carryOut(const InstanceRequest& request);
    // Carries out what the command line asks, inside the runtime's boundary.
    void apply(CommandLine::Media media, std::optional<std::chrono::seconds> stopAfter);

    static std::chrono::milliseconds fadeFromEnvironment();

private:
    Application& m_application;
    MediaControls m_controls;
    SleepTimer m_sleepTimer;
    int m_hook = 0;
};

}  // namespace lullabrook
