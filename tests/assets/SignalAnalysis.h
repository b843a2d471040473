#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Measurements that the asset tests make on the recordings the build wrote:
// the file's header, spectra and band levels, loudness and peaks, the seam
// between the end and the start, and the descriptors that tell the sounds
// apart. Kept in one place so that every test measures the same way.
namespace lullabrook::analysis {

// A WAV file as it is on disk: the format chunk's fields and the samples of
// a 16-bit mono file scaled so that full scale is 1.
struct WavFile {
    std::string error;  // empty when the file was read
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t byteRate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::vector<double> samples;

    double seconds() const {
        return sampleRate == 0 ? 0.0 : static_cast<double>(samples.size()) / sampleRate;
    }
};

// Reads the RIFF chunks; samples are read only from 16-bit mono PCM.
WavFile readWav(const std::string& path);

// Welch estimate of the power spectral density: Hann windows of fftSize
// frames overlapping by half, averaged. One value per bin, 0 to fftSize / 2,
// in arbitrary but consistent units.
std::vector<double> welchSpectrum(const std::vector<double>& signal, std::size_t fftSize = 8192);

// Mean density of the bins whose centres lie in [lowHz, highHz).
double bandMean(const std::vector<double>& psd, double rate, double lowHz, double highHz);

// Share of the total power in [lowHz, highHz).
double bandShare(const std::vector<double>& psd, double rate, double lowHz, double highHz);

struct Line {
    double slope = 0.0;
    double intercept = 0.0;
    double at(double x) const { return intercept + slope * x; }
};
// Least-squares line through the points.
Line fitLine(const std::vector<double>& x, const std::vector<double>& y);

// Centres of the third-octave bands (1 kHz times powers of 2^(1/3)) from
// lowHz to highHz.
std::vector<double> thirdOctaveCentres(double lowHz, double highHz);

// The spectral slope in dB per octave over lowHz to highHz: a line fitted
// to the mean density of the third-octave bands against log2 of frequency,
// and each band's distance from it.
struct SlopeFit {
    Line line;                       // dB against log2(Hz)
    std::vector<double> centres;     // Hz
    std::vector<double> deviations;  // dB, band level minus the line
};
SlopeFit spectralSlope(const std::vector<double>& psd, double rate, double fitLowHz, double fitHighHz,
                       double bandsLowHz, double bandsHighHz);

// The p-th percentile (0 to 100), nearest rank.
double percentile(std::vector<double> values, double p);

// The seam as a listener meets it when the file loops: the file followed by
// itself, compared with the file's own figures.
struct SeamFigures {
    double jump = 0.0;              // |first sample - last sample|
    double jumpPercentile = 0.0;    // 99.9th percentile of the file's own sample-to-sample jumps
    double seamEnergy = 0.0;        // energy above a quarter of the rate in 2 ms across the join
    double energyPercentile = 0.0;  // 99.99th percentile of the file's own such windows
};
SeamFigures seamFigures(const std::vector<double>& signal, double rate);

double integratedLoudness(const std::vector<double>& signal, double rate);  // LUFS, ITU-R BS.1770
double samplePeakDb(const std::vector<double>& signal);                     // dBFS
double mean(const std::vector<double>& signal);

// RMS level in dB of consecutive frames of the given length.
std::vector<double> frameLevelsDb(const std::vector<double>& signal, std::size_t frameLength);

// Level spread: the 90th minus the 10th percentile of the levels of
// frameSeconds-long frames, in dB. Small for a steady sound, large for a
// gusty one.
double levelSpreadDb(const std::vector<double>& signal, double rate, double frameSeconds);

// Bursts that stand out of a texture, which a listener notices coming round
// again with the loop: runs of frameSeconds-long frames whose level lies at
// least thresholdDb above the median level of the frames within
// medianSeconds either side (round the loop), each run counted once.
std::size_t burstsAboveRunningMedian(const std::vector<double>& signal, double rate, double frameSeconds,
                                     double medianSeconds, double thresholdDb);

// Mean period in seconds of the slow swells of a sound: peaks of its level
// (50 ms frames, smoothed over a second) that stand at least riseDb above
// the lowest level within halfWindow seconds either side, counted round the
// loop.
double swellPeriod(const std::vector<double>& signal, double rate, double halfWindow, double riseDb = 6.0);

// The breakers of a recording of surf, found as swellPeriod finds its
// swells (halfWindow 2.5 s), each with the contour a listener would know it
// by.
struct Breaker {
    double seconds = 0.0;  // time of the peak
    double levelDb = 0.0;  // level at the peak, smoothed over a second
    // The level below 400 Hz, from 400 Hz to 2 kHz and above 2 kHz
    // (smoothed over half a second) relative to levelDb, every 0.25 s from
    // 1 s before the peak to 4 s after it, band after band.
    std::vector<double> contour;
};
std::vector<Breaker> findBreakers(const std::vector<double>& signal, double rate);

// How unlike two breakers sound: the root-mean-square difference of their
// contours, dB.
double breakerDistance(const Breaker& a, const Breaker& b);

// Correlation, over 93 ms frames, between the level in dB and the log of the
// spectral centroid, both of the part of the spectrum below maxHz: near 1
// when that part brightens as it swells.
double brightnessLevelCorrelation(const std::vector<double>& signal, double rate, double maxHz);

// Correlation, over 93 ms frames, between the level in dB below lowBelowHz
// and the level above highAboveHz: near 1 when the whole spectrum swells
// and ebbs together, near 0 for steady noise.
double bandLevelCorrelation(const std::vector<double>& signal, double rate, double lowBelowHz,
                            double highAboveHz);

// Kurtosis of the signal high-passed at highPassHz: 3 for noise, far more
// for sparse clicks standing out of quiet.
double kurtosis(const std::vector<double>& signal, double rate, double highPassHz);

// Mean spectral flatness (geometric over arithmetic mean of the power) of
// the bins from lowHz to highHz in 23 ms frames: about 0.56 for noise,
// lower when narrow resonances ring.
double spectralFlatness(const std::vector<double>& signal, double rate, double lowHz, double highHz);

// Rate of distinct transients per second: frames (frameMs long) of the
// signal high-passed at highPassHz whose energy stands thresholdDb above the
// median of the frames within baselineMs either side, no two closer than
// refractoryMs.
struct TransientDetector {
    double highPassHz;
    double frameMs;
    double thresholdDb;
    double baselineMs;
    double refractoryMs;
};
double transientRate(const std::vector<double>& signal, double rate, const TransientDetector& detector);

// Bursts of the part of a sound above highPassHz, counted round the loop:
// stretches in which its floor (the median level of its 5 ms frames over
// each 200 ms) stands thresholdDb or more above the median of that floor
// over the 10 s around it. A crackle or a drop fills less than half of the
// 200 ms and leaves the floor where it was; a hiss burst, a surge or a
// breaking wave lifts it. Stretches less than half a second apart count as
// one burst.
std::size_t highBandBursts(const std::vector<double>& signal, double rate, double highPassHz,
                           double thresholdDb);

// Whistles: narrow spectral lines standing prominenceDb or more above the
// median level of the spectrum within a third of an octave either side. The
// spectrum is averaged over half a second (93 ms Hann windows, half
// overlapping) every 0.23 s; the most prominent line between lowHz and
// highHz in each step that stands high enough joins the contour of the step
// before when it lies within 8 % of its pitch, round the loop.
struct ToneContour {
    double startSeconds = 0.0;
    double stepSeconds = 0.0;
    std::vector<double> hz;  // the pitch at each step

    double seconds() const { return stepSeconds * static_cast<double>(hz.size()); }
};
std::vector<ToneContour> toneContours(const std::vector<double>& signal, double rate, double lowHz,
                                      double highHz, double prominenceDb);

// Whether a listener would hear two contours as one whistle coming back: as
// long within 25 %, and aligned at their starts, within 3 % of each other's
// pitch on average (half a semitone).
bool alike(const ToneContour& a, const ToneContour& b);

}  // namespace lullabrook::analysis
