#include "assets/soundgen/Mastering.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>

namespace lullabrook {

namespace {

struct MeterDeleter {
    void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
};
using Meter = std::unique_ptr<ebur128_state, MeterDeleter>;

Meter measure(const Signal& signal, int mode) {
    Meter meter(ebur128_init(1, kSampleRate, mode));
    if (!meter || ebur128_add_frames_double(meter.get(), signal.data(), signal.size()) != EBUR128_SUCCESS) {
        throw std::runtime_error("loudness meter failed");
    }
    return meter;
}

void removeOffset(Signal& signal) {
    double sum = 0.0;
    for (double v : signal) {
        sum += v;
    }
    const double mean = sum / static_cast<double>(signal.size());
    for (double& v : signal) {
        v -= mean;
    }
}

void scale(Signal& signal, double gain) {
    for (double& v : signal) {
        v *= gain;
    }
}

// Mean of each window of 2 * half + 1 frames round the loop.
Signal circularMean(const Signal& in, std::size_t half) {
    const std::size_t n = in.size();
    const std::size_t width = 2 * half + 1;
    Signal out(n);
    double sum = 0.0;
    for (std::size_t j = 0; j < width; ++j) {
        sum += in[(n - half + j) % n];
    }
    std::size_t entering = half + 1;  // the frame that joins the window next
    std::size_t leaving = n - half;   // the frame that leaves it next
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = sum / static_cast<double>(width);
        sum += in[entering] - in[leaving];
        entering = entering + 1 == n ? 0 : entering + 1;
        leaving = leaving + 1 == n ? 0 : leaving + 1;
    }
    return out;
}

// The highest magnitude of the waveform between frame i and frame i + 1,
// looking at three points in between as well as the frames themselves:
// the reconstructed signal can rise above its samples (by up to about 3 dB
// for the sharp clicks of drops and crackles), and the playback path's
// resampling will reconstruct it. Interpolation by a Hann-windowed sinc of
// 16 taps, round the loop.
double peakBetween(const Signal& signal, std::size_t i) {
    constexpr int taps = 8;  // either side
    const std::size_t n = signal.size();
    double peak = std::max(std::fabs(signal[i]), std::fabs(signal[(i + 1) % n]));
    for (int quarter = 1; quarter < 4; ++quarter) {
        const double offset = quarter / 4.0;
        double value = 0.0;
        for (int k = -taps + 1; k <= taps; ++k) {
            const double x = offset - k;  // distance from frame i + k, in frames
            const double sinc = std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
            const double window = 0.5 + 0.5 * std::cos(std::numbers::pi * x / taps);
            value += signal[(i + n - taps + static_cast<std::size_t>(k + taps)) % n] * sinc * window;
        }
        peak = std::max(peak, std::fabs(value));
    }
    return peak;
}

}  // namespace

Mastering::Mastering(double targetLufs, double ceilingDb)
    : m_target(targetLufs), m_ceiling(std::pow(10.0, ceilingDb / 20.0)) {}

double Mastering::loudness(const Signal& signal) {
    const Meter meter = measure(signal, EBUR128_MODE_I);
    double lufs = 0.0;
    ebur128_loudness_global(meter.get(), &lufs);
    return lufs;
}

Signal Mastering::limit(Signal& signal) const {
    // The gain each frame needs, spread as a minimum over 5 ms either side,
    // then averaged over 2.5 ms either side: the average of values that are
    // each at most the need of the middle frame is itself at most that need,
    // so no frame ends above the ceiling, and the gain moves in ramps of a
    // few milliseconds instead of steps.
    constexpr std::size_t hold = kSampleRate * 5 / 1000;
    const std::size_t n = signal.size();
    Signal gain(n, 1.0);
    for (std::size_t i = 0; i < n; ++i) {
        // Between two frames well under the ceiling the waveform cannot
        // reach it; only the others are looked at closely.
        if (std::max(std::fabs(signal[i]), std::fabs(signal[(i + 1) % n])) <= 0.5 * m_ceiling) {
            continue;
        }
        const double magnitude = peakBetween(signal, i);
        if (magnitude <= m_ceiling) {
            continue;
        }
        const double need = m_ceiling / magnitude;
        std::size_t frame = (i + n - hold) % n;
        for (std::size_t j = 0; j <= 2 * hold; ++j) {
            gain[frame] = std::min(gain[frame], need);
            frame = frame + 1 == n ? 0 : frame + 1;
        }
    }
    Signal smooth = circularMean(gain, hold / 2);
    for (std::size_t i = 0; i < n; ++i) {
        signal[i] *= smooth[i];
    }
    return smooth;
}

std::vector<std::int16_t> Mastering::finish(Signal signal, MasteringReport* report) const {
    // Each round sets the loudness and then limits, which takes a little
    // loudness away again; a few rounds settle within a few hundredths of
    // a LU. The gain of all rounds is kept for the report.
    Signal totalGain(signal.size(), 1.0);
    for (int round = 0; round < 8; ++round) {
        removeOffset(signal);
        const double now = loudness(signal);
        if (!std::isfinite(now)) {
            throw std::runtime_error("silent recording");
        }
        if (round > 0 && std::fabs(now - m_target) < 0.02) {
            break;
        }
        scale(signal, std::pow(10.0, (m_target - now) / 20.0));
        const Signal gain = limit(signal);
        for (std::size_t i = 0; i < gain.size(); ++i) {
            totalGain[i] *= gain[i];
        }
    }

    std::vector<std::int16_t> samples(signal.size());
    for (std::size_t i = 0; i < signal.size(); ++i) {
        const long value = std::lround(signal[i] * 32768.0);
        samples[i] = static_cast<std::int16_t>(std::clamp(value, -32768L, 32767L));
    }

    // The figures of the report cost a second pass through the meter with
    // four-fold oversampling for the true peak, so they are only measured
    // when asked for.
    if (report != nullptr) {
        Signal rounded(samples.size());
        double sum = 0.0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            rounded[i] = samples[i] / 32768.0;
            sum += rounded[i];
        }
        const Meter meter =
            measure(rounded, EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_TRUE_PEAK);
        double peak = 0.0;
        double truePeak = 0.0;
        ebur128_loudness_global(meter.get(), &report->loudness);
        ebur128_sample_peak(meter.get(), 0, &peak);
        ebur128_true_peak(meter.get(), 0, &truePeak);
        report->samplePeakDb = 20.0 * std::log10(peak);
        report->truePeakDb = 20.0 * std::log10(truePeak);
        report->offset = sum / static_cast<double>(samples.size());
        const double deepest = *std::min_element(totalGain.begin(), totalGain.end());
        report->deepestCutDb = -20.0 * std::log10(deepest);
        const auto limited =
            std::count_if(totalGain.begin(), totalGain.end(), [](double g) { return g < 0.9886; });
        report->limitedShare = static_cast<double>(limited) / static_cast<double>(totalGain.size());
    }
    return samples;
}

}  // namespace lullabrook
