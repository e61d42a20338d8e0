#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "protocol/StatusDecoder.h"
#include "protocol/StatusFrame.h"
#include "resources/StringTable.h"

namespace velmora {

// Validates and decodes one received block at a time, as the console does, and prints what the
// console would show. It does not care where the blocks come from (a file, a pipe, a live port).
class BlockPrinter {
public:
    struct Settings {
        Language language = Language::English;
        bool json = false;
        std::vector<std::string> satelliteNames;
        // Gives each frame's time stamp; LocalTimeStamp when empty.
        TimeStampSource clock;
    };

    BlockPrinter(std::ostream& out, Settings settings);

    // Prints one delivered 16-byte block and flushes the stream, so that a reader of a pipe or a
    // live monitor sees each block as soon as it arrives. The JSON form is exactly one line:
    //   {"block":"<32 hex digits>","valid":false}
    //   {"block":"<hex>","valid":true,"type":<0-255>,"actions":[...]}
    // The readable form is a head line with the block number, the bytes and the verdict, then one
    // indented line per display change. Blocks are numbered from 1 in the order printed.
    void PrintBlock(const StatusFrame& block);

private:
    std::ostream& out_;
    Settings settings_;
    StringTable strings_;
    unsigned long blockNumber_ = 0;
};

}  // namespace velmora
