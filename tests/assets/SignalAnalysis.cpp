/*
 * Turns a recorded mono signal into figures a test can compare with limits. readWav supplies the
 * samples, and most measurements take that vector with its rate, while welchSpectrum reduces it
 * once to a power spectrum for bandMean, bandShare and spectralSlope to share. HighPass and
 * FramePower are the common building blocks, created afresh inside each measurement, so no filter
 * or transform state passes between calls. Much of the code treats the signal as a loop and lets
 * its index wrap from the end to the start. findBreakers and toneContours return objects that
 * breakerDistance and alike then compare in pairs.
 */
#include "tests/assets/SignalAnalysis.h"

#include <ebur128.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <numbers>
#include <numeric>
#include <utility>

namespace lullabrook::analysis {

namespace {

// Built byte by byte, so neither the host's byte order nor the pointer's alignment matters: the
// bytes 0x34 0x12 give 0x1234.
std::uint32_t le16(const unsigned char* p) {
    return p[0] | (p[1] << 8);
}
std::uint32_t le32(const unsigned char* p) {
    // le16 already returns an unsigned 32-bit value, so shifting the upper half by 16 cannot
    // overflow a signed int when the top bit is set.
    return le16(p) | (le16(p + 2) << 16);
}

// A second-order high-pass section (bilinear transform of the analogue
// prototype with the given Q).
class HighPass {
public:
    // Every coefficient is divided by a0, which spares process a division. The three b values sum
    // to zero, so a constant input settles to zero output. The gain at the corner equals q, and
    // cornerHz has to lie below half the rate.
    HighPass(double cornerHz, double q, double rate) {
        const double w = 2.0 * std::numbers::pi * cornerHz / rate;
        const double alpha = std::sin(w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        m_b0 = (1.0 + std::cos(w)) / 2.0 / a0;
        m_b1 = -(1.0 + std::cos(w)) / a0;
        m_b2 = m_b0;
        m_a1 = -2.0 * std::cos(w) / a0;
        m_a2 = (1.0 - alpha) / a0;
    }

    double process(double x) {
        // Transposed direct form II. m_s1 must be updated before m_s2 because it needs the value
        // m_s2 had after the previous sample. Samples have to arrive in time order, as the two
        // states carry the filter's past.
        const double y = m_b0 * x + m_s1;
        m_s1 = m_b1 * x - m_a1 * y + m_s2;
        m_s2 = m_b2 * x - m_a2 * y;
        return y;
    }

private:
    double m_b0, m_b1, m_b2, m_a1, m_a2;
    double m_s1 = 0.0;
    double m_s2 = 0.0;
};

// Butterworth high-pass of order 2 * qs.size() as a cascade of sections.
std::vector<double> highPass(const std::vector<double>& in, double cornerHz, double rate,
                             std::vector<double> qs) {
    // The sections start from rest, so the first outputs contain the filter's settling;
    // seamFigures runs a whole copy of the signal through to get past it.
    std::vector<HighPass> sections;
    for (double q : qs) {
        sections.emplace_back(cornerHz, q, rate);
    }
    std::vector<double> out(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        double v = in[i];
        for (auto& section : sections) {
            // Each section filters the previous one's output, so the gains multiply and the slopes
            // add up.
            v = section.process(v);
        }
        out[i] = v;
    }
    return out;
}

const std::vector<double> kButterworth2 = {0.7071067811865476};
// The product of the three values is 0.7071, so the sixth-order cascade is 3 dB down at its
// corner, just like the single section above.
const std::vector<double> kButterworth6 = {0.5176380902050415, 0.7071067811865476, 1.9318516525781366};

double toDb(double power) {
    // The floor keeps silence finite: a power of 0 gives -300 dB instead of minus infinity, which
    // would spoil later means and differences. A power of 0.01 gives -20 dB.
    return 10.0 * std::log10(std::max(power, 1e-30));
}

// Power spectrum of one frame through a Hann window.
class FramePower {
public:
    // The spectrum of real input is symmetric, so size / 2 + 1 bins hold it all. The plan is tied
    // to these two buffers and must be made after them. FFTW's planner is not thread-safe, so
    // objects of this class should not be created or destroyed on several threads at once.
    explicit FramePower(std::size_t size)
        : m_size(size), m_in(fftw_alloc_real(size)), m_out(fftw_alloc_complex(size / 2 + 1)), m_window(size) {
        m_plan = fftw_plan_dft_r2c_1d(static_cast<int>(size), m_in, m_out, FFTW_ESTIMATE);
        for (std::size_t i = 0; i < size; ++i) {
            // Dividing by size rather than size - 1 makes the window periodic, so copies shifted
            // by half a frame add up to a constant. For size 4 the weights are 0, 0.5, 1, 0.5.
            m_window[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                               static_cast<double>(size));
        }
    }
    ~FramePower() {
        // The plan refers to both buffers, so it goes first.
        fftw_destroy_plan(m_plan);
        fftw_free(m_out);
        fftw_free(m_in);
    }
    // The object owns raw FFTW memory and a plan; a copy would release them a second time.
    FramePower(const FramePower&) = delete;
    FramePower& operator=(const FramePower&) = delete;

