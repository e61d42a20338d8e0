/*
 * Passes status frames on to an output buffer and spoils a random share of them in one of three
 * ways.
 */
#include "tools/antsim/LineNoise.h"

namespace velmora::antsim {

void LineNoise::Append(const StatusFrame& frame, std::vector<std::uint8_t>& out) {
    // A rate of zero returns before any random number is drawn.
    if (rate_ <= 0.0 || !random_.Chance(rate_)) {
        out.insert(out.end(), frame.begin(), frame.end());
        return;
    }
    switch (random_.Integer(0, 2)) {
        case 0: {
            StatusFrame spoiled = frame;
            // The XOR value is never zero, so the chosen byte always changes.
            spoiled[static_cast<std::size_t>(random_.Integer(6, 15))] ^=
                static_cast<std::uint8_t>(random_.Integer(1, 255));
            out.insert(out.end(), spoiled.begin(), spoiled.end());
            break;
        }
        case 1: {
            // At least one byte is sent and at least one is missing.
            const auto kept = random_.Integer(1, static_cast<int>(kStatusFrameSize) - 1);
            out.insert(out.end(), frame.begin(), frame.begin() + kept);
            break;
        }
        default: {
            const int noise = random_.Integer(1, 12);
            for (int i = 0; i < noise; ++i) {
                out.push_back(static_cast<std::uint8_t>(random_.Integer(0, 255)));
            }
            // The frame itself stays whole behind the noise.
            out.insert(out.end(), frame.begin(), frame.end());
            break;
        }
    }
}

}  // namespace velmora::antsim
