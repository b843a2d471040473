// The long queue offline: a queue rendered ahead and rewritten at positions
// P1, P2, ... holds, bit for bit, what one straight render gives whose
// controls change at P1, P2, ...; and the stream's sample conversion.

#include "sound/mix/StreamRenderer.h"
#include "tests/support/TwoVoices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace lullabrook::test {
namespace {

TEST(StreamRenderer, SamplesRoundToTheNearestAndClampToSixteenBits) {
    struct Case {
        float in;
        std::int16_t out;
    };
    const Case cases[] = {
        {0.0f, 0},         {0.5f / 32768, 0},  // ties go to even
        {1.5f / 32768, 2}, {-1.5f / 32768, -2}, {0.7f / 32768, 1}, {0.5f, 16384},
        {-1.0f, -32768},   {1.0f, 32767},       {3.0f, 32767},     {-3.0f, -32768},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toStreamSample(c.in), c.out) << c.in * 32768 << " / 32768";
}

// One change of the controls in a case: the queue is rendered ahead up to
// queuedTo, the server has played up to playedTo, then the controls change
// at position.
struct Change {
    std::uint64_t queuedTo;
    std::uint64_t playedTo;
    std::uint64_t position;
    std::function<void(MixSnapshot&)> edit;
};

void playBoth(MixSnapshot& c) {
    c.control[0] = {true, -600, 0, 0};
    c.control[1] = {true, -1200, 0, 0};
}
void louder(MixSnapshot& c) {
    c.control[0].volume = 0;
}
void softer(MixSnapshot& c) {
    c.control[1].volume = -2400;
}
void stopTone(MixSnapshot& c) {
    c.control[0].playing = false;
}
void rewindNoise(MixSnapshot& c) {
    c.control[1].rewindTo = 1000;
    ++c.control[1].rewindSerial;
}

struct Scenario {
    const char* name;
    std::vector<Change> changes;
    std::uint32_t changeRoom = 32;
};

// How gtest shows a scenario.
void PrintTo(const Scenario& scenario, std::ostream* out) {
    *out << scenario.name;
}

constexpr std::uint64_t kQueue = kMixRate;  // frames queued ahead: one second
constexpr std::uint64_t kLength = 5 * kMixRate;

// What the stream holds at the end of a scenario: every position holds the
// last sample written there, as the server keeps it. Each change is made
// from what the renderer kept, then the queue is filled again up to the
// next change's queuedTo (at last up to kLength).
std::vector<std::int16_t> rewritten(const test::TwoVoices& voices, const Scenario& scenario,
                                    std::vector<std::uint64_t>& effective) {
    StreamRenderer renderer(kQueue, scenario.changeRoom);
    MixSnapshot controls = voices.silent();
    controls.generation = 1;
    renderer.reset(0, MixState{}, controls);
    std::vector<std::int16_t> stream(kLength + kQueue);
    auto fillTo = [&](std::uint64_t to) {
        if (to > renderer.end())
            renderer.renderAhead(std::span(stream).subspan(renderer.end(), to - renderer.end()));
    };
    for (const Change& change : scenario.changes) {
        fillTo(change.queuedTo);
        renderer.release(change.playedTo);
        change.edit(controls);
        ++controls.generation;
        effective.push_back(renderer.changeAt(change.position, controls));
        EXPECT_EQ(renderer.end(), effective.back());
    }
    fillTo(kLength);
    stream.resize(kLength);
    return stream;
}

// The same controls changing at the given positions, in one straight render
// through renderMix (a change at a position that a later change moved back
// over never takes effect).
std::vector<std::int16_t> straight(const test::TwoVoices& voices, const Scenario& scenario,
                                   const std::vector<std::uint64_t>& at) {
    struct Step {
        std::uint64_t position;
        MixSnapshot controls;
    };
    std::vector<Step> steps;
    MixSnapshot controls = voices.silent();
    steps.push_back({0, controls});
    for (std::size_t i = 0; i < scenario.changes.size(); ++i) {
        scenario.changes[i].edit(controls);
        while (!steps.empty() && steps.back().position >= at[i])
            steps.pop_back();
        steps.push_back({at[i], controls});
    }
    auto state = std::make_unique<MixState>();
    std::vector<float> out(kLength);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::uint64_t to = i + 1 < steps.size() ? steps[i + 1].position : kLength;
        const MixSnapshot& c = steps[i].controls;
        renderMix(std::span(c.data).first(c.voices), std::span(c.control).first(c.voices), *state,
                  std::span(out).subspan(steps[i].position, to - steps[i].position));
    }
    std::vector<std::int16_t> stream(kLength);
    for (std::size_t i = 0; i < kLength; ++i)
        stream[i] = toStreamSample(out[i]);
    return stream;
}

