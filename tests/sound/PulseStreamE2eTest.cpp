// The native stream through a real sound server: its properties and buffer
// attributes as the server sees them, a queue that stays about a second
// long however often it is rewritten, and what the sink plays, recorded
// from its monitor, against the offline render of the same changes at the
// positions the stream reports: bit for bit on PulseAudio, within the
// conversion's rounding on PipeWire. On PulseAudio and on PipeWire.

#include "sound/pulse/PulseStream.h"
#include "sound/engine/SnapshotExchange.h"

#include "product/Product.h"
#include "tests/support/SoundServer.h"
#include "tests/support/TwoVoices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace lullabrook::test {
namespace {

using namespace std::chrono_literals;
using test::SoundServer;
using test::SoundServerKind;

// The controls the test publishes, handed to the stream as the sound
// layer's feed does: without locks, the newest whole.
class TestSource final : public PulseStream::Source {
public:
    void publish(const MixSnapshot& controls) {
        m_exchange.back() = controls;
        m_exchange.publish();
    }
    bool newest(MixSnapshot& out) override {
        if (!m_exchange.refresh() && !m_first)
            return false;
        m_first = false;
        out = m_exchange.front();
        return true;
    }
    void rendered(std::uint64_t generation, bool) override {
        m_generation.store(generation, std::memory_order_relaxed);
    }
    void progressed(std::uint64_t frames) override {
        m_progress.fetch_add(frames, std::memory_order_relaxed);
    }

    std::uint64_t generation() const { return m_generation.load(std::memory_order_relaxed); }
    std::uint64_t progress() const { return m_progress.load(std::memory_order_relaxed); }

private:
    SnapshotExchange<MixSnapshot> m_exchange;
    bool m_first = true;
    std::atomic<std::uint64_t> m_generation{0};
    std::atomic<std::uint64_t> m_progress{0};
};

// A value from "pactl list sink-inputs" or "pactl list sinks": the first
// number after label.
std::optional<double> pactlNumber(const std::string& text, const std::string& label) {
    // A plain search: std::regex draws a false maybe-uninitialized warning
    // from GCC 12 in the sanitizer build.
    std::size_t at = text.find(label);
    if (at == std::string::npos)
        return std::nullopt;
    at = text.find_first_of("-0123456789", at + label.size());
    if (at == std::string::npos)
        return std::nullopt;
    return std::stod(text.substr(at));
}

class PulseStreamE2e : public ::testing::TestWithParam<SoundServerKind> {
protected:
    void SetUp() override {
        if (!SoundServer::installed(GetParam()))
            GTEST_SKIP() << test::soundServerName(GetParam()) << ", pactl or parec is not installed";
        m_server = SoundServer::start(GetParam());
        m_server->exportToThisProcess();
    }

    std::string sinkInputsLong() const { return m_server->pactl({"list", "sink-inputs"}).output; }

