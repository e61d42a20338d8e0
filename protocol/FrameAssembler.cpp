/*
 * Drops bytes until a start byte arrives, then stores bytes until the block is full.
 */
#include "protocol/FrameAssembler.h"

namespace velmora {

bool FrameAssembler::Feed(std::uint8_t byte) {
    if (position_ == 0 && byte != kStatusFrameStart) {
        return false;
    }
    buffer_[position_] = byte;
    if (position_ + 1 < static_cast<int>(kStatusFrameSize)) {
        ++position_;
        return false;
    }
    // Only the index resets; the buffer keeps its bytes for block().
    position_ = 0;
    return true;
}

}  // namespace velmora
