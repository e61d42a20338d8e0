#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "capture/CaptureFormat.h"
#include "protocol/StatusDecoder.h"
#include "protocol/StatusFrame.h"
#include "resources/StringTable.h"
#include "tools/decode/TimeTexts.h"

namespace velmora {

// Validates and decodes one received block at a time, as the console does, and prints what the
// console would show. It does not care where the blocks come from (a file, a pipe, a live port).
class BlockPrinter {
public:
    struct Settings {
        Language language = Language::English;
        bool json = false;
        std::vector<std::string> satelliteNames;
        // Gives each frame's time stamp; when empty, LocalTimeStamp for a byte stream and the
        // recorded time (local) for a capture.
        TimeStampSource clock;
        // Flush after each block, for a pipe or a live port; files are flushed at the end.
        bool flushEachBlock = true;
    };

    BlockPrinter(std::ostream& out, Settings settings);

    // Prints one delivered 16-byte block and flushes the stream, so that a reader of a pipe or a
    // live monitor sees each block as soon as it arrives. The JSON form is exactly one line:
    //   {"block":"<32 hex digits>","valid":false}
    //   {"block":"<hex>","valid":true,"type":<0-255>,"actions":[...]}
    // The readable form is a head line with the block number, the bytes and the verdict, then one
    // indented line per display change. Blocks are numbered from 1 in the order printed.
    void PrintBlock(const StatusFrame& block);

    // The events of a capture, with their recorded times. A received block prints as PrintBlock
    // does, with the time after the block number (local time, to the microsecond); in JSON it
    // starts with "time" (RFC 3339, UTC) and "direction":"received". A sent command frame:
    //   sent  <time>  <hex>  <code name> | invalid
    //   {"time":...,"direction":"sent","frame":"<hex>","valid":true,"code":130,"name":"Stop"}
    // ("code" only when the frame reaches it, "name" null for a byte that is no code). A status
    // change (`link` describes the link that opened, empty otherwise), texts quoted as in JSON:
    //   status  <time>  "opened"  "COM1 on /dev/pts/3, 115200 8N1"
    //   {"time":...,"direction":"status","status":"opened","link":"COM1 on ..."}
    void PrintReceived(const StatusFrame& block, CaptureTime time);
    void PrintSent(std::span<const std::uint8_t> frame, CaptureTime time);
    void PrintStatus(std::string_view status, std::string_view link, CaptureTime time);

private:
    // Prints a block of a stream (no time) or of a capture (`time`).
    void Print(const StatusFrame& block, const CaptureTime* time);
    // Writes line_ out, and flushes when each block should be seen at once.
    void Write();

    std::ostream& out_;
    Settings settings_;
    bool fixedClock_;
    StringTable strings_;
    TimeTexts times_;
    // What is printed for one event, and the decoder's actions in it; reused so that printing
    // allocates nothing once they have grown.
    std::string line_;
    std::string actions_;
    // The recorded time of the block being decoded, read by recordedClock_.
    CaptureTime blockTime_{};
    TimeStampSource recordedClock_;
    unsigned long blockNumber_ = 0;
};

}  // namespace velmora
