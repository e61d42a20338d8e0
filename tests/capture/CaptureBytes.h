/*
 * Builds pcap and pcapng files as strings for the tests. ByteWriter appends to one string in the
 * byte order given at construction, and each free function fills a writer and returns a copy of
 * its bytes. The results nest by concatenation: an RTAC packet goes into a pcap record or a pcapng
 * packet, and these follow a file header, or a section and its interface. The pieces of one
 * section or pcap file must share one `bigEndian` value.
 */
#pragma once

// Capture files built byte by byte in either byte order, for the cases our own writer never makes.

#include <cstdint>
#include <string>
#include <string_view>

#include "capture/CaptureFormat.h"

namespace velmora::testing {

// Appends numbers in one byte order.
class ByteWriter {
public:
    explicit ByteWriter(bool bigEndian) : big_(bigEndian) {}

    ByteWriter& U16(std::uint16_t value) { return Number(value, 2); }
    ByteWriter& U32(std::uint32_t value) { return Number(value, 4); }
    ByteWriter& U64(std::uint64_t value) { return Number(value, 8); }
    ByteWriter& Raw(std::string_view bytes) {
        bytes_ += bytes;
        return *this;
    }
    // Pads to a multiple of four counted from the writer's first byte, not from the last append.
    ByteWriter& Pad() {
        while (bytes_.size() % 4 != 0) {
            bytes_ += '\0';
        }
        return *this;
    }
    const std::string& bytes() const { return bytes_; }

private:
    // Big-endian takes the highest byte first: 0x1234 as two bytes uses shifts 8 and 0 and gives
    // 12 34, where little-endian uses 0 and 8 and gives 34 12.
    ByteWriter& Number(std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i) {
            const int shift = 8 * (big_ ? size - 1 - i : i);
            bytes_ += static_cast<char>((value >> shift) & 0xFF);
        }
        return *this;
    }

    bool big_;
    std::string bytes_;
};

// The RTAC header and `bytes`: what one packet of link type 250 holds.
inline std::string RtacPacket(std::uint32_t seconds, std::uint32_t micros, RtacEvent event,
                              std::uint8_t lines, std::string_view bytes) {
    // These fields are big-endian whatever the byte order of the file around them.
    ByteWriter packet(true);
    packet.U32(seconds).U32(micros);
    packet.Raw(std::string{static_cast<char>(event), static_cast<char>(lines), '\0', '\0'});
    return packet.Raw(bytes).bytes();
}

// A pcap file header.
inline std::string PcapHeader(bool bigEndian, bool nanoseconds, std::uint32_t linkType = 250) {
    ByteWriter header(bigEndian);
    header.U32(nanoseconds ? kPcapNanosecondMagic : kPcapMicrosecondMagic).U16(2).U16(4);
    return header.U32(0).U32(0).U32(65535).U32(linkType).bytes();
}

// A pcap record of `packet` with the time stamp's seconds and fraction.
inline std::string PcapRecord(bool bigEndian, std::uint32_t seconds, std::uint32_t fraction,
                              std::string_view packet) {
    ByteWriter record(bigEndian);
    const auto size = static_cast<std::uint32_t>(packet.size());
    return record.U32(seconds).U32(fraction).U32(size).U32(size).Raw(packet).bytes();
}

// A pcapng block of `type` around `body` (padded).
inline std::string PcapngBlock(bool bigEndian, std::uint32_t type, std::string body) {
    while (body.size() % 4 != 0) {
        body += '\0';
    }
    // The length counts the padding and 12 bytes of framing: the type and the length written
    // twice.
    const auto length = static_cast<std::uint32_t>(body.size() + 12);
    ByteWriter block(bigEndian);
    return block.U32(type).U32(length).Raw(body).U32(length).bytes();
}

// The 16-byte body makes a block of 28 bytes. All ones as the section length means it is not
// specified.
inline std::string PcapngSection(bool bigEndian) {
    ByteWriter body(bigEndian);
    body.U32(kPcapngByteOrderMagic).U16(1).U16(0).U64(~std::uint64_t{0});
    return PcapngBlock(bigEndian, kPcapngSectionHeaderType, body.bytes());
}

// An interface block; `options` are already encoded (see PcapngOption).
inline std::string PcapngInterface(bool bigEndian, std::uint16_t linkType,
                                   const std::string& options = "") {
    ByteWriter body(bigEndian);
    body.U16(linkType).U16(0).U32(0).Raw(options);
    // A zero code and length end the options, and are left out when there are none.
    if (!options.empty()) {
        body.U32(0);
    }
    return PcapngBlock(bigEndian, 1, body.bytes());
}

inline std::string PcapngOption(bool bigEndian, std::uint16_t code, std::string_view value) {
    ByteWriter option(bigEndian);
    option.U16(code).U16(static_cast<std::uint16_t>(value.size())).Raw(value).Pad();
    return option.bytes();
}

inline std::string PcapngPacket(bool bigEndian, std::uint32_t interface, std::uint64_t ticks,
                                std::string_view packet) {
    ByteWriter body(bigEndian);
    const auto size = static_cast<std::uint32_t>(packet.size());
    // The high half of the ticks comes first in both byte orders, so U64 would be wrong for
    // little-endian.
    body.U32(interface).U32(static_cast<std::uint32_t>(ticks >> 32));
    body.U32(static_cast<std::uint32_t>(ticks)).U32(size).U32(size).Raw(packet);
    return PcapngBlock(bigEndian, 6, body.bytes());
}

}  // namespace velmora::testing
