#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace velmora::antsim {

// The bytes waiting for the line. Periodic reports are stale by the time a backlog drains, so
// they are refused once the backlog exceeds the soft limit; events and state changes are kept up
// to the hard limit, which only a peer that never reads reaches. Not thread-safe.
class OutputQueue {
public:
    OutputQueue(std::size_t softLimit, std::size_t hardLimit)
        : softLimit_(softLimit), hardLimit_(hardLimit) {}

    // Queues `bytes`, unless refused as above; returns whether they were queued.
    bool Push(const std::vector<std::uint8_t>& bytes, bool periodic);
    bool empty() const { return bytes_.empty(); }
    std::size_t size() const { return bytes_.size(); }
    // Copies up to `limit` bytes from the front into `out` (without removing them).
    std::size_t Peek(std::uint8_t* out, std::size_t limit) const;
    // Removes `count` bytes (no more than size()) from the front.
    void Consume(std::size_t count);

private:
    std::size_t softLimit_;
    std::size_t hardLimit_;
    std::deque<std::uint8_t> bytes_;
};

}  // namespace velmora::antsim
