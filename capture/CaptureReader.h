#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "capture/CaptureFormat.h"

namespace velmora {

// One packet of a capture of link type 250.
struct CaptureRecord {
    CaptureTime time{};
    // The event type and control lines of the RTAC header (an RtacEvent value, or another type as
    // recorded), and the bytes after the header. The bytes are valid until the next Next().
    std::uint8_t event = 0;
    std::uint8_t controlLines = 0;
    std::span<const std::uint8_t> bytes;
    // The packet's interface in its section (always 0 in a pcap file).
    std::size_t interface = 0;
    // Where the packet's block (pcapng) or record header (pcap) begins in the file.
    std::uint64_t offset = 0;
};

// Reads the packets of a pcap or pcapng capture of link type 250 (LINKTYPE_RTAC_SERIAL), one at a
// time, from any source of bytes (a file, a pipe, memory), without holding more than the packet
// at hand. pcap files in either byte order with micro- or nanosecond time stamps; pcapng files
// with any number of sections (either byte order) and interfaces, their time resolutions and
// offsets, enhanced packet blocks; other pcapng blocks are skipped.
//
// Bad input stops the reading with an error that names the file and the offset: not a capture, a
// header cut short, a link type other than 250, a block or packet length that cannot be, a packet
// shorter than its RTAC header or cut by the capture's snapshot length, an unknown interface.
// A file that ends inside its last block (a recording cut by a crash or a power cut) ends without
// an error: that block is ignored and cutAt() tells where it began.
class CaptureReader {
public:
    enum class Format { None, Pcap, Pcapng };

    // Reads up to buffer.size() bytes into `buffer`: the number read, 0 at the end, or -errno.
    using ReadFunction = std::function<std::ptrdiff_t(std::span<std::uint8_t>)>;

    // The format that the first bytes of a file announce (four are enough; fewer give None).
    static Format Sniff(std::span<const std::uint8_t> firstBytes);

    // `name` is the file's name as messages give it.
    CaptureReader(std::string name, ReadFunction read);

    // Reads the next packet into `record`. False at the end of the file or at an error (error()
    // tells which); then false again for every later call.
    bool Next(CaptureRecord& record);

    // Empty while reading and after a clean end; otherwise
    // "'NAME' at offset N: what is wrong".
    const std::string& error() const { return error_; }
    // Where the block cut by the end of the file began, when it was.
    std::optional<std::uint64_t> cutAt() const { return cutAt_; }
    // The format, known once the first Next() has returned.
    Format format() const { return format_; }
    const std::string& name() const { return name_; }

    // The name (if_name) and description (if_description) of an interface of the current section;
    // empty texts for pcap files and for interfaces without them.
    const std::string& InterfaceName(std::size_t interface) const;
    const std::string& InterfaceDescription(std::size_t interface) const;

private:
    struct Interface {
        std::string name;
        std::string description;
        std::uint8_t resolution = 6;  // if_tsresol
        std::int64_t offsetSeconds = 0;
    };

    bool Start();
    bool NextPcap(CaptureRecord& record);
    bool NextPcapng(CaptureRecord& record);
    bool ReadSection(const std::uint8_t* block, std::uint32_t length);
    bool ReadInterface(const std::uint8_t* block, std::uint32_t length);
    bool ReadPacket(const std::uint8_t* block, std::uint32_t length, CaptureRecord& record);
    bool FillRecord(CaptureRecord& record, const std::uint8_t* packet, std::size_t size,
                    std::size_t interface, std::uint64_t offset);

    // Makes `count` bytes from the current position available; false when the file ends first
    // (or a read fails, which sets the error).
    bool Ensure(std::size_t count);
    const std::uint8_t* Here() const { return buffer_.data() + begin_; }
    void Consume(std::size_t count);
    std::uint16_t U16(const std::uint8_t* at) const;
    std::uint32_t U32(const std::uint8_t* at) const;
    std::uint64_t U64(const std::uint8_t* at) const;
    // Stops with an error at `offset`; returns false.
    bool Fail(std::uint64_t offset, const std::string& what);
    // The file ends inside the item at the current position: inside the first section header an
    // error, after it the end, with cutAt() set. Returns false.
    bool CutShort();

    std::string name_;
    ReadFunction read_;
    Format format_ = Format::None;
    bool started_ = false;
    bool ended_ = false;
    bool swapped_ = false;      // the file's byte order is not the machine's
    bool nanoseconds_ = false;  // pcap
    bool headerRead_ = false;   // the pcap file header or the first pcapng section header
    std::vector<Interface> interfaces_;
    std::vector<std::uint8_t> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::uint64_t offset_ = 0;  // file offset of buffer_[begin_]
    bool endOfInput_ = false;
    std::string error_;
    std::optional<std::uint64_t> cutAt_;
};

}  // namespace velmora
