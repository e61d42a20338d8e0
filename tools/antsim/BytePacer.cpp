/*
 * Available adds credit for the time passed, Sent spends it, and WaitFor works out the same growth
 * without storing it.
 */
#include "tools/antsim/BytePacer.h"

#include <algorithm>

namespace velmora::antsim {

std::size_t BytePacer::Available(double now) {
    if (now > last_) {
        credit_ = std::min(kBurstBytes, credit_ + (now - last_) * bytesPerSecond_);
        last_ = now;
    }
    return credit_ >= 1.0 ? static_cast<std::size_t>(credit_) : 0;
}

double BytePacer::WaitFor(double now) const {
    const double credit = credit_ + std::max(0.0, now - last_) * bytesPerSecond_;
    // With no credit at 9600 baud this is 1/960 s, about 1 ms.
    return credit >= 1.0 ? 0.0 : (1.0 - credit) / bytesPerSecond_;
}

}  // namespace velmora::antsim
