#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

namespace lullabrook {

// The random source of the sound generator: xoshiro256** seeded through
// splitmix64, written out here so that its output is fixed by its
// definition. The recordings must come out as the same bytes from every
// build, and the distributions of <random> are not specified bit for bit,
// so every distribution below is our own too.
class Random {
public:
    explicit Random(std::uint64_t seed) {
        for (auto& word : m_state) {
            seed += 0x9E3779B97F4A7C15ULL;
            std::uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
            word = z ^ (z >> 31);
        }
    }

    std::uint64_t next() {
        const std::uint64_t result = rotl(m_state[1] * 5, 7) * 9;
        const std::uint64_t t = m_state[1] << 17;
        m_state[2] ^= m_state[0];
        m_state[3] ^= m_state[1];
        m_state[1] ^= m_state[2];
        m_state[0] ^= m_state[3];
        m_state[2] ^= t;
        m_state[3] = rotl(m_state[3], 45);
        return result;
    }

    // Uniform in [0, 1), with the 53 bits a double holds.
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    double uniform(double low, double high) { return low + (high - low) * uniform(); }
    bool chance(double probability) { return uniform() < probability; }

    // Uniform on a logarithmic scale: as many values between 1 and 2 as
    // between 2 and 4. Both bounds must be positive.
    double logUniform(double low, double high) { return low * std::exp(std::log(high / low) * uniform()); }

    // Standard normal deviate (Box-Muller; one of the pair is dropped so that
    // the draw never depends on what was drawn before).
    double gaussian() {
        const double u1 = 1.0 - uniform();  // in (0, 1]: the logarithm stays finite
        const double u2 = uniform();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
    }

    // Exponential deviate with the given mean: the gap between the events of
    // a Poisson process.
    double exponential(double mean) { return -mean * std::log(1.0 - uniform()); }

    // A generator for one layer of a sound, independent of this one, so that
    // adding draws to one layer leaves the others as they were.
    Random split() { return Random(next()); }

private:
    static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    std::uint64_t m_state[4] = {};
};

}  // namespace lullabrook
