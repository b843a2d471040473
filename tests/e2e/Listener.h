#pragma once

// Reads the tones of a ProgramFolder's recordings back from the recorded
// output of the test's sound server.

#include "tests/e2e/ProgramFolder.h"
#include "tests/e2e/ToneMeter.h"
#include "tests/support/PulseServer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace lullabrook::test {

// The default level of a title click and of Light Rain at start-up: a buffer
// volume of -1950 hundredths of a decibel.
inline constexpr double kDefaultLevelDb = -19.5;
inline constexpr double kLevelToleranceDb = 1.0;
// A channel that is off measures far below the quietest playing step
// (-28.5 dB); -60 dB leaves room for the fades at the window's edges.
inline constexpr double kSilentBelowDb = -60.0;

// Every channel's level in one window of the recording, in dB relative to
// the tone in its file.
using Levels = std::array<double, kChannels>;

inline std::string describe(const Levels& levels) {
    std::ostringstream out;
    out.precision(1);
    out << std::fixed;
    for (int i = 0; i < kChannels; ++i)
        out << (i ? " " : "") << i << ":" << levels[static_cast<std::size_t>(i)];
    return out.str();
}

// Whether exactly the channels in `playing` sound, each at the default level.
inline bool onlyThese(const Levels& levels, std::initializer_list<int> playing) {
    for (int i = 0; i < kChannels; ++i) {
        const bool shouldPlay = std::find(playing.begin(), playing.end(), i) != playing.end();
        const double db = levels[static_cast<std::size_t>(i)];
        if (shouldPlay ? std::abs(db - kDefaultLevelDb) > kLevelToleranceDb : db > kSilentBelowDb)
            return false;
    }
    return true;
}

// Polls the condition every 20 ms until it holds; false at the deadline.
template <typename Condition>
bool pollUntil(Condition condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Reads the recorded monitor window by window, from a cursor that only moves
// forward, so that each wait looks only at what came after the last one.
class Listener {
public:
    explicit Listener(const MonitorRecorder& recorder) : m_recorder(recorder) {}

    // Skips everything recorded so far: what follows comes after an action.
    void skipToNow() { m_cursor = m_recorder.sampleCount(); }

    // Waits until `runLength` windows in a row satisfy the condition and
    // returns the last of them; nullopt at the deadline. The run skips the
    // fades of a change, which take a few milliseconds.
    template <typename Condition>
    std::optional<Levels> waitFor(Condition condition, std::chrono::milliseconds timeout, int runLength = 3) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        int run = 0;
        for (;;) {
            const std::vector<float> samples = m_recorder.samples(m_cursor);
            std::size_t used = 0;
            for (; used + kWindow <= samples.size(); used += kWindow) {
                Levels levels{};
                for (int i = 0; i < kChannels; ++i)
                    levels[static_cast<std::size_t>(i)] = ToneMeter::decibels(
                        ToneMeter::amplitude(samples, used, kWindow, toneFrequency(i), kRate),
                        kToneAmplitude);
                m_last = levels;
                run = condition(levels) ? run + 1 : 0;
                if (run == runLength) {
                    m_cursor += used + kWindow;
                    return levels;
                }
            }
            m_cursor += used;
            if (std::chrono::steady_clock::now() >= deadline)
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // The levels of the last window looked at, for failure messages.
    std::string last() const { return describe(m_last); }

private:
    const MonitorRecorder& m_recorder;
    std::size_t m_cursor = 0;
    Levels m_last{};
};

}  // namespace lullabrook::test
