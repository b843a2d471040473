// The mixer rendered offline: gain accuracy, loop continuity, play while
// playing, stop and rewind, click-free gain changes, starts, stops and
// rewinds measured with a 6th-order high-pass at 3 kHz; the limiter on the
// sum; the same samples whatever the block sizes, and from a copy of the
// state, on every path the processor has.

#include "sound/mix/MixRenderer.h"
#include "sound/recording/RecordingLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numbers>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace lullabrook::test {
namespace {

// One or more voices with their recordings, controls and render state, and
// a render that returns the block it made.
class Mix {
public:
    explicit Mix(std::vector<std::vector<std::int16_t>> recordings) : m_recordings(std::move(recordings)) {
        for (const auto& r : m_recordings)
            m_data.push_back({r.data(), static_cast<std::uint32_t>(r.size())});
        m_control.resize(m_recordings.size());
    }

    VoiceControl& control(std::size_t voice = 0) { return m_control[voice]; }
    const VoiceState& state(std::size_t voice = 0) const { return m_state->voices[voice]; }

    void play(std::int32_t volume, std::size_t voice = 0) {
        m_control[voice].playing = true;
        m_control[voice].volume = volume;
    }
    void stop(std::size_t voice = 0) { m_control[voice].playing = false; }
    void rewind(std::uint32_t to = 0, std::size_t voice = 0) {
        m_control[voice].rewindTo = to;
        ++m_control[voice].rewindSerial;
    }

