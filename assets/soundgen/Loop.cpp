#include "assets/soundgen/Loop.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <stdexcept>

namespace lullabrook {

namespace {

// Plans of the inverse real transform, one per length. FFTW's planner is not
// thread-safe but executing a plan is, so the plans are made under a lock
// and kept until the generator ends. FFTW_ESTIMATE picks the algorithm by
// counting operations rather than by timing, and FFTW_NO_SIMD keeps it from
// choosing code by the processor's vector units: the same plan, and so the
// same bits, on every machine.
class PlanCache {
public:
    PlanCache() = default;
    PlanCache(const PlanCache&) = delete;
    PlanCache& operator=(const PlanCache&) = delete;
    ~PlanCache() {
        for (auto& entry : m_plans) {
            fftw_destroy_plan(entry.second);
        }
        fftw_cleanup();
    }

    fftw_plan inverse(std::size_t length) {
        const std::lock_guard lock(m_mutex);
        auto& plan = m_plans[length];
        if (plan == nullptr) {
            const std::size_t bins = length / 2 + 1;
            fftw_complex* spectrum = fftw_alloc_complex(bins);
            double* samples = fftw_alloc_real(length);
            plan = fftw_plan_dft_c2r_1d(static_cast<int>(length), spectrum, samples,
                                        FFTW_ESTIMATE | FFTW_NO_SIMD | FFTW_DESTROY_INPUT);
            fftw_free(samples);
            fftw_free(spectrum);
            if (plan == nullptr) {
                throw std::runtime_error("no FFT plan for this loop length");
            }
        }
        return plan;
    }

private:
    std::mutex m_mutex;
    std::map<std::size_t, fftw_plan> m_plans;
};

fftw_plan inversePlan(std::size_t length) {
    static PlanCache cache;
    return cache.inverse(length);
}

struct FftwFree {
    void operator()(void* p) const { fftw_free(p); }
};

// Periodic noise of the given length at the given rate, scaled to an RMS of 1.
Signal synthesise(std::size_t length, double rate, Random& rng,
                  const std::function<double(double)>& amplitude) {
    const std::size_t bins = length / 2 + 1;
    std::unique_ptr<fftw_complex[], FftwFree> spectrum(fftw_alloc_complex(bins));
    std::unique_ptr<double[], FftwFree> samples(fftw_alloc_real(length));
    spectrum[0][0] = 0.0;  // no offset
    spectrum[0][1] = 0.0;
    for (std::size_t k = 1; k < bins; ++k) {
        const double magnitude = amplitude(static_cast<double>(k) * rate / static_cast<double>(length));
        // A random direction: a point drawn evenly in the unit disc (by
        // rejection from the square round it), scaled onto the circle.
        double x = 0.0;
        double y = 0.0;
        double radius2 = 0.0;
        do {
            x = 2.0 * rng.uniform() - 1.0;
            y = 2.0 * rng.uniform() - 1.0;
            radius2 = x * x + y * y;
        } while (radius2 > 1.0 || radius2 < 1e-12);
        const double scale = magnitude / std::sqrt(radius2);
        spectrum[k][0] = x * scale;
        spectrum[k][1] = y * scale;
    }
    if (length % 2 == 0) {
        // The bin at half the rate of an even length is real.
        spectrum[bins - 1][0] = std::hypot(spectrum[bins - 1][0], spectrum[bins - 1][1]);
        spectrum[bins - 1][1] = 0.0;
    }
    fftw_execute_dft_c2r(inversePlan(length), spectrum.get(), samples.get());

    Signal out(samples.get(), samples.get() + length);
    double energy = 0.0;
    for (double v : out) {
        energy += v * v;
    }
    if (energy > 0.0) {
        const double scale = 1.0 / std::sqrt(energy / static_cast<double>(length));
        for (double& v : out) {
            v *= scale;
        }
    }
    return out;
}

// Control signals are made at the recording rate divided by one of these
// factors, the largest that leaves at least eight control steps per cycle
// of the fastest component (22050 / 210 = 105 Hz for a slow wandering of a
// few hertz). Each divides 22050, so a whole number of seconds is always a
// whole number of control steps.
constexpr std::size_t kControlDecimations[] = {210, 105, 42, 21, 10, 5, 1};

}  // namespace

Loop::Loop(std::size_t frames) : m_frames(frames) {
    if (frames < 4 * kControlDecimations[0]) {
        throw std::invalid_argument("loop too short");
    }
}

Signal Loop::shapedNoise(Random& rng, const std::function<double(double)>& amplitude) const {
    return synthesise(m_frames, kSampleRate, rng, amplitude);
}

Signal Loop::whiteNoise(Random& rng) const {
    Signal out(m_frames);
    for (double& v : out) {
        v = std::sqrt(3.0) * (2.0 * rng.uniform() - 1.0);
    }
    return out;
}

Signal Loop::modulator(Random& rng, double lowHz, double highHz) const {
    const auto band = [lowHz, highHz](double f) {
        return f >= lowHz && f <= highHz ? 1.0 / std::sqrt(f) : 0.0;
    };
    std::size_t decimation = 1;
    for (const std::size_t candidate : kControlDecimations) {
        if (m_frames % candidate == 0 && kSampleRate / static_cast<double>(candidate) >= 8.0 * highHz) {
            decimation = candidate;
            break;
        }
    }
    const std::size_t steps = m_frames / decimation;
    Signal control =
        synthesise(steps, static_cast<double>(kSampleRate) / static_cast<double>(decimation), rng, band);
    if (decimation == 1) {
        return control;
    }
    // Catmull-Rom interpolation round the loop: smooth, and it passes
    // through every control value.
    Signal out(m_frames);
    for (std::size_t step = 0; step < steps; ++step) {
        const double p0 = control[(step + steps - 1) % steps];
        const double p1 = control[step];
        const double p2 = control[(step + 1) % steps];
        const double p3 = control[(step + 2) % steps];
        for (std::size_t j = 0; j < decimation; ++j) {
            const double t = static_cast<double>(j) / static_cast<double>(decimation);
            out[step * decimation + j] =
                p1 +
                0.5 * t *
                    (p2 - p0 + t * (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3 + t * (3.0 * (p1 - p2) + p3 - p0)));
        }
    }
    return out;
}

std::vector<std::size_t> Loop::poissonEvents(Random& rng, double peakRate,
                                             const std::function<double(std::size_t)>& share) const {
    std::vector<std::size_t> events;
    if (peakRate <= 0.0) {
        return events;
    }
    events.reserve(static_cast<std::size_t>(peakRate * seconds() * 1.1) + 16);
    const double meanGap = kSampleRate / peakRate;  // frames
    double t = rng.exponential(meanGap);
    while (t < static_cast<double>(m_frames)) {
        const auto frame = static_cast<std::size_t>(t);
        // Thinning: an event of the peak-rate process is kept with the
        // probability of the momentary share.
        if (rng.uniform() < share(frame)) {
            events.push_back(frame);
        }
        t += rng.exponential(meanGap);
    }
    return events;
}

std::vector<std::size_t> Loop::poissonEvents(Random& rng, double rate) const {
    return poissonEvents(rng, rate, [](std::size_t) { return 1.0; });
}

std::vector<double> Loop::jitteredEvents(Random& rng, double minGap, double maxGap) const {
    const double total = seconds();
    const auto count =
        std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(total / (0.5 * (minGap + maxGap)))));
    std::vector<double> gaps(count);
    // Draw until the scaled gaps all stay inside the range; a few tries at
    // most, since scaling moves the sum of many draws only a little.
    for (int attempt = 0;; ++attempt) {
        double sum = 0.0;
        for (double& gap : gaps) {
            gap = rng.uniform(minGap, maxGap);
            sum += gap;
        }
        const double scale = total / sum;
        bool inside = true;
        for (double& gap : gaps) {
            gap *= scale;
            inside = inside && gap >= minGap && gap <= maxGap;
        }
        if (inside || attempt == 100) {
            break;
        }
    }
    std::vector<double> times;
    times.reserve(count);
    double t = rng.uniform(0.0, gaps[0]);
    for (double gap : gaps) {
        times.push_back(std::fmod(t, total));
        t += gap;
    }
    std::sort(times.begin(), times.end());
    return times;
}

}  // namespace lullabrook
