// The sound layer's checks of the program's calls, on SDL's dummy driver
// (no sound server needed): each misuse raises the run-time error the
// program would report, and the buffer format comes back as the mix format.

#include "platform/RuntimeError.h"
#include "sound/sdl/SdlSoundSystem.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace lullabrook::test {
namespace {

// Runs the sound layer's interface on SDL's dummy driver and checks its buffer format, its error
// numbers and its limit on buffers. The fixture gives each test a fresh folder with one short
// recording, a system and a device with its cooperative level set, and load turns that recording
// into a buffer. Calls expected to fail go through errorOf, which turns a raised error into a
// number that can be compared.
class SdlSoundDevice : public ::testing::Test {
protected:
    // The driver is chosen before the sound system is created, because SDL reads the variable when
    // its audio starts.
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        // mkdtemp writes the generated name over the X characters, so this has to be a writable
        // array.
        char pattern[] = "/tmp/lullabrook-device-XXXXXX";
        m_folder = ::mkdtemp(pattern);
        // The 8820 sine values are interleaved over two channels, which makes 4410 frames, or 0.1
        // s at 44100 Hz. Rate, channel count and sample width all differ from the mix format, so
        // loading has to convert each of them.
        test::writeFile(m_folder + "/tone.wav",
                           test::WavBuilder()
                               .fmt(1, 2, 44100, 24)
                               .data(test::encodeSamples(test::sineWave(441, 0.5, 44100, 2 * 4410), 24))
                               .build());
        m_system = createSdlSoundSystem();
        m_device = m_system->createSoundDevice("");
        m_device->setCooperativeLevel(0x42, kCooperativeNormal);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // Every call reads the file again into a new buffer. An error leaves through the exception,
    // before formatOut is written.
    std::shared_ptr<SoundBuffer> load(std::uint32_t flags, WaveFormat* formatOut = nullptr) {
        BufferDescription description{flags, 0};
        WaveFormat format{};
        auto buffer = m_device->createSoundBufferFromFile(m_folder + "/tone.wav", description, format);
        if (formatOut)
            *formatOut = format;
        return buffer;
    }

    std::string m_folder;
    std::shared_ptr<SoundSystem> m_system;
    std::shared_ptr<SoundDevice> m_device;
};

// Returns 0 when the call raises nothing, so 0 stands for success in the checks below. An
// exception of another type passes through and fails the test.
int errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const RuntimeError& error) {
        EXPECT_FALSE(error.description().empty());
        return error.number();
    }
    return 0;
}

TEST_F(SdlSoundDevice, BufferHoldsTheRecordingInTheMixFormat) {
    WaveFormat format{};
    auto buffer = load(0x80E2, &format);
    EXPECT_EQ(format.formatTag, kWaveFormatPcm);
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(format.samplesPerSec, 22050u);
    EXPECT_EQ(format.avgBytesPerSec, 44100u);
    EXPECT_EQ(format.blockAlign, 2);
    EXPECT_EQ(format.bitsPerSample, 16);
    EXPECT_GE(m_system->deviceCount(), 1);
    // 4410 frames at 44100 Hz are 2205 samples, 4410 bytes, at the mix rate.
    EXPECT_EQ(errorOf([&] { buffer->setCurrentPosition(4409); }), 0);
    // The position counts bytes and must lie below the length: 4409 is the last one accepted, 4410
    // the first refused.
    EXPECT_EQ(errorOf([&] { buffer->setCurrentPosition(4410); }), ErrorNumber::InvalidPropertyValue);
}

TEST_F(SdlSoundDevice, MisusesRaiseTheirErrors) {
    auto buffer = load(0x80E2);
    // Made without volume control, so that even -600, a level within the range, is refused.
    auto noVolume = load(BufferCaps::Static);
    // The rows run in order on the same buffer: "play again" needs the looping play before it, and
    // the refused calls come after the stop.
    const struct {
        const char* name;
        std::function<void()> call;
        int number;
    } cases[] = {
        {"play looping", [&] { buffer->play(kPlayLooping); }, 0},
        {"play again", [&] { buffer->play(kPlayLooping); }, 0},
        {"volume 0", [&] { buffer->setVolume(0); }, 0},
        {"volume -10000", [&] { buffer->setVolume(-10000); }, 0},
        {"stop", [&] { buffer->stop(); }, 0},
        {"rewind", [&] { buffer->setCurrentPosition(0); }, 0},
        {"volume above 0", [&] { buffer->setVolume(1); }, ErrorNumber::InvalidPropertyValue},
        {"volume below -10000", [&] { buffer->setVolume(-10001); }, ErrorNumber::InvalidPropertyValue},
        {"negative position", [&] { buffer->setCurrentPosition(-2); }, ErrorNumber::InvalidPropertyValue},
        {"one-shot play", [&] { buffer->play(0); }, ErrorNumber::InvalidPropertyValue},
        {"volume without CtrlVolume", [&] { noVolume->setVolume(-600); }, ErrorNumber::InvalidProcedureCall},
        {"cooperative level 0", [&] { m_device->setCooperativeLevel(0x42, 0); },
         ErrorNumber::InvalidPropertyValue},
        {"cooperative level 5", [&] { m_device->setCooperativeLevel(0x42, 5); },
         ErrorNumber::InvalidPropertyValue},
        {"no window", [&] { m_device->setCooperativeLevel(0, kCooperativeNormal); },
         ErrorNumber::InvalidPropertyValue},
        {"named device", [&] { m_system->createSoundDevice("{0000}"); }, ErrorNumber::DeviceUnavailable},
        {"missing file",
         [&] {
             BufferDescription d{0x80E2, 0};
             WaveFormat f{};
             m_device->createSoundBufferFromFile(m_folder + "/none.wav", d, f);
         },
         ErrorNumber::FileNotFound},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.call), c.number) << c.name;
}

TEST_F(SdlSoundDevice, SixtyFourBuffersFitAndTheNextIsRefused) {
    // Keeps all 64 buffers alive, so the load after the loop asks for a 65th.
    std::vector<std::shared_ptr<SoundBuffer>> buffers;
    for (int i = 0; i < 64; ++i)
        buffers.push_back(load(0x80E2));
    for (auto& buffer : buffers)
        buffer->play(kPlayLooping);
    EXPECT_EQ(errorOf([&] { load(0x80E2); }), ErrorNumber::DeviceUnavailable);
    buffers.back()->setVolume(-600);  // the last slot is a working voice
}

}  // namespace
}  // namespace lullabrook::test