    // Adds the frame's power per bin into power.
    void accumulate(const double* frame, std::vector<double>& power) {
        for (std::size_t i = 0; i < m_size; ++i) {
            // The plan reads from m_in, so the frame is copied there and the caller's samples stay
            // untouched. The frame must have m_size readable samples.
            m_in[i] = frame[i] * m_window[i];
        }
        fftw_execute(m_plan);
        for (std::size_t k = 0; k <= m_size / 2; ++k) {
            // Adds to what is there, so a caller wanting one frame alone has to clear power first,
            // and power needs size / 2 + 1 entries. The values are not scaled by frame size, so
            // compare them only between spectra of equal size.
            power[k] += m_out[k][0] * m_out[k][0] + m_out[k][1] * m_out[k][1];
        }
    }

private:
    std::size_t m_size;
    double* m_in;
    fftw_complex* m_out;
    std::vector<double> m_window;
    fftw_plan m_plan;
};

}  // namespace

// Failures are reported through the error text of the returned value, not by an exception, so
// callers check it before using the samples. Header fields are filled for other formats too, but
// samples are decoded only from 16-bit mono with format tag 1, which is PCM.
WavFile readWav(const std::string& path) {
    WavFile wav;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        wav.error = "cannot open " + path;
        return wav;
    }
    // The extra parentheses round the first argument stop the line from being parsed as a function
    // declaration. Stream buffer iterators deliver each byte, whitespace included.
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
    // The length test comes first, so the slices below it stay inside the buffer.
    if (bytes.size() < 12 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF" ||
        std::string(bytes.begin() + 8, bytes.begin() + 12) != "WAVE") {
        wav.error = "not a RIFF WAVE file";
        return wav;
    }
    // The RIFF size leaves out the identifier and the size field itself: a file of 1044 bytes must
    // state 1036.
    if (le32(&bytes[4]) != bytes.size() - 8) {
        wav.error = "RIFF size does not match the file";
        return wav;
    }
    bool haveFormat = false;
    std::size_t at = 12;
    // A chunk needs its full 8-byte header to be read; a shorter remainder ends the walk.
    while (at + 8 <= bytes.size()) {
        const std::string id(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             bytes.begin() + static_cast<std::ptrdiff_t>(at + 4));
        const std::size_t size = le32(&bytes[at + 4]);
        const std::size_t body = at + 8;
        // Checked before the body is touched, so the reads below stay inside the buffer.
        if (body + size > bytes.size()) {
            wav.error = "chunk " + id + " runs past the end";
            return wav;
        }
        // The fields read here end at byte 16 of the body. A longer format chunk is accepted, and
        // its extra bytes are skipped by the advance at the end of the loop.
        if (id == "fmt " && size >= 16) {
            wav.formatTag = static_cast<std::uint16_t>(le16(&bytes[body]));
            wav.channels = static_cast<std::uint16_t>(le16(&bytes[body + 2]));
            wav.sampleRate = le32(&bytes[body + 4]);
            wav.byteRate = le32(&bytes[body + 8]);
            wav.blockAlign = static_cast<std::uint16_t>(le16(&bytes[body + 12]));
            wav.bitsPerSample = static_cast<std::uint16_t>(le16(&bytes[body + 14]));
            haveFormat = true;
        } else if (id == "data") {
            // The format decides how the data is decoded, so it has to come earlier in the file.
            if (!haveFormat) {
                wav.error = "data before format";
                return wav;
            }
            if (wav.formatTag == 1 && wav.channels == 1 && wav.bitsPerSample == 16) {
                wav.samples.resize(size / 2);
                for (std::size_t i = 0; i < wav.samples.size(); ++i) {
                    // The cast to a signed 16-bit value restores the sign: 0x8000 becomes -32768
                    // and so -1.0, while the largest value, 32767, stays just under 1.0.
                    const auto value = static_cast<std::int16_t>(le16(&bytes[body + 2 * i]));
                    wav.samples[i] = value / 32768.0;
                }
            }
        }
        // Chunks are padded to an even length, but the size field does not count the padding: a
        // body of 5 bytes is followed by a step of 6.
        at = body + size + (size & 1);
    }
    if (!haveFormat) {
        wav.error = "no format chunk";
    }
    return wav;
}

std::vector<double> welchSpectrum(const std::vector<double>& signal, std::size_t fftSize) {
    std::vector<double> power(fftSize / 2 + 1, 0.0);
    // Returning zeros here guarantees at least one frame below, so the division by frames is
    // valid.
    if (signal.size() < fftSize) {
        return power;
    }
    FramePower frame(fftSize);
    std::size_t frames = 0;
    // Frames overlap by half, which makes up for the samples the window fades out at the edges of
    // each frame. With 4096 samples and fftSize 2048 the starts are 0, 1024 and 2048. Samples that
    // do not fill a last frame are left out.
    for (std::size_t start = 0; start + fftSize <= signal.size(); start += fftSize / 2) {
        frame.accumulate(&signal[start], power);
        ++frames;
    }
    for (double& p : power) {
        p /= static_cast<double>(frames);
    }
    return power;
}

double bandMean(const std::vector<double>& psd, double rate, double lowHz, double highHz) {
    // The spectrum has fftSize / 2 + 1 entries, so this equals rate / fftSize: 1025 entries at
    // 48000 Hz give 23.4375 Hz per bin.
    const double binHz = rate / (2.0 * static_cast<double>(psd.size() - 1));
    double sum = 0.0;
    std::size_t count = 0;
    for (std::size_t k = 1; k < psd.size(); ++k) {
        const double f = static_cast<double>(k) * binHz;
        // The upper edge is excluded, so adjoining bands do not share a bin. Bin 0, the constant
        // part, is skipped by the loop.
        if (f >= lowHz && f < highHz) {
            sum += psd[k];
            ++count;
        }
    }
    // A band too narrow to contain a bin yields 0, which toDb turns into -300 dB.
    return count == 0 ? 0.0 : sum / static_cast<double>(count);
}

double bandShare(const std::vector<double>& psd, double rate, double lowHz, double highHz) {
    const double binHz = rate / (2.0 * static_cast<double>(psd.size() - 1));
    double band = 0.0;
    double total = 0.0;
    for (std::size_t k = 1; k < psd.size(); ++k) {
        const double f = static_cast<double>(k) * binHz;
        // The total runs over the whole spectrum except bin 0, so an offset in the signal does not
        // dilute the share.
        total += psd[k];
        if (f >= lowHz && f < highHz) {
            band += psd[k];
        }
    }
    return total > 0.0 ? band / total : 0.0;
}

// Ordinary least squares. x and y must be of equal length and not empty.
Line fitLine(const std::vector<double>& x, const std::vector<double>& y) {
    const double n = static_cast<double>(x.size());
    const double mx = std::accumulate(x.begin(), x.end(), 0.0) / n;
    const double my = std::accumulate(y.begin(), y.end(), 0.0) / n;
    double sxy = 0.0;
    double sxx = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
    }
    Line line;
    // If the x values are all the same, the slope is taken as 0 and the line runs level through
    // the mean of y.
    line.slope = sxx > 0.0 ? sxy / sxx : 0.0;
    line.intercept = my - line.slope * mx;
    return line;
}

