/*
 * Reads pcap and pcapng captures record by record from a byte source given as a function. The
 * first Next() runs Start(), which recognises the format; after that each call goes to NextPcap()
 * or NextPcapng(). These work on a window of `buffer_` between `begin_` and `end_`: Ensure() fills
 * it, Here() points at its front, and Consume() moves past what was used and keeps `offset_` at
 * the matching file position. Failures end in Fail() or CutShort(), and no record follows them.
 * The bytes of a record lie in the buffer, so they hold only until the next call.
 */
#include "capture/CaptureReader.h"

#include <cstring>
#include <limits>
#include <utility>

#include "resources/SystemErrorText.h"

namespace velmora {
namespace {

constexpr std::size_t kPcapFileHeaderSize = 24;
constexpr std::size_t kPcapRecordHeaderSize = 16;
constexpr std::uint32_t kPcapLinkTypeMask = 0x0FFFFFFF;  // the upper bits may tell FCS lengths

constexpr std::uint32_t kInterfaceDescriptionType = 1;
constexpr std::uint32_t kEnhancedPacketType = 6;
constexpr std::size_t kBlockFrame = 12;            // type, length ... length
constexpr std::size_t kSectionHeaderMinimum = 28;  // the frame and 16 bytes of fields
constexpr std::size_t kInterfaceFields = 8;
constexpr std::size_t kPacketFields = 20;
// The longest enhanced packet block a packet of the longest size can make, and the longest of any
// other block: neither is anywhere near what a serial line produces.
constexpr std::size_t kMaxPacketBlock = kBlockFrame + kPacketFields + kMaxCapturePacketSize;
constexpr std::size_t kMaxOtherBlock = 16 * 1024 * 1024;

constexpr std::uint16_t kEndOfOptions = 0;
constexpr std::uint16_t kIfName = 2;
constexpr std::uint16_t kIfDescription = 3;
constexpr std::uint16_t kIfTimeResolution = 9;
constexpr std::uint16_t kIfTimeOffset = 14;

constexpr std::size_t kReadSize = 64 * 1024;

// Copied with memcpy because a pcap packet may have any length, so the header after it need not be
// aligned. The value is in the byte order of this machine.
std::uint32_t Native32(const std::uint8_t* at) {
    std::uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Reverses the four bytes: 0xA1B2C3D4 becomes 0xD4C3B2A1.
std::uint32_t Swap32(std::uint32_t value) {
    return ((value & 0xFF) << 24) | ((value & 0xFF00) << 8) | ((value >> 8) & 0xFF00) |
           (value >> 24);
}

// Rounds up to a multiple of four, as pcapng pads its options: 5 becomes 8, while 0 and 8 stay.
std::size_t Padded(std::size_t size) {
    return (size + 3) & ~std::size_t{3};
}

// Microseconds of `ticks` of an interface with time resolution `resolution` (if_tsresol: 10^-n,
// or 2^-n when the top bit is set) plus `offsetSeconds`; nothing when out of range.
std::optional<std::int64_t> Microseconds(std::uint64_t ticks, std::uint8_t resolution,
                                         std::int64_t offsetSeconds) {
    using Wide = __int128;
    // 128 bits are needed since 64-bit ticks times a million can take 84 bits.
    Wide micros = 0;
    const int exponent = resolution & 0x7F;
    if ((resolution & 0x80) != 0) {
        // The exponent is at most 127, so the shift stays below the width of the type. With
        // resolution 0x8A (2^-10), 1536 ticks are 1536 * 1000000 >> 10 = 1500000 microseconds.
        micros = static_cast<Wide>((static_cast<unsigned __int128>(ticks) * 1000000) >> exponent);
    } else if (exponent <= 6) {
        // Units of a microsecond or coarser are scaled up: milliseconds (exponent 3) are
        // multiplied by 1000.
        Wide scale = 1;
        for (int i = exponent; i < 6; ++i) {
            scale *= 10;
        }
        micros = static_cast<Wide>(ticks) * scale;
    } else {
        micros = ticks;
        // Finer units are divided down and the remainder is dropped: 1999 ns give 1 microsecond.
        // Stopping at zero saves useless rounds for large exponents.
        for (int i = 6; i < exponent && micros != 0; ++i) {
            micros /= 10;
        }
    }
    // The range is checked only after the offset is added, as a negative offset can bring a large
    // value back into range.
    micros += static_cast<Wide>(offsetSeconds) * 1000000;
    if (micros > std::numeric_limits<std::int64_t>::max() ||
        micros < std::numeric_limits<std::int64_t>::min()) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(micros);
}

}  // namespace

CaptureReader::Format CaptureReader::Sniff(std::span<const std::uint8_t> firstBytes) {
    if (firstBytes.size() < 4) {
        return Format::None;
    }
    const std::uint32_t word = Native32(firstBytes.data());
    if (word == kPcapngSectionHeaderType) {  // the same in both byte orders
        return Format::Pcapng;
    }
    // The file has the byte order of the machine that wrote it, so each magic is compared both
    // ways.
    for (const std::uint32_t magic : {kPcapMicrosecondMagic, kPcapNanosecondMagic}) {
        if (word == magic || word == Swap32(magic)) {
            return Format::Pcap;
        }
    }
    return Format::None;
}

CaptureReader::CaptureReader(std::string name, ReadFunction read)
    : name_(std::move(name)), read_(std::move(read)), buffer_(kReadSize) {}

// The reference points into `interfaces_`, which a later Next() may enlarge or clear; copy the
// text to keep it. An unknown number gives an empty string.
const std::string& CaptureReader::InterfaceName(std::size_t interface) const {
    static const std::string kNone;
    return interface < interfaces_.size() ? interfaces_[interface].name : kNone;
}

const std::string& CaptureReader::InterfaceDescription(std::size_t interface) const {
    static const std::string kNone;
    return interface < interfaces_.size() ? interfaces_[interface].description : kNone;
}

bool CaptureReader::Next(CaptureRecord& record) {
    if (ended_) {
        return false;
    }
    if (!started_) {
        started_ = true;
        if (!Start()) {
            ended_ = true;
            return false;
        }
    }
    const bool read = format_ == Format::Pcap ? NextPcap(record) : NextPcapng(record);
    // The first false is final: later calls return at once and neither read on nor change the
    // error.
    ended_ = !read;
    return read;
}

bool CaptureReader::Start() {
    // The result is not needed here: a file shorter than four bytes fails in Sniff() as an unknown
    // format, and only a read error has to be told apart.
    Ensure(4);
    if (!error_.empty()) {
        return false;
    }
    format_ = Sniff(std::span(Here(), end_ - begin_));
    if (format_ == Format::None) {
        return Fail(0, "not a pcap or pcapng capture");
    }
    if (format_ == Format::Pcapng) {
        return true;  // the section header is read as the first block
    }
    if (!Ensure(kPcapFileHeaderSize)) {
        // When Ensure() failed on a read error, that message is kept; only a plain end of the file
        // gets this one. The result is false either way.
        return error_.empty() && Fail(end_ - begin_, "the file ends inside the pcap file header");
    }
    const std::uint32_t magic = Native32(Here());
    // Must be settled before the first U16() or U32(), which swap according to it.
    swapped_ = magic == Swap32(kPcapMicrosecondMagic) || magic == Swap32(kPcapNanosecondMagic);
    nanoseconds_ = magic == kPcapNanosecondMagic || magic == Swap32(kPcapNanosecondMagic);
    if (U16(Here() + 4) != 2) {
        return Fail(4, "pcap version " + std::to_string(U16(Here() + 4)) + " is not 2");
    }
    const std::uint32_t linkType = U32(Here() + 20) & kPcapLinkTypeMask;
    if (linkType != kLinkTypeRtacSerial) {
        return Fail(20, "link type " + std::to_string(linkType) + ", not " +
                            std::to_string(kLinkTypeRtacSerial) + " (RTAC serial)");
    }
    // A pcap file describes no interfaces, so one nameless entry stands for number 0, which all
    // its records carry.
    interfaces_.push_back({});
    headerRead_ = true;
    Consume(kPcapFileHeaderSize);
    return true;
}

bool CaptureReader::NextPcap(CaptureRecord& record) {
    if (!Ensure(kPcapRecordHeaderSize)) {
        // Nothing left means a clean end, with neither an error nor a cut position. Between 1 and
        // 15 leftover bytes are a record header that was cut.
        return error_.empty() && begin_ != end_ && CutShort();
    }
    const std::uint8_t* header = Here();
    // The fields are copied out now because the second Ensure() may move the buffer and leave
    // `header` dangling; the packet is then found through Here() again.
    const std::uint32_t seconds = U32(header);
    const std::uint32_t fraction = U32(header + 4);
    const std::uint32_t captured = U32(header + 8);
    const std::uint32_t original = U32(header + 12);
    // Checked before Ensure(), so that a damaged length cannot make the buffer grow to hold it.
    if (captured > kMaxCapturePacketSize) {
        return Fail(offset_ + 8, "packet length " + std::to_string(captured) + " is absurd");
    }
    // A shortened packet has lost bytes of the line, so it is an error and not a shorter record.
    if (captured < original) {
        return Fail(offset_ + 8, "packet cut to " + std::to_string(captured) + " of its " +
                                     std::to_string(original) + " bytes by the snapshot length");
    }
    if (captured != original) {
        return Fail(offset_ + 8, "captured length " + std::to_string(captured) +
                                     " is more than the packet's " + std::to_string(original));
    }
    if (!Ensure(kPcapRecordHeaderSize + captured)) {
        return error_.empty() && CutShort();
    }
    // Widened before multiplying, since 32 bits would overflow after 4294 seconds.
    const std::int64_t micros =
        static_cast<std::int64_t>(seconds) * 1000000 + (nanoseconds_ ? fraction / 1000 : fraction);
    // Filled before Consume(), while Here() and `offset_` still belong to this record. Consume()
    // only moves the front of the window, so the bytes stay in place.
    if (!FillRecord(record, Here() + kPcapRecordHeaderSize, captured, 0, offset_)) {
        return false;
    }
    record.time = CaptureTime(std::chrono::microseconds(micros));
    Consume(kPcapRecordHeaderSize + captured);
    return true;
}

// Works through blocks until a packet turns up. Section and interface blocks update the state that
// later packets are read with, and blocks of other types are skipped by their length.
bool CaptureReader::NextPcapng(CaptureRecord& record) {
    for (;;) {
        if (!Ensure(8)) {
            return error_.empty() && (begin_ != end_ || !headerRead_) && CutShort();
        }
        // Each section may have its own byte order, so the magic is read before the length, which
        // cannot be understood without it.
        if (Native32(Here()) == kPcapngSectionHeaderType) {
            if (!Ensure(kBlockFrame)) {
                return error_.empty() && CutShort();
            }
            const std::uint32_t magic = Native32(Here() + 8);
            if (magic != kPcapngByteOrderMagic && magic != Swap32(kPcapngByteOrderMagic)) {
                return Fail(offset_ + 8, "no byte-order magic in the section header");
            }
            swapped_ = magic != kPcapngByteOrderMagic;
        }
        const std::uint32_t type = U32(Here());
        const std::uint32_t length = U32(Here() + 4);
        const bool section = type == kPcapngSectionHeaderType;
        const std::size_t longest = type == kEnhancedPacketType ? kMaxPacketBlock : kMaxOtherBlock;
        // The minimum also guards the reads below: with at least 12 bytes the closing length lies
        // behind the opening fields, and with 28 the version of a section is inside its block.
        if (length < (section ? kSectionHeaderMinimum : kBlockFrame) || length % 4 != 0 ||
            length > longest) {
            return Fail(offset_ + 4, "block length " + std::to_string(length) + " is absurd");
        }
        if (!Ensure(length)) {
            return error_.empty() && CutShort();
        }
        const std::uint8_t* block = Here();
        // The length is repeated at the end of a block; a mismatch shows damage before any field
        // is used.
        if (U32(block + length - 4) != length) {
            return Fail(offset_ + length - 4,
                        "the block's closing length " + std::to_string(U32(block + length - 4)) +
                            " differs from its length " + std::to_string(length));
        }
        if (section) {
            if (!ReadSection(block, length)) {
                return false;
            }
        } else if (type == kInterfaceDescriptionType) {
            if (!ReadInterface(block, length)) {
                return false;
            }
        } else if (type == kEnhancedPacketType) {
            if (!ReadPacket(block, length, record)) {
                return false;
            }
            Consume(length);
            return true;
        }
        Consume(length);
    }
}

bool CaptureReader::ReadSection(const std::uint8_t* block, std::uint32_t) {
    const std::uint16_t major = U16(block + 12);
    if (major != 1) {
        return Fail(offset_ + 12, "pcapng version " + std::to_string(major) + " is not 1");
    }
    headerRead_ = true;
    // Interface numbers start again from 0 in each section, so packets must not find those of the
    // section before.
    interfaces_.clear();
    return true;
}

bool CaptureReader::ReadInterface(const std::uint8_t* block, std::uint32_t length) {
    if (length < kBlockFrame + kInterfaceFields) {
        return Fail(offset_ + 4, "interface block length " + std::to_string(length) +
                                     " is too short for its fields");
    }
    const std::uint16_t linkType = U16(block + 8);
    // Refused as soon as it is described, even if no packet ever uses this interface.
    if (linkType != kLinkTypeRtacSerial) {
        return Fail(offset_ + 8, "link type " + std::to_string(linkType) + ", not " +
                                     std::to_string(kLinkTypeRtacSerial) + " (RTAC serial)");
    }
    Interface interface;
    // Options begin at byte 16, after the fixed fields, and `end` leaves out the closing length.
    std::size_t at = 8 + kInterfaceFields;
    const std::size_t end = length - 4;
    while (at + 4 <= end) {
        const std::uint16_t code = U16(block + at);
        const std::uint16_t size = U16(block + at + 2);
        if (code == kEndOfOptions) {
            break;
        }
        // The padded size is checked before the value is touched. An option of 5 bytes at 16 takes
        // 4 + 8 bytes, so the next one is at 28.
        if (at + 4 + Padded(size) > end) {
            return Fail(offset_ + at, "an option runs past the end of its block");
        }
        const std::uint8_t* value = block + at + 4;
        const auto text = [value, size] {
            return std::string(reinterpret_cast<const char*>(value), size);
        };
        if (code == kIfName) {
            interface.name = text();
        } else if (code == kIfDescription) {
            interface.description = text();
        } else if (code == kIfTimeResolution && size >= 1) {
            // The size conditions keep a too short option from being read past its value; such an
            // option is ignored, like one of an unknown code.
            interface.resolution = value[0];
        } else if (code == kIfTimeOffset && size >= 8) {
            interface.offsetSeconds = static_cast<std::int64_t>(U64(value));
        }
        at += 4 + Padded(size);
    }
    interfaces_.push_back(std::move(interface));
    return true;
}

bool CaptureReader::ReadPacket(const std::uint8_t* block, std::uint32_t length,
                               CaptureRecord& record) {
    if (length < kBlockFrame + kPacketFields) {
        return Fail(offset_ + 4, "packet block length " + std::to_string(length) +
                                     " is too short for its fields");
    }
    const std::uint32_t interface = U32(block + 8);
    // The high half comes first in both byte orders and only the halves are swapped, so U64()
    // would not do here.
    const std::uint64_t ticks = (std::uint64_t{U32(block + 12)} << 32) | U32(block + 16);
    const std::uint32_t captured = U32(block + 20);
    const std::uint32_t original = U32(block + 24);
    if (interface >= interfaces_.size()) {
        return Fail(offset_ + 8, "packet of interface " + std::to_string(interface) + ", but " +
                                     std::to_string(interfaces_.size()) +
                                     " interfaces are described");
    }
    // The subtraction cannot wrap because of the length check above. A block of 60 bytes holds at
    // most 28: the 12-byte RTAC header and one 16-byte block.
    if (captured > length - kBlockFrame - kPacketFields) {
        return Fail(offset_ + 20,
                    "packet length " + std::to_string(captured) + " is more than its block holds");
    }
    if (captured < original) {
        return Fail(offset_ + 20, "packet cut to " + std::to_string(captured) + " of its " +
                                      std::to_string(original) + " bytes by the snapshot length");
    }
    const Interface& described = interfaces_[interface];
    const std::optional<std::int64_t> micros =
        Microseconds(ticks, described.resolution, described.offsetSeconds);
    if (!micros) {
        return Fail(offset_ + 12, "time stamp out of range");
    }
    if (!FillRecord(record, block + 8 + kPacketFields, captured, interface, offset_)) {
        return false;
    }
    record.time = CaptureTime(std::chrono::microseconds(*micros));
    return true;
}

// The part both formats share: it splits the RTAC header from the line bytes without copying them.
// The time is left to the caller, who takes it from the capture's own packet header and not from
// the RTAC one. A packet of exactly 12 bytes gives an empty span.
bool CaptureReader::FillRecord(CaptureRecord& record, const std::uint8_t* packet, std::size_t size,
                               std::size_t interface, std::uint64_t offset) {
    if (size < kRtacHeaderSize) {
        return Fail(offset, "packet of " + std::to_string(size) +
                                " bytes, shorter than its RTAC header of " +
                                std::to_string(kRtacHeaderSize));
    }
    record.event = packet[kRtacEventOffset];
    record.controlLines = packet[kRtacLinesOffset];
    record.bytes = std::span(packet + kRtacHeaderSize, size - kRtacHeaderSize);
    record.interface = interface;
    record.offset = offset;
    return true;
}

// Makes at least `count` bytes available from Here() on, looping because a read may return fewer
// than asked. It may move or reallocate the buffer, so pointers taken earlier are invalid
// afterwards. On false, `error_` tells a failed read from the end of the input, and the bytes
// already there remain.
bool CaptureReader::Ensure(std::size_t count) {
    while (end_ - begin_ < count) {
        if (endOfInput_ || !error_.empty()) {
            return false;
        }
        if (end_ == buffer_.size()) {
            // Room at the front is used first; the buffer grows only with what the file really
            // holds, so a block that claims megabytes in a short file costs nothing.
            if (begin_ > 0) {
                // memmove, because the old and new places can overlap.
                std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
                end_ -= begin_;
                begin_ = 0;
            } else {
                buffer_.resize(2 * buffer_.size());
            }
        }
        const std::ptrdiff_t read = read_(std::span(buffer_.data() + end_, buffer_.size() - end_));
        if (read < 0) {
            // A negative result is an error number with its sign turned.
            error_ = "cannot read '" + name_ + "': " + SystemErrorText(static_cast<int>(-read));
            return false;
        }
        if (read == 0) {
            // Remembered so that the source is not asked again; the next round of the loop then
            // returns false.
            endOfInput_ = true;
        }
        end_ += static_cast<std::size_t>(read);
    }
    return true;
}

// The caller must have ensured `count` bytes, or `begin_` would pass `end_` and the size of the
// window would wrap.
void CaptureReader::Consume(std::size_t count) {
    begin_ += count;
    offset_ += count;
}

std::uint16_t CaptureReader::U16(const std::uint8_t* at) const {
    std::uint16_t value;
    std::memcpy(&value, at, sizeof value);
    return swapped_ ? static_cast<std::uint16_t>((value >> 8) | (value << 8)) : value;
}

std::uint32_t CaptureReader::U32(const std::uint8_t* at) const {
    const std::uint32_t value = Native32(at);
    return swapped_ ? Swap32(value) : value;
}

std::uint64_t CaptureReader::U64(const std::uint8_t* at) const {
    // A pcapng 64-bit option value is one number in the section's byte order.
    std::uint64_t value;
    std::memcpy(&value, at, sizeof value);
    if (!swapped_) {
        return value;
    }
    std::uint64_t swapped = 0;
    for (int i = 0; i < 8; ++i) {
        // Takes the bytes from the lowest up and pushes each in from the right, so the lowest ends
        // at the top: 1 becomes 0x0100000000000000.
        swapped = (swapped << 8) | ((value >> (8 * i)) & 0xFF);
    }
    return swapped;
}

// Returns false so that callers can report and leave in one statement. A set `error_` also stops
// Ensure() from reading more.
bool CaptureReader::Fail(std::uint64_t offset, const std::string& what) {
    error_ = "'" + name_ + "' at offset " + std::to_string(offset) + ": " + what;
    return false;
}

bool CaptureReader::CutShort() {
    // Without a section header there is nothing to keep, so this is an error. Later, only the
    // place where the unfinished record or block starts is noted and `error_` stays empty, which
    // lets a caller tell a recording that broke off from a damaged one.
    if (!headerRead_) {
        return Fail(offset_ + (end_ - begin_), "the file ends inside the pcapng section header");
    }
    cutAt_ = offset_;
    return false;
}

}  // namespace velmora