    std::unique_ptr<SoundServer> m_server;
};

TEST_P(PulseStreamE2e, IsNamedForTheProgramAndKeepsASecondQueuedThroughRewrites) {
    const test::TwoVoices recordings;
    TestSource source;
    MixSnapshot controls = recordings.silent();
    controls.generation = 1;
    controls.control[0] = {true, -600, 0, 0};
    source.publish(controls);
    auto stream = PulseStream::open(source, MixState{});
    ASSERT_TRUE(stream) << "the stream did not open";
    ASSERT_TRUE(m_server->waitForSinkInputs(1, 5s));
    std::this_thread::sleep_for(1500ms);

    const std::string inputs = sinkInputsLong();
    EXPECT_NE(inputs.find("application.name = \"Lullabrook\""), std::string::npos) << inputs;
    // The id the desktop entry is named by, so that the desktop can put the
    // stream with the program.
    EXPECT_NE(inputs.find("application.id = \"" + std::string(product::kApplicationId) + "\""), std::string::npos)
        << inputs;
    EXPECT_NE(inputs.find("application.icon_name = \"lullabrook\""), std::string::npos) << inputs;
    EXPECT_NE(inputs.find("media.role = \"music\""), std::string::npos) << inputs;
    EXPECT_NE(inputs.find("media.name = \"Ambient mix\""), std::string::npos) << inputs;
    // What the sink was asked for: tlength - 2 x minreq (PipeWire's null
    // sink reports no latency of its own).
    if (GetParam() == SoundServerKind::PulseAudio) {
        const auto configured = pactlNumber(m_server->pactl({"list", "sinks"}).output, "configured");
        ASSERT_TRUE(configured);
        EXPECT_NEAR(*configured / 1000, PulseStream::kSinkLatencyFrames * 1000.0 / kMixRate, 1)
            << "ms of sink latency asked for";
    }

    // Changes every 50 to 150 ms for three seconds: the queue is rewritten
    // at most every 100 ms, and after each rewrite it is as long as before.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> pause(50, 150);
    for (int i = 0; i < 30; ++i) {
        controls.control[0].volume = -150 * (i % 20);
        ++controls.generation;
        source.publish(controls);
        stream->changed();
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
    }
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(source.generation(), controls.generation);
    // Between two requests the server holds tlength - minreq to tlength
    // (PipeWire's pulse server reports no buffer latency: the stream's own
    // record of the read index and the queue's end at each rewrite shows it).
    const auto effects = stream->effects();
    EXPECT_GE(effects.size(), 10u) << "rewrites";
    for (std::size_t i = 1; i < effects.size(); ++i) {
        const auto& e = effects[i];
        EXPECT_GE(e.queueEnd - e.readIndex, PulseStream::kTargetFrames - PulseStream::kRequestFrames - 441)
            << "frames queued at rewrite " << i;
        EXPECT_GE(e.position, e.readIndex + PulseStream::kMarginFrames + PulseStream::kSinkLatencyFrames);
    }
    if (GetParam() == SoundServerKind::PulseAudio) {
        const auto queued = pactlNumber(sinkInputsLong(), "Buffer Latency");
        ASSERT_TRUE(queued);
        EXPECT_GE(*queued / 1000, 500) << "ms queued 1.5 s after the last change";
    }
    EXPECT_FALSE(stream->failed());
}

// The offline render of what the stream played: from silence at position
// 0, generation g's controls from where the log says it took effect (a
// rewrite at P replaces every later one from P on, as it replaced their
// audio), as 16-bit samples.
std::vector<std::int16_t> offlineRender(const std::vector<PulseStream::Effect>& effects,
                                        const std::map<std::uint64_t, MixSnapshot>& published,
                                        std::size_t length) {
    std::vector<PulseStream::Effect> steps;
    for (const auto& e : effects) {
        while (!steps.empty() && steps.back().position >= e.position)
            steps.pop_back();
        steps.push_back(e);
    }
    auto state = std::make_unique<MixState>();
    std::vector<float> mix(length);
    for (std::size_t i = 0; i < steps.size() && steps[i].position < length; ++i) {
        const std::size_t to =
            i + 1 < steps.size() ? std::min<std::size_t>(steps[i + 1].position, length) : length;
        const MixSnapshot& c = published.at(steps[i].generation);
        renderMix(std::span(c.data).first(c.voices), std::span(c.control).first(c.voices), *state,
                  std::span(mix).subspan(steps[i].position, to - steps[i].position));
    }
    std::vector<std::int16_t> out(length);
    std::transform(mix.begin(), mix.end(), out.begin(), toStreamSample);
    return out;
}

TEST_P(PulseStreamE2e, TheSinkPlaysTheOfflineRenderOfTheChangesWhereTheyTookEffect) {
    const test::TwoVoices recordings;
    TestSource source;
    std::map<std::uint64_t, MixSnapshot> published;
    MixSnapshot controls = recordings.silent();
    auto publish = [&] {
        ++controls.generation;
        published[controls.generation] = controls;
        source.publish(controls);
    };
    auto monitor = m_server->recordMonitor();
    ASSERT_TRUE(monitor->waitForSamples(2205, 5s));
    controls.control[0] = {true, -600, 0, 0};
    publish();
    auto stream = PulseStream::open(source, MixState{});
    ASSERT_TRUE(stream) << "the stream did not open";

    // Play, volumes, stop, rewind at irregular times; the changes 15 ms
    // apart overtake a rewrite whose timing request is still on its way, and
    // those 40-90 ms apart rewrite the queue again before the last rewrite's
    // audio has played.
    struct Step {
        int afterMs;
        void (*edit)(MixSnapshot&);
    };
    const Step steps[] = {
        {400,
         [](MixSnapshot& c) {
             c.control[1] = {true, -1200, 0, 0};
         }},
        {230, [](MixSnapshot& c) { c.control[0].volume = -150; }},
        {15, [](MixSnapshot& c) { c.control[0].volume = -300; }},
        {15, [](MixSnapshot& c) { c.control[1].volume = -450; }},
        {310, [](MixSnapshot& c) { c.control[0].playing = false; }},
        {90,
         [](MixSnapshot& c) {
             c.control[1].rewindTo = 1234;
             ++c.control[1].rewindSerial;
         }},
        {40, [](MixSnapshot& c) { c.control[1].volume = 0; }},
        {170,
         [](MixSnapshot& c) {
             c.control[0].playing = true;
             c.control[0].rewindTo = 0;
             ++c.control[0].rewindSerial;
         }},
        {520, [](MixSnapshot& c) { c.control[0].volume = -2000; }},
        {60, [](MixSnapshot& c) { c.control[1].playing = false; }},
        {130, [](MixSnapshot& c) { c.control[0].volume = 0; }},
    };
    for (const Step& step : steps) {
        std::this_thread::sleep_for(std::chrono::milliseconds(step.afterMs));
        step.edit(controls);
        publish();
        stream->changed();
    }
    std::this_thread::sleep_for(1500ms);
    ASSERT_EQ(source.generation(), controls.generation) << "the last change was never rendered";
    const auto effects = stream->effects();
    const std::size_t heard = monitor->sampleCount();
    stream.reset();
    const std::vector<float> recorded = monitor->samples();

    // PulseAudio passes 16-bit samples through its float sink unchanged;
    // PipeWire converts to its own float format and back, which may round a
    // sample by one step.
    const long tolerance = GetParam() == SoundServerKind::PulseAudio ? 0 : 1;
    const auto reference = offlineRender(effects, published, effects.back().position + kMixRate);
    const auto sameAt = [&](std::size_t offset, std::size_t i) {
        return std::abs(std::lrint(recorded[offset + i] * 32768) - reference[i]) <= tolerance;
    };
    // Where the stream's position 0 is in the recording: where a stretch of
    // the noise (after its start) matches. The first frames of a new stream
    // may fall before it, into audio the monitor had delivered as silence
    // before the sink rewound to mix the stream in at once.
    const std::size_t probe = effects.at(1).position + 5000;
    std::optional<std::size_t> offset;
    for (std::size_t o = 0; !offset && o + probe + 64 < heard; ++o) {
        bool same = true;
        for (std::size_t i = probe; i < probe + 64 && same; ++i)
            same = sameAt(o, i);
        if (same)
            offset = o;
    }
    ASSERT_TRUE(offset) << "the recording never carried the mix";
    const std::size_t recordedSound = static_cast<std::size_t>(
        std::find_if(recorded.begin(), recorded.end(), [](float x) { return x != 0; }) - recorded.begin());
    const std::size_t from = recordedSound > *offset ? recordedSound - *offset : 0;
    EXPECT_LT(from, kMixRate / 5) << "frames of the stream's start the monitor missed";
    // Up to the last change + 0.5 s, which the sink had played before the
    // stream closed.
    const std::size_t length = std::min<std::size_t>(effects.back().position + kMixRate / 2, heard - *offset);
    ASSERT_GT(length, effects.back().position) << "the recording ends before the last change";

    std::size_t differ = 0, first = length;
    for (std::size_t i = from; i < length; ++i)
        if (!sameAt(*offset, i)) {
            ++differ;
            first = std::min(first, i);
        }
    EXPECT_EQ(differ, 0u) << differ << " of " << length - from << " frames differ, the first at " << first
                          << " (" << effects.size() << " effects)";
}

INSTANTIATE_TEST_SUITE_P(Servers, PulseStreamE2e,
                         ::testing::Values(SoundServerKind::PulseAudio, SoundServerKind::PipeWire),
                         [](const auto& info) { return std::string(test::soundServerName(info.param)); });

}  // namespace
}  // namespace lullabrook::test
