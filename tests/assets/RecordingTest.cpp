// Measures the recordings that the build wrote into the application folder:
// their format and length, loudness, peaks and offset, the seam where each
// loop comes round, the spectra of the coloured noises, descriptors that
// tell the nature sounds apart, and in the storms what a loop would repeat.

#include "tests/assets/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <numbers>
#include <ostream>
#include <random>
#include <set>
#include <string>

namespace lullabrook::test {
namespace {

using namespace lullabrook::analysis;

constexpr double kRate = 22050.0;

std::string soundPath(const std::string& name) {
    return std::string(LULLABROOK_APP_DIR) + "/SoundFiles/" + name;
}

// Each recording is read once per test process.
const WavFile& recording(const std::string& name) {
    static std::map<std::string, WavFile> cache;
    auto found = cache.find(name);
    if (found == cache.end()) {
        found = cache.emplace(name, readWav(soundPath(name))).first;
    }
    return found->second;
}

// A measured figure as a test property, to six significant digits (see
// --gtest_output=json for the figures of a whole run).
std::string figure(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// Makes a test name out of a file name: letters and digits only.
std::string testName(const std::string& fileName) {
    std::string name;
    for (char c : fileName.substr(0, fileName.rfind('.'))) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
            name += c;
        }
    }
    return name;
}

// ---------------------------------------------------------------------------
// Every recording.

struct RecordingCase {
    const char* fileName;
    double minSeconds;
};

// The catalogue's file names, exactly, in channel order.
const RecordingCase kRecordings[] = {
    {"Nature Waves Light.wav", 60.0}, {"Nature Waves Heavy.wav", 60.0}, {"Nature Rain Light.wav", 60.0},
    {"Nature rain heavy.wav", 60.0},  {"Nature stream.wav", 60.0},      {"Nature Waterfall.wav", 60.0},
    {"Nature fire.wav", 60.0},        {"Nature blizzard.wav", 60.0},    {"Nature Hurricane.wav", 60.0},
    {"Noise White.wav", 30.0},        {"Noise Pink.wav", 30.0},         {"Noise Brown.wav", 30.0},
};

// Test parameters print as the file they are about, in test names and
// failure messages alike.
void PrintTo(const RecordingCase& item, std::ostream* os) {
    *os << item.fileName;
}

class RecordingTest : public ::testing::TestWithParam<RecordingCase> {
protected:
    const WavFile& wav() const { return recording(GetParam().fileName); }
};

TEST_P(RecordingTest, IsSixteenBitMonoPcmAtTheProgramsRateAndLongEnough) {
    const WavFile& file = wav();
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(file.formatTag, 1);
    EXPECT_EQ(file.channels, 1);
    EXPECT_EQ(file.sampleRate, 22050u);
    EXPECT_EQ(file.byteRate, 44100u);
    EXPECT_EQ(file.blockAlign, 2);
    EXPECT_EQ(file.bitsPerSample, 16);
    EXPECT_GE(file.seconds(), GetParam().minSeconds);
    RecordProperty("seconds", figure(file.seconds()));
}

TEST_P(RecordingTest, HasTheCommonLoudnessWithHeadroomAndNoOffset) {
    const WavFile& file = wav();
    ASSERT_FALSE(file.samples.empty()) << file.error;
    const double loudness = integratedLoudness(file.samples, kRate);
    const double peak = samplePeakDb(file.samples);
    const double offset = mean(file.samples);
    EXPECT_NEAR(loudness, -24.0, 1.5);
    EXPECT_LE(peak, -3.0);
    EXPECT_LT(std::fabs(offset), 0.001);
    RecordProperty("lufs", figure(loudness));
    RecordProperty("peak_dbfs", figure(peak));
    RecordProperty("offset", figure(offset));
}

TEST_P(RecordingTest, LoopsWithoutASeam) {
    const WavFile& file = wav();
    ASSERT_FALSE(file.samples.empty()) << file.error;
    const SeamFigures seam = seamFigures(file.samples, kRate);
    EXPECT_LE(seam.jump, seam.jumpPercentile)
        << "the step from the last sample to the first is larger than all but 0.1 % of the file's own steps";
    EXPECT_LE(seam.seamEnergy, seam.energyPercentile)
        << "the join carries more high-frequency energy than all but 0.01 % of the file's own 2 ms windows";
    RecordProperty("jump", figure(seam.jump));
    RecordProperty("jump_p99_9", figure(seam.jumpPercentile));
    RecordProperty("seam_energy", figure(seam.seamEnergy));
    RecordProperty("energy_p99_99", figure(seam.energyPercentile));
}

INSTANTIATE_TEST_SUITE_P(Recordings, RecordingTest, ::testing::ValuesIn(kRecordings),
                         [](const auto& info) { return testName(info.param.fileName); });

TEST(SoundFolderTest, HoldsExactlyTheTwelveRecordings) {
    std::set<std::string> expected;
    for (const auto& item : kRecordings) {
        expected.insert(item.fileName);
    }
    std::set<std::string> found;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(LULLABROOK_APP_DIR) + "/SoundFiles")) {
        found.insert(entry.path().filename().string());
    }
    EXPECT_EQ(found, expected);
}

