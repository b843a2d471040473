#pragma once

#include "assets/soundgen/Random.h"
#include "product/MixFormat.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

namespace lullabrook {

// A mono signal at the recordings' rate, one value per frame, nominally
// within -1 to 1.
using Signal = std::vector<double>;

// Frames per second of every recording: the mix format's rate.
inline constexpr int kSampleRate = product::kMixRate;

// The loop that one recording is made over. Everything a sound is built
// from is periodic over exactly this many frames, so that the last frame
// runs on into the first without a seam: noise is synthesised in the
// frequency domain over the loop's length, control signals hold whole
// cycles, and events are placed on a circle.
class Loop {
public:
    explicit Loop(std::size_t frames);

    std::size_t frames() const { return m_frames; }
    double seconds() const { return static_cast<double>(m_frames) / kSampleRate; }

    // Noise whose amplitude spectrum follows amplitude(f), f in Hz: every
    // frequency bin of the loop gets that magnitude and a random phase. The
    // result is periodic over the loop and scaled to an RMS of 1; a zero
    // amplitude everywhere gives silence.
    Signal shapedNoise(Random& rng, const std::function<double(double)>& amplitude) const;

    // White noise, uniformly distributed, RMS 1: every frame independent of
    // the others, so it loops as it is. The raw material of filters.
    Signal whiteNoise(Random& rng) const;

    // A random control signal with its energy between lowHz and highHz
    // (falling 3 dB per octave inside that band), periodic over the loop,
    // scaled to an RMS of 1. Meant for wanderings and flutters up to some
    // tens of hertz: it is made at a control rate of at least eight times
    // highHz and interpolated.
    Signal modulator(Random& rng, double lowHz, double highHz) const;

    // Frames of the events of a Poisson process round the loop. The
    // instantaneous rate is peakRate times share(frame), with share between
    // 0 and 1 (events per second). Frames come out in ascending order.
    std::vector<std::size_t> poissonEvents(Random& rng, double peakRate,
                                           const std::function<double(std::size_t)>& share) const;
    std::vector<std::size_t> poissonEvents(Random& rng, double rate) const;

    // Times in seconds of events that recur with gaps drawn evenly from
    // minGap to maxGap seconds, scaled so that the gaps, the one across the
    // end of the loop included, add up to exactly the loop. The first event
    // falls at a random place.
    std::vector<double> jitteredEvents(Random& rng, double minGap, double maxGap) const;

    // Runs a process with state (a filter, a smoother) over the loop so that
    // its output is periodic too: step(frame, keep) is first called for the
    // last `prerollSeconds` of the loop with keep false, which leaves the
    // state as it is after the end of the loop, and then for every frame
    // from the start with keep true. The preroll must be longer than the
    // process's memory (its slowest decay).
    template <typename Step>
    void run(double prerollSeconds, Step&& step) const {
        const auto preroll = std::min(m_frames, static_cast<std::size_t>(prerollSeconds * kSampleRate));
        for (std::size_t frame = m_frames - preroll; frame < m_frames; ++frame) {
            step(frame, false);
        }
        for (std::size_t frame = 0; frame < m_frames; ++frame) {
            step(frame, true);
        }
    }

private:
    std::size_t m_frames;
};

}  // namespace lullabrook