std::vector<double> thirdOctaveCentres(double lowHz, double highHz) {
    std::vector<double> centres;
    for (int k = -30; k <= 30; ++k) {
        // Exact centres counted from 1000 Hz: k = -3 gives 500 Hz and k = 1 gives about 1259.9 Hz.
        // The 1 % slack below lets callers use rounded limits, so a highHz of 1250 still includes
        // 1259.9.
        const double f = 1000.0 * std::exp2(k / 3.0);
        if (f >= lowHz * 0.99 && f <= highHz * 1.01) {
            centres.push_back(f);
        }
    }
    return centres;
}

// Fits a line to third-octave levels in one range, then reports how far the bands of a second,
// possibly wider, range lie from it. The x axis is log2 of frequency, so the slope is in dB per
// octave. Because bandMean averages per bin instead of summing, white noise gives about 0 and pink
// noise about -3.
SlopeFit spectralSlope(const std::vector<double>& psd, double rate, double fitLowHz, double fitHighHz,
                       double bandsLowHz, double bandsHighHz) {
    SlopeFit fit;
    std::vector<double> x;
    std::vector<double> y;
    // A sixth of an octave, so the edges of neighbouring bands meet: the band at 1000 Hz runs from
    // about 891 to 1122 Hz.
    const double halfBand = std::exp2(1.0 / 6.0);
    for (double centre : thirdOctaveCentres(fitLowHz, fitHighHz)) {
        x.push_back(std::log2(centre));
        y.push_back(toDb(bandMean(psd, rate, centre / halfBand, centre * halfBand)));
    }
    fit.line = fitLine(x, y);
    for (double centre : thirdOctaveCentres(bandsLowHz, bandsHighHz)) {
        fit.centres.push_back(centre);
        const double level = toDb(bandMean(psd, rate, centre / halfBand, centre * halfBand));
        fit.deviations.push_back(level - fit.line.at(std::log2(centre)));
    }
    return fit;
}

// The values are taken by copy because nth_element reorders them.
double percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0.0;
    }
    // Nearest rank, without interpolation: for 10 values and p = 90 the rank is 9 and the index 8,
    // the second largest. Rank 0 is mapped to the smallest value, and the index is capped at the
    // largest.
    const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(values.size())));
    const std::size_t index = std::min(values.size() - 1, rank == 0 ? 0 : rank - 1);
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index), values.end());
    return values[index];
}

// Compares the join between the loop's end and start with what is usual inside the signal, by
// sample step and by high-frequency energy. The signal must be longer than the 2 ms window, since
// the index arithmetic is unsigned.
SeamFigures seamFigures(const std::vector<double>& signal, double rate) {
    SeamFigures figures;
    const std::size_t n = signal.size();
    std::vector<double> jumps(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        jumps[i] = std::fabs(signal[i + 1] - signal[i]);
    }
    // The step heard when playback goes from the last sample back to the first. It is not part of
    // jumps, so it does not affect its own yardstick.
    figures.jump = std::fabs(signal.front() - signal.back());
    figures.jumpPercentile = percentile(std::move(jumps), 99.9);

    // The file twice in a row, high-passed at a quarter of the rate. The
    // first copy only settles the filter; windows are taken from the second
    // copy, and the seam's window is centred on the join.
    std::vector<double> twice(signal);
    twice.insert(twice.end(), signal.begin(), signal.end());
    const std::vector<double> high = highPass(twice, rate / 4.0, rate, kButterworth6);
    const auto window = static_cast<std::size_t>(std::lround(0.002 * rate));
    // prefix[i] is the sum of the first i squares, hence the one extra entry. Any window's energy
    // then costs one subtraction, which matters because a window is taken at nearly every sample.
    std::vector<double> prefix(2 * n + 1, 0.0);
    for (std::size_t i = 0; i < 2 * n; ++i) {
        prefix[i + 1] = prefix[i] + high[i] * high[i];
    }
    const auto energy = [&](std::size_t start) { return prefix[start + window] - prefix[start]; };
    // At 48000 Hz the window is 96 samples, so this one covers 48 samples on each side of the join
    // at n.
    figures.seamEnergy = energy(n - window / 2);
    std::vector<double> energies;
    energies.reserve(n);
    // These windows lie wholly inside the second copy, so none of them crosses the join.
    for (std::size_t start = n; start + window <= 2 * n; ++start) {
        energies.push_back(energy(start));
    }
    figures.energyPercentile = percentile(std::move(energies), 99.99);
    return figures;
}

