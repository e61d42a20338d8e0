#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "capture/CaptureReader.h"
#include "protocol/FrameAssembler.h"
#include "tools/decode/BlockPrinter.h"

namespace velmora {

// Runs the console's receive framing over a byte stream and hands every delivered block to the
// printer. The stream may arrive in pieces of any size; a block may span pieces.
class StreamDecoder {
public:
    explicit StreamDecoder(BlockPrinter& printer) : printer_(printer) {}

    void Feed(std::span<const std::uint8_t> bytes);

    // Decodes a capture: its received data through a framing of its own, each block with its
    // recorded time, the frames sent and the status changes in between. Stops at the end of the
    // capture or at the reader's error. Returns the bytes of a block begun but not completed.
    int FeedCapture(CaptureReader& reader);

    // Bytes of a block begun but not yet complete: 0 to 15.
    int pendingBytes() const { return assembler_.position(); }

private:
    BlockPrinter& printer_;
    FrameAssembler assembler_;
};

}  // namespace velmora
