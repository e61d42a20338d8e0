#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "capture/CaptureReader.h"

namespace velmora {

using ByteConsumer = std::function<void(std::span<const std::uint8_t>)>;
// Reads a capture through to its end (or its reader's error).
using CaptureConsumer = std::function<void(CaptureReader&)>;

// Reads the files in order; "-" and an empty list stand for standard input. A file that begins
// with the magic number of a pcap or pcapng capture, or whose name ends in ".pcap" or ".pcapng",
// is read as a capture and given to `capture`; the bytes of every other file go to `bytes`, as
// one stream, in pieces of any size. Every file is opened before the first byte is read, so a
// missing or unreadable file stops the run before anything is printed.
// Returns an empty text on success, otherwise the message naming the file and the reason (for a
// capture, the offset too). `notes` gets a line for each capture cut short in its last packet.
std::string ReadInputFiles(const std::vector<std::string>& paths, const ByteConsumer& bytes,
                           const CaptureConsumer& capture, std::vector<std::string>& notes);

}  // namespace velmora
