#pragma once

// Waiting against a deadline, for the end-to-end helpers that poll the simulator's descriptors.

#include <chrono>

namespace velmora::antsim::test {

using Clock = std::chrono::steady_clock;

// Milliseconds from now until `deadline`, as poll() takes them; 0 once it has passed.
inline int MillisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace velmora::antsim::test
