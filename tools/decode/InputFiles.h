#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace velmora {

using ByteConsumer = std::function<void(std::span<const std::uint8_t>)>;

// Reads the files in order and gives their bytes to `consume`, as one stream, in pieces of any
// size; "-" and an empty list stand for standard input. Every file is opened before the first
// byte is read, so a missing or unreadable file stops the run before anything is printed.
// Returns an empty text on success, otherwise the message naming the file and the system's reason.
std::string ReadInputFiles(const std::vector<std::string>& paths, const ByteConsumer& consume);

}  // namespace velmora
