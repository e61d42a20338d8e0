/*
 * Prints decoded blocks along two paths that share only the printer: stream bytes pass through the
 * member assembler, which keeps an unfinished block between calls, while each capture gets a block
 * source of its own, so leftovers of one never join the bytes of the other.
 */
#include "tools/decode/StreamDecoder.h"

#include <string_view>

#include "capture/CaptureBlockSource.h"

namespace velmora {

void StreamDecoder::Feed(std::span<const std::uint8_t> bytes) {
    assembler_.Feed(bytes, [this](const StatusFrame& block) { printer_.PrintBlock(block); });
}

int StreamDecoder::FeedCapture(CaptureReader& reader) {
    CaptureBlockSource source(reader);
    CapturedEvent event;
    while (source.Next(event)) {
        // A view into event.bytes, good only until the next pass refills the event.
        const std::string_view text(reinterpret_cast<const char*>(event.bytes.data()),
                                    event.bytes.size());
        switch (event.kind) {
            case CapturedEvent::Kind::Block:
                printer_.PrintReceived(event.block, event.time);
                break;
            case CapturedEvent::Kind::Sent:
                printer_.PrintSent(event.bytes, event.time);
                break;
            case CapturedEvent::Kind::Status:
                // Only an opening status carries the description of its interface; other status
                // texts get an empty one.
                printer_.PrintStatus(
                    text,
                    text == kStatusOpened
                        ? std::string_view(reader.InterfaceDescription(event.interface))
                        : std::string_view(),
                    event.time);
                break;
            case CapturedEvent::Kind::Lost:
                printer_.PrintStatus(text, {}, event.time);
                break;
        }
    }
    return source.pendingBytes();
}

}  // namespace velmora