double integratedLoudness(const std::vector<double>& signal, double rate) {
    // One channel, so a frame is one sample. EBUR128_MODE_I has to be requested here for the gated
    // global loudness to be available below.
    ebur128_state* meter = ebur128_init(1, static_cast<unsigned long>(rate), EBUR128_MODE_I);
    ebur128_add_frames_double(meter, signal.data(), signal.size());
    double lufs = 0.0;
    ebur128_loudness_global(meter, &lufs);
    ebur128_destroy(&meter);
    return lufs;
}

double samplePeakDb(const std::vector<double>& signal) {
    double peak = 0.0;
    for (double v : signal) {
        peak = std::max(peak, std::fabs(v));
    }
    // The factor is 20 because this is an amplitude, not a power as in toDb: a peak of 0.5 gives
    // about -6 dB. The floor limits silence to -240 dB. Peaks between samples are not estimated.
    return 20.0 * std::log10(std::max(peak, 1e-12));
}

double mean(const std::vector<double>& signal) {
    // The signal must not be empty. bandLevelCorrelation also uses this for its lists of levels.
    return std::accumulate(signal.begin(), signal.end(), 0.0) / static_cast<double>(signal.size());
}

std::vector<double> frameLevelsDb(const std::vector<double>& signal, std::size_t frameLength) {
    std::vector<double> levels;
    // Frames do not overlap, and an incomplete last frame is dropped: 2500 samples in frames of
    // 1000 give two levels. frameLength must be at least 1 for the loop to advance.
    for (std::size_t start = 0; start + frameLength <= signal.size(); start += frameLength) {
        double energy = 0.0;
        for (std::size_t i = start; i < start + frameLength; ++i) {
            energy += signal[i] * signal[i];
        }
        levels.push_back(toDb(energy / static_cast<double>(frameLength)));
    }
    return levels;
}

double levelSpreadDb(const std::vector<double>& signal, double rate, double frameSeconds) {
    const auto levels = frameLevelsDb(signal, static_cast<std::size_t>(frameSeconds * rate));
    // percentile works on its own copy, so the same list serves twice. With 10 levels this is the
    // ninth smallest minus the smallest; the extremes of a longer signal hardly affect it.
    return percentile(levels, 90.0) - percentile(levels, 10.0);
}

// Counts runs of frames that stand at least thresholdDb above the median of their surroundings. A
// running median follows slow swells but is barely moved by short events.
std::size_t burstsAboveRunningMedian(const std::vector<double>& signal, double rate, double frameSeconds,
                                     double medianSeconds, double thresholdDb) {
    const auto levels = frameLevelsDb(signal, static_cast<std::size_t>(frameSeconds * rate));
    const std::size_t m = levels.size();
    // The cap keeps the window no longer than the loop, so no frame enters a median twice: 100
    // frames allow at most 49 on each side.
    const auto half = std::min((m - 1) / 2, static_cast<std::size_t>(medianSeconds / frameSeconds));
    std::vector<double> window(2 * half + 1);
    std::size_t bursts = 0;
    bool previousAbove = false;
    bool firstAbove = false;
    for (std::size_t i = 0; i < m; ++i) {
        for (std::size_t j = 0; j < window.size(); ++j) {
            // m is added before half is subtracted so that the unsigned index cannot wrap below
            // zero: with m = 100 and half = 49, frame 0 starts its window at frame 51.
            window[j] = levels[(i + m + j - half) % m];
        }
        std::nth_element(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(half), window.end());
        const bool above = levels[i] >= window[half] + thresholdDb;
        // Only the first frame of a run counts, whatever the run's length.
        if (above && !previousAbove) {
            ++bursts;
        }
        if (i == 0) {
            firstAbove = above;
        }
        previousAbove = above;
    }
    // A run across the end of the loop goes on at the start: one burst.
    if (bursts > 1 && firstAbove && previousAbove) {
        // With a single burst nothing is taken off, so a run that touches both ends of the loop
        // still counts as one.
        --bursts;
    }
    return bursts;
}

namespace {

// Box mean over 2 * half + 1 values round the loop.
std::vector<double> smoothRound(const std::vector<double>& values, std::size_t half) {
    const std::size_t m = values.size();
    std::vector<double> out(m);
    for (std::size_t i = 0; i < m; ++i) {
        double sum = 0.0;
        for (std::size_t j = 0; j <= 2 * half; ++j) {
            // Needs half to be no larger than the number of values, as m is what keeps the index
            // from going below zero.
            sum += values[(i + m + j - half) % m];
        }
        out[i] = sum / static_cast<double>(2 * half + 1);
    }
    return out;
}

// Frames of a level (dB) that are the highest within `half` frames either
// side round the loop and stand at least 6 dB above the lowest there.
std::vector<std::size_t> swellPeaks(const std::vector<double>& level, std::size_t half, double riseDb = 6.0) {
    const std::size_t m = level.size();
    std::vector<std::size_t> peaks;
    for (std::size_t i = 0; i < m; ++i) {
        bool highest = true;
        double lowest = level[i];
        // The search stops at the first frame that beats this one. lowest is then incomplete, but
        // it is used only when highest still holds.
        for (std::size_t j = 1; j <= half && highest; ++j) {
            const double before = level[(i + m - j) % m];
            const double after = level[(i + j) % m];
            // Ties go to the earlier frame, so a flat top counts once.
            highest = before < level[i] && after <= level[i];
            lowest = std::min({lowest, before, after});
        }
        // A level of -20 dB with a lowest neighbour of -27 dB rises by 7 dB and passes the default
        // of 6.
        if (highest && level[i] - lowest >= riseDb) {
            peaks.push_back(i);
        }
    }
    return peaks;
}

// Shared by swellPeriod and findBreakers so that both turn seconds into the same number of frames.
// Half a second is 10 frames, and a smoothing half-width of 10 spans 21 frames.
constexpr double kSwellFrameSeconds = 0.05;

}  // namespace

