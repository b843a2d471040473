// The mixer rendered offline: gain accuracy, loop continuity, play while
// playing, stop and rewind, and click-free gain changes, starts, stops and
// rewinds measured with a 6th-order high-pass at 3 kHz.

#include "MixRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace lullabrook {
namespace {

// One or more voices with their recordings, controls and render state, and
// a render that returns the block it made.
class Mix {
public:
    explicit Mix(std::vector<std::vector<std::int16_t>> recordings) : m_recordings(std::move(recordings)) {
        for (const auto& r : m_recordings)
            m_data.push_back({r.data(), static_cast<std::uint32_t>(r.size())});
        m_control.resize(m_recordings.size());
        m_state.resize(m_recordings.size());
    }

    VoiceControl& control(std::size_t voice = 0) { return m_control[voice]; }
    const VoiceState& state(std::size_t voice = 0) const { return m_state[voice]; }

    void play(std::int32_t volume, std::size_t voice = 0) {
        m_control[voice].playing = true;
        m_control[voice].volume = volume;
    }
    void stop(std::size_t voice = 0) { m_control[voice].playing = false; }
    void rewind(std::uint32_t to = 0, std::size_t voice = 0) {
        m_control[voice].rewindTo = to;
        ++m_control[voice].rewindSerial;
    }

