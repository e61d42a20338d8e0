// The reader of captures against our writer, hand-made files in every form it accepts, every
// kind of bad input it must refuse, and files cut at every byte.

#include "capture/CaptureReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "capture/CaptureBlockSource.h"
#include "capture/PcapngWriter.h"
#include "tests/capture/CaptureBytes.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using testing::ByteWriter;
using testing::PcapHeader;
using testing::PcapngBlock;
using testing::PcapngInterface;
using testing::PcapngOption;
using testing::PcapngPacket;
using testing::PcapngSection;
using testing::PcapRecord;
using testing::RtacPacket;

// The span borrows the text, so the string must outlive its use. A temporary is good only until
// the end of the full expression that makes it.
std::span<const std::uint8_t> Span(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A packet as the reader gives it, comparable.
struct Packet {
    // Microseconds since the epoch, whatever resolution the file used.
    std::int64_t micros = 0;
    int event = 0;
    int lines = 0;
    std::string bytes;
    friend bool operator==(const Packet&, const Packet&) = default;
};

// Lets a failed comparison show the packet. PrintToString escapes control bytes such as \x02,
// which would be unreadable if written raw.
std::ostream& operator<<(std::ostream& out, const Packet& packet) {
    return out << "{" << packet.micros << ", " << packet.event << ", " << packet.lines << ", "
               << ::testing::PrintToString(packet.bytes) << "}";
}

// Reads `bytes` as a file named "test.pcapng", handing out at most `piece` bytes per read.
struct Reading {
    std::vector<Packet> packets;
    std::string error;
    // Set when the input ends inside a packet, to the offset where the last whole packet ended.
    // That is no error: `error` stays empty.
    std::optional<std::uint64_t> cutAt;
    std::vector<std::string> descriptions;
    // Where each packet starts in the file, in step with `packets`. The test of cut files derives
    // the packet boundaries from these.
    std::vector<std::uint64_t> offsets;
};

// Drives a CaptureReader to its end and collects what it gave. A small `piece` makes headers and
// packets straddle reads, so the reader has to join them itself.
Reading Read(const std::string& bytes, std::size_t piece = 1 << 20) {
    std::size_t at = 0;
    CaptureReader reader("test.pcapng", [&](std::span<std::uint8_t> buffer) {
        // At the end of the input the count is 0, which tells the reader that nothing more comes.
        // A negative return would mean a read error.
        const std::size_t count = std::min({piece, buffer.size(), bytes.size() - at});
        std::memcpy(buffer.data(), bytes.data() + at, count);
        at += count;
        return static_cast<std::ptrdiff_t>(count);
    });
    Reading reading;
    CaptureRecord record;
    while (reader.Next(record)) {
        // The same `record` is passed to every call of Next, so the bytes are copied into a string
        // of their own before the next one.
        reading.packets.push_back({record.time.time_since_epoch().count(), record.event,
                                   record.controlLines,
                                   std::string(record.bytes.begin(), record.bytes.end())});
        reading.descriptions.push_back(reader.InterfaceDescription(record.interface));
        reading.offsets.push_back(record.offset);
    }
    EXPECT_FALSE(reader.Next(record)) << "a reader that has stopped stays stopped";
    reading.error = reader.error();
    reading.cutAt = reader.cutAt();
    return reading;
}

constexpr std::int64_t kSecond = 1709618829;  // 2024-03-05 06:07:09 UTC

// What our recorder writes: every event type, data of every length modulo 4.
std::string WrittenCapture(std::vector<Packet>& expected) {
    // Fills `expected` beside the file, one entry for each packet, so that a caller can compare
    // the two directly. The section and its interface have to come before the first packet.
    std::vector<std::uint8_t> out;
    AppendPcapngSection(out, "velmora test");
    AppendPcapngInterface(out, "COM1", "COM1 on /dev/pts/7, 115200 8N1");
    const auto add = [&](std::int64_t micros, RtacEvent event, std::uint8_t lines,
                         const std::string& bytes) {
        AppendPcapngPacket(out, CaptureTime(std::chrono::microseconds(micros)), event, lines,
                           Span(bytes));
        expected.push_back({micros, static_cast<int>(event), lines, bytes});
    };
    // The start has a fraction, so adding 999999 or 1000000 microseconds crosses a second boundary
    // in the middle, not at a round value.
    const std::int64_t start = kSecond * 1000000 + 123456;
    add(start, RtacEvent::StatusChange, kLineRts, "opened");
    add(start + 1, RtacEvent::DataReceived, kLineRts, "\r");
    // The status frame is a temporary. The string copies its 16 bytes within the same expression,
    // before the frame is destroyed.
    add(start + 20, RtacEvent::DataReceived, kLineRts,
        std::string(reinterpret_cast<const char*>(BuildStatusFrame(19, "  12.5").data()), 16));
    add(start + 999999, RtacEvent::DataSent, kLineRts | kLineDtr, "$tavix\x02\x82\xaa\x2c");
    add(start + 1000000, RtacEvent::DataReceived, kLineRts, "ab");
    add(start + 1000001, RtacEvent::DataReceived, kLineRts, "abc");
    // An event without data still makes a packet, which then holds the RTAC header alone.
    add(start + 1000002, RtacEvent::DataLost, kLineRts, "");
    add(start + 3600000000, RtacEvent::StatusChange, 0, "closed");
    return std::string(out.begin(), out.end());
}

TEST(CaptureReader, ReadsWhatTheWriterWritesInPiecesOfAnySize) {
    std::vector<Packet> expected;
    const std::string file = WrittenCapture(expected);
    // One byte per read splits every field, three never line up with the four-byte fields, and the
    // file's size lets one read take everything the reader has room for.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{64}, file.size()}) {
        SCOPED_TRACE(piece);
        const Reading reading = Read(file, piece);
        EXPECT_EQ(reading.error, "");
        EXPECT_FALSE(reading.cutAt);
        EXPECT_EQ(reading.packets, expected);
        // An ASSERT, since front() on an empty vector is undefined.
        ASSERT_FALSE(reading.descriptions.empty());
        EXPECT_EQ(reading.descriptions.front(), "COM1 on /dev/pts/7, 115200 8N1");
    }
}

