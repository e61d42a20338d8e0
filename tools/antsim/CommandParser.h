#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "protocol/CommandFrame.h"

namespace velmora::antsim {

// Why a received frame is not carried out.
enum class FrameError {
    None,         // A valid command.
    Checksum,     // The sum over LEN, CODE and payload does not match.
    UnknownCode,  // The checksum matches but CODE is no command (0x96 among them).
    Length,       // The checksum matches but LEN is not the command's length.
    Incomplete,   // The line went quiet in the middle of the frame.
};

// One frame as it came off the line: every byte from "$" to the checksum (or to where the line
// went quiet).
struct ReceivedFrame {
    std::vector<std::uint8_t> bytes;
    FrameError error = FrameError::None;
    std::optional<CommandCode> code;  // Set whenever the CODE byte names a command.

    bool valid() const { return error == FrameError::None; }
    // The payload: the bytes after CODE, without the checksum (empty for an incomplete frame).
    std::vector<std::uint8_t> Payload() const;
};

// Cuts command frames out of the received byte stream: header "$tavix", LEN, CODE, payload and the
// checksum over LEN to the last payload byte. Bytes outside a frame are skipped; a header that
// breaks off is abandoned and the search restarts at the next "$" (which may be the byte that
// broke it). A LEN of 0 or above the longest command cannot start a frame, so a stray "$tavix"
// in noise costs at most one frame. Not thread-safe.
class CommandParser {
public:
    // A frame whose next byte takes longer than this is given up as incomplete, so that a lost
    // byte does not swallow the next command.
    static constexpr double kInterByteTimeoutSeconds = 0.5;

    // Feeds one byte received at `now` (seconds on any steady clock). Returns a frame when this
    // byte completes one.
    std::optional<ReceivedFrame> Feed(std::uint8_t byte, double now);
    // Gives up a half-received frame when the line has been quiet for the timeout; returns it.
    std::optional<ReceivedFrame> Expire(double now);
    // The number of bytes skipped outside frames so far.
    std::uint64_t skippedBytes() const { return skipped_; }

private:
    enum class State { Hunting, Header, Length, Body };

    void Restart();
    // Drops the bytes gathered so far; `byte`, which broke the frame, may begin the next one.
    void StartOver(std::uint8_t byte);
    ReceivedFrame Judge() const;

    State state_ = State::Hunting;
    std::vector<std::uint8_t> bytes_;
    std::size_t expected_ = 0;  // Total frame size once LEN is known.
    double lastByte_ = 0.0;
    std::uint64_t skipped_ = 0;
};

}  // namespace velmora::antsim
