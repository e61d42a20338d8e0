/*
 * Holds outgoing bytes in order, with reading split into Peek and Consume so that a partial write
 * can remove just what was sent.
 */
#include "tools/antsim/OutputQueue.h"

#include <algorithm>

namespace velmora::antsim {

bool OutputQueue::Push(const std::vector<std::uint8_t>& bytes, bool periodic) {
    const std::size_t limit = periodic ? softLimit_ : hardLimit_;
    // The new bytes count too, and a push is all or nothing, so no frame is queued in part.
    if (bytes_.size() + bytes.size() > limit) {
        return false;
    }
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return true;
}

std::size_t OutputQueue::Peek(std::uint8_t* out, std::size_t limit) const {
    const std::size_t count = std::min(limit, bytes_.size());
    std::copy_n(bytes_.begin(), count, out);
    return count;
}

void OutputQueue::Consume(std::size_t count) {
    bytes_.erase(bytes_.begin(),
                 bytes_.begin() + static_cast<std::ptrdiff_t>(std::min(count, bytes_.size())));
}

}  // namespace velmora::antsim
