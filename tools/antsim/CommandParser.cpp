/*
 * Cuts a byte stream into frames with a state machine that gathers header, LEN and body in one
 * buffer. Each fed byte first lets a frame that went quiet expire, then goes to the current state;
 * a full body is judged and returned even when it is in error. Bytes that fail before the body
 * only add to the skipped count.
 */
#include "tools/antsim/CommandParser.h"

#include "protocol/Checksum.h"

namespace velmora::antsim {

std::vector<std::uint8_t> ReceivedFrame::Payload() const {
    if (error == FrameError::Incomplete || bytes.size() < kCommandOverhead) {
        return {};
    }
    return {bytes.begin() + kCommandPayloadOffset, bytes.end() - 1};
}

void CommandParser::Restart() {
    state_ = State::Hunting;
    bytes_.clear();
    expected_ = 0;
}

void CommandParser::StartOver(std::uint8_t byte) {
    // The broken header counts as skipped: after "$ta$" that is three bytes, and the second "$"
    // opens a new header.
    skipped_ += bytes_.size();
    Restart();
    if (byte == kCommandStart) {
        bytes_.push_back(byte);
        state_ = State::Header;
    } else {
        ++skipped_;
    }
}

ReceivedFrame CommandParser::Judge() const {
    ReceivedFrame frame;
    frame.bytes = bytes_;
    frame.code = CommandCodeFromByte(bytes_[kCommandCodeOffset]);
    const std::uint8_t length = bytes_[kCommandLengthOffset];
    // LEN counts CODE and payload, so with LEN 2 the sum covers three bytes. It is checked first
    // because a damaged CODE or LEN would otherwise be reported as an unknown code or wrong
    // length.
    if (Checksum(&bytes_[kCommandLengthOffset], length + 1u) != bytes_.back()) {
        frame.error = FrameError::Checksum;
    } else if (!frame.code) {
        frame.error = FrameError::UnknownCode;
    } else if (CommandLength(*frame.code) != length) {
        frame.error = FrameError::Length;
    }
    return frame;
}

std::optional<ReceivedFrame> CommandParser::Feed(std::uint8_t byte, double now) {
    // Must come before the switch: a stale frame is reset to Hunting, so the late byte can only
    // start a new one, and the return in Body never drops an expired frame.
    std::optional<ReceivedFrame> expired = Expire(now);
    lastByte_ = now;
    switch (state_) {
        case State::Hunting:
            if (byte == kCommandStart) {
                bytes_.push_back(byte);
                state_ = State::Header;
            } else {
                ++skipped_;
            }
            break;
        case State::Header:
            if (byte == static_cast<std::uint8_t>(kCommandHeader[bytes_.size()])) {
                bytes_.push_back(byte);
                if (bytes_.size() == kCommandHeaderSize) {
                    state_ = State::Length;
                }
            } else {
                StartOver(byte);
            }
            break;
        case State::Length:
            if (byte == 0 || byte > kMaxCommandLength) {
                StartOver(byte);
            } else {
                bytes_.push_back(byte);
                expected_ = byte + kCommandOverhead;
                state_ = State::Body;
            }
            break;
        case State::Body:
            bytes_.push_back(byte);
            if (bytes_.size() == expected_) {
                ReceivedFrame frame = Judge();
                Restart();
                return frame;
            }
            break;
    }
    return expired;
}

std::optional<ReceivedFrame> CommandParser::Expire(double now) {
    if (state_ == State::Hunting || now - lastByte_ <= kInterByteTimeoutSeconds) {
        return std::nullopt;
    }
    if (state_ != State::Body) {
        // A header without LEN and code is not yet a frame; it is noise like any other.
        skipped_ += bytes_.size();
        Restart();
        return std::nullopt;
    }
    ReceivedFrame frame;
    frame.bytes = bytes_;
    frame.error = FrameError::Incomplete;
    // The line may have gone quiet right after LEN, before CODE arrived.
    if (bytes_.size() > kCommandCodeOffset) {
        frame.code = CommandCodeFromByte(bytes_[kCommandCodeOffset]);
    }
    Restart();
    return frame;
}

}  // namespace velmora::antsim
