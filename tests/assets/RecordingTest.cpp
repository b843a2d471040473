// Measures the recordings that the build wrote into the application folder:
// their format and length, loudness, peaks and offset, the seam where each
// loop comes round, the spectra of the coloured noises, and descriptors that
// tell the nature sounds apart.

#include "SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <string>

namespace lullabrook::analysis {
namespace {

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
    // The real recordings of surf break every 5.8 to 7.0 s by this measure
    // (a beach, waves crashing, waves on rocks); heavy surf has the longer
    // period of the two.
    {"LightWavesBreakEverySixToSevenSeconds", "Nature Waves Light.wav", "mean swell period, s",
     [](const auto& x) { return swellPeriod(x, kRate, 2.5); }, 5.8, 7.2},
    {"HeavyWavesBreakEverySevenToEightAndAHalfSeconds", "Nature Waves Heavy.wav", "mean swell period, s",
     [](const auto& x) { return swellPeriod(x, kRate, 2.5); }, 7.2, 8.5},
    // A breaker swells and ebbs across the whole spectrum: in the real
    // recordings of surf the level below 400 Hz and the level above 2 kHz
    // go together (correlation 0.82 to 0.93), in steady noise they do not.
    {"LightWavesBreakAcrossTheSpectrum", "Nature Waves Light.wav",
     "correlation of the levels below 400 Hz and above 2 kHz",
     [](const auto& x) { return bandLevelCorrelation(x, kRate, 400.0, 2000.0); }, 0.7, 1.0},
    {"HeavyWavesBreakAcrossTheSpectrum", "Nature Waves Heavy.wav",
     "correlation of the levels below 400 Hz and above 2 kHz",
     [](const auto& x) { return bandLevelCorrelation(x, kRate, 400.0, 2000.0); }, 0.7, 1.0},
    {"LightRainFallsInDistinctDrops", "Nature Rain Light.wav", "distinct drops per second",
     [](const auto& x) { return transientRate(x, kRate, kDropDetector); }, 20.0, 150.0},
    {"LightRainIsSparse", "Nature Rain Light.wav", "kurtosis above 2 kHz",
     [](const auto& x) { return kurtosis(x, kRate, 2000.0); }, 15.0, 1e9},
    {"HeavyRainIsDense", "Nature rain heavy.wav", "kurtosis above 2 kHz",
     [](const auto& x) { return kurtosis(x, kRate, 2000.0); }, 3.0, 8.0},
    {"HeavyRainRoars", "Nature rain heavy.wav", "share of power 100 to 300 Hz",
     [](const auto& x) { return share(x, 100.0, 300.0); }, 0.1, 1.0},
    {"StreamBubblesRing", "Nature stream.wav", "spectral flatness 500 Hz to 4 kHz",
     [](const auto& x) { return spectralFlatness(x, kRate, 500.0, 4000.0); }, 0.0, 0.3},
    {"WaterfallHasALowBody", "Nature Waterfall.wav", "share of power 40 to 400 Hz",
     [](const auto& x) { return share(x, 40.0, 400.0); }, 0.4, 1.0},
    {"WaterfallIsSteady", "Nature Waterfall.wav", "level spread of 0.4 s frames, dB",
     [](const auto& x) { return levelSpreadDb(x, kRate, 0.4); }, 0.0, 3.0},
    {"FireCracklesAFewTimesASecond", "Nature fire.wav", "crackles per second",
     [](const auto& x) { return transientRate(x, kRate, kCrackleDetector); }, 1.0, 10.0},
    {"BlizzardCarriesSnow", "Nature blizzard.wav", "share of power above 4 kHz",
     [](const auto& x) { return share(x, 4000.0, 11025.0); }, 0.05, 1.0},
    {"BlizzardGusts", "Nature blizzard.wav", "level spread of 0.4 s frames, dB",
     [](const auto& x) { return levelSpreadDb(x, kRate, 0.4); }, 5.0, 20.0},
    {"BlizzardWhistlesMoveWithTheWind", "Nature blizzard.wav", "level-brightness correlation below 2 kHz",
     [](const auto& x) { return brightnessLevelCorrelation(x, kRate, 2000.0); }, 0.5, 1.0},
    {"HurricaneIsLow", "Nature Hurricane.wav", "share of power below 200 Hz",
     [](const auto& x) { return share(x, 20.0, 200.0); }, 0.2, 1.0},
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
    {"PinkNoiseHasNoSwells", "LightWavesBreakEverySixToSevenSeconds", "Noise Pink.wav"},
    {"PinkNoiseDoesNotSwellAcrossTheSpectrum", "LightWavesBreakAcrossTheSpectrum", "Noise Pink.wav"},
    {"HeavyRainHasNoDistinctDrops", "LightRainFallsInDistinctDrops", "Nature rain heavy.wav"},
    {"LightRainIsNotDense", "HeavyRainIsDense", "Nature Rain Light.wav"},
    {"WhiteNoiseDoesNotRing", "StreamBubblesRing", "Noise White.wav"},
    {"HurricaneIsNotSteady", "WaterfallIsSteady", "Nature Hurricane.wav"},
    {"WaterfallDoesNotCrackle", "FireCracklesAFewTimesASecond", "Nature Waterfall.wav"},
    {"HurricaneCarriesNoSnow", "BlizzardCarriesSnow", "Nature Hurricane.wav"},
    {"BlizzardIsNotLow", "HurricaneIsLow", "Nature blizzard.wav"},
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
}  // namespace lullabrook::analysis
