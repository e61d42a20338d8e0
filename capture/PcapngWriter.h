#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "capture/CaptureFormat.h"
#include "serial/LinkTap.h"

namespace velmora {

// The blocks of a recording, appended to a byte buffer in little-endian order: a section header,
// one interface description of link type 250 with microsecond time stamps, then one enhanced packet
// block per event. Nothing here touches a file, so the monitor thread's side can build blocks
// without waiting for a disk.

// The section header block; `application` names the writer (shb_userappl).
void AppendPcapngSection(std::vector<std::uint8_t>& out, std::string_view application);

// The interface description block of interface 0: `name` (if_name, the COM name) and
// `description` (if_description). Texts longer than an option can hold are cut.
void AppendPcapngInterface(std::vector<std::uint8_t>& out, std::string_view name,
                           std::string_view description);

// An enhanced packet block on interface 0: the RTAC header for `time`, `event` and
// `controlLines`, then `bytes` (at most kMaxCapturePacketSize - kRtacHeaderSize of them; the
// caller keeps to that).
void AppendPcapngPacket(std::vector<std::uint8_t>& out, CaptureTime time, RtacEvent event,
                        std::uint8_t controlLines, std::span<const std::uint8_t> bytes);

// The size AppendPcapngPacket adds for `byteCount` bytes.
std::size_t PcapngPacketSize(std::size_t byteCount);

// The interface description of a link: "COM3 on /dev/ttyUSB0, 115200 8N1".
std::string PcapngInterfaceDescription(const LinkDescription& link);

// The time of an event, to the microsecond below.
CaptureTime ToCaptureTime(LinkTime at);

}  // namespace velmora
