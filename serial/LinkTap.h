#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "protocol/StatusFrame.h"
#include "serial/LineSettings.h"

namespace velmora {

// Wall-clock time, because a recording keeps when things happened, as the alarm log shows it.
using LinkClock = std::chrono::system_clock;
using LinkTime = LinkClock::time_point;

// The modem control lines, one bit each. The values are those of the RTAC serial capture header,
// so a recorder stores them as they come.
inline constexpr std::uint8_t kLineCts = 0x01;
inline constexpr std::uint8_t kLineDcd = 0x02;
inline constexpr std::uint8_t kLineDsr = 0x04;
inline constexpr std::uint8_t kLineRts = 0x08;
inline constexpr std::uint8_t kLineDtr = 0x10;
inline constexpr std::uint8_t kLineRing = 0x20;

// What a link is, as a recording names it.
struct LinkDescription {
    std::string portName;  // "COM3"
    // The device or the URL behind the name: "/dev/ttyUSB0", "rfc2217://10.0.0.5:4001".
    std::string device;
    std::string line;  // the line settings, "115200 8N1" (LineSettingsText)
    // The control lines the link holds asserted, kLine* bits (the console holds RTS on).
    std::uint8_t controlLines = 0;
};

// Status changes of an open link.
enum class LinkChange : std::uint8_t {
    Closed,    // closed by the owner; the session ends
    Lost,      // the device or connection went away
    Restored,  // it is back
};

// Told everything that goes over one link, as it happens, for recording. Each call carries the
// time the caller took when the event happened (LinkClock::now()).
//
// Threads: data and Lost/Restored come from the thread that reads and writes the link (the monitor
// thread), LinkOpened and Closed from whichever thread opens and closes it; calls for one link do
// not overlap. Every call returns at once: an implementation never waits for a disk, a lock held
// across I/O or another thread's work, and never calls back into the link. Spans and references
// are valid only during the call.
class LinkTap {
public:
    virtual ~LinkTap() = default;

    // The link has been opened; a session begins. Comes before any other call for the session.
    virtual void LinkOpened(LinkTime at, const LinkDescription& link) = 0;
    // Received bytes that belong to no block: those the framing drops while it waits for "#".
    // Bytes of a block are told only with the block, once it is complete.
    virtual void NoiseReceived(LinkTime at, std::span<const std::uint8_t> bytes) = 0;
    // A complete 16-byte block, as the framing hands it off (valid or not).
    virtual void BlockReceived(LinkTime at, const StatusFrame& block) = 0;
    // A command frame, whole, when it has been written to the link.
    virtual void FrameSent(LinkTime at, std::span<const std::uint8_t> frame) = 0;
    // A status change; Closed ends the session (the next call, if any, is LinkOpened).
    virtual void LinkChanged(LinkTime at, LinkChange change) = 0;
};

// The line settings as a recording names them: baud rate, data bits, parity letter (N, O, E, M,
// S) and stop bits ("1", "1.5", "2"), e.g. "115200 8N1".
inline std::string LineSettingsText(const LineSettings& line) {
    static constexpr char kParity[] = {'N', 'O', 'E', 'M', 'S'};
    const char* stopBits = line.stopBits == StopBits::One          ? "1"
                           : line.stopBits == StopBits::OneAndHalf ? "1.5"
                                                                   : "2";
    return std::to_string(line.baudRate) + ' ' + std::to_string(line.dataBits) +
           kParity[static_cast<int>(line.parity)] + stopBits;
}

}  // namespace velmora