// A change every 100 ms with the read index 30 ms behind, many more than
// the ring has room for besides its checkpoints.
std::vector<Change> manyChanges() {
    std::vector<Change> changes{{0, 0, 0, playBoth}};
    for (std::uint64_t p = 2205; p < 4 * kMixRate; p += 2205)
        changes.push_back({p + kQueue - 2205, p - 661, p, (p / 2205) % 2 ? louder : softer});
    return changes;
}

const Scenario kScenarios[] = {
    {"AtACheckpoint", {{0, 0, 0, playBoth}, {kQueue, 3000, 8 * 512, louder}}},
    {"BetweenCheckpoints", {{0, 0, 0, playBoth}, {kQueue, 3000, 8 * 512 + 123, louder}}},
    {"DuringARamp", {{0, 0, 0, playBoth}, {kQueue, 0, 5000, louder}, {5000 + kQueue, 4900, 5100, softer}}},
    {"DuringARewindsCrossfade",
     {{0, 0, 0, playBoth}, {kQueue, 0, 6000, rewindNoise}, {6000 + kQueue, 5990, 6050, softer}}},
    {"TwiceBeforeTheFirstIsPlayed",
     {{0, 0, 0, playBoth}, {kQueue, 2000, 7000, louder}, {7000 + kQueue, 2500, 9000, stopTone}}},
    {"OvertakenByAnEarlierOne",
     {{0, 0, 0, playBoth}, {kQueue, 2000, 9000, louder}, {9000 + kQueue, 2500, 7000, stopTone}}},
    {"AtTheQueuesEnd", {{0, 0, 0, playBoth}, {kQueue, 3000, kQueue, stopTone}}},
    {"BeforeTheOldestKept", {{0, 0, 0, playBoth}, {kQueue, 9000, 4000, louder}}},
    {"ManyMoreThanTheRingHasRoomFor", manyChanges(), 2},
};

class StreamRendererRewrite : public ::testing::TestWithParam<Scenario> {};

TEST_P(StreamRendererRewrite, EqualsOneStraightRenderWithTheChangesWhereTheyTookEffect) {
    const test::TwoVoices voices;
    std::vector<std::uint64_t> effective;
    const std::vector<std::int16_t> got = rewritten(voices, GetParam(), effective);
    for (std::size_t i = 0; i < effective.size(); ++i) {
        // A change takes effect where it was asked for, unless that lies
        // before the oldest position kept (then at it).
        const Change& change = GetParam().changes[i];
        EXPECT_GE(effective[i], change.position) << "change " << i;
        if (effective[i] != change.position) {
            EXPECT_LE(effective[i], change.playedTo) << "change " << i;
        }
    }
    const std::vector<std::int16_t> want = straight(voices, GetParam(), effective);
    std::size_t differ = 0, first = want.size();
    for (std::size_t i = 0; i < want.size(); ++i)
        if (got[i] != want[i]) {
            ++differ;
            first = std::min(first, i);
        }
    EXPECT_EQ(differ, 0u) << differ << " of " << want.size() << " frames differ, the first at " << first;
}

INSTANTIATE_TEST_SUITE_P(Cases, StreamRendererRewrite, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StreamRenderer, StateAtAPositionIsTheStraightRendersStateThere) {
    const test::TwoVoices voices;
    MixSnapshot controls = voices.silent();
    playBoth(controls);
    StreamRenderer renderer(kQueue);
    renderer.reset(0, MixState{}, controls);
    std::vector<std::int16_t> queue(kQueue);
    renderer.renderAhead(queue);
    auto at = std::make_unique<MixState>();
    renderer.stateAt(3001, *at);
    auto want = std::make_unique<MixState>();
    std::vector<float> out(3001);
    renderMix(std::span(controls.data).first(2), std::span(controls.control).first(2), *want, out);
    for (int v = 0; v < 2; ++v) {
        EXPECT_EQ(at->voices[v].position, want->voices[v].position);
        EXPECT_EQ(at->voices[v].gain, want->voices[v].gain);
    }
    EXPECT_TRUE(renderer.audible());
}

}  // namespace
}  // namespace lullabrook::test
