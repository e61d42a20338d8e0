// velmora-decode on captures: the events of a recording with their times, in JSON and readable
// form, and every kind of bad capture.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/PcapngWriter.h"
#include "protocol/CommandFrame.h"
#include "protocol/StatusFrame.h"
#include "tests/decode/DecodeToolFixture.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using testing::RunResult;

// Builds recordings in memory with the PcapngWriter functions, runs velmora-decode on them and
// compares output, messages and exit code. CaptureFile grows one byte image, Session fills it with
// a fixed row of events, and the tests hand that image to the tool whole, cut or patched, as a
// scratch file or on standard input. The patches and expected offsets rest on block sizes: 48
// bytes of section header, 68 of interface block, 52 for the last packet. Changing the texts in
// CaptureFile's constructor or the last event of Session means working these out again.
std::string Bytes(const StatusFrame& frame) {
    return std::string(frame.begin(), frame.end());
}

// 2024-03-05 06:07:09.5 UTC
const CaptureTime kStart = CaptureTime(std::chrono::seconds(1709618829)) + 500ms;

// Builds a capture as the recorder writes it.
class CaptureFile {
public:
    CaptureFile() {
        // The section header has to open the file. Its size is 28 fixed bytes, an option of 4 + 12
        // bytes for the text and 4 bytes to end the options, 48 in all.
        AppendPcapngSection(bytes_, "velmora test");
        // Packets refer to an interface, so it is described before the first of them. The name
        // takes 4 + 4 bytes, the 30-byte description 4 + 32 with padding: 20 + 8 + 36 + 4 = 68.
        // The description comes back as the link of the "opened" event.
        AppendPcapngInterface(bytes_, "COM1", "COM1 on /dev/pts/3, 115200 8N1");
    }
    // Returns the object itself so that calls chain. Packets are stored in call order, whatever
    // their times.
    CaptureFile& Add(CaptureTime time, RtacEvent event, const std::string& data) {
        // The size goes along with the pointer because status frames are padded with zero bytes,
        // which must not end the data.
        AppendPcapngPacket(bytes_, time, event, kLineRts,
                           {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()});
        return *this;
    }
    // Copies the image, so the result outlives the temporary CaptureFile on which Session chains
    // its calls.
    std::string bytes() const { return std::string(bytes_.begin(), bytes_.end()); }

private:
    std::vector<std::uint8_t> bytes_;
};

// A session: open, noise, a report, a lock report split over two reads, a command, a frame that
// is no command, a lost link, events the recorder dropped, and the close.
std::string Session() {
    const std::string lock = Bytes(BuildStatusFrame(23, "\x02"));
    const CommandFrame stop = BuildSimpleCommand(CommandCode::Stop);
    // The lock frame is cut after "#tavi", and its block carries the time of the read that
    // completes it: 09.500 + 4 ms = 09.504. The frame with code 150 ends in a sum made like that
    // of Stop: 0x02 + 0x82 + 0xaa = 0x12e gives 0x2e, and 0x02 + 0x96 + 0xaa = 0x142 gives 0x42.
    // What sets it apart is thus the code, not the last byte.
    return CaptureFile()
        .Add(kStart, RtacEvent::StatusChange, "opened")
        .Add(kStart + 1ms, RtacEvent::DataReceived, "\r\n")
        .Add(kStart + 2ms, RtacEvent::DataReceived, Bytes(BuildStatusFrame(19, "  12.5")))
        .Add(kStart + 3ms, RtacEvent::DataReceived, lock.substr(0, 5))
        .Add(kStart + 4ms, RtacEvent::DataReceived, lock.substr(5))
        .Add(kStart + 1s, RtacEvent::DataSent,
             std::string(reinterpret_cast<const char*>(stop.data()), stop.size()))
        .Add(kStart + 1100ms, RtacEvent::DataSent, "$tavix\x02\x96\xaa\x42")
        .Add(kStart + 2s, RtacEvent::StatusChange, "link lost")
        .Add(kStart + 2s, RtacEvent::DataLost, "3 events not recorded")
        .Add(kStart + 2500ms, RtacEvent::StatusChange, "closed")
        .bytes();
}

class CaptureDecodeTest : public testing::ToolTest {
protected:
    void SetUp() override {
        // Must run, as it makes the scratch directory; with dir_ empty, WriteFile would aim at the
        // root directory.
        ToolTest::SetUp();
        // Times print in local time, as the console shows them.
        environment_ = {"TZ=UTC"};
    }
};

TEST_F(CaptureDecodeTest, JsonGivesEachEventWithItsTimeAndDirection) {
    const std::string file = WriteFile("session.pcapng", Session());
    const RunResult result = Run({"--json", "--lang", "en", file});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    // The "\r\n" read yields no line, and the two reads of the lock report yield one. "time" is in
    // UTC, while the stamps inside the texts are local time; only the TZ set above makes them
    // agree here.
    EXPECT_EQ(
        result.out,
        R"({"time":"2024-03-05T06:07:09.500000Z","direction":"status","status":"opened","link":"COM1 on /dev/pts/3, 115200 8N1"}
{"time":"2024-03-05T06:07:09.502000Z","direction":"received","block":"23746176697813202031322e35000068","valid":true,"type":19,"actions":[{"field":"CurrentAzimuth","text":"12.5"}]}
{"time":"2024-03-05T06:07:09.504000Z","direction":"received","block":"23746176697817020000000000000068","valid":true,"type":23,"actions":[{"pane":"lock","text":"Unlocked satellite","colour":"red"},{"pane":"event","text":"2024-03-05 06:07:09 Search satellite failure","colour":"red"},{"log":"2024-03-05 06:07:09 Search satellite failure","colour":"red"}]}
{"time":"2024-03-05T06:07:10.500000Z","direction":"sent","frame":"2474617669780282aa2e","valid":true,"code":130,"name":"Stop"}
{"time":"2024-03-05T06:07:10.600000Z","direction":"sent","frame":"2474617669780296aa42","valid":false,"code":150,"name":null}
{"time":"2024-03-05T06:07:11.500000Z","direction":"status","status":"link lost"}
{"time":"2024-03-05T06:07:11.500000Z","direction":"status","status":"3 events not recorded"}
{"time":"2024-03-05T06:07:12.000000Z","direction":"status","status":"closed"}
)");
}

