#pragma once

#include <cstdint>
#include <random>

namespace velmora::antsim {

// The simulator's only source of chance. The same seed gives the same sequence on every machine:
// the engine is fully specified by the standard, and the conversions below are our own rather
// than the library's distributions, whose algorithms are left to each implementation.
class SimRandom {
public:
    explicit SimRandom(std::uint32_t seed) : engine_(seed) {}

    // Uniform in [0, 1).
    double Uniform() { return static_cast<double>(engine_() >> 8) / 16777216.0; }
    // Uniform in [low, high).
    double Uniform(double low, double high) { return low + (high - low) * Uniform(); }
    // Uniform over the integers low to high, both included (low <= high).
    int Integer(int low, int high) {
        return low + static_cast<int>(Uniform() * static_cast<double>(high - low + 1));
    }
    // True with probability `p` (0 to 1).
    bool Chance(double p) { return Uniform() < p; }

private:
    std::mt19937 engine_;
};

}  // namespace velmora::antsim
