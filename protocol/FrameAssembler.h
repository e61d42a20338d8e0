#pragma once

#include <cstdint>

#include "protocol/StatusFrame.h"

namespace velmora {

// Cuts a received byte stream into 16-byte blocks that begin with "#". A "#" inside a block is
// data; neither the header letters nor the checksum are looked at here (ValidateFrame does that).
class FrameAssembler {
public:
    // Takes one byte. Returns true when it was the 16th byte of a block; block() then holds the
    // complete block until the next call.
    bool Feed(std::uint8_t byte);

    const StatusFrame& block() const { return buffer_; }
    // Where the next byte goes: 0 while waiting for "#", 1 to 15 inside a block.
    int position() const { return position_; }

private:
    StatusFrame buffer_{};
    int position_ = 0;
};

}  // namespace velmora
