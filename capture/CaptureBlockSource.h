#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "capture/CaptureReader.h"
#include "protocol/FrameAssembler.h"
#include "protocol/StatusFrame.h"

namespace velmora {

// One thing that happened on the link, as a capture tells it.
struct CapturedEvent {
    enum class Kind {
        Block,   // a 16-byte block received (block)
        Sent,    // a command frame sent (bytes)
        Status,  // a status change (bytes: kStatusOpened ...)
        Lost,    // events the recorder could not keep (bytes: how many, in words)
    };
    Kind kind = Kind::Block;
    CaptureTime time{};
    StatusFrame block{};
    // Valid until the next CaptureBlockSource::Next().
    std::span<const std::uint8_t> bytes;
    // The interface of the packet, for CaptureReader::InterfaceDescription.
    std::size_t interface = 0;
};

// The blocks of a capture as the console's framing cuts them from the received data, each with
// the time of the packet that completed it, in order with the frames sent and the status changes.
// Received bytes outside blocks are dropped as the framing drops them. What a replay paces and
// what the decoder prints.
class CaptureBlockSource {
public:
    explicit CaptureBlockSource(CaptureReader& reader) : reader_(reader) {}

    // The next event; false at the end of the capture or at an error of the reader (see its
    // error() and cutAt()).
    bool Next(CapturedEvent& event);

    // Received bytes of a block begun but not completed: 0 to 15.
    int pendingBytes() const { return assembler_.position(); }

private:
    CaptureReader& reader_;
    FrameAssembler assembler_;
    // What is left of the received packet being cut into blocks.
    std::span<const std::uint8_t> received_;
    CaptureTime receivedAt_{};
    std::size_t receivedInterface_ = 0;
};

}  // namespace velmora
