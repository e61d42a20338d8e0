#pragma once

// The bytes of a command frame as the antenna receives them, made here independently of the
// frame builders, so that a test of a page compares against a second, simple account of the wire.

#include <cstdint>
#include <string_view>
#include <vector>

namespace velmora::testing {

// "$tavix", LEN (1 + payload size), `code`, the payload bytes, and the low 8 bits of the sum of
// LEN, CODE and payload.
inline std::vector<std::uint8_t> CommandBytes(std::uint8_t code, std::string_view payload) {
    std::vector<std::uint8_t> frame = {
        '$', 't', 'a', 'v', 'i', 'x', static_cast<std::uint8_t>(payload.size() + 1), code};
    for (const char c : payload) {
        frame.push_back(static_cast<std::uint8_t>(c));
    }
    unsigned sum = 0;
    for (std::size_t i = 6; i < frame.size(); ++i) {
        sum += frame[i];
    }
    frame.push_back(static_cast<std::uint8_t>(sum));
    return frame;
}

}  // namespace velmora::testing
