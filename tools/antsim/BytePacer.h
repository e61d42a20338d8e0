#pragma once

#include <cstddef>

namespace velmora::antsim {

// Lets bytes out no faster than a serial line of the given baud rate would (ten bits per byte:
// start, eight data, stop), so a pseudo-terminal delivers at a realistic rate. After a quiet spell
// at most kBurstBytes may leave at once, as a UART's transmit FIFO would. Times are seconds on a
// steady clock. Not thread-safe.
class BytePacer {
public:
    static constexpr double kBurstBytes = 16.0;

    BytePacer(int baud, double now) : bytesPerSecond_(baud / 10.0), last_(now) {}

    // How many bytes may be written at `now`.
    std::size_t Available(double now);
    // Records that `count` bytes (no more than Available) were written.
    void Sent(std::size_t count) { credit_ -= static_cast<double>(count); }
    // Seconds from `now` until one byte may be written (0 when one may already).
    double WaitFor(double now) const;

private:
    double bytesPerSecond_;
    double last_;
    double credit_ = kBurstBytes;
};

}  // namespace velmora::antsim