    std::vector<float> render(std::size_t frames) {
        std::vector<float> out(frames, 123.0f);  // the renderer must overwrite it
        renderMix(m_data, m_control, m_state, out);
        return out;
    }

private:
    std::vector<std::vector<std::int16_t>> m_recordings;
    std::vector<VoiceData> m_data;
    std::vector<VoiceControl> m_control;
    std::vector<VoiceState> m_state;
};

// Sample i holds i + 1, so every output sample says which recording sample
// it came from.
std::vector<std::int16_t> countingRecording(std::size_t length) {
    std::vector<std::int16_t> r(length);
    std::iota(r.begin(), r.end(), std::int16_t{1});
    return r;
}

std::vector<std::int16_t> tone(double frequency, double amplitude, std::size_t length) {
    std::vector<std::int16_t> r(length);
    for (std::size_t i = 0; i < length; ++i)
        r[i] = static_cast<std::int16_t>(
            std::lrint(32768.0 * amplitude * std::sin(2 * M_PI * frequency * double(i) / kMixRate)));
    return r;
}

std::vector<int> sourceIndices(const std::vector<float>& block) {
    std::vector<int> out;
    for (float s : block)
        out.push_back(static_cast<int>(std::lrint(s * 32768.0f)) - 1);
    return out;
}

void append(std::vector<float>& to, const std::vector<float>& block) {
    to.insert(to.end(), block.begin(), block.end());
}

TEST(MixRenderer, SteadyGainIsExactToAHundredthOfADecibel) {
    for (std::int32_t volume : {0, -1, -7, -150, -600, -1950, -2850, -6000, -10000}) {
        SCOPED_TRACE(volume);
        Mix mix({std::vector<std::int16_t>(5000, 16384)});  // DC at -6.02 dBFS
        mix.play(volume);
        mix.render(kRampFrames);
        const std::vector<float> block = mix.render(1000);
        for (float s : {block.front(), block.back()})
            EXPECT_NEAR(20 * std::log10(s / 0.5), volume / 100.0, 0.01);
    }
}

TEST(MixRenderer, VolumeGainFollowsTheTenthPowerLaw) {
    for (std::int32_t volume = -10000; volume <= 0; volume += 37)
        ASSERT_NEAR(20 * std::log10(volumeGain(volume)), volume / 100.0, 0.001) << volume;
    EXPECT_EQ(volumeGain(0), 1.0f);
    EXPECT_EQ(volumeGain(-20000), volumeGain(-10000));
}

TEST(MixRenderer, LoopWrapsWithNothingLostOrDoubled) {
    // Odd block sizes put the wrap at every place inside a block; one block
    // is longer than the whole recording.
    Mix mix({countingRecording(97)});
    mix.play(0);
    std::vector<float> out;
    for (std::size_t frames : {1, 13, 96, 97, 250, 7, 64, 1024})
        append(out, mix.render(frames));
    const std::vector<int> index = sourceIndices(out);
    for (std::size_t i = kRampFrames; i < index.size(); ++i)
        ASSERT_EQ(index[i], int(i % 97)) << "output sample " << i;
}

TEST(MixRenderer, PlayOnAPlayingVoiceGoesOnFromWhereItIs) {
    Mix mix({countingRecording(20000)});
    mix.play(0);
    mix.render(1000);
    mix.play(0);  // again, as the program does at every volume step
    const std::vector<int> index = sourceIndices(mix.render(100));
    EXPECT_EQ(index.front(), 1000);
    EXPECT_EQ(index.back(), 1099);
}

TEST(MixRenderer, StopKeepsThePositionAndStopWithRewindRestartsFromTheFirstSample) {
    Mix mix({countingRecording(20000)});
    mix.play(0);
    mix.render(1000);
    mix.stop();
    const std::vector<float> fade = mix.render(1000);
    EXPECT_EQ(fade[kRampFrames], 0.0f) << "silent once the stop has faded";
    EXPECT_EQ(fade.back(), 0.0f);
    EXPECT_FALSE(voiceAudible(mix.state()));
    EXPECT_EQ(mix.state().position, 1000 + kRampFrames) << "the position stays where the sound stopped";

    mix.play(0);
    std::vector<int> index = sourceIndices(mix.render(2 * kRampFrames));
    EXPECT_EQ(index.back(), int(1000 + 3 * kRampFrames - 1)) << "play after stop goes on";

    mix.stop();
    mix.rewind();  // together, as the program issues them
    mix.render(1000);
    EXPECT_EQ(mix.state().position, 0u);
    mix.play(0);
    index = sourceIndices(mix.render(kRampFrames + 10));
    EXPECT_EQ(index[kRampFrames], int(kRampFrames)) << "the recording starts over";
}

TEST(MixRenderer, RewindWhileSoundingCrossfadesToTheStart) {
    Mix mix({std::vector<std::int16_t>(30000, 8192)});
    mix.play(0);
    mix.render(5000);
    mix.rewind();
    const std::vector<float> block = mix.render(2 * kRampFrames);
    // Old and new positions sum to the steady level all through the
    // crossfade (the curves are complementary), and the voice ends at the
    // start of the recording plus what it has played since.
    for (float s : block)
        ASSERT_NEAR(s, 0.25f, 1e-5f);
    EXPECT_EQ(mix.state().position, 2 * kRampFrames);
}

TEST(MixRenderer, VoicesAreSummedAndTheSumIsClamped) {
    Mix mix({std::vector<std::int16_t>(1000, 24576), std::vector<std::int16_t>(1000, 24576),
             std::vector<std::int16_t>(1000, -8192)});
    mix.play(0, 0);
    mix.play(-600, 2);
    std::vector<float> block = mix.render(kRampFrames + 10);
    EXPECT_NEAR(block.back(), 0.75f - 0.25f * volumeGain(-600), 1e-6f);
    mix.play(0, 1);
    block = mix.render(kRampFrames + 10);
    EXPECT_EQ(block.back(), 1.0f);
    for (float s : block)
        ASSERT_LE(s, 1.0f);
}

// A 6th-order Butterworth high-pass at 3 kHz as three biquads (bilinear
// transform), in double precision.
class HighPass3k {
public:
    HighPass3k() {
        const double w = std::tan(M_PI * 3000.0 / kMixRate);
        for (int k = 0; k < 3; ++k) {
            const double q = 1.0 / (2.0 * std::cos(M_PI * (2 * k + 1) / 12.0));
            const double norm = 1.0 / (1.0 + w / q + w * w);
            Section& s = m_sections[k];
            s.b0 = norm;
            s.b1 = -2 * norm;
            s.b2 = norm;
            s.a1 = 2 * (w * w - 1) * norm;
            s.a2 = (1 - w / q + w * w) * norm;
        }
    }
    double process(double x) {
        for (Section& s : m_sections) {
            const double y = s.b0 * x + s.z1;
            s.z1 = s.b1 * x - s.a1 * y + s.z2;
            s.z2 = s.b2 * x - s.a2 * y;
            x = y;
        }
        return x;
    }

private:
    struct Section {
        double b0, b1, b2, a1, a2, z1 = 0, z2 = 0;
    };
    Section m_sections[3];
};

// Level above 3 kHz around a change: the peak of the high-passed output
// from the change to 50 ms after it, in dBFS. (An instant 1.5 dB step reads
// about -29 dBFS here, an instant start about -13.)
double levelAbove3kHz(const std::vector<float>& signal, std::size_t change) {
    HighPass3k filter;
    double peak = 1e-30;
    for (std::size_t i = 0; i < std::min(signal.size(), change + kMixRate / 20); ++i) {
        const double y = filter.process(signal[i]);
        if (i >= change)
            peak = std::max(peak, std::abs(y));
    }
    return 20 * std::log10(peak);
}

struct ChangeCase {
    const char* name;
    bool playingBefore;
    std::int32_t volumeBefore;
    bool playingAfter;
    std::int32_t volumeAfter;
    bool rewind;
    double limitDbfs;
};

class ClickFree : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ClickFree, ChangeAtThePeakOfAMinus6DbfsToneStaysUnderTheLimit) {
    const ChangeCase& c = GetParam();
    // 220 cycles of 220 Hz in exactly one second loop seamlessly.
    Mix mix({tone(220, 0.5, kMixRate)});
    if (c.playingBefore)
        mix.play(c.volumeBefore);
    // Peaks of the tone fall at 100.23 * (k + 1/4) samples: change at k = 100.
    const std::size_t change = 10048;
    std::vector<float> out = mix.render(change);
    if (c.playingAfter)
        mix.play(c.volumeAfter);
    else
        mix.stop();
    if (c.rewind)
        mix.rewind();
    append(out, mix.render(kMixRate / 10));
    // Before the change the filter has settled on the steady tone (or on
    // silence), so what it lets through after it is the change's own.
    const double level = levelAbove3kHz(out, change);
    EXPECT_LT(level, c.limitDbfs);
}

INSTANTIATE_TEST_SUITE_P(Changes, ClickFree,
                         ::testing::Values(ChangeCase{"stepDown1dB5", true, 0, true, -150, false, -80},
                                           ChangeCase{"stepUp1dB5", true, -1500, true, -1350, false, -80},
                                           ChangeCase{"start", false, 0, true, 0, false, -60},
                                           ChangeCase{"stop", true, 0, false, 0, false, -60},
                                           ChangeCase{"stopAndRewind", true, 0, false, 0, true, -60},
                                           ChangeCase{"rewindWhilePlaying", true, 0, true, 0, true, -60},
                                           ChangeCase{"fullToMinus28dB5", true, 0, true, -2850, false, -60}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lullabrook
