#include "sound/pulse/PulseOutput.h"

#include "sound/pulse/PulseProbe.h"
#include "product/Product.h"

#include <cstdio>
#include <string>

namespace lullabrook {
namespace {

using namespace std::chrono_literals;

// Longest wait for the server's answer when the keeper asks whether to try
// again: a local server answers within milliseconds.
constexpr auto kProbeTimeout = 1000ms;

}  // namespace

PulseOutput::PulseOutput(MixFeed& feed) : m_feed(feed) {}

PulseOutput::~PulseOutput() {
    close();
}

bool PulseOutput::open() {
    close();
    m_handedAny = false;
    // The stream starts from the mixer state the last one left, so the play
    // positions carry on.
    m_stream = PulseStream::open(*this, m_feed.state());
    return m_stream != nullptr;
}

void PulseOutput::close() {
    if (!m_stream)
        return;
    // Where the server had got to, as the next stream's start.
    m_stream->stateAtReadIndex(m_feed.state());
    m_stream.reset();
}

bool PulseOutput::lost() {
    if (!m_stream)
        return false;
    if (const std::uint32_t failures = m_stream->writeFailures(); failures > 0 && !m_writeFailureLogged) {
        // Once for the output's life: a server that refuses every write
        // would otherwise fill the log once a second.
        std::fprintf(stderr, "%s: a write to the sound server failed (%s); the stream is opened anew\n",
                     std::string(product::kTitle).c_str(), m_stream->writeError());
        m_writeFailureLogged = true;
    }
    return m_stream->failed();
}

void PulseOutput::published() {
    // The stream coalesces the changes itself, on its own timer.
    if (m_stream)
        m_stream->changed();
}

bool PulseOutput::restart() {
    return probePulseServer(kProbeTimeout).hasOutput();
}

bool PulseOutput::newest(MixSnapshot& out) {
    const MixSnapshot& snapshot = m_feed.newest();
    if (m_handedAny && snapshot.generation == m_handed)
        return false;
    m_handedAny = true;
    m_handed = snapshot.generation;
    out = snapshot;
    return true;
}

void PulseOutput::rendered(std::uint64_t generation, bool audible) {
    m_feed.rendered(generation, audible);
}

void PulseOutput::progressed(std::uint64_t frames) {
    m_feed.advanced(frames);
}

}  // namespace lullabrook
