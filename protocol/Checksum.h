#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora {

// The checksum of both directions of the link: the low 8 bits of the sum of `length` bytes from
// `bytes`, starting from 0 (0 for no bytes). A command frame sums LEN, CODE and the payload; a
// report sums its bytes 0 to 14.
constexpr std::uint8_t Checksum(const std::uint8_t* bytes, std::size_t length) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < length; ++i) {
        sum += bytes[i];
    }
    return static_cast<std::uint8_t>(sum);
}

}  // namespace velmora