double swellPeriod(const std::vector<double>& signal, double rate, double halfWindow, double riseDb) {
    const auto raw = frameLevelsDb(signal, static_cast<std::size_t>(kSwellFrameSeconds * rate));
    // Smoothed over one second, round the loop.
    const auto level = smoothRound(raw, static_cast<std::size_t>(0.5 / kSwellFrameSeconds));
    const auto peaks = swellPeaks(level, static_cast<std::size_t>(halfWindow / kSwellFrameSeconds), riseDb);
    // The mean spacing of the peaks round the loop: 1200 frames last 60 s, so 6 peaks give 10 s. A
    // result of 0 means that no swell was found.
    return peaks.empty()
               ? 0.0
               : static_cast<double>(raw.size()) * kSwellFrameSeconds / static_cast<double>(peaks.size());
}

// Locates each level peak and describes the sound around it as a contour in three frequency bands,
// so that breakerDistance can tell whether two of them sound the same.
std::vector<Breaker> findBreakers(const std::vector<double>& signal, double rate) {
    const auto frameLength = static_cast<std::size_t>(kSwellFrameSeconds * rate);
    const std::size_t m = signal.size() / frameLength;
    // The last edge lies beyond the highest bin, at half the rate, so the third band takes
    // everything from 2000 Hz up.
    const double edges[] = {0.0, 400.0, 2000.0, rate};
    std::vector<std::vector<double>> bands(3, std::vector<double>(m));
    std::vector<double> total(m);
    FramePower frame(frameLength);
    std::vector<double> power(frameLength / 2 + 1);
    for (std::size_t i = 0; i < m; ++i) {
        // accumulate adds to its output, so the previous frame has to be cleared away.
        std::fill(power.begin(), power.end(), 0.0);
        frame.accumulate(&signal[i * frameLength], power);
        double sum = 0.0;
        for (std::size_t b = 0; b < 3; ++b) {
            double band = 0.0;
            for (std::size_t k = 1; k < power.size(); ++k) {
                // With 50 ms frames the bins are about 20 Hz apart, and a bin exactly on an edge
                // belongs to the upper band.
                const double f = static_cast<double>(k) * rate / static_cast<double>(frameLength);
                if (f >= edges[b] && f < edges[b + 1]) {
                    band += power[k];
                }
            }
            bands[b][i] = toDb(band);
            sum += band;
        }
        total[i] = toDb(sum);
    }
    // The breakers are found as swellPeriod finds its swells (the level
    // smoothed over a second, the highest 2.5 s either side); their
    // contours are smoothed over half a second.
    const auto level = smoothRound(total, static_cast<std::size_t>(0.5 / kSwellFrameSeconds));
    for (auto& band : bands) {
        band = smoothRound(band, static_cast<std::size_t>(0.25 / kSwellFrameSeconds));
    }
    // In frames these are 5, 20 and 80, so a contour runs from 1 s before the peak to 4 s after it
    // in quarter-second steps: 21 points per band, 63 in all.
    const auto step = static_cast<std::size_t>(0.25 / kSwellFrameSeconds);
    const auto before = static_cast<std::size_t>(1.0 / kSwellFrameSeconds);
    const auto after = static_cast<std::size_t>(4.0 / kSwellFrameSeconds);
    std::vector<Breaker> breakers;
    for (const std::size_t peak : swellPeaks(level, static_cast<std::size_t>(2.5 / kSwellFrameSeconds))) {
        Breaker breaker{
            .seconds = static_cast<double>(peak) * kSwellFrameSeconds, .levelDb = level[peak], .contour = {}};
        for (const auto& band : bands) {
            for (std::size_t k = 0; k <= before + after; k += step) {
                // Taken relative to the smoothed total level at the peak, so two breakers that
                // differ only in loudness get the same contour. Near the ends of the signal the
                // index wraps round the loop.
                breaker.contour.push_back(band[(peak + m + k - before) % m] - level[peak]);
            }
        }
        breakers.push_back(std::move(breaker));
    }
    return breakers;
}

// Root mean square difference in dB: contours that are 3 dB apart at every point give 3. Both must
// have the same length, as those from one findBreakers call do. Time and peak level play no part.
double breakerDistance(const Breaker& a, const Breaker& b) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.contour.size(); ++i) {
        sum += (a.contour[i] - b.contour[i]) * (a.contour[i] - b.contour[i]);
    }
    return std::sqrt(sum / static_cast<double>(a.contour.size()));
}

