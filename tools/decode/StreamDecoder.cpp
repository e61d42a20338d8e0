/*
 * Pushes bytes singly through the assembler and prints each completed block before taking the next
 * byte.
 */
#include "tools/decode/StreamDecoder.h"

namespace velmora {

void StreamDecoder::Feed(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) {
        if (assembler_.Feed(byte)) {
            printer_.PrintBlock(assembler_.block());
        }
    }
}

}  // namespace velmora
