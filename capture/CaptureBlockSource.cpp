/*
 * Turns capture records into link events, cutting received data into blocks and passing sent,
 * status and lost records on as they are. Received bytes are used up before the reader is asked
 * for more, because they point into the reader's buffer, which its next call may overwrite or
 * move.
 */
#include "capture/CaptureBlockSource.h"

namespace velmora {

bool CaptureBlockSource::Next(CapturedEvent& event) {
    for (;;) {
        if (!received_.empty()) {
            bool completed = false;
            // The callback stops at the first block and the rest of the packet waits for the next
            // call. From an empty assembler, 40 clean bytes give two blocks over two calls and
            // leave 8 bytes pending.
            const std::size_t taken = assembler_.Feed(received_, [&](const StatusFrame& block) {
                event.block = block;
                completed = true;
                return false;
            });
            received_ = received_.subspan(taken);
            if (completed) {
                event.kind = CapturedEvent::Kind::Block;
                event.time = receivedAt_;
                event.bytes = {};
                event.interface = receivedInterface_;
                return true;
            }
        }
        CaptureRecord record;
        if (!reader_.Next(record)) {
            return false;
        }
        event.time = record.time;
        event.bytes = record.bytes;
        event.interface = record.interface;
        switch (static_cast<RtacEvent>(record.event)) {
            case RtacEvent::DataReceived:
                received_ = record.bytes;
                receivedAt_ = record.time;
                receivedInterface_ = record.interface;
                continue;
            case RtacEvent::DataSent:
                event.kind = CapturedEvent::Kind::Sent;
                return true;
            case RtacEvent::StatusChange:
                event.kind = CapturedEvent::Kind::Status;
                return true;
            case RtacEvent::DataLost:
                event.kind = CapturedEvent::Kind::Lost;
                return true;
        }
        // Other events of the format (framing or parity errors, breaks) show nothing here.
    }
}

}  // namespace velmora