TEST(CaptureReader, ReadsPcapAndPcapngInBothByteOrdersAndEveryTimeResolution) {
    // The RTAC headers say time 0 while the expected packets lie at kSecond, so the case passes
    // only if the reader takes the time from the capture's own record.
    const std::string first = RtacPacket(0, 0, RtacEvent::DataReceived, kLineRts, "#tavix");
    const std::string second = RtacPacket(0, 0, RtacEvent::DataSent, 0, "$tavix\x02");
    // Both packets at kSecond + 0.25 s and kSecond + 1.000001 s.
    const std::vector<Packet> expected = {
        {kSecond * 1000000 + 250000, 2, kLineRts, "#tavix"},
        {kSecond * 1000000 + 1000001, 1, 0, "$tavix\x02"},
    };
    const auto seconds = static_cast<std::uint32_t>(kSecond);
    // `options` sets the resolution, and the caller gives the ticks in that resolution. The
    // options must be encoded in the same byte order as `big`.
    const auto pcapng = [&](bool big, const std::string& options, std::uint64_t firstTicks,
                            std::uint64_t secondTicks) {
        return PcapngSection(big) + PcapngInterface(big, 250, options) +
               PcapngPacket(big, 0, firstTicks, first) + PcapngPacket(big, 0, secondTicks, second);
    };
    const auto micros = [](std::int64_t value) { return static_cast<std::uint64_t>(value); };
    // Nanoseconds since the epoch, about 1.7e18, need the 64 bits; the multiplication is done
    // after the cast for that reason.
    const std::uint64_t nanos = static_cast<std::uint64_t>(kSecond) * 1000000000;
    // The value of if_tsoffset, in whole seconds. It is written big-endian because the one case
    // that uses it is a big-endian file. With it the ticks can count from kSecond instead of the
    // epoch.
    ByteWriter offset(true);
    offset.U64(static_cast<std::uint64_t>(kSecond));
    struct Case {
        const char* name;
        std::string file;
    };
    // All cases describe the same two packets. In the last one, each section sets its own byte
    // order and numbers its interfaces from 0 again, so both packets name interface 0 but mean
    // different interface blocks.
    const Case cases[] = {
        {"pcap, little-endian, microseconds", PcapHeader(false, false) +
                                                  PcapRecord(false, seconds, 250000, first) +
                                                  PcapRecord(false, seconds + 1, 1, second)},
        {"pcap, big-endian, nanoseconds", PcapHeader(true, true) +
                                              PcapRecord(true, seconds, 250000000, first) +
                                              PcapRecord(true, seconds + 1, 1000, second)},
        {"pcapng, big-endian, default microseconds",
         pcapng(true, "", micros(expected[0].micros), micros(expected[1].micros))},
        {"pcapng, nanoseconds (if_tsresol 9)",
         pcapng(false, PcapngOption(false, 9, "\x09"), nanos + 250000000, nanos + 1000001000)},
        {"pcapng, 2^-10 s and an offset of the seconds (if_tsresol, if_tsoffset)",
         pcapng(true, PcapngOption(true, 9, "\x8a") + PcapngOption(true, 14, offset.bytes()), 256,
                1024 + 1 + 1 /* 1/1024 s rounds down to 976 us: this is 1.00195 s */)},
        {"pcapng, a little-endian section then a big-endian one",
         PcapngSection(false) + PcapngInterface(false, 250) +
             PcapngPacket(false, 0, micros(expected[0].micros), first) +
             // An unknown block in between is skipped.
             PcapngBlock(false, 0x0BAD, "skip me") + PcapngSection(true) +
             PcapngInterface(true, 250) +
             PcapngPacket(true, 0, micros(expected[1].micros), second)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reading reading = Read(c.file, 5);
        EXPECT_EQ(reading.error, "");
        ASSERT_EQ(reading.packets.size(), 2u);
        // Ticks of 1/1024 s cannot express 1.000001 s, so this case has its own expected time:
        // 1026/1024 s is 1.001953125 s, cut to 1001953 microseconds. It is picked by its name, so
        // renaming the case must keep "2^-10".
        if (std::string(c.name).find("2^-10") != std::string::npos) {
            // 256/1024 s after kSecond, then 1026/1024 s: 0.25 s and 1.001953 s.
            EXPECT_EQ(reading.packets[0].micros, expected[0].micros);
            EXPECT_EQ(reading.packets[1].micros, kSecond * 1000000 + 1001953);
            continue;
        }
        EXPECT_EQ(reading.packets, expected);
    }
}

TEST(CaptureReader, RefusesBadInputNamingTheFileAndTheOffset) {
    // 12 bytes of RTAC header and 6 of data make 18. In a pcapng packet block they are padded to
    // 20, and with 20 bytes of fields and 12 of framing `good` is 52 bytes long.
    const std::string packet = RtacPacket(1, 2, RtacEvent::DataReceived, 0, "#tavix");
    const std::string pcap = PcapHeader(false, false);
    const std::string section = PcapngSection(false);           // 28 bytes
    const std::string interface = PcapngInterface(false, 250);  // 20 bytes
    const std::string good = PcapngPacket(false, 0, 1, packet);
    std::string badTrailer = good;
    // The fourth byte from the end is the low byte of the little-endian closing length. Flipping
    // bit 0x04 turns 52 (0x34) into 48 (0x30), while the opening length stays right.
    badTrailer[badTrailer.size() - 4] ^= 0x04;
    ByteWriter hugeBlock(false);
    // The length is a multiple of four, so it can be refused only for its size. `oddBlock` is the
    // opposite: a small length that is not such a multiple.
    hugeBlock.U32(6).U32(0x7FFFFFF0);
    ByteWriter oddBlock(false);
    oddBlock.U32(6).U32(30);
    ByteWriter snapped(false);
    // The record's captured length 16 is below its original length 40, which is how pcap marks a
    // packet cut while capturing. The bytes for it are all there, so the file itself is not cut
    // short.
    snapped.U32(1).U32(2).U32(16).U32(40).Raw(packet).Raw("ab");
    ByteWriter absurd(false);
    absurd.U32(1).U32(2).U32(0x7FFFFFFF).U32(0x7FFFFFFF);
    ByteWriter longOption(false);
    // The first 8 bytes are a valid interface body. Then an option claims 200 bytes of value but
    // only 4 follow, so the fault starts at 28 + 8 + 8 = 44.
    longOption.U16(250).U16(0).U32(0).U16(3).U16(200).Raw("COM1");
    struct Case {
        const char* name;
        std::string file;
        std::string error;
        // Packets the reader must still hand out before it reaches the fault; zero unless a case
        // says otherwise.
        std::size_t packetsBefore = 0;
    };
    // Offsets point at the faulty field where there is one. A pcap header takes 24 bytes and a
    // record's length stands 8 bytes in, giving 32. A section and an interface take 28 + 20 = 48,
    // so the next block's length is at 52.
    const Case cases[] = {
        {"not a capture", "#tavix is a byte stream", "at offset 0: not a pcap or pcapng capture"},
        {"an empty file", "", "at offset 0: not a pcap or pcapng capture"},
        {"a pcap header cut short", pcap.substr(0, 10),
         "at offset 10: the file ends inside the pcap file header"},
        {"a pcapng section header cut short", section.substr(0, 20),
         "at offset 20: the file ends inside the pcapng section header"},
        {"no byte-order magic", section.substr(0, 8) + "abcd" + section.substr(12),
         "at offset 8: no byte-order magic in the section header"},
        {"a pcap of another link type", PcapHeader(true, false, 1) + PcapRecord(true, 1, 2, packet),
         "at offset 20: link type 1, not 250 (RTAC serial)"},
        {"a pcapng of another link type", section + PcapngInterface(false, 1) + good,
         "at offset 36: link type 1, not 250 (RTAC serial)"},
        {"an absurd pcap packet length", pcap + absurd.bytes() + packet,
         "at offset 32: packet length 2147483647 is absurd"},
        {"a pcap packet cut by the snapshot length", pcap + snapped.bytes(),
         "at offset 32: packet cut to 16 of its 40 bytes by the snapshot length"},
        {"an absurd pcapng block length", section + interface + hugeBlock.bytes() + good,
         "at offset 52: block length 2147483632 is absurd"},
        {"a block length that is no multiple of four", section + interface + oddBlock.bytes(),
         "at offset 52: block length 30 is absurd"},
        {"a closing length that differs", section + interface + good + badTrailer,
         "at offset " + std::to_string(48 + 2 * good.size() - 4) +
             ": the block's closing length 48 differs from its length 52",
         1},
        {"a packet shorter than its RTAC header",
         section + interface + PcapngPacket(false, 0, 1, "short"),
         "at offset 48: packet of 5 bytes, shorter than its RTAC header of 12"},
        {"a packet of an interface never described",
         section + interface + PcapngPacket(false, 3, 1, packet),
         "at offset 56: packet of interface 3, but 1 interfaces are described"},
        {"a packet before any interface", section + good,
         "at offset 36: packet of interface 0, but 0 interfaces are described"},
        {"an option that runs past its block", section + PcapngBlock(false, 1, longOption.bytes()),
         "at offset 44: an option runs past the end of its block"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reading reading = Read(c.file, 7);
        EXPECT_EQ(reading.error, "'test.pcapng' " + c.error);
        EXPECT_EQ(reading.packets.size(), c.packetsBefore);
    }
}

TEST(CaptureReader, AFileCutShortKeepsEveryWholePacket) {
    std::vector<Packet> written;
    const std::string pcapng = WrittenCapture(written);
    std::string pcap = PcapHeader(false, false);
    for (const Packet& packet : written) {
        // Times and lines are the same for every record, since the pcap file is used only for
        // packet counts and offsets. The data keeps its varied lengths.
        pcap += PcapRecord(false, 1, 2,
                           RtacPacket(1, 2, static_cast<RtacEvent>(packet.event), 0, packet.bytes));
    }
    for (const std::string* file : std::vector<const std::string*>{&pcapng, &pcap}) {
        // Where each packet ends: where the next begins, or the end of the file.
        const Reading whole = Read(*file);
        ASSERT_EQ(whole.packets.size(), written.size());
        const std::size_t headers = whole.offsets.front();
        // Nothing lies between the packets in these files, so each start but the first is also the
        // end of the packet before. The last packet ends with the file.
        std::vector<std::size_t> ends(whole.offsets.begin() + 1, whole.offsets.end());
        ends.push_back(file->size());
        ASSERT_EQ(ends.back(), file->size());
        // Starts where the first packet begins: a shorter file would end inside the headers, which
        // is an error and not a cut.
        for (std::size_t size = headers; size < file->size(); ++size) {
            SCOPED_TRACE(size);
            const Reading cut = Read(file->substr(0, size), 13);
            // Counts the ends at or before `size`; upper_bound makes a cut exactly at an end count
            // that packet. In the pcap file the first packet runs from 24 to 58: size 57 gives 0
            // whole packets and cutAt 24, size 58 gives 1 and no cutAt. The name hides the outer
            // `whole` inside the loop.
            const auto whole = static_cast<std::size_t>(
                std::upper_bound(ends.begin(), ends.end(), size) - ends.begin());
            EXPECT_EQ(cut.error, "");
            ASSERT_EQ(cut.packets.size(), whole);
            const std::size_t lastEnd = whole == 0 ? headers : ends[whole - 1];
            if (size == lastEnd) {
                EXPECT_FALSE(cut.cutAt);
            } else {
                EXPECT_EQ(cut.cutAt, lastEnd);
            }
        }
    }
}

TEST(CaptureReader, AReadErrorStopsTheReading) {
    // The callback reports failure as a negative errno value, and the reader turns it into the
    // system's text for the message.
    CaptureReader reader("gone.pcapng", [](std::span<std::uint8_t>) { return -EIO; });
    CaptureRecord record;
    EXPECT_FALSE(reader.Next(record));
    EXPECT_EQ(reader.error(), "cannot read 'gone.pcapng': Input/output error");
}

TEST(CaptureReader, SniffTellsTheFormatFromTheFirstWord) {
    EXPECT_EQ(CaptureReader::Sniff(Span(PcapHeader(false, false))), CaptureReader::Format::Pcap);
    EXPECT_EQ(CaptureReader::Sniff(Span(PcapHeader(true, true))), CaptureReader::Format::Pcap);
    EXPECT_EQ(CaptureReader::Sniff(Span(PcapngSection(true))), CaptureReader::Format::Pcapng);
    // Four bytes, enough for a whole first word, so this is refused for its value. The next check
    // has a right beginning but only three bytes.
    EXPECT_EQ(CaptureReader::Sniff(Span("#tav")), CaptureReader::Format::None);
    EXPECT_EQ(CaptureReader::Sniff(Span(PcapHeader(false, false).substr(0, 3))),
              CaptureReader::Format::None);
}

// The block source cuts the received data as the console's framing does: noise dropped, a block
// split over packets completed by (and stamped with) the later packet, several blocks of one
// packet each with that packet's time; sent frames and status changes in between.
TEST(CaptureBlockSource, CutsReceivedDataAsTheFramingDoes) {
    const auto frame = [](std::uint8_t type, const char* data) {
        const StatusFrame block = BuildStatusFrame(type, data);
        return std::string(block.begin(), block.end());
    };
    const std::string a = frame(19, "  12.5");
    const std::string b = frame(20, "  45.0");
    const std::string c = frame(22, "1.15");
    std::string file = PcapngSection(false) + PcapngInterface(false, 250);
    // Times are ticks of the default microsecond resolution. The RTAC header again says 0, so the
    // times in the events come from the pcapng packets.
    const auto packet = [&](std::uint64_t micros, RtacEvent event, const std::string& bytes) {
        file += PcapngPacket(false, 0, micros, RtacPacket(0, 0, event, 0, bytes));
    };
    packet(10, RtacEvent::StatusChange, "opened");
    packet(20, RtacEvent::DataReceived, "noise" + a.substr(0, 5));
    // Completes `a` with its last 11 bytes, then holds a stray byte, all of `b` and the first byte
    // of `c`. Both finished blocks get time 30, though `a` began at 20.
    packet(30, RtacEvent::DataReceived, a.substr(5) + "x" + b + c.substr(0, 1));
    // A sent frame between the two parts of `c` must not disturb the received bytes kept so far.
    packet(40, RtacEvent::DataSent, "$tavix\x02\x82\xaa\x2c");
    packet(50, RtacEvent::DataReceived, c.substr(1));
    // An event type outside the known ones: the source passes over it, and no event with time 55
    // is expected.
    packet(55, static_cast<RtacEvent>(9), "a break");
    packet(60, RtacEvent::DataLost, "3 events not recorded");
    // The start of a block that never ends. It gives no event and stays behind as the 3 pending
    // bytes checked last.
    packet(70, RtacEvent::DataReceived, a.substr(0, 3));

    std::size_t at = 0;
    CaptureReader reader("test.pcapng", [&](std::span<std::uint8_t> buffer) {
        const std::size_t count = std::min(buffer.size(), file.size() - at);
        std::memcpy(buffer.data(), file.data() + at, count);
        at += count;
        return static_cast<std::ptrdiff_t>(count);
    });
    CaptureBlockSource source(reader);
    std::vector<std::string> events;
    CapturedEvent event;
    using Kind = CapturedEvent::Kind;
    while (source.Next(event)) {
        // A block event carries its data in `block`, the other kinds in `bytes`.
        const std::string what = event.kind == Kind::Block
                                     ? std::string(event.block.begin(), event.block.end())
                                     : std::string(event.bytes.begin(), event.bytes.end());
        // Indexed by the value of Kind, so the order of the names must follow the order of the
        // enumerators.
        const char* kinds[] = {"block", "sent", "status", "lost"};
        events.push_back(std::to_string(event.time.time_since_epoch().count()) + " " +
                         kinds[static_cast<int>(event.kind)] + " " + what);
    }
    EXPECT_EQ(reader.error(), "");
    EXPECT_EQ(events, (std::vector<std::string>{
                          "10 status opened",
                          "30 block " + a,
                          "30 block " + b,
                          "40 sent $tavix\x02\x82\xaa\x2c",
                          "50 block " + c,
                          "60 lost 3 events not recorded",
                      }));
    EXPECT_EQ(source.pendingBytes(), 3);
}

}  // namespace
}  // namespace velmora
