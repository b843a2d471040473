#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace lullabrook {

// The mix's safety limiter: a look-ahead peak limiter that keeps every
// output sample at or below kThreshold (-1 dBFS), so the sum of many loud
// voices never clips. It delays the signal by kLookAhead samples and lowers
// the gain smoothly over that time before a peak arrives, then lets it rise
// again by a fixed number of decibels a second (kReleaseShift).
//
// Below the threshold it changes nothing: once the gain has come back to
// unity, the output is the input delayed by kLookAhead, bit for bit.
//
// The whole state is in the object, which is a plain value: a copy taken
// between two blocks and fed the same input gives the same output. The
// output does not depend on how the input is split into blocks. A
// value-initialised limiter is at rest with silence in its delay line. It
// never allocates, locks or logs. Its input is a finite sum of voices.
class PeakLimiter {
public:
    // Look-ahead and delay, in samples at the mix rate: 64 samples, 2.9 ms.
    static constexpr std::uint32_t kLookAhead = 64;
    // No output sample's magnitude exceeds this (-1 dBFS), and the limiter
    // leaves a signal alone until a sample goes above it.
    static constexpr float kThreshold = 0.891250938f;
    // The gain rises back after a peak by a factor of 1 + 2^-13 per sample,
    // 23.4 dB a second at 22050 Hz: 43 ms to recover from 1 dB of
    // reduction, 128 ms from 3 dB.
    static constexpr unsigned kReleaseShift = 13;

    // Replaces block with the limited signal: each output sample is the
    // input sample kLookAhead earlier times the gain.
    void process(std::span<float> block);

    // The gain the last output sample was multiplied by: 1 at rest.
    [[nodiscard]] float gain() const;

private:
    static constexpr std::uint32_t kHoldCapacity = 128;  // a power of two above kLookAhead + 1

    void delay(float* x, std::size_t count);
    void release(float* x, std::size_t count);
    std::size_t hold(float* x, std::size_t count);

    // Gains are held as deficits below unity in units of 2^-31 (0 is
    // unity), so that sums of them are exact and the gain returns to unity
    // exactly.
    //
    // The last kLookAhead input samples, oldest at m_pos.
    std::array<float, kLookAhead> m_delay{};
    // The held deficits of the last kLookAhead samples (same index), and
    // their sum; their mean is the deepest the gain has to go.
    std::array<std::uint32_t, kLookAhead> m_held{};
    std::uint64_t m_heldSum = 0;
    std::uint32_t m_pos = 0;
    // The deficit of the gain applied to the last sample.
    std::uint32_t m_deficit = 0;
    // Running count of input samples (wraps; only differences are used).
    std::uint32_t m_time = 0;
    // Sliding maximum of the needed deficits over the last kLookAhead + 1
    // input samples: a queue of (time, deficit) with deficits falling from
    // front to back. Samples that need no reduction are left out, so an
    // empty queue means no loud sample in the window.
    std::array<std::uint32_t, kHoldCapacity> m_holdTime{};
    std::array<std::uint32_t, kHoldCapacity> m_holdDeficit{};
    std::uint32_t m_holdFront = 0;
    std::uint32_t m_holdBack = 0;
};

}  // namespace lullabrook
