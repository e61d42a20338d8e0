#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "serial/LinkTap.h"

namespace velmora {

// Recordings are pcapng files of link type 250, LINKTYPE_RTAC_SERIAL: every packet begins with a
// 12-byte big-endian header (seconds u32, microseconds u32, event type u8, control lines u8,
// footer u16 = 0) and goes on with the bytes that went over the line.
inline constexpr std::uint16_t kLinkTypeRtacSerial = 250;
inline constexpr std::size_t kRtacHeaderSize = 12;
inline constexpr std::size_t kRtacEventOffset = 8;
inline constexpr std::size_t kRtacLinesOffset = 9;

// The event types of that header that recordings use.
enum class RtacEvent : std::uint8_t {
    StatusChange = 0,  // the bytes are the change as a word (kStatusOpened ...)
    DataSent = 1,
    DataReceived = 2,
    DataLost = 5,  // the recorder had to drop events; the bytes say how many, in words
};

// The control-line bits of the header are those of LinkTap.
static_assert(kLineCts == 0x01 && kLineDcd == 0x02 && kLineDsr == 0x04 && kLineRts == 0x08 &&
              kLineDtr == 0x10 && kLineRing == 0x20);

// The bytes of a status-change packet.
inline constexpr std::string_view kStatusOpened = "opened";
inline constexpr std::string_view kStatusClosed = "closed";
inline constexpr std::string_view kStatusLinkLost = "link lost";
inline constexpr std::string_view kStatusLinkRestored = "link restored";

// Time stamps of packets: microseconds since the epoch, UTC.
using CaptureTime = std::chrono::sys_time<std::chrono::microseconds>;

// The first word of a file tells its format.
inline constexpr std::uint32_t kPcapngSectionHeaderType = 0x0A0D0D0A;
inline constexpr std::uint32_t kPcapngByteOrderMagic = 0x1A2B3C4D;
inline constexpr std::uint32_t kPcapMicrosecondMagic = 0xA1B2C3D4;
inline constexpr std::uint32_t kPcapNanosecondMagic = 0xA1B23C4D;

// A packet's bytes beyond this are not a recording of a serial line but a damaged file.
inline constexpr std::size_t kMaxCapturePacketSize = 262144;

}  // namespace velmora
