/*
 * Turns command-line wishes about playback and the sleep timer into actions on the mixer, whether
 * they come from this start or a later one. A later start packs its wishes with request(); the
 * running program checks and unpacks them in carryOut(), which defers apply() until no handler
 * runs. A hook passes mixer changes on to the media controls and the sleep timer.
 */
#include "app/RemoteControl.h"

#include "app/Application.h"

#include <cstdlib>
#include <string>

namespace lullabrook {

namespace {

// Read in both directions: request() looks up the name and carryOut() the meaning. None has no
// entry, so no request can spell it.
constexpr std::pair<CommandLine::Media, std::string_view> kMediaNames[] = {
    {CommandLine::Media::Play, "play"},
    {CommandLine::Media::Pause, "pause"},
    {CommandLine::Media::Toggle, "toggle"}};

// A whole number of at most `digits` digits, else nullopt.
std::optional<long> wholeNumber(std::string_view text, std::size_t digits) {
    // The limit on digits also keeps the sum below from overflowing: the callers allow 5, so 99999
    // is the largest result.
    if (text.empty() || text.size() > digits)
        return std::nullopt;
    long number = 0;
    for (const char c : text) {
        // Signs, blanks and decimal points are refused too, so the result is never negative.
        if (c < '0' || c > '9')
            return std::nullopt;
        number = number * 10 + (c - '0');
    }
    return number;
}

}  // namespace

// The sleep timer is given m_controls, so m_controls must stay declared before it in the class.
RemoteControl::RemoteControl(Application& application, std::chrono::milliseconds fade)
    : m_application(application),
      m_controls(application.mainForm()),
      m_sleepTimer(application.runtime(), application.mainForm(), m_controls, fade) {
    m_hook = application.runtime().addOutermostReturnHook([this] {
        m_controls.mixerChanged();
        m_sleepTimer.mixerChanged();
    });
}

RemoteControl::~RemoteControl() {
    // The hook and a waiting task both capture this, so both must go before the members do.
    m_application.runtime().removeOutermostReturnHook(m_hook);
    m_application.runtime().cancelDeferred(this);
}

std::chrono::milliseconds RemoteControl::fadeFromEnvironment() {
    const char* value = std::getenv(kFadeVariable);
    // An unset variable is read as empty text, which wholeNumber() refuses, so it leads to the
    // normal fade. "250" gives 250 ms, while "0" falls back to kFade.
    const std::optional<long> fade = wholeNumber(value ? value : "", 5);
    if (!fade || *fade < 1 || *fade > SleepTimer::kFade.count())
        return SleepTimer::kFade;
    return std::chrono::milliseconds(*fade);
}

InstanceRequest RemoteControl::request(const CommandLine& commandLine) {
    InstanceRequest request{std::string(kControl)};
    for (const auto& [media, name] : kMediaNames)
        if (media == commandLine.media())
            request.add(kMedia, name);
    // Tests whether a length was given, not its value, so that a 0, which cancels the timer, is
    // sent as well.
    if (const auto stopAfter = commandLine.stopAfter())
        request.add(kStopAfter, std::to_string(stopAfter->count()));
    return request;
}

// Everything is checked before anything is done: "play" with a stop-after of "abc" returns false
// and starts no sound.
bool RemoteControl::carryOut(const InstanceRequest& request) {
    if (request.verb() != kControl)
        return false;
    CommandLine::Media media = CommandLine::Media::None;
    if (const auto name = request.argument(kMedia)) {
        for (const auto& [meaning, spelled] : kMediaNames)
            if (spelled == *name)
                media = meaning;
        if (media == CommandLine::Media::None)
            return false;
    }
    std::optional<std::chrono::seconds> stopAfter;
    if (const auto seconds = request.argument(kStopAfter)) {
        const std::optional<long> number = wholeNumber(*seconds, 5);
        if (!number || *number > CommandLine::kLongestStopAfter.count())
            return false;
        stopAfter = std::chrono::seconds(*number);
    }
    if (media == CommandLine::Media::None && !stopAfter)
        return false;
    // As the bus's calls are: now, or once the running handler has returned
    // (a message box is up). A request that comes while another one waits
    // replaces it.
    m_application.runtime().deferUntilIdle(this, [this, media, stopAfter] { apply(media, stopAfter); });
    // True means accepted; the work itself may still be waiting.
    return true;
}

void RemoteControl::apply(CommandLine::Media media, std::optional<std::chrono::seconds> stopAfter) {
    switch (media) {
        case CommandLine::Media::Play:
            m_controls.play();
            break;
        case CommandLine::Media::Pause:
            m_controls.pause();
            break;
        case CommandLine::Media::Toggle:
            m_controls.playPause();
            break;
        case CommandLine::Media::None:
            break;
    }
    // Comes after the switch, so that play together with a length starts the sounds before the
    // timer.
    if (stopAfter)
        m_sleepTimer.start(*stopAfter);
}

}  // namespace lullabrook
