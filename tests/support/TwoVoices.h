#pragma once

#include "sound/mix/MixSnapshot.h"
#include "sound/mix/Recording.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace lullabrook::test {

// Two recordings in the mix format for the tests of the long queue: a
// 441 Hz tone one second long and a loop of noise of 7001 samples, shorter
// than a second, so that the noise wraps within every case and a frame out
// of place shows.
class TwoVoices {
public:
    TwoVoices() : m_tone(kMixRate), m_noise(7001) {
        for (std::size_t i = 0; i < m_tone.size(); ++i)
            m_tone[i] = static_cast<std::int16_t>(
                std::lrint(14000 * std::sin(2 * std::numbers::pi * 441.0 * double(i) / kMixRate)));
        std::mt19937 random(3);
        std::uniform_int_distribution<int> sample(-8000, 8000);
        for (auto& s : m_noise)
            s = static_cast<std::int16_t>(sample(random));
    }

    // Both recordings as voices 0 and 1 at the snapshot's default controls:
    // stopped, so silent; the test sets the controls it needs.
    MixSnapshot silent() const {
        MixSnapshot c;
        c.voices = 2;
        c.data[0] = {m_tone.data(), static_cast<std::uint32_t>(m_tone.size())};
        c.data[1] = {m_noise.data(), static_cast<std::uint32_t>(m_noise.size())};
        return c;
    }

private:
    std::vector<std::int16_t> m_tone;
    std::vector<std::int16_t> m_noise;
};

}  // namespace lullabrook::test