// Pearson correlation between each frame's level and its spectral centroid. A value near 1 means
// that louder frames are brighter, near -1 that they are duller.
double brightnessLevelCorrelation(const std::vector<double>& signal, double rate, double maxHz) {
    constexpr std::size_t size = 2048;
    FramePower frame(size);
    std::vector<double> levels;
    std::vector<double> centroids;
    std::vector<double> power(size / 2 + 1);
    for (std::size_t start = 0; start + size <= signal.size(); start += size) {
        std::fill(power.begin(), power.end(), 0.0);
        frame.accumulate(&signal[start], power);
        double total = 0.0;
        double moment = 0.0;
        for (std::size_t k = 1; k < power.size(); ++k) {
            const double f = static_cast<double>(k) * rate / static_cast<double>(size);
            if (f < maxHz) {
                total += power[k];
                moment += power[k] * f;
            }
        }
        // A frame without power below maxHz has no centroid, as the division below would be 0 / 0,
        // so it enters neither list and the two stay paired.
        if (total <= 0.0) {
            continue;
        }
        levels.push_back(toDb(total));
        // The centroid is the power-weighted mean frequency. On a log2 scale a rise from 500 to
        // 1000 Hz counts as much as one from 1000 to 2000 Hz.
        centroids.push_back(std::log2(moment / total));
    }
    const double ml = std::accumulate(levels.begin(), levels.end(), 0.0) / static_cast<double>(levels.size());
    const double mc =
        std::accumulate(centroids.begin(), centroids.end(), 0.0) / static_cast<double>(centroids.size());
    double slc = 0.0;
    double sll = 0.0;
    double scc = 0.0;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        slc += (levels[i] - ml) * (centroids[i] - mc);
        sll += (levels[i] - ml) * (levels[i] - ml);
        scc += (centroids[i] - mc) * (centroids[i] - mc);
    }
    // Defined only where both the level and the centroid vary between frames.
    return slc / std::sqrt(sll * scc);
}

// Tells whether low and high frequencies rise and fall together, as the Pearson correlation of
// their frame levels in dB.
double bandLevelCorrelation(const std::vector<double>& signal, double rate, double lowBelowHz,
                            double highAboveHz) {
    constexpr std::size_t size = 2048;
    FramePower frame(size);
    std::vector<double> power(size / 2 + 1);
    std::vector<double> lows;
    std::vector<double> highs;
    for (std::size_t start = 0; start + size <= signal.size(); start += size) {
        std::fill(power.begin(), power.end(), 0.0);
        frame.accumulate(&signal[start], power);
        double low = 0.0;
        double high = 0.0;
        for (std::size_t k = 1; k < power.size(); ++k) {
            const double f = static_cast<double>(k) * rate / static_cast<double>(size);
            if (f < lowBelowHz) {
                // Bins between the two limits go to neither sum, which keeps leakage round a
                // shared edge from linking the bands.
                low += power[k];
            } else if (f >= highAboveHz) {
                high += power[k];
            }
        }
        lows.push_back(toDb(low));
        highs.push_back(toDb(high));
    }
    const double ml = mean(lows);
    const double mh = mean(highs);
    double slh = 0.0;
    double sll = 0.0;
    double shh = 0.0;
    for (std::size_t i = 0; i < lows.size(); ++i) {
        slh += (lows[i] - ml) * (highs[i] - mh);
        sll += (lows[i] - ml) * (lows[i] - ml);
        shh += (highs[i] - mh) * (highs[i] - mh);
    }
    return slh / std::sqrt(sll * shh);
}

// The fourth moment over the squared second moment. Scaling the signal cancels out, since both
// parts grow by the same factor. Gaussian noise gives about 3, a steady sine 1.5, and sparse
// clicks far more.
double kurtosis(const std::vector<double>& signal, double rate, double highPassHz) {
    const std::vector<double> high = highPass(signal, highPassHz, rate, kButterworth2);
    double m2 = 0.0;
    double m4 = 0.0;
    for (double v : high) {
        // The moments are taken about zero, as the high-pass has already removed the mean.
        m2 += v * v;
        m4 += v * v * v * v;
    }
    m2 /= static_cast<double>(high.size());
    m4 /= static_cast<double>(high.size());
    return m4 / (m2 * m2);
}

// The ratio of geometric to arithmetic mean of the bin powers, averaged over frames. Equal bins
// give 1 and a single line gives nearly 0; two bins of 1 and 4 give 2 / 2.5 = 0.8.
double spectralFlatness(const std::vector<double>& signal, double rate, double lowHz, double highHz) {
    constexpr std::size_t size = 512;
    FramePower frame(size);
    std::vector<double> power(size / 2 + 1);
    double sum = 0.0;
    std::size_t frames = 0;
    for (std::size_t start = 0; start + size <= signal.size(); start += size) {
        std::fill(power.begin(), power.end(), 0.0);
        frame.accumulate(&signal[start], power);
        double logSum = 0.0;
        double linearSum = 0.0;
        std::size_t bins = 0;
        for (std::size_t k = 1; k < power.size(); ++k) {
            const double f = static_cast<double>(k) * rate / static_cast<double>(size);
            if (f >= lowHz && f < highHz) {
                // Summing logarithms gives the geometric mean without forming a product that could
                // leave the range of a double. The floor keeps an empty bin finite.
                logSum += std::log(std::max(power[k], 1e-30));
                linearSum += power[k];
                ++bins;
            }
        }
        // Silent frames and bands without a bin have no ratio and are left out of the average.
        if (bins > 0 && linearSum > 0.0) {
            sum += std::exp(logSum / static_cast<double>(bins)) / (linearSum / static_cast<double>(bins));
            ++frames;
        }
    }
    return frames == 0 ? 0.0 : sum / static_cast<double>(frames);
}

