// The hand-over of buffer operations to the mixer, with the calling thread
// preempted between the calls, on SDL's disk driver: every block the mixer
// renders lands in a file, so the test reads back exactly what the render
// made of each state it was handed. The driver is told to render a block
// every millisecond, much faster than real time, so that the mixer looks at
// the published state far more often than a real device would and a state
// that was visible for a moment shows up in the file. Built a second time
// with ThreadSanitizer.

#include "sound/mix/Recording.h"
#include "sound/sdl/SdlSoundSystem.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace lullabrook::test {
namespace {

using namespace std::chrono_literals;

constexpr double kTone = 0.5;              // -6 dBFS
constexpr std::int32_t kQuietest = -2850;  // the quietest playing step, -28.5 dB

// A level in dBFS for a failure message, to one decimal.
std::string decibels(double amplitude) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", 20 * std::log10(std::max(amplitude, 1e-12)));
    return text;
}

class SoundHandover : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "lullabrook-handover-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", (m_folder + "/out.raw").c_str(), 1);
        ::setenv("SDL_DISKAUDIODELAY", "1", 1);
        test::writeFile(m_folder + "/tone.wav",
                           test::monoWav16(test::sineWave(441, kTone, kMixRate, kMixRate)));
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // Everything the mixer rendered, once the layer has closed its device.
    std::vector<float> rendered() const {
        std::ifstream in(m_folder + "/out.raw", std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<float> samples(bytes.size() / sizeof(float));
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
        return samples;
    }

    // The default output with one buffer holding the tone.
    void open() {
        m_system = createSdlSoundSystem();
        m_device = m_system->createSoundDevice("");
        m_device->setCooperativeLevel(0x42, kCooperativeNormal);
        m_tone = load();
    }
    std::shared_ptr<SoundBuffer> load() {
        BufferDescription description{0x80E2, 0};
        WaveFormat format{};
        return m_device->createSoundBufferFromFile(m_folder + "/tone.wav", description, format);
    }
    // What one handler of the program did is over: the program commits.
    void commit() { m_device->commit(); }
    // Lets go of the layer, which closes the device and so ends the file.
    void close() {
        m_tone.reset();
        m_device.reset();
        m_system.reset();
    }

    // Checks that nothing the mixer rendered was louder than the tone at
    // volume, and that the tone did sound at that volume.
    void expectNeverLouderThan(std::int32_t volume) const {
        const std::vector<float> out = rendered();
        ASSERT_GT(out.size(), std::size_t(kMixRate)) << "the disk driver wrote almost nothing";
        const double allowed = kTone * std::pow(10.0, volume / 2000.0);
        double loudest = 0;
        std::size_t tooLoud = 0;
        std::size_t atLevel = 0;
        for (float s : out) {
            loudest = std::max(loudest, double(std::abs(s)));
            tooLoud += std::abs(s) > allowed * 1.001;
            atLevel += std::abs(s) > allowed * 0.99;
        }
        EXPECT_EQ(tooLoud, 0u) << "loudest sample " << decibels(loudest) << " dBFS, " << tooLoud
                               << " samples above the " << decibels(allowed) << " dBFS asked for";
        EXPECT_GT(atLevel, 0u) << "the tone never sounded at the level asked for";
    }

    std::string m_folder;
    std::shared_ptr<SoundSystem> m_system;
    std::shared_ptr<SoundDevice> m_device;
    std::shared_ptr<SoundBuffer> m_tone;
};

// A channel stopped after it played at full level, then started at the
// quietest step as the channel strip does it: play, then the volume, with the
// thread preempted in between for a yield, 2 ms or 100 ms. The mixer never
// renders the tone louder than that step.
TEST_F(SoundHandover, PlayThenVolumeInOneHandlerNeverSoundsLouderThanTheVolume) {
    const struct {
        int repetitions;
        std::function<void()> pause;
    } pauses[] = {
        {200, [] { sched_yield(); }},
        {50, [] { std::this_thread::sleep_for(2ms); }},
        {3, [] { std::this_thread::sleep_for(100ms); }},
    };
    open();
    for (const auto& pause : pauses) {
        for (int i = 0; i < pause.repetitions; ++i) {
            m_tone->setVolume(0);  // the level it last played at, kept while it is stopped
            commit();
            m_tone->play(kPlayLooping);
            pause.pause();
            m_tone->setVolume(kQuietest);
            commit();
            std::this_thread::sleep_for(5ms);  // a few blocks at that level
            m_tone->stop();
            m_tone->setCurrentPosition(0);
            commit();
        }
    }
    close();
    expectNeverLouderThan(kQuietest);
}

// A buffer that has never been given a volume stays silent while it plays,
// even when its play is handed over on its own, until its first volume is.
TEST_F(SoundHandover, ANewBufferIsSilentUntilItsFirstVolume) {
    open();
    for (int i = 0; i < 10; ++i) {
        auto fresh = load();
        fresh->play(kPlayLooping);
        commit();
        std::this_thread::sleep_for(20ms);
        fresh->setVolume(kQuietest);
        commit();
        std::this_thread::sleep_for(5ms);
        fresh->stop();
        commit();
    }
    close();
    expectNeverLouderThan(kQuietest);
}

}  // namespace
}  // namespace lullabrook::test