TEST_F(CaptureDecodeTest, ReadableFormWithTheRecordedLocalTimes) {
    const std::string file = WriteFile("session.pcapng", Session());
    // Eight hours ahead of UTC, so 06:07:09 becomes 14:07:09 both in the line heads and in the
    // stamps inside the texts. This is what tells local time from UTC.
    environment_ = {"TZ=Asia/Shanghai"};
    const RunResult result = Run({"--lang", "en", file});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out,
              R"(status  2024-03-05 14:07:09.500000  "opened"  "COM1 on /dev/pts/3, 115200 8N1"
block 1  2024-03-05 14:07:09.502000  23746176697813202031322e35000068  type 19 CurrentAzimuth
  CurrentAzimuth = "12.5"
block 2  2024-03-05 14:07:09.504000  23746176697817020000000000000068  type 23 LockState
  lock pane (red): "Unlocked satellite"
  event pane (red): "2024-03-05 14:07:09 Search satellite failure"
  alarm log (red): "2024-03-05 14:07:09 Search satellite failure"
sent  2024-03-05 14:07:10.500000  2474617669780282aa2e  Stop
sent  2024-03-05 14:07:10.600000  2474617669780296aa42  invalid
status  2024-03-05 14:07:11.500000  "link lost"
status  2024-03-05 14:07:11.500000  "3 events not recorded"
status  2024-03-05 14:07:12.000000  "closed"
)");
    // A fixed clock still stamps the lines; standard input is read as a capture too.
    const RunResult fixed = Run({"--lang", "en", "--clock", "2030-01-02 03:04:05"}, Session());
    EXPECT_EQ(fixed.exitCode, 0);
    // Without --clock this stamp would be the 14:07:09 of the recording. The given time is printed
    // as it stands, not shifted by the time zone.
    EXPECT_NE(fixed.out.find("alarm log (red): \"2030-01-02 03:04:05 Search satellite failure\""),
              std::string::npos)
        << fixed.out;
}

TEST_F(CaptureDecodeTest, BadCapturesExitWithTwoNamingTheFileAndTheOffset) {
    const std::string session = Session();
    std::string wrongLink = session;
    wrongLink[48 + 8] = 1;  // the interface block's link type, after the 48-byte section header
    std::string absurd = session;
    // The length of the first packet block, after the 48 + 68 bytes of the headers.
    absurd.replace(116 + 4, 4, std::string("\xf0\xff\xff\x7f", 4));
    struct Case {
        const char* name;
        std::string bytes;
        std::string error;
    };
    // "text.pcapng" has only its name to mark it as a capture, while "absurd" has no suffix and is
    // known by its content. The patched length 0x7ffffff0 is 2147483632, stored low byte first,
    // and 120 is the offset of the length field itself, not of its block.
    const Case cases[] = {
        {"text.pcapng", "this is no capture", "at offset 0: not a pcap or pcapng capture"},
        {"cut.pcapng", session.substr(0, 30),
         "at offset 30: the file ends inside the pcapng section header"},
        {"link.pcapng", wrongLink, "at offset 56: link type 1, not 250 (RTAC serial)"},
        {"absurd", absurd, "at offset 120: block length 2147483632 is absurd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = WriteFile(c.name, c.bytes);
        const RunResult result = Run({"--json", file});
        EXPECT_EQ(result.exitCode, 2);
        // Compares the whole of standard error, so a second message would fail the test too.
        EXPECT_EQ(result.err, "velmora-decode: '" + file + "' " + c.error + "\n");
    }
    // What came before the damage is printed.
    std::string damaged = session;
    // A pcapng block repeats its length in its last 4 bytes. Zeroing those of the "closed" packet
    // makes them disagree with the 52 at its start. The explicit count is needed because a plain
    // literal would end at its first zero.
    damaged.replace(damaged.size() - 4, 4, std::string("\0\0\0\0", 4));
    const std::string file = WriteFile("damaged.pcapng", damaged);
    const RunResult result = Run({"--json", file});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("differs from its length"), std::string::npos) << result.err;
    // This is the packet just before the damaged one, so its presence shows that decoding went
    // right up to the damage.
    EXPECT_NE(result.out.find("\"status\":\"3 events not recorded\""), std::string::npos);
}

TEST_F(CaptureDecodeTest, ACaptureCutInItsLastPacketIsDecodedUpToIt) {
    // The last packet, "closed", takes 52 bytes.
    const std::string session = Session();
    // Leaves 42 of the 52 bytes. Unlike a wrong length, a missing tail is only a warning, and the
    // exit code stays 0.
    const std::string file = WriteFile("cut.pcapng", session.substr(0, session.size() - 10));
    const RunResult result = Run({"--json", file});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.out.find("\"status\":\"3 events not recorded\""), std::string::npos);
    EXPECT_EQ(result.out.find("\"status\":\"closed\""), std::string::npos);
    // The offset is where the cut packet starts, not where the file ends, hence the full 52 bytes
    // back from the uncut size.
    EXPECT_EQ(result.err, "velmora-decode: '" + file + "' ends inside the packet at offset " +
                              std::to_string(session.size() - 52) + "; that packet is ignored\n");
}

}  // namespace
}  // namespace velmora
