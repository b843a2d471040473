#include "sound/mix/PeakLimiter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace lullabrook {
namespace {

// Unity gain in the units of the deficits, 2^-31.
constexpr std::uint32_t kUnity = 1u << 31;
constexpr float kGainScale = 0x1p-31f;

// A gain in units of 2^-31 as a float: exactly 1 for kUnity.
float toFloat(std::uint32_t gain) {
    return static_cast<float>(gain) * kGainScale;
}

// The gain one sample later with nothing held: times 1 + 2^-kReleaseShift,
// up to unity.
std::uint32_t released(std::uint32_t gain) {
    return std::min(kUnity, gain + (gain >> PeakLimiter::kReleaseShift));
}

// Number of samples from the start of x before the first one above the
// threshold (count if there is none). Compares the magnitudes' bit patterns
// as integers (the order of positive floats), 32 samples at a time without
// branching, which the compiler turns into vector compares (twice as wide
// on processors with AVX2). Not under ThreadSanitizer: the clones are
// chosen by a resolver that runs while the program is being linked at
// start-up, before the sanitizer's runtime is there to instrument it.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_THREAD__)
#define LULLABROOK_AVX2_CLONE __attribute__((target_clones("avx2", "default")))
#else
#define LULLABROOK_AVX2_CLONE
#endif
LULLABROOK_AVX2_CLONE std::size_t quietRun(const float* x, std::size_t count) {
    constexpr std::int32_t kThresholdBits = std::bit_cast<std::int32_t>(PeakLimiter::kThreshold);
    std::size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        std::int32_t loud = 0;
        for (std::size_t j = 0; j < 32; ++j)
            loud |= (std::bit_cast<std::int32_t>(x[i + j]) & 0x7fffffff) > kThresholdBits ? -1 : 0;
        if (loud != 0)
            break;
    }
    for (; i < count; ++i)
        if (std::fabs(x[i]) > PeakLimiter::kThreshold)
            break;
    return i;
}

}  // namespace

void PeakLimiter::process(std::span<float> block) {
    float* x = block.data();
    std::size_t left = block.size();
    while (left > 0) {
        std::size_t done = 0;
        if (m_holdFront == m_holdBack && m_heldSum == 0) {
            // No sample in the window needs a lower gain: up to the next
            // loud one, the gain is at unity (at rest) or rising back to it.
            done = quietRun(x, left);
            delay(x, done);
            if (m_deficit != 0)
                release(x, done);
        }
        if (done == 0)
            done = hold(x, left);
        x += done;
        left -= done;
    }
}

float PeakLimiter::gain() const {
    return toFloat(kUnity - m_deficit);
}

// Puts count samples through the delay line.
void PeakLimiter::delay(float* x, std::size_t count) {
    if (count >= kLookAhead) {
        float newest[kLookAhead];
        std::memcpy(newest, x + count - kLookAhead, sizeof newest);
        std::memmove(x + kLookAhead, x, (count - kLookAhead) * sizeof(float));
        std::memcpy(x, m_delay.data() + m_pos, (kLookAhead - m_pos) * sizeof(float));
        std::memcpy(x + (kLookAhead - m_pos), m_delay.data(), m_pos * sizeof(float));
        std::memcpy(m_delay.data(), newest, sizeof newest);
        // Only called with nothing held (m_held all zero), so starting both
        // rings at their first slot changes nothing.
        m_pos = 0;
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            std::swap(x[i], m_delay[m_pos]);
            m_pos = (m_pos + 1) % kLookAhead;
        }
    }
    m_time += static_cast<std::uint32_t>(count);
}

// The gain rising back after a peak, over count delayed samples with
// nothing held: the same steps as hold() takes then, up to unity.
void PeakLimiter::release(float* x, std::size_t count) {
    std::uint32_t gain = kUnity - m_deficit;
    for (std::size_t i = 0; i < count && gain != kUnity; ++i) {
        gain = released(gain);
        x[i] *= toFloat(gain);
    }
    m_deficit = kUnity - gain;
}

// Sample by sample while any sample in the window needs a lower gain.
// Returns how many samples it took: all of them, or up to the one after
// which none does.
//
// The gain applied to the sample leaving the delay line at time t is at
// most the mean of the held deficits over times t - kLookAhead + 1 to t,
// and each of those is at least the deficit the sample input at t -
// kLookAhead needs (it is the sliding maximum over a window that holds that
// sample). So no sample leaves above the threshold; the gain goes down as a
// straight ramp over the look-ahead before a single peak, and rises back
// at the release rate after it.
std::size_t PeakLimiter::hold(float* x, std::size_t count) {
    // The scalars are worked on in locals, so that the stores into the
    // arrays (of the same types) do not make the compiler reload them.
    std::uint32_t gain = kUnity - m_deficit;
    std::uint64_t heldSum = m_heldSum;
    std::uint32_t pos = m_pos;
    std::uint32_t time = m_time;
    std::uint32_t holdFront = m_holdFront;
    std::uint32_t holdBack = m_holdBack;
    constexpr std::uint32_t kHoldMask = kHoldCapacity - 1;
    std::size_t i = 0;
    while (i < count) {
        const float in = x[i];
        const float magnitude = std::fabs(in);
        if (magnitude > kThreshold) {
            // The gain that brings this sample to the threshold, rounded
            // down to a multiple of 2^-31; below unity, so the deficit is at
            // least 1.
            const double needed = double(kThreshold) / double(magnitude);
            const std::uint32_t deficit = kUnity - static_cast<std::uint32_t>(needed * kUnity);
            while (holdBack != holdFront && m_holdDeficit[(holdBack - 1) & kHoldMask] <= deficit)
                --holdBack;
            m_holdTime[holdBack & kHoldMask] = time;
            m_holdDeficit[holdBack & kHoldMask] = deficit;
            ++holdBack;
        }
        // The window moves by one sample, so at most the front leaves it.
        std::uint32_t held = 0;
        if (holdFront != holdBack) {
            if (time - m_holdTime[holdFront & kHoldMask] > kLookAhead)
                ++holdFront;
            if (holdFront != holdBack)
                held = m_holdDeficit[holdFront & kHoldMask];
        }
        heldSum += held;
        heldSum -= m_held[pos];
        m_held[pos] = held;
        // The mean rounded up as a deficit, so down as a gain.
        const auto deepest = kUnity - static_cast<std::uint32_t>((heldSum + kLookAhead - 1) / kLookAhead);
        gain = std::min(released(gain), deepest);

        x[i] = m_delay[pos] * toFloat(gain);
        m_delay[pos] = in;
        pos = (pos + 1) % kLookAhead;
        ++time;
        ++i;
        if (holdFront == holdBack && heldSum == 0)
            break;
    }
    m_deficit = kUnity - gain;
    m_heldSum = heldSum;
    m_pos = pos;
    m_time = time;
    m_holdFront = holdFront;
    m_holdBack = holdBack;
    return i;
}

}  // namespace lullabrook
