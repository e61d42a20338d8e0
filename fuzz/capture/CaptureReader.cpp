// The capture reader on arbitrary files, read in pieces of a size the input chooses: it never
// reads out of bounds, every packet it gives fits its limits, it stops with a message naming the
// file and an offset or at a clean end, and what it reads from a file written back by our writer
// reads back the same. The block source over the same file cuts only blocks that begin with "#".

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "capture/CaptureBlockSource.h"
#include "capture/CaptureReader.h"
#include "capture/PcapngWriter.h"
#include "fuzz/support/FuzzCheck.h"

namespace velmora {
namespace {

struct Packet {
    CaptureTime time;
    std::uint8_t event;
    std::uint8_t lines;
    std::vector<std::uint8_t> bytes;
    friend bool operator==(const Packet&, const Packet&) = default;
};

CaptureReader::ReadFunction Pieces(std::span<const std::uint8_t> file, std::size_t piece) {
    return [file, piece, at = std::size_t{0}](std::span<std::uint8_t> buffer) mutable {
        const std::size_t count = std::min({piece, buffer.size(), file.size() - at});
        std::memcpy(buffer.data(), file.data() + at, count);
        at += count;
        return static_cast<std::ptrdiff_t>(count);
    };
}

// Reads every packet; checks what the reader promises on the way.
std::vector<Packet> ReadAll(CaptureReader& reader) {
    std::vector<Packet> packets;
    CaptureRecord record;
    std::uint64_t lastOffset = 0;
    while (reader.Next(record)) {
        FUZZ_CHECK(record.bytes.size() + kRtacHeaderSize <= kMaxCapturePacketSize,
                   "a packet beyond the longest");
        FUZZ_CHECK(packets.empty() || record.offset > lastOffset, "packets out of file order");
        lastOffset = record.offset;
        packets.push_back({record.time, record.event, record.controlLines,
                           std::vector<std::uint8_t>(record.bytes.begin(), record.bytes.end())});
    }
    FUZZ_CHECK(!reader.Next(record), "a reader that goes on after it stopped");
    const std::string& error = reader.error();
    FUZZ_CHECK(error.empty() || error.starts_with("'" + reader.name() + "' at offset "),
               "an error that names neither the file nor the offset");
    FUZZ_CHECK(error.empty() || !reader.cutAt(), "both an error and a cut packet");
    FUZZ_CHECK(!reader.cutAt() || packets.empty() || *reader.cutAt() > lastOffset,
               "a cut packet before a whole one");
    return packets;
}

}  // namespace
}  // namespace velmora

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    if (size == 0) {
        return 0;
    }
    // The first byte chooses how many bytes each read gives, so buffering is tried too.
    const std::size_t piece = 1 + data[0] % 64 * 17;
    const std::span<const std::uint8_t> file(data + 1, size - 1);

    CaptureReader reader("fuzz", Pieces(file, piece));
    const std::vector<Packet> packets = ReadAll(reader);

    // Written back by our writer (times before 1970 aside, which it does not write), the packets
    // read back the same.
    std::vector<std::uint8_t> written;
    AppendPcapngSection(written, "fuzz");
    AppendPcapngInterface(written, "COM1", "fuzz");
    std::vector<Packet> expected;
    for (const Packet& packet : packets) {
        if (packet.time.time_since_epoch().count() >= 0) {
            AppendPcapngPacket(written, packet.time, static_cast<RtacEvent>(packet.event),
                               packet.lines, packet.bytes);
            expected.push_back(packet);
        }
    }
    CaptureReader again("written", Pieces(written, written.size()));
    const std::vector<Packet> reread = ReadAll(again);
    FUZZ_CHECK(again.error().empty() && !again.cutAt(), "our own file does not read back");
    FUZZ_CHECK(reread == expected, "packets change when written and read again");

    CaptureReader blocks("fuzz", Pieces(file, piece));
    CaptureBlockSource source(blocks);
    CapturedEvent event;
    while (source.Next(event)) {
        if (event.kind == CapturedEvent::Kind::Block) {
            FUZZ_CHECK(event.block[0] == kStatusFrameStart, "a block that does not begin with #");
        }
    }
    FUZZ_CHECK(blocks.error() == reader.error(), "the block source reads the file otherwise");
    return 0;
}
