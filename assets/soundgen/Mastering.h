#pragma once

#include "assets/soundgen/Loop.h"

#include <cstdint>
#include <vector>

namespace lullabrook {

// Figures of one finished recording, for the generator's report.
struct MasteringReport {
    double loudness = 0.0;      // integrated loudness, LUFS (ITU-R BS.1770)
    double samplePeakDb = 0.0;  // dBFS
    double truePeakDb = 0.0;    // dBFS, four times oversampled
    double offset = 0.0;        // mean sample value, full scale = 1
    double deepestCutDb = 0.0;  // the limiter's largest gain reduction, dB
    double limitedShare = 0.0;  // share of the frames whose gain the limiter lowered by 0.1 dB or more
};

// The last stage of every recording: takes out any offset, brings the
// integrated loudness to the common target, holds the peaks under the
// ceiling and rounds to 16 bits. Matched loudness is what lets the user
// switch between sounds without a jump in level; the ceiling leaves room
// for a dozen channels mixed together.
class Mastering {
public:
    Mastering(double targetLufs, double ceilingDb);

    std::vector<std::int16_t> finish(Signal signal, MasteringReport* report = nullptr) const;

    // Integrated loudness of a signal at the recordings' rate, LUFS.
    static double loudness(const Signal& signal);

private:
    // Lowers the gain around every frame whose waveform, between this frame
    // and the next, rises over the ceiling. The gain curve is computed round
    // the loop, so the result stays periodic. Returns the gain curve.
    Signal limit(Signal& signal) const;

    double m_target;
    double m_ceiling;  // linear
};

}  // namespace lullabrook