// ---------------------------------------------------------------------------
// The coloured noises: slope over 50 Hz to 5 kHz, and every third-octave
// band from 50 Hz to 8 kHz close to the fitted line.

struct ColourCase {
    const char* fileName;
    double slope;      // dB per octave
    double tolerance;  // dB per octave
};

const ColourCase kColours[] = {
    {"Noise White.wav", 0.0, 0.2},
    {"Noise Pink.wav", -3.0, 0.2},
    {"Noise Brown.wav", -6.0, 0.3},
};

void PrintTo(const ColourCase& item, std::ostream* os) {
    *os << item.fileName;
}

class NoiseColourTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(NoiseColourTest, FollowsItsSlopeInEveryThirdOctave) {
    const WavFile& file = recording(GetParam().fileName);
    ASSERT_FALSE(file.samples.empty()) << file.error;
    const SlopeFit fit = spectralSlope(welchSpectrum(file.samples), kRate, 50.0, 5000.0, 50.0, 8000.0);
    EXPECT_NEAR(fit.line.slope, GetParam().slope, GetParam().tolerance);
    RecordProperty("slope_db_per_octave", figure(fit.line.slope));
    double worst = 0.0;
    for (double deviation : fit.deviations) {
        worst = std::max(worst, std::fabs(deviation));
    }
    RecordProperty("worst_band_db", figure(worst));
    ASSERT_EQ(fit.centres.size(), 23u);  // 50 Hz to 8 kHz
    for (std::size_t i = 0; i < fit.centres.size(); ++i) {
        EXPECT_LE(std::fabs(fit.deviations[i]), 1.0) << "third octave at " << fit.centres[i] << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P(Noises, NoiseColourTest, ::testing::ValuesIn(kColours),
                         [](const auto& info) { return testName(info.param.fileName); });

// ---------------------------------------------------------------------------
// Descriptors: what makes each nature sound what it is, measured.

const TransientDetector kDropDetector{
    .highPassHz = 2000.0, .frameMs = 1.0, .thresholdDb = 9.0, .baselineMs = 100.0, .refractoryMs = 4.0};
const TransientDetector kCrackleDetector{
    .highPassHz = 1000.0, .frameMs = 5.0, .thresholdDb = 10.0, .baselineMs = 500.0, .refractoryMs = 50.0};

double share(const std::vector<double>& samples, double lowHz, double highHz) {
    return bandShare(welchSpectrum(samples), kRate, lowHz, highHz);
}

struct DescriptorCase {
    const char* name;  // test name
    const char* fileName;
    const char* what;
    std::function<double(const std::vector<double>&)> measure;
    double low;
    double high;
};

const DescriptorCase kDescriptors[] = {
    // Real surf washes in every 2 to 4 s over a steady bed (the game loops
    // of single breakers every 6 to 7 s sound like thunderous surges with
    // dead air between): the level's peaks, each the highest within a
    // second either way and 3 dB above the lowest there.
    {"LightWavesWashInEveryTwoToFourSeconds", "Nature Waves Light.wav", "mean swell period, s",
     [](const auto& x) { return swellPeriod(x, kRate, 1.0, 3.0); }, 2.0, 4.0},
    {"HeavyWavesWashInEveryTwoToFourSeconds", "Nature Waves Heavy.wav", "mean swell period, s",
     [](const auto& x) { return swellPeriod(x, kRate, 1.0, 3.0); }, 2.0, 4.0},
    // A breaker swells and ebbs across the whole spectrum: in the real
    // recordings of surf the level below 400 Hz and the level above 2 kHz
    // go together (correlation 0.82 to 0.93), in steady noise they do not.
    {"LightWavesBreakAcrossTheSpectrum", "Nature Waves Light.wav",
     "correlation of the levels below 400 Hz and above 2 kHz",
     [](const auto& x) { return bandLevelCorrelation(x, kRate, 400.0, 2000.0); }, 0.7, 1.0},
    {"HeavyWavesBreakAcrossTheSpectrum", "Nature Waves Heavy.wav",
     "correlation of the levels below 400 Hz and above 2 kHz",
     [](const auto& x) { return bandLevelCorrelation(x, kRate, 400.0, 2000.0); }, 0.7, 1.0},
    // The rains' ranges are those of real rain measured the same way: the
    // real light rain ticks 2.9 times a second and its kurtosis above 2 kHz
    // is 6.97 (a dense hiss with a few sharp ticks, not sparse clicks in
    // silence); the two real heavy rains tick 0.5 times a second, their
    // kurtosis is 3.59 and 3.91, and 0.5 and 4.5 % of their power lies
    // between 100 and 300 Hz (the real light rain's 0.4 %).
    {"LightRainFallsInDistinctDrops", "Nature Rain Light.wav", "distinct drops per second",
     [](const auto& x) { return transientRate(x, kRate, kDropDetector); }, 1.5, 8.0},
    {"LightRainIsSparse", "Nature Rain Light.wav", "kurtosis above 2 kHz",
     [](const auto& x) { return kurtosis(x, kRate, 2000.0); }, 5.0, 12.0},
    {"HeavyRainIsDense", "Nature rain heavy.wav", "kurtosis above 2 kHz",
     [](const auto& x) { return kurtosis(x, kRate, 2000.0); }, 3.0, 4.5},
    {"HeavyRainRoars", "Nature rain heavy.wav", "share of power 100 to 300 Hz",
     [](const auto& x) { return share(x, 100.0, 300.0); }, 0.01, 0.1},
    // No burst stands out of the rain for a listener to recognise when the
    // loop comes round: 50 ms frames 6 dB above the median of the 5 s round
    // them, a few in a loop at most (the real light and heavy rains: none).
    {"LightRainHasNoBurstToRecognise", "Nature Rain Light.wav", "bursts 6 dB above the running median",
     [](const auto& x) { return static_cast<double>(burstsAboveRunningMedian(x, kRate, 0.05, 2.5, 6.0)); },
     0.0, 3.0},
    {"HeavyRainHasNoBurstToRecognise", "Nature rain heavy.wav", "bursts 6 dB above the running median",
     [](const auto& x) { return static_cast<double>(burstsAboveRunningMedian(x, kRate, 0.05, 2.5, 6.0)); },
     0.0, 3.0},
    // Below noise's 0.56: real streams measure 0.32 to 0.45 here (their
    // bubbles ring among the splashing), so the ceiling lies between.
    {"StreamBubblesRing", "Nature stream.wav", "spectral flatness 500 Hz to 4 kHz",
     [](const auto& x) { return spectralFlatness(x, kRate, 500.0, 4000.0); }, 0.0, 0.5},
    {"WaterfallHasALowBody", "Nature Waterfall.wav", "share of power 40 to 400 Hz",
     [](const auto& x) { return share(x, 40.0, 400.0); }, 0.4, 1.0},
    {"WaterfallIsSteady", "Nature Waterfall.wav", "level spread of 0.4 s frames, dB",
     [](const auto& x) { return levelSpreadDb(x, kRate, 0.4); }, 0.0, 3.0},
    {"FireCracklesAFewTimesASecond", "Nature fire.wav", "crackles per second",
     [](const auto& x) { return transientRate(x, kRate, kCrackleDetector); }, 1.0, 10.0},
    // No loop a listener learns: a burst that stands out of the hiss is
    // heard to come back each time round, so a loop has a few at most.
    {"FireHissIsNearlySteady", "Nature fire.wav", "bursts above 2 kHz per loop",
     [](const auto& x) { return static_cast<double>(highBandBursts(x, kRate, 2000.0, 6.0)); }, 0.0, 3.0},
    {"StreamSparkleIsNearlySteady", "Nature stream.wav", "bursts above 2 kHz per loop",
     [](const auto& x) { return static_cast<double>(highBandBursts(x, kRate, 2000.0, 6.0)); }, 0.0, 3.0},
    {"WaterfallSurgesGently", "Nature Waterfall.wav", "bursts above 2 kHz per loop",
     [](const auto& x) { return static_cast<double>(highBandBursts(x, kRate, 2000.0, 6.0)); }, 0.0, 3.0},
    // Fine snow makes hardly a sound and wind very little above 4 kHz: real
    // snowstorms and winds carry 0.000004 to 0.00009 of their power there
    // (0ad-data's snowstorm 0.00001 and wind 0.000004, openclonk's wind
    // 0.00009).
    {"BlizzardCarriesAlmostNothingAbove4kHz", "Nature blizzard.wav", "share of power above 4 kHz",
     [](const auto& x) { return share(x, 4000.0, 11025.0); }, 0.0, 0.0005},
    {"BlizzardGusts", "Nature blizzard.wav", "level spread of 0.4 s frames, dB",
     [](const auto& x) { return levelSpreadDb(x, kRate, 0.4); }, 5.0, 20.0},
    {"BlizzardWhistlesMoveWithTheWind", "Nature blizzard.wav", "level-brightness correlation below 2 kHz",
     [](const auto& x) { return brightnessLevelCorrelation(x, kRate, 2000.0); }, 0.5, 1.0},
    // A windstorm's roar lies mostly between 400 Hz and 2 kHz over a body
    // that reaches down to 50 Hz: the real one (0ad-data) carries 0.041 of
    // its power below 200 Hz, the real snowstorm only 0.011.
    {"HurricaneHasALowBody", "Nature Hurricane.wav", "share of power below 200 Hz",
     [](const auto& x) { return share(x, 20.0, 200.0); }, 0.03, 0.1},
    {"HurricaneGustsDeeply", "Nature Hurricane.wav", "level spread of 0.4 s frames, dB",
     [](const auto& x) { return levelSpreadDb(x, kRate, 0.4); }, 8.0, 20.0},
};

void PrintTo(const DescriptorCase& item, std::ostream* os) {
    *os << item.fileName << ": " << item.what;
}

class DescriptorTest : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P(DescriptorTest, LiesInItsRange) {
    const DescriptorCase& item = GetParam();
    const WavFile& file = recording(item.fileName);
    ASSERT_FALSE(file.samples.empty()) << file.error;
    const double value = item.measure(file.samples);
    EXPECT_GE(value, item.low) << item.fileName << ": " << item.what;
    EXPECT_LE(value, item.high) << item.fileName << ": " << item.what;
    RecordProperty("value", figure(value));
}

INSTANTIATE_TEST_SUITE_P(Sounds, DescriptorTest, ::testing::ValuesIn(kDescriptors),
                         [](const auto& info) { return std::string(info.param.name); });

// The descriptors must tell the sounds apart, not merely hold for each: a
// measure that every sound passes proves nothing. Each descriptor is
// checked to fail on a recording that it should not describe.
struct ContrastCase {
    const char* name;
    const char* descriptor;  // a name from kDescriptors
    const char* otherFile;
};

const ContrastCase kContrasts[] = {
    {"PinkNoiseHasNoSwells", "LightWavesWashInEveryTwoToFourSeconds", "Noise Pink.wav"},
    {"PinkNoiseDoesNotSwellAcrossTheSpectrum", "LightWavesBreakAcrossTheSpectrum", "Noise Pink.wav"},
    {"HeavyRainHasNoDistinctDrops", "LightRainFallsInDistinctDrops", "Nature rain heavy.wav"},
    {"LightRainIsNotDense", "HeavyRainIsDense", "Nature Rain Light.wav"},
    {"HeavyRainIsNotSparse", "LightRainIsSparse", "Nature rain heavy.wav"},
    {"LightRainDoesNotRoar", "HeavyRainRoars", "Nature Rain Light.wav"},
    {"WhiteNoiseDoesNotRing", "StreamBubblesRing", "Noise White.wav"},
    {"HurricaneIsNotSteady", "WaterfallIsSteady", "Nature Hurricane.wav"},
    {"WaterfallDoesNotCrackle", "FireCracklesAFewTimesASecond", "Nature Waterfall.wav"},
    {"BreakingWavesBurst", "FireHissIsNearlySteady", "Nature Waves Heavy.wav"},
    {"WhiteNoiseIsNotAStorm", "BlizzardCarriesAlmostNothingAbove4kHz", "Noise White.wav"},
    {"BlizzardHasNoLowBody", "HurricaneHasALowBody", "Nature blizzard.wav"},
};

void PrintTo(const ContrastCase& item, std::ostream* os) {
    *os << item.descriptor << " on " << item.otherFile;
}

class DescriptorContrastTest : public ::testing::TestWithParam<ContrastCase> {};

TEST_P(DescriptorContrastTest, FailsOnTheOtherSound) {
    const ContrastCase& item = GetParam();
    const DescriptorCase* descriptor = nullptr;
    for (const auto& candidate : kDescriptors) {
        if (std::string(candidate.name) == item.descriptor) {
            descriptor = &candidate;
        }
    }
    ASSERT_NE(descriptor, nullptr) << item.descriptor;
    const WavFile& file = recording(item.otherFile);
    ASSERT_FALSE(file.samples.empty()) << file.error;
    const double value = descriptor->measure(file.samples);
    EXPECT_TRUE(value < descriptor->low || value > descriptor->high)
        << item.otherFile << ": " << descriptor->what << " = " << value << ", inside " << descriptor->low
        << " to " << descriptor->high;
}

INSTANTIATE_TEST_SUITE_P(Sounds, DescriptorContrastTest, ::testing::ValuesIn(kContrasts),
                         [](const auto& info) { return std::string(info.param.name); });

// No recording should hold the bursts that the burst count looks for, so it
// is shown them on a signal made for it: steady noise has none; two bursts
// 10 dB up, one of them running across the end of the loop into its start,
// count as two.
TEST(BurstCountTest, SeesEachBurstOnceAndNothingInSteadyNoise) {
    std::vector<double> noise(static_cast<std::size_t>(20.0 * kRate));
    std::uint32_t state = 12345;
    for (double& v : noise) {
        state = state * 1664525u + 1013904223u;
        v = static_cast<double>(state) / 4294967296.0 - 0.5;
    }
    EXPECT_EQ(burstsAboveRunningMedian(noise, kRate, 0.05, 2.5, 6.0), 0u);
    const auto burst = [&](double fromSeconds, double seconds) {
        const auto from = static_cast<std::size_t>(fromSeconds * kRate);
        for (std::size_t i = 0; i < static_cast<std::size_t>(seconds * kRate); ++i) {
            noise[(from + i) % noise.size()] *= std::sqrt(10.0);
        }
    };
    burst(8.0, 0.2);
    burst(19.95, 0.1);
    EXPECT_EQ(burstsAboveRunningMedian(noise, kRate, 0.05, 2.5, 6.0), 2u);
}

// ---------------------------------------------------------------------------
// The wind: nothing that a listener learns as the loop comes round. A
// whistle that stands out of the roar, or a burst of hiss, is remembered;
// if the same one comes back, the loop is heard. So within each loop only a
// few may stand out at all, and no two of those may be alike.

// The detector on a fixture: a steady 1 kHz whistle in noise from 2 to
// 4 s, the same again from 10 to 12 s, and one a fifth higher from 16 to
// 18 s.
TEST(ToneContourTest, FindsWhistlesInNoiseAndKnowsOneThatReturns) {
    std::vector<double> signal(static_cast<std::size_t>(20.0 * kRate));
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < signal.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        const double t = static_cast<double>(i) / kRate;
        const double pitch = t >= 16.0 ? 1200.0 : 1000.0;
        const bool sings = (t >= 2.0 && t < 4.0) || (t >= 10.0 && t < 12.0) || (t >= 16.0 && t < 18.0);
        signal[i] = (static_cast<double>(state) / 4294967296.0 - 0.5) +
                    (sings ? 0.1 * std::sin(2.0 * std::numbers::pi * pitch * t) : 0.0);
    }
    const std::vector<ToneContour> contours = toneContours(signal, kRate, 250.0, 4000.0, 6.0);
    ASSERT_EQ(contours.size(), 3u);
    for (const ToneContour& contour : contours) {
        EXPECT_NEAR(contour.seconds(), 2.0, 0.6);
    }
    EXPECT_NEAR(contours[0].hz.front(), 1000.0, 15.0);
    EXPECT_NEAR(contours[2].hz.front(), 1200.0, 15.0);
    EXPECT_TRUE(alike(contours[0], contours[1]));
    EXPECT_FALSE(alike(contours[0], contours[2]));
}

class StormLoopTest : public ::testing::TestWithParam<const char*> {};

// "A few": the real snowstorms, winds and windstorm (0ad-data,
// openclonk-data) show 0 to 3 such whistles in one to three minutes, and
// none of these bursts.
constexpr int kFewPerLoop = 4;

TEST_P(StormLoopTest, FewWhistlesStandOutAndNoTwoAreAlike) {
    const WavFile& file = recording(GetParam());
    ASSERT_FALSE(file.samples.empty()) << file.error;
    std::vector<ToneContour> whistles;
    for (const ToneContour& contour : toneContours(file.samples, kRate, 250.0, 4000.0, 6.0)) {
        if (contour.seconds() >= 1.0) {
            whistles.push_back(contour);
        }
    }
    EXPECT_LE(static_cast<int>(whistles.size()), kFewPerLoop)
        << "whistles of a second or more standing 6 dB out of the spectrum around them";
    for (std::size_t a = 0; a < whistles.size(); ++a) {
        for (std::size_t b = a + 1; b < whistles.size(); ++b) {
            EXPECT_FALSE(alike(whistles[a], whistles[b]))
                << "the whistle at " << figure(whistles[a].startSeconds) << " s ("
                << figure(whistles[a].hz.front()) << " Hz, " << figure(whistles[a].seconds())
                << " s long) returns at " << figure(whistles[b].startSeconds) << " s";
        }
    }
    RecordProperty("whistles", static_cast<int>(whistles.size()));
}

TEST_P(StormLoopTest, FewBurstsOfHissStandOut) {
    const WavFile& file = recording(GetParam());
    ASSERT_FALSE(file.samples.empty()) << file.error;
    // The level above 2 kHz in 25 ms frames rising 6 dB over its median
    // within half a second either side.
    const TransientDetector bursts{.highPassHz = 2000.0,
                                   .frameMs = 25.0,
                                   .thresholdDb = 6.0,
                                   .baselineMs = 500.0,
                                   .refractoryMs = 1000.0};
    const double count = transientRate(file.samples, kRate, bursts) * file.seconds();
    EXPECT_LE(count, kFewPerLoop);
    RecordProperty("bursts", figure(count));
}

INSTANTIATE_TEST_SUITE_P(Storms, StormLoopTest,
                         ::testing::Values("Nature blizzard.wav", "Nature Hurricane.wav"),
                         [](const auto& info) { return testName(info.param); });


// ---------------------------------------------------------------------------
// Surf whose loop a listener could learn: a breaker that stands out of the
// others, or one that comes back alike.

// The loudest breakers of a loop may stand 6 dB above the median breaker
// this many times at most.
constexpr std::size_t kMostStandingOut = 3;
// A breaker repeated with fresh noise lies about 0.3 dB from itself (see
// BreakerAnalysisTest); the breakers of the real recordings of surf lie 2.7
// dB and more from each other.
constexpr double kLeastBreakerDistanceDb = 0.6;

struct ClosestPair {
    double distance = 1e9;
    double first = 0.0;
    double second = 0.0;
};

ClosestPair closestPair(const std::vector<Breaker>& breakers) {
    ClosestPair closest;
    for (std::size_t i = 0; i < breakers.size(); ++i) {
        for (std::size_t j = i + 1; j < breakers.size(); ++j) {
            const double distance = breakerDistance(breakers[i], breakers[j]);
            if (distance < closest.distance) {
                closest = {distance, breakers[i].seconds, breakers[j].seconds};
            }
        }
    }
    return closest;
}

class SurfTest : public ::testing::TestWithParam<const char*> {};

TEST_P(SurfTest, NoBreakerStandsOutOrComesBackAlike) {
    const WavFile& file = recording(GetParam());
    ASSERT_FALSE(file.samples.empty()) << file.error;
    const std::vector<Breaker> breakers = findBreakers(file.samples, kRate);
    ASSERT_GE(breakers.size(), static_cast<std::size_t>(file.seconds() / 10.0));
    std::vector<double> levels;
    for (const Breaker& breaker : breakers) {
        levels.push_back(breaker.levelDb);
    }
    const double median = percentile(levels, 50.0);
    std::size_t standingOut = 0;
    std::string when;
    for (const Breaker& breaker : breakers) {
        if (breaker.levelDb >= median + 6.0) {
            ++standingOut;
            when += " " + figure(breaker.seconds) + " s";
        }
    }
    EXPECT_LE(standingOut, kMostStandingOut) << "breakers 6 dB above the median one at" << when;
    const ClosestPair closest = closestPair(breakers);
    EXPECT_GE(closest.distance, kLeastBreakerDistanceDb)
        << "the breakers at " << closest.first << " s and " << closest.second << " s are alike";
    RecordProperty("breakers", figure(static_cast<double>(breakers.size())));
    RecordProperty("standing_out", figure(static_cast<double>(standingOut)));
    RecordProperty("closest_db", figure(closest.distance));
}

INSTANTIATE_TEST_SUITE_P(Waves, SurfTest,
                         ::testing::Values("Nature Waves Light.wav", "Nature Waves Heavy.wav"),
                         [](const auto& info) { return testName(info.param); });

// The measure on surf made of one breaker over and over, with fresh noise
// each time: it must find them alike, and tell them apart once their
// decays differ.
TEST(BreakerAnalysisTest, FindsCopiesAlikeAndVariedBreakersApart) {
    const auto surf = [](const std::function<double(int)>& decay) {
        std::mt19937 engine(7);
        std::normal_distribution<double> noise;
        std::vector<double> x(static_cast<std::size_t>(60.0 * kRate));
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            // Eight breakers round the loop, at 5.5 + 7.5 k s; u is the time
            // from the last one's peak, from 2 s before it.
            const double since = std::fmod(t - 3.5 + 60.0, 60.0);
            const int k = static_cast<int>(since / 7.5);
            const double u = std::fmod(since, 7.5) - 2.0;
            const double envelope =
                u < 0.0 ? std::exp(-0.5 * (u / 0.3) * (u / 0.3)) : std::exp(-u / decay(k));
            x[i] = 0.05 * (envelope + 0.03) * noise(engine);
        }
        const auto breakers = findBreakers(x, kRate);
        EXPECT_EQ(breakers.size(), 8u);
        return closestPair(breakers).distance;
    };
    const double copies = surf([](int) { return 0.8; });
    const double varied = surf([](int k) { return 0.4 + 0.15 * k; });
    EXPECT_LT(copies, kLeastBreakerDistanceDb);
    EXPECT_GT(varied, kLeastBreakerDistanceDb);
    RecordProperty("copies_db", figure(copies));
    RecordProperty("varied_db", figure(varied));
}

}  // namespace
}  // namespace lullabrook::test
