// The mix's limiter on its own: below the threshold it only delays the
// signal, bit for bit; above it no sample passes the threshold, the gain
// moves smoothly, and it comes back to unity, after which the signal passes
// unchanged again. Blocks of every size give the same output.

#include "sound/mix/PeakLimiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace lullabrook::test {
namespace {

constexpr std::size_t kDelay = PeakLimiter::kLookAhead;
constexpr float kThreshold = PeakLimiter::kThreshold;
constexpr int kRate = 22050;

// The limiter's output for input, in blocks of random sizes from 1 to 3000
// (or all in one block when seed is 0).
std::vector<float> limited(const std::vector<float>& input, unsigned seed) {
    PeakLimiter limiter{};
    std::vector<float> out = input;
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> size(1, 3000);
    for (std::size_t at = 0; at < out.size();) {
        const std::size_t n = seed == 0 ? out.size() : std::min(size(random), out.size() - at);
        limiter.process(std::span(out).subspan(at, n));
        at += n;
    }
    return out;
}

// The gain after each sample, processing one sample at a time.
std::vector<float> gains(const std::vector<float>& input) {
    PeakLimiter limiter{};
    std::vector<float> out;
    for (float x : input) {
        limiter.process(std::span(&x, 1));
        out.push_back(limiter.gain());
    }
    return out;
}

// Index of the first sample where out differs in any bit from the input
// delayed by kDelay (silence before it), from sample from on; -1 if none.
long firstChange(const std::vector<float>& input, const std::vector<float>& out, std::size_t from = 0) {
    for (std::size_t i = from; i < out.size(); ++i) {
        const float expected = i < kDelay ? 0.0f : input[i - kDelay];
        if (std::bit_cast<std::uint32_t>(out[i]) != std::bit_cast<std::uint32_t>(expected))
            return long(i);
    }
    return -1;
}

TEST(PeakLimiter, BelowTheThresholdTheSignalIsOnlyDelayed) {
    // Noise up to the threshold itself, with exact zeros, negative zeros and
    // the threshold's own value of both signs among it.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-kThreshold, kThreshold);
    std::vector<float> input(3 * kRate);
    for (float& x : input)
        x = noise(random);
    for (std::size_t i = 0; i < input.size(); i += 997) {
        input[i] = kThreshold;
        input[i + 1] = -kThreshold;
        input[i + 2] = -0.0f;
        input[i + 3] = 0.0f;
    }
    for (unsigned seed : {0u, 1u, 2u}) {
        SCOPED_TRACE(seed);
        EXPECT_EQ(firstChange(input, limited(input, seed)), -1);
    }
}

// Quiet noise with loud stretches in it.
struct LoudCase {
    const char* name;
    float peak;          // the loud part's largest magnitude
    std::size_t length;  // of the loud part, in samples
    bool noise;          // noise, or else a 441 Hz sine
};

class Loud : public ::testing::TestWithParam<LoudCase> {
protected:
    static constexpr std::size_t kLoudFrom = kRate / 2;

    static std::vector<float> input(const LoudCase& c) {
        std::mt19937 random(11);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        std::vector<float> x(2 * kRate);
        for (std::size_t i = 0; i < x.size(); ++i) {
            const bool loud = i >= kLoudFrom && i < kLoudFrom + c.length;
            const float wave =
                c.noise ? noise(random) : float(std::sin(2 * std::numbers::pi * 441.0 * double(i) / kRate));
            x[i] = wave * (loud ? c.peak : 0.3f);
        }
        if (c.length == 1)
            x[kLoudFrom] = c.peak;
        return x;
    }
};

TEST_P(Loud, NoSamplePassesTheThresholdAndTheGainMovesSmoothly) {
    const std::vector<float> x = input(GetParam());
    const std::vector<float> out = limited(x, 5);
    float peak = 0;
    for (float y : out)
        peak = std::max(peak, std::fabs(y));
    EXPECT_LE(peak, kThreshold * (1 + 1e-6f));
    EXPECT_GT(peak, kThreshold * 0.97f) << "the limiter brings the peaks to the threshold, no lower";

    // Nothing changes until the look-ahead before the first loud sample.
    EXPECT_GE(firstChange(x, out), long(kLoudFrom));

    // The steepest attack: the whole reduction over the look-ahead. The
    // release: 2^-13 of the gain a sample.
    const std::vector<float> g = gains(x);
    const float lowest = *std::min_element(g.begin(), g.end());
    float steepest = 0;
    for (std::size_t i = 1; i < g.size(); ++i)
        steepest = std::max(steepest, std::fabs(g[i] - g[i - 1]));
    EXPECT_LE(steepest, (1 - lowest) / kDelay + 1e-6f);
    EXPECT_LT(lowest, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Signals, Loud,
                         ::testing::Values(LoudCase{"spikePlus6dB", 2.0f, 1, false},
                                           LoudCase{"spikeOf64Voices", 64.0f, 1, false},
                                           LoudCase{"sineAtFullScale", 1.0f, kRate / 4, false},
                                           LoudCase{"sinePlus12dB", 4.0f, kRate / 4, false},
                                           LoudCase{"noisePlus6dB", 2.0f, kRate / 2, true},
                                           LoudCase{"noiseBurst", 3.0f, 300, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PeakLimiter, TheGainComesBackToUnityAndTheSignalPassesUnchangedAgain) {
    // One spike 6 dB over the threshold in quiet noise: the gain goes down
    // by 6 dB and rises back at 23.4 dB a second, so it is still lowered
    // 200 ms later and back at unity within 300 ms.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<float> x(kRate);
    for (float& s : x)
        s = noise(random);
    const std::size_t spike = 1000;
    x[spike] = 2 * kThreshold;
    const std::vector<float> g = gains(x);
    EXPECT_NEAR(g[spike + kDelay], 0.5f, 1e-4f);
    EXPECT_LT(g[spike + kDelay + kRate / 5], 1.0f);
    const std::size_t back = spike + kDelay + kRate * 3 / 10;
    EXPECT_EQ(g[back], 1.0f);
    EXPECT_EQ(firstChange(x, limited(x, 9), back), -1);
    EXPECT_EQ(firstChange(x, limited(x, 0), back), -1);
}

TEST(PeakLimiter, BlocksOfAnySizeAndCopiesOfItGiveTheSameOutput) {
    // Loud noise bursts, each followed by a release, with quiet between.
    std::mt19937 random(13);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> x(3 * kRate);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = noise(random) * ((i / 2000) % 3 == 1 ? 1.6f : 0.4f);
    const std::vector<float> whole = limited(x, 0);
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const std::vector<float> split = limited(x, seed);
        EXPECT_EQ(std::memcmp(whole.data(), split.data(), whole.size() * sizeof(float)), 0);
    }
    // A copy taken anywhere goes on exactly as the original did.
    for (std::size_t at : {1999, 2050, 4100, 7000}) {
        SCOPED_TRACE(at);
        PeakLimiter limiter{};
        std::vector<float> out = x;
        limiter.process(std::span(out).first(at));
        PeakLimiter copy = limiter;
        std::vector<float> again(x.begin() + long(at), x.end());
        limiter.process(std::span(out).subspan(at));
        copy.process(again);
        EXPECT_EQ(std::memcmp(again.data(), out.data() + at, again.size() * sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(out.data(), whole.data(), whole.size() * sizeof(float)), 0);
    }
}

}  // namespace
}  // namespace lullabrook::test
