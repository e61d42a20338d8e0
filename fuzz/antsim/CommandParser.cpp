// The simulator's command parser on arbitrary bytes and pauses: every frame it returns must agree
// with its own bytes (header, length, checksum, code), a frame is given up as incomplete only
// after the line went quiet, and no byte is lost or counted twice.
//
// Input: pairs of bytes, the byte received and the pause before it in hundredths of a second.

#include <cstdint>
#include <optional>
#include <string_view>

#include "fuzz/support/FuzzCheck.h"
#include "protocol/Checksum.h"
#include "protocol/CommandFrame.h"
#include "tools/antsim/CommandParser.h"

namespace velmora {
namespace {

using antsim::CommandParser;
using antsim::FrameError;
using antsim::ReceivedFrame;

// Checks a returned frame; `quiet` is how long the line had been silent when it was returned.
void CheckFrame(const ReceivedFrame& frame, double quiet) {
    const auto& bytes = frame.bytes;
    FUZZ_CHECK(bytes.size() > kCommandLengthOffset, "a frame without its length byte");
    FUZZ_CHECK(std::string_view(reinterpret_cast<const char*>(bytes.data()), kCommandHeaderSize) ==
                   kCommandHeader,
               "a frame without its header");
    const std::uint8_t length = bytes[kCommandLengthOffset];
    FUZZ_CHECK(length >= 1 && length + kCommandOverhead <= kMaxCommandFrameSize,
               "a frame with a length no command has");
    const std::optional<CommandCode> code = bytes.size() > kCommandCodeOffset
                                                ? CommandCodeFromByte(bytes[kCommandCodeOffset])
                                                : std::nullopt;
    FUZZ_CHECK(frame.code == code, "the code does not match the code byte");
    if (frame.error == FrameError::Incomplete) {
        FUZZ_CHECK(bytes.size() < length + kCommandOverhead, "a whole frame called incomplete");
        FUZZ_CHECK(quiet > CommandParser::kInterByteTimeoutSeconds,
                   "a frame given up while the line was busy");
        FUZZ_CHECK(frame.Payload().empty(), "an incomplete frame with a payload");
        return;
    }
    FUZZ_CHECK(bytes.size() == length + kCommandOverhead,
               "a frame longer or shorter than its length");
    const bool sumMatches = Checksum(&bytes[kCommandLengthOffset], length + 1u) == bytes.back();
    FrameError expected = FrameError::None;
    if (!sumMatches) {
        expected = FrameError::Checksum;
    } else if (!code) {
        expected = FrameError::UnknownCode;
    } else if (CommandLength(*code) != length) {
        expected = FrameError::Length;
    }
    FUZZ_CHECK(frame.error == expected, "the verdict does not match the frame");
    FUZZ_CHECK(frame.Payload().size() == length - 1u, "the payload does not fit the length");
    FUZZ_CHECK(frame.valid() == (expected == FrameError::None), "valid() disagrees");
}

}  // namespace
}  // namespace velmora

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    CommandParser parser;
    double now = 100.0;
    double lastByte = now;
    std::uint64_t fed = 0;
    std::uint64_t framed = 0;
    const auto take = [&](const std::optional<ReceivedFrame>& frame) {
        if (frame) {
            CheckFrame(*frame, now - lastByte);
            framed += frame->bytes.size();
        }
    };
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        now += data[i + 1] / 100.0;
        // A quiet line is sometimes noticed before the next byte comes, sometimes only with it.
        if (data[i + 1] % 2 == 1) {
            take(parser.Expire(now));
        }
        take(parser.Feed(data[i], now));
        lastByte = now;
        ++fed;
        const std::uint64_t counted = parser.skippedBytes() + framed;
        FUZZ_CHECK(counted <= fed && fed - counted < kMaxCommandFrameSize,
                   "bytes lost or counted twice");
    }
    now += 1.0;
    take(parser.Expire(now));
    FUZZ_CHECK(parser.skippedBytes() + framed == fed, "bytes held after the line went quiet");
    return 0;
}
