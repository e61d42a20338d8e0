#pragma once

#include <cstdint>
#include <vector>

#include "protocol/StatusFrame.h"
#include "tools/antsim/SimRandom.h"

namespace velmora::antsim {

// Spoils the outgoing stream the way a noisy line does, for training and tests: with
// probability `rate` (0 to 1) a frame is sent with a wrong checksum, cut short, or preceded by a
// burst of noise bytes (which may hold "#"). With rate 0 frames pass unchanged. Has its own
// random sequence, so the antenna behaves the same with and without noise.
class LineNoise {
public:
    LineNoise(double rate, std::uint32_t seed) : rate_(rate), random_(seed) {}

    // Appends the bytes to send for `frame` to `out`.
    void Append(const StatusFrame& frame, std::vector<std::uint8_t>& out);

private:
    double rate_;
    SimRandom random_;
};

}  // namespace velmora::antsim