// Counts frames whose high-passed energy jumps above the local median, and returns detections per
// second.
double transientRate(const std::vector<double>& signal, double rate, const TransientDetector& detector) {
    const std::vector<double> high = highPass(signal, detector.highPassHz, rate, kButterworth2);
    const auto frameLength = static_cast<std::size_t>(detector.frameMs / 1000.0 * rate);
    std::vector<double> energy;
    for (std::size_t start = 0; start + frameLength <= high.size(); start += frameLength) {
        double sum = 0.0;
        for (std::size_t i = start; i < start + frameLength; ++i) {
            sum += high[i] * high[i];
        }
        energy.push_back(sum);
    }
    const std::size_t m = energy.size();
    // This many frames on each side, so the median covers about twice baselineMs.
    const auto half = static_cast<std::size_t>(detector.baselineMs / detector.frameMs);
    // Rounded up, so the dead time is not shorter than requested.
    const auto refractory = static_cast<std::size_t>(std::ceil(detector.refractoryMs / detector.frameMs));
    // The threshold becomes a power ratio, so energies can be compared without logarithms: 10 dB
    // is a factor of 10.
    const double factor = std::pow(10.0, detector.thresholdDb / 10.0);
    std::size_t count = 0;
    std::size_t last = 0;
    bool any = false;
    std::vector<double> window(2 * half + 1);
    for (std::size_t i = 0; i < m; ++i) {
        // After a hit at frame 100 with refractory 5, frames 101 to 104 are skipped and 105 is the
        // next one tested. any is needed because last starts at 0, which would otherwise block the
        // first frames.
        if (any && i < last + refractory) {
            continue;
        }
        // The median of the frames round this one (round the loop).
        for (std::size_t j = 0; j < window.size(); ++j) {
            window[j] = energy[(i + m + j - half) % m];
        }
        std::nth_element(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(half), window.end());
        // Strictly greater, so a silent frame in silent surroundings, 0 against 0, is not a hit.
        if (energy[i] > factor * window[half]) {
            ++count;
            last = i;
            any = true;
        }
    }
    return static_cast<double>(count) / (static_cast<double>(high.size()) / rate);
}

// Counts stretches in which the floor of the high band is raised, rather than single clicks. It
// works in three stages: a short median gives the floor, a long median its usual height, and a
// final walk round the loop merges stretches close to each other.
std::size_t highBandBursts(const std::vector<double>& signal, double rate, double highPassHz,
                           double thresholdDb) {
    const std::vector<double> high = highPass(signal, highPassHz, rate, kButterworth6);
    const auto frameLength = static_cast<std::size_t>(0.005 * rate);
    const std::vector<double> frames = frameLevelsDb(high, frameLength);
    const std::size_t m = frames.size();
    // The floor every 25 ms (5 frames), each the median of the 40 frames
    // (200 ms) from there on, round the loop.
    constexpr std::size_t hop = 5;
    constexpr std::size_t span = 40;
    const std::size_t count = m / hop;
    if (count < 2) {
        return 0;
    }
    std::vector<double> floors(count);
    std::vector<double> window(span);
    for (std::size_t j = 0; j < count; ++j) {
        for (std::size_t k = 0; k < span; ++k) {
            window[k] = frames[(j * hop + k) % m];
        }
        std::nth_element(window.begin(), window.begin() + span / 2, window.end());
        // A median ignores brief events: at least 20 of the 40 frames, or 100 ms, must be loud
        // before this value rises.
        floors[j] = window[span / 2];
    }
    // Each floor against the median of the floors within 5 s either side.
    const std::size_t half = std::min((count - 1) / 2, static_cast<std::size_t>(std::lround(5.0 / 0.025)));
    std::vector<double> around(2 * half + 1);
    std::vector<bool> above(count);
    for (std::size_t j = 0; j < count; ++j) {
        for (std::size_t k = 0; k < around.size(); ++k) {
            around[k] = floors[(j + count + k - half) % count];
        }
        std::nth_element(around.begin(), around.begin() + static_cast<std::ptrdiff_t>(half), around.end());
        above[j] = floors[j] >= around[half] + thresholdDb;
    }
    // Stretches round the loop, counted from a step after at least 0.5 s
    // (20 steps) of low floor, so that a burst across the join counts once;
    // gaps of under 0.5 s join their neighbours.
    constexpr std::size_t joining = 20;
    std::size_t start = count;
    // Goes joining steps past the end, so a quiet run that spans the join is also found. start
    // becomes the last step of the first 20 quiet ones: if the loop begins quietly, it is 19.
    for (std::size_t j = 0, quiet = 0; j < count + joining && start == count; ++j) {
        quiet = above[j % count] ? 0 : quiet + 1;
        if (quiet >= joining) {
            start = j % count;
        }
    }
    if (start == count) {
        return 1;  // the floor never settles for long: one burst throughout
    }
    std::size_t bursts = 0;
    // Starts at the full gap, so the first raised step of the walk opens a burst.
    std::size_t sinceLast = joining;
    // Visits each step once, beginning just after start and ending on it.
    for (std::size_t k = 1; k <= count; ++k) {
        const std::size_t j = (start + k) % count;
        if (above[j]) {
            // A raised step after 10 quiet ones continues the burst, while one after 20 or more
            // begins a new one.
            if (sinceLast >= joining) {
                ++bursts;
            }
            sinceLast = 0;
        } else {
            ++sinceLast;
        }
    }
    return bursts;
}