    // The block the mix makes under the present controls, lined up with
    // them: renderMix's output kMixDelay samples on. Those last samples come
    // from a copy of the state that renders on with the same controls; the
    // first kMixDelay samples of the output belong to the block before.
    std::vector<float> render(std::size_t frames) {
        std::vector<float> out(frames + kMixDelay, 123.0f);  // the renderer must overwrite it
        renderMix(m_data, m_control, *m_state, std::span(out).first(frames));
        auto ahead = std::make_unique<MixState>(*m_state);
        renderMix(m_data, m_control, *ahead, std::span(out).subspan(frames));
        out.erase(out.begin(), out.begin() + kMixDelay);
        return out;
    }

private:
    std::vector<std::vector<std::int16_t>> m_recordings;
    std::vector<VoiceData> m_data;
    std::vector<VoiceControl> m_control;
    std::unique_ptr<MixState> m_state = std::make_unique<MixState>();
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
        r[i] = static_cast<std::int16_t>(std::lrint(
            32768.0 * amplitude * std::sin(2 * std::numbers::pi * frequency * double(i) / kMixRate)));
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

TEST(MixRenderer, VoicesAreSummedAndTheSumIsLimited) {
    Mix mix({std::vector<std::int16_t>(1000, 24576), std::vector<std::int16_t>(1000, 24576),
             std::vector<std::int16_t>(1000, -8192)});
    mix.play(0, 0);
    mix.play(-600, 2);
    std::vector<float> block = mix.render(kRampFrames + 10);
    EXPECT_NEAR(block.back(), 0.75f - 0.25f * volumeGain(-600), 1e-6f);
    // 1.37 in all: the limiter holds it at its threshold.
    mix.play(0, 1);
    block = mix.render(kRampFrames + kMixRate / 10);
    EXPECT_NEAR(block.back(), PeakLimiter::kThreshold, 1e-6f);
    for (float s : block)
        ASSERT_LE(s, PeakLimiter::kThreshold * (1 + 1e-6f));
}

// A 6th-order Butterworth high-pass at 3 kHz as three biquads (bilinear
// transform), in double precision.
class HighPass3k {
public:
    HighPass3k() {
        const double w = std::tan(std::numbers::pi * 3000.0 / kMixRate);
        for (int k = 0; k < 3; ++k) {
            const double q = 1.0 / (2.0 * std::cos(std::numbers::pi * (2 * k + 1) / 12.0));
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

// Block sizes for a render: all of a stretch at once (seed 0), a fixed size,
// or random sizes from 1 to 3000 with the odd very large one.
class BlockSizes {
public:
    static BlockSizes whole() { return BlockSizes(0, 0); }
    static BlockSizes fixed(std::size_t size) { return BlockSizes(size, 0); }
    static BlockSizes random(unsigned seed) { return BlockSizes(0, seed); }

    std::size_t next(std::size_t left) {
        if (m_fixed != 0)
            return std::min(m_fixed, left);
        if (m_seed == 0)
            return left;
        const std::size_t n = m_random() % 8 == 0 ? kMixRate : 1 + m_random() % 3000;
        return std::min(n, left);
    }

private:
    BlockSizes(std::size_t fixed, unsigned seed) : m_fixed(fixed), m_seed(seed), m_random(seed) {}
    std::size_t m_fixed;
    unsigned m_seed;
    std::mt19937 m_random;
};

// Twelve voices on short tones, so that the loops wrap every few hundred to
// few thousand samples, through every kind of change: starts, level changes
// on the way, a rewind while sounding, a stop with a rewind inside its fade,
// a stop, and a start while the limiter is at rest. At amplitude 0.7 the sum
// reaches four times the limiter's threshold; at 0.05 it never reaches it.
class Session {
public:
    static constexpr std::size_t kFrames = 30000;
    static constexpr std::size_t kVoices = 12;

    explicit Session(double amplitude) {
        for (std::size_t v = 0; v < kVoices; ++v)
            m_recordings.push_back(tone(100.0 + 97.0 * double(v), amplitude, 701 + 389 * v));
        for (const auto& r : m_recordings)
            m_data.push_back({r.data(), static_cast<std::uint32_t>(r.size())});
    }

    // Renders frames from to to, beginning with the state and controls as
    // they stand at from; the changes due at a frame come before it.
    // Through the limiter, or the voices alone.
    std::vector<float> render(MixPath path, MixState& state, std::vector<VoiceControl>& control,
                              std::size_t from, std::size_t to, BlockSizes blocks,
                              bool limited = true) const {
        std::vector<float> out(to - from, 123.0f);
        for (std::size_t at = from; at < to;) {
            change(at, control);
            const std::size_t nextChange = *std::upper_bound(kChanges.begin(), kChanges.end(), at);
            const std::size_t n = blocks.next(std::min(nextChange, to) - at);
            const std::span<float> block = std::span(out).subspan(at - from, n);
            if (limited)
                renderMix(path, m_data, control, state, block);
            else
                mixVoices(path, m_data, control, state.voices, block);
            at += n;
        }
        return out;
    }

    std::vector<float> renderAll(MixPath path, BlockSizes blocks, bool limited = true) const {
        auto state = std::make_unique<MixState>();
        std::vector<VoiceControl> control(kVoices);
        return render(path, *state, control, 0, kFrames, blocks, limited);
    }

private:
    static constexpr std::array<std::size_t, 11> kChanges = {0,    1000, 1500,  2300,  2310,   3000,
                                                             4500, 5000, 25000, 25005, kFrames};

    static void change(std::size_t frame, std::vector<VoiceControl>& c) {
        const auto rewind = [&](std::size_t v, std::uint32_t to) {
            c[v].rewindTo = to;
            ++c[v].rewindSerial;
        };
        switch (frame) {
            case 0:
                for (std::size_t v = 0; v < kVoices; ++v)
                    c[v] = {true, -150 * std::int32_t(v), 0, 0};
                break;
            case 1000:
                c[3].volume = -1500;
                break;
            case 1500:
                rewind(5, 300);
                break;
            case 2300:
                c[7].playing = false;
                break;
            case 2310:
                rewind(7, 0);
                break;
            case 3000:
                c[7] = {true, 0, c[7].rewindSerial, c[7].rewindTo};
                c[2].volume = -600;
                rewind(2, 50);
                break;
            case 4500:
                for (std::size_t v = 0; v < 10; ++v)
                    c[v].playing = false;
                for (std::size_t v = 0; v < 5; ++v)
                    rewind(v, 0);
                break;
            case 5000:
                c[11].volume = -2850;
                break;
            case 25000:  // the limiter has come back to rest
                c[0] = {true, -2850, c[0].rewindSerial, c[0].rewindTo};
                break;
            case 25005:
                c[0].volume = -1500;
                break;
            default:
                break;
        }
    }

    std::vector<std::vector<std::int16_t>> m_recordings;
    std::vector<VoiceData> m_data;
};

// Index of the first sample in which a and b differ in any bit; -1 if none.
long firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (std::bit_cast<std::uint32_t>(a[i]) != std::bit_cast<std::uint32_t>(b[i]))
            return long(i);
    return a.size() == b.size() ? -1 : long(std::min(a.size(), b.size()));
}

class EveryPath : public ::testing::TestWithParam<MixPath> {
protected:
    void SetUp() override {
        if (!mixPathAvailable(GetParam()))
            GTEST_SKIP() << "this processor has no such path";
    }
};

TEST_P(EveryPath, GivesTheSameSamplesWhateverTheBlockSizes) {
    const Session session(0.7);
    const std::vector<float> whole = session.renderAll(GetParam(), BlockSizes::whole());
    for (std::size_t size : {1, 7, 64, 256, 1536, kMixRate})
        EXPECT_EQ(firstDifference(session.renderAll(GetParam(), BlockSizes::fixed(size)), whole), -1)
            << "blocks of " << size;
    for (unsigned seed : {1u, 2u, 3u})
        EXPECT_EQ(firstDifference(session.renderAll(GetParam(), BlockSizes::random(seed)), whole), -1)
            << "random blocks, seed " << seed;
}

TEST_P(EveryPath, ACopyOfTheStateRendersTheSameSamplesAgain) {
    // Copies taken in a level ramp, in a rewind's crossfade, in a stop's
    // fade, while the limiter holds the gain down, while it releases, and
    // while it is at rest with a voice starting.
    const Session session(0.7);
    const std::vector<float> whole = session.renderAll(GetParam(), BlockSizes::whole());
    struct Checkpoint {
        std::size_t at;
        bool limiting;
    };
    for (Checkpoint c :
         {Checkpoint{1005, true}, {1520, true}, {2305, true}, {4000, true}, {4600, true}, {25003, false}}) {
        const std::size_t at = c.at;
        SCOPED_TRACE(at);
        auto state = std::make_unique<MixState>();
        std::vector<VoiceControl> control(Session::kVoices);
        std::vector<float> before =
            session.render(GetParam(), *state, control, 0, at, BlockSizes::random(unsigned(at)));
        EXPECT_EQ(state->limiter.gain() < 1.0f, c.limiting);
        auto checkpoint = std::make_unique<MixState>(*state);
        std::vector<VoiceControl> checkpointControl = control;
        std::vector<float> after =
            session.render(GetParam(), *state, control, at, Session::kFrames, BlockSizes::whole());
        const std::vector<float> again = session.render(GetParam(), *checkpoint, checkpointControl, at,
                                                        Session::kFrames, BlockSizes::random(7));
        EXPECT_EQ(firstDifference(again, after), -1);
        before.insert(before.end(), after.begin(), after.end());
        EXPECT_EQ(firstDifference(before, whole), -1);
    }
}

TEST_P(EveryPath, AQuietMixPassesTheLimiterUnchanged) {
    const Session session(0.05);
    const std::vector<float> voices = session.renderAll(GetParam(), BlockSizes::whole(), false);
    std::vector<float> delayed(kMixDelay, 0.0f);
    delayed.insert(delayed.end(), voices.begin(), voices.end() - kMixDelay);
    EXPECT_EQ(firstDifference(session.renderAll(GetParam(), BlockSizes::random(4)), delayed), -1);
}

INSTANTIATE_TEST_SUITE_P(Paths, EveryPath, ::testing::Values(MixPath::portable, MixPath::avx2),
                         [](const auto& info) {
                             return std::string(info.param == MixPath::avx2 ? "avx2" : "portable");
                         });

TEST(MixRenderer, ThePathsAgreeToWithinRounding) {
    if (!mixPathAvailable(MixPath::avx2))
        GTEST_SKIP() << "this processor has only the portable path";
    for (double amplitude : {0.7, 0.05}) {
        SCOPED_TRACE(amplitude);
        const Session session(amplitude);
        const std::vector<float> portable = session.renderAll(MixPath::portable, BlockSizes::whole());
        const std::vector<float> avx2 = session.renderAll(MixPath::avx2, BlockSizes::whole());
        for (std::size_t i = 0; i < portable.size(); ++i)
            ASSERT_NEAR(portable[i], avx2[i], 1e-6f) << "sample " << i;
    }
}

// Every recording the build made, if it made them.
std::vector<std::vector<std::int16_t>> builtRecordings() {
    std::vector<std::vector<std::int16_t>> recordings;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(LULLABROOK_SOUND_DIR, error))
        if (entry.path().extension() == ".wav")
            recordings.push_back(loadRecording(entry.path().string()).samples);
    return recordings;
}

TEST(MixRenderer, TwelveLoudVoicesAtFullLevelNeverPassTheThreshold) {
    std::vector<std::vector<std::int16_t>> tones;
    for (int v = 0; v < 12; ++v)
        tones.push_back(tone(110.0 * (v + 1), 1.0, kMixRate));  // whole cycles: seamless loops
    for (auto& recordings : {tones, builtRecordings()}) {
        if (recordings.empty())
            continue;  // the recordings are not built
        SCOPED_TRACE(recordings == tones ? "tones" : "recordings");
        Mix mix(recordings);
        for (std::size_t v = 0; v < recordings.size(); ++v)
            mix.play(0, v);
        float peak = 0;
        for (int block = 0; block < 20 * kMixRate / 1536; ++block)
            for (float s : mix.render(1536))
                peak = std::max(peak, std::fabs(s));
        EXPECT_LE(peak, PeakLimiter::kThreshold * (1 + 1e-6f));
        EXPECT_GT(peak, PeakLimiter::kThreshold * 0.97f);
    }
}

}  // namespace
}  // namespace lullabrook::test
