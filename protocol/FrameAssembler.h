#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

#include "protocol/StatusFrame.h"

namespace velmora {

// Cuts a received byte stream into 16-byte blocks that begin with "#". A "#" inside a block is
// data; neither the header letters nor the checksum are looked at here (ValidateFrame does that).
class FrameAssembler {
public:
    // Takes one byte. Returns true when it was the 16th byte of a block; block() then holds the
    // complete block until the next call.
    bool Feed(std::uint8_t byte);

    // Takes `bytes` in order, as the same number of calls of Feed(byte) would, and tells what
    // they make: onBlock(block()) at each completed block, and onNoise(run) for each run of bytes
    // dropped while waiting for "#" (a part of `bytes`, in order with the blocks; a run never
    // spans two calls). When onBlock returns false, stops just after that block. Returns the
    // number of bytes taken. Without onNoise, the dropped bytes cost nothing to tell.
    template <typename OnBlock, typename OnNoise>
    std::size_t Feed(std::span<const std::uint8_t> bytes, OnBlock&& onBlock, OnNoise&& onNoise);
    template <typename OnBlock>
    std::size_t Feed(std::span<const std::uint8_t> bytes, OnBlock&& onBlock) {
        return Feed(bytes, onBlock, [](std::span<const std::uint8_t>) {});
    }

    const StatusFrame& block() const { return buffer_; }
    // Where the next byte goes: 0 while waiting for "#", 1 to 15 inside a block.
    int position() const { return position_; }

private:
    StatusFrame buffer_{};
    int position_ = 0;
};

template <typename OnBlock, typename OnNoise>
std::size_t FrameAssembler::Feed(std::span<const std::uint8_t> bytes, OnBlock&& onBlock,
                                 OnNoise&& onNoise) {
    std::size_t next = 0;
    while (next < bytes.size()) {
        if (position_ == 0) {
            const std::uint8_t* start = bytes.data() + next;
            const void* hash = std::memchr(start, kStatusFrameStart, bytes.size() - next);
            const std::size_t run =
                hash != nullptr
                    ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(hash) - start)
                    : bytes.size() - next;
            if (run > 0) {
                onNoise(bytes.subspan(next, run));
                next += run;
                if (next == bytes.size()) {
                    break;
                }
            }
        }
        const std::size_t take =
            std::min(kStatusFrameSize - static_cast<std::size_t>(position_), bytes.size() - next);
        std::memcpy(buffer_.data() + position_, bytes.data() + next, take);
        position_ += static_cast<int>(take);
        next += take;
        if (position_ == static_cast<int>(kStatusFrameSize)) {
            position_ = 0;
            if constexpr (std::is_void_v<std::invoke_result_t<OnBlock&, const StatusFrame&>>) {
                onBlock(buffer_);
            } else if (!onBlock(buffer_)) {
                break;
            }
        }
    }
    return next;
}

}  // namespace velmora