// Follows the strongest narrow line through time. Spectra are averaged in half-second blocks, each
// block yields one pitch or none, and neighbouring pitches close to each other are chained into a
// contour.
std::vector<ToneContour> toneContours(const std::vector<double>& signal, double rate, double lowHz,
                                      double highHz, double prominenceDb) {
    constexpr std::size_t size = 2048;
    constexpr std::size_t hop = size / 2;
    std::vector<ToneContour> contours;
    if (signal.size() < 2 * size) {
        return contours;
    }
    // At 48000 Hz these are 23 and 12 windows, so successive blocks overlap by about half.
    const auto span = static_cast<std::size_t>(std::lround(0.5 * rate / hop));   // windows averaged
    const auto step = static_cast<std::size_t>(std::lround(0.25 * rate / hop));  // windows per step
    const double binHz = rate / static_cast<double>(size);
    const std::size_t windows = (signal.size() - size) / hop + 1;
    FramePower frame(size);
    // The spectra are kept because each one is usually averaged into more than one block.
    std::vector<std::vector<double>> powers(windows, std::vector<double>(size / 2 + 1, 0.0));
    for (std::size_t w = 0; w < windows; ++w) {
        frame.accumulate(&signal[w * hop], powers[w]);
    }

    // The most prominent line of each step, or 0 where none stands high
    // enough.
    std::vector<double> lines;
    std::vector<double> level(size / 2 + 1);
    std::vector<double> around;
    for (std::size_t first = 0; first + span <= windows; first += step) {
        for (std::size_t k = 0; k < level.size(); ++k) {
            double sum = 0.0;
            for (std::size_t w = first; w < first + span; ++w) {
                sum += powers[w][k];
            }
            level[k] = toDb(sum / static_cast<double>(span));
        }
        // Starting at the threshold means that a line has to reach it before it can be chosen.
        double best = prominenceDb;
        double pitch = 0.0;
        for (std::size_t k = 1; k < level.size(); ++k) {
            const double f = static_cast<double>(k) * binHz;
            if (f < lowHz || f > highHz) {
                continue;
            }
            // The surroundings reach a third of an octave either way. At 48000 Hz, bin 43 (about
            // 1008 Hz) is compared with bins 35 to 54. Their median is hardly changed by the
            // narrow line itself.
            const auto lo = static_cast<std::size_t>(std::ceil(f * std::pow(2.0, -1.0 / 3.0) / binHz));
            const auto hi = std::min(
                level.size() - 1, static_cast<std::size_t>(std::floor(f * std::pow(2.0, 1.0 / 3.0) / binHz)));
            around.assign(level.begin() + static_cast<std::ptrdiff_t>(lo),
                          level.begin() + static_cast<std::ptrdiff_t>(hi) + 1);
            const auto middle = around.begin() + static_cast<std::ptrdiff_t>(around.size() / 2);
            std::nth_element(around.begin(), middle, around.end());
            if (level[k] - *middle >= best) {
                best = level[k] - *middle;
                pitch = f;
            }
        }
        lines.push_back(pitch);
    }

    // Computed from the rounded step, so times do not drift: 12 windows at 48000 Hz are 0.256 s,
    // not 0.25 s.
    const double stepSeconds = static_cast<double>(step * hop) / rate;
    const auto joins = [](double from, double to) {
        // A change of up to 8 %, a little more than a semitone, still counts as the same tone:
        // 1000 to 1070 Hz joins, 1000 to 1100 Hz does not. A pitch of 0 means no line and breaks
        // the chain.
        return from > 0.0 && to > 0.0 && std::fabs(to / from - 1.0) <= 0.08;
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] <= 0.0) {
            continue;
        }
        if (i > 0 && joins(lines[i - 1], lines[i])) {
            // The previous step had a line, so a contour exists and its last entry is that step.
            contours.back().hz.push_back(lines[i]);
        } else {
            contours.push_back({static_cast<double>(i) * stepSeconds, stepSeconds, {lines[i]}});
        }
    }
    // A contour that runs over the end of the loop continues at its start.
    if (contours.size() > 1 && joins(lines.back(), lines.front())) {
        // The merged contour keeps the late start time. The size test above stops a lone contour
        // from being joined to itself. The reference must not be used after the erase, which
        // shifts the elements.
        ToneContour& last = contours.back();
        last.hz.insert(last.hz.end(), contours.front().hz.begin(), contours.front().hz.end());
        contours.erase(contours.begin());
    }
    return contours;
}

// Compares pitch step by step from the first entry and ignores when the contours start.
bool alike(const ToneContour& a, const ToneContour& b) {
    const std::size_t shorter = std::min(a.hz.size(), b.hz.size());
    const std::size_t longer = std::max(a.hz.size(), b.hz.size());
    // The lengths may differ by a quarter: 3 steps against 4 pass, 2 against 4 do not. Empty
    // contours match nothing.
    if (shorter == 0 || static_cast<double>(shorter) < 0.75 * static_cast<double>(longer)) {
        return false;
    }
    double distance = 0.0;
    for (std::size_t i = 0; i < shorter; ++i) {
        // The logarithm of the ratio treats up and down alike, so swapping a and b gives the same
        // result. It needs positive pitches, the only kind toneContours stores.
        distance += std::fabs(std::log(a.hz[i] / b.hz[i]));
    }
    // A mean deviation of 0.03 is about 3 %, roughly half a semitone. Steps beyond the shorter
    // contour are not compared.
    return distance / static_cast<double>(shorter) < 0.03;
}

}  // namespace lullabrook::analysis
