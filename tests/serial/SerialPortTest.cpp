/*
 * Runs a SerialPort against a fake antenna on a pseudo-terminal and compares what reaches the
 * owner, the antenna and the port's counters. Bytes written to the antenna are read by the port's
 * monitor thread, which hands a finished block to TestOwner and then blocks until the test's own
 * thread serves it, in WaitFor or in the ServeUntil that Close calls. Requests travel the other
 * way, from WriteToPort through the same monitor thread to the antenna. A test therefore has to
 * keep waiting on the owner or close the port, or the monitor thread stays in its hand-off. The
 * last test needs no port and checks how error reports are composed and cut.
 */
#include "serial/SerialPort.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "serial/ComPorts.h"
#include "serial/ErrorReport.h"
#include "tests/serial/TestOwner.h"
#include "tests/serial/TextTap.h"
#include "tests/support/FakeAntennaPort.h"

namespace velmora {
namespace {

using testing::FakeAntennaPort;
using testing::OwnerState;
using testing::PortsDirectory;
using testing::TestOwner;
using testing::TextTap;
using Bytes = std::vector<std::uint8_t>;
using namespace std::string_literals;

// The antenna shows up as COM7 in the test's ports directory, and error reports for it end with
// "Port: 7".
constexpr unsigned kPort = 7;

Bytes ToBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// The length check keeps a miscounted literal from overrunning the fixed-size frame: "#tavix" (6),
// "\x13" (1) and "012345678" (9) make 16. Such literals are split after the hex escape because an
// escape takes in the hex digits that follow it, so "\x13" joined to "0123" would no longer be the
// byte 0x13.
StatusFrame Block(const std::string& text) {
    if (text.size() != kStatusFrameSize) {
        throw std::logic_error("a test block must have 16 bytes: " + text);
    }
    StatusFrame block{};
    std::copy(text.begin(), text.end(), block.begin());
    return block;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

Bytes FromBlock(const StatusFrame& block) {
    return Bytes(block.begin(), block.end());
}

// Compares from the back through reverse iterators. The size test has to come first, or a tail
// longer than `bytes` would be read past its beginning.
bool EndsWith(const Bytes& bytes, const Bytes& tail) {
    return bytes.size() >= tail.size() && std::equal(tail.rbegin(), tail.rend(), bytes.rbegin());
}

// The way the Status page opens the port, with a choice of event mask and write-buffer size.
bool OpenAsConsole(SerialPort& port, TestOwner& owner, unsigned number = kPort,
                   std::uint32_t eventMask = kEventRxChar,
                   std::uint32_t writeBufferSize = kConsoleWriteBufferSize) {
    // Starts from the console's settings and replaces two fields. Tests that send a big request
    // pass its length as the buffer size, such as 6000 or kLarge.
    LineSettings line = ConsoleLineSettings(115200);
    line.eventMask = eventMask;
    line.writeBufferSize = writeBufferSize;
    return port.Open(&owner, number, line);
}

class SerialPortTest : public ::testing::Test {
protected:
    void OpenAndMonitor() {
        ASSERT_TRUE(OpenAsConsole(port_, owner_));
        ASSERT_TRUE(port_.StartMonitor());
    }

    // Opens the port and asks for a write larger than the pseudo-terminal can buffer, which keeps
    // the monitor thread inside its write service until the test reads; returns once the first
    // bytes of it have arrived.
    static constexpr std::size_t kLarge = 1 << 20;
    // The ASSERT macros leave only this helper when they fail, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to end the test as well.
    void StartALargeWrite() {
        ASSERT_TRUE(OpenAsConsole(port_, owner_, kPort, kEventRxChar, kLarge));
        ASSERT_TRUE(port_.StartMonitor());
        const Bytes large(kLarge, 0);
        port_.WriteToPort(large.data(), large.size());
        // HasOutput is not part of the owner's state and signals nobody; WaitFor looks at it again
        // every 5 ms. Conditions run with the owner's mutex held, so they must use the state
        // passed in and not call owner_.State(), which locks the same mutex.
        ASSERT_TRUE(owner_.WaitFor([&](const OwnerState&) { return antenna_->HasOutput(); }));
    }

    // Serves hand-offs while it waits. It returns as soon as `count` blocks are there, so a test
    // that must rule out a surplus block has to compare the whole list afterwards.
    bool WaitForFrames(std::size_t count) {
        return owner_.WaitFor([count](const OwnerState& s) { return s.frames.size() >= count; });
    }

    // Waits without serving, which leaves the monitor thread blocked inside HandOffFrame when this
    // returns. With serving on, ServePending would reset handOffsWaiting to 0 before the condition
    // could see it.
    bool WaitForHeldHandOff() {
        return owner_.WaitFor([](const OwnerState& s) { return s.handOffsWaiting > 0; }, false);
    }

    // The order of these members matters: they are destroyed in reverse, so port_ stops its
    // monitor thread while the owner and the device it uses still exist. That also covers a test
    // that an ASSERT ends early.
    PortsDirectory ports_;
    std::unique_ptr<FakeAntennaPort> antenna_ = std::make_unique<FakeAntennaPort>(ports_, kPort);
    TestOwner owner_;
    SerialPort port_;
};

// `name` becomes the suffix of the test's name, so it must be unique and hold only letters, digits
// or underscores.
struct FramingCase {
    const char* name;
    Bytes input;
    std::vector<StatusFrame> blocks;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FramingCase; without it a failure would print the case's raw contents.
void PrintTo(const FramingCase& c, std::ostream* out) {
    *out << c.name;
}

class SerialPortFramingTest : public SerialPortTest,
                              public ::testing::WithParamInterface<FramingCase> {};

TEST_P(SerialPortFramingTest, CutsTheStreamIntoBlocksThatBeginWithHash) {
    const FramingCase& c = GetParam();
    OpenAndMonitor();
    antenna_->Write(c.input);
    // Waiting for the blocks alone could end before trailing bytes are read. The second wait, on
    // bytesRead, makes sure the whole input was taken before Close stops the thread.
    ASSERT_TRUE(WaitForFrames(c.blocks.size()));
    ASSERT_TRUE(owner_.WaitFor(
        [&](const OwnerState&) { return port_.Counters().bytesRead == c.input.size(); }));
    port_.Close();
    EXPECT_EQ(owner_.State().frames, c.blocks);
    EXPECT_TRUE(owner_.State().reports.empty());
}

// The expected blocks follow one rule: outside a block bytes are dropped up to a '#', and from
// there 16 bytes are taken whatever they are. In the third case 34 bytes go in and 32 come out:
// the '#' at the fifth place stays data, the block ends after "ABCDEFGHI", "zz" is dropped and the
// next '#' opens the second block. Neither a wrong header nor a wrong checksum holds a block back.
INSTANTIATE_TEST_SUITE_P(
    Cases, SerialPortFramingTest,
    ::testing::Values(FramingCase{"NoiseBeforeHashDropped",
                                  ToBytes("xy\x01#tavix\x13"
                                          "01234567\x7f"),
                                  {Block("#tavix\x13"
                                         "01234567\x7f")}},
                      FramingCase{"HashHashThenFourteen",
                                  ToBytes("##abcdefghijklmn"),
                                  {Block("##abcdefghijklmn")}},
                      FramingCase{"HashInsideIsDataAndNextBlockStartsAtNextHash",
                                  ToBytes("#tav#x\x13"
                                          "ABCDEFGHI"
                                          "zz"
                                          "#tavix\x14"
                                          "abcdefghi"),
                                  {Block("#tav#x\x13"
                                         "ABCDEFGHI"),
                                   Block("#tavix\x14"
                                         "abcdefghi")}},
                      FramingCase{"WrongHeaderAndChecksumStillDelivered",
                                  ToBytes("#QQQQQ\x01"s + std::string(9, '\0')),
                                  {Block("#QQQQQ\x01"s + std::string(9, '\0'))}}),
    [](const ::testing::TestParamInfo<FramingCase>& info) { return info.param.name; });

TEST_F(SerialPortTest, WriteIsPrecededByAPurgeOfReceivedBytes) {
    // The half block and the next request both arrive while the monitor thread is busy writing.
    ASSERT_NO_FATAL_FAILURE(StartALargeWrite());

    antenna_->Write(
        ToBytes("#tavix\x13"
                "0"));
    const Bytes command = ToBytes("$tavix\x03\x82\x85");
    // The large request has already been taken, since its bytes are arriving, so this one waits
    // behind it and does not replace it.
    port_.WriteToPort(command.data(), command.size());
    // Reading drains the large write, which lets the monitor thread finish it and go on to the
    // command.
    const Bytes written =
        antenna_->ReadUntil([&](const Bytes& bytes) { return EndsWith(bytes, command); });
    ASSERT_TRUE(EndsWith(written, command));
    // The purge took the received half block only: the large write arrived whole before the
    // command.
    EXPECT_EQ(written.size(), kLarge + command.size());

    // Shows whether the half block was really dropped. Had its 8 bytes been kept, they would be
    // joined with the first 8 bytes of this block and come out as one wrong block of 16.
    const StatusFrame next = Block(
        "#tavix\x17"
        "ABCDEFGH\x01");
    antenna_->Write(FromBlock(next));
    ASSERT_TRUE(WaitForFrames(1));
    port_.Close();
    EXPECT_EQ(owner_.State().frames, std::vector<StatusFrame>{next});
    EXPECT_EQ(port_.Counters().writesServed, 2u);
}

TEST_F(SerialPortTest, ATakenRequestReachesAPeerThatDoesNotReadWholeAndBeforeTheNext) {
    // The first request is larger than the peer's read buffer, so its tail still waits in the
    // device when the second is served: a purge of the output there would cut it.
    constexpr std::size_t kFirst = 6000;
    ASSERT_TRUE(OpenAsConsole(port_, owner_, kPort, kEventRxChar, kFirst));
    ASSERT_TRUE(port_.StartMonitor());
    Bytes first(kFirst);
    // The pattern repeats after 251 bytes, a prime, so a lost piece of a usual buffer size shifts
    // what follows and shows up: 4096 bytes, for instance, shift it by 4096 % 251 = 80.
    for (std::size_t i = 0; i < first.size(); ++i) {
        first[i] = static_cast<std::uint8_t>(i % 251);
    }
    port_.WriteToPort(first.data(), first.size());
    // The second request may only be made once the first is served; a request still waiting would
    // be replaced by it.
    ASSERT_TRUE(
        owner_.WaitFor([&](const OwnerState&) { return port_.Counters().writesServed == 1; }));

    const Bytes second = ToBytes("$tavix\x03\x82\x85");
    port_.WriteToPort(second.data(), second.size());
    // All 6000 + 9 bytes have to be counted as written before the test reads anything from the
    // antenna.
    ASSERT_TRUE(owner_.WaitFor([&](const OwnerState&) {
        return port_.Counters().bytesWritten == first.size() + second.size();
    }));
    EXPECT_EQ(antenna_->Read(first.size() + second.size()), Concat({first, second}));
    EXPECT_EQ(port_.Counters().writesServed, 2u);
    port_.Close();
    EXPECT_TRUE(owner_.State().reports.empty());
}

TEST_F(SerialPortTest, ASecondRequestBeforeTheThreadWakesReplacesTheFirst) {
    OpenAndMonitor();
    const StatusFrame block = Block(
        "#tavix\x13"
        "012345678");
    // The finished block puts the monitor thread into a hand-off that is not served yet. It cannot
    // take a write request there, so both requests below fall into the same wait.
    antenna_->Write(FromBlock(block));
    ASSERT_TRUE(WaitForHeldHandOff());

    const Bytes first = ToBytes("$tavix\x03\x81\x84");
    const Bytes second = ToBytes("$tavix\x03\x82\x85");
    port_.WriteToPort(first.data(), first.size());
    port_.WriteToPort(second.data(), second.size());
    // Serves the hand-off and so frees the monitor thread, which then finds just the latest
    // request.
    ASSERT_TRUE(WaitForFrames(1));
    // The two commands differ from their eighth byte on, so the 9 bytes read here tell which one
    // was sent.
    EXPECT_EQ(antenna_->Read(second.size()), second);

    // A later request proves the first one was not kept behind the second.
    const Bytes third = ToBytes("$tavix\x03\x83\x86");
    port_.WriteToPort(third.data(), third.size());
    EXPECT_EQ(antenna_->Read(third.size()), third);
    // Three requests were made, but the replaced one was never served.
    EXPECT_EQ(port_.Counters().writesServed, 2u);
    port_.Close();
}

TEST_F(SerialPortTest, CloseServesABlockedHandOffAndShutdownWinsOverWriteAndInput) {
    OpenAndMonitor();
    // Both blocks reach the driver together, so the second is queued while the first is held.
    const StatusFrame first = Block(
        "#tavix\x13"
        "012345678");
    antenna_->Write(Concat({FromBlock(first), FromBlock(Block("#tavix\x14"
                                                              "abcdefghi"))}));
    ASSERT_TRUE(WaitForHeldHandOff());

    // A write request waits as well.
    const Bytes command = ToBytes("$tavix\x03\x82\x85");
    port_.WriteToPort(command.data(), command.size());

    // The monitor thread waits for the owner here while Close waits for the monitor thread. Close
    // gets out of this because it serves the owner's pending hand-offs in ServeUntil until the
    // thread has ended; a plain join would hang.
    port_.Close();
    const OwnerState state = owner_.State();
    // The held block is still delivered. After it the thread sees the shutdown before the waiting
    // command and the second block, so no write is served and 16 of the 32 bytes sent are read.
    EXPECT_EQ(state.frames, std::vector<StatusFrame>{first});
    EXPECT_EQ(state.serveUntilCalls, 1);
    // The monitor thread wakes the owner once as it ends, so that ServeUntil looks again at its
    // finish condition.
    EXPECT_EQ(state.wakes, 1);
    EXPECT_TRUE(state.reports.empty());
    EXPECT_EQ(port_.Counters().writesServed, 0u);
    EXPECT_EQ(port_.Counters().bytesRead, 16u);
    EXPECT_EQ(antenna_->QueuedOutput(), 0);
    EXPECT_FALSE(port_.IsOpen());
}

TEST_F(SerialPortTest, CloseDuringAWriteThePeerDoesNotTakeReturnsWithoutIt) {
    // The monitor thread waits inside its write service for a peer that reads nothing. Should
    // Close wait for the peer, the watchdog reads after a generous bound, and the test fails.
    ASSERT_NO_FATAL_FAILURE(StartALargeWrite());
    // Shared between the test's thread and the watchdog, hence atomic.
    std::atomic<bool> closed{false};
    std::atomic<bool> peerHadToRead{false};
    std::thread watchdog([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!closed.load() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!closed.load()) {
            peerHadToRead.store(true);
            // Taking the whole write frees a Close that waits for the peer, so such a failure ends
            // the test with a message and does not hang it.
            antenna_->Read(kLarge);
        }
    });
    port_.Close();
    // Has to be set before the join; otherwise the watchdog would run to its full 10 seconds and
    // then read.
    closed.store(true);
    watchdog.join();
    EXPECT_FALSE(peerHadToRead.load());
    EXPECT_FALSE(port_.IsOpen());
    EXPECT_TRUE(owner_.State().reports.empty());
}

TEST_F(SerialPortTest, AWriteToAPeerThatNeverReadsStopsNeitherReportsNorLaterCommands) {
    // The peer reads nothing until the end of the test, so the large request fills the line and
    // finds no room; the peer meanwhile keeps reporting.
    ASSERT_NO_FATAL_FAILURE(StartALargeWrite());
    const StatusFrame first = Block(
        "#tavix\x13"
        "012345678");
    antenna_->Write(FromBlock(first));
    // The limit is 5 seconds, not the usual 20: the block has to get through while the large write
    // is still pending, which the empty report list below confirms.
    ASSERT_TRUE(owner_.WaitFor([](const OwnerState& s) { return s.frames.size() == 1; }, true,
                               std::chrono::seconds(5)));
    EXPECT_TRUE(owner_.State().reports.empty());

    // The request is given up once, in bounded time, and what it left in the line is dropped.
    ASSERT_TRUE(owner_.WaitFor([](const OwnerState& s) { return !s.reports.empty(); }));
    EXPECT_EQ(owner_.State().reports,
              std::vector<std::string>{ComposeErrorReport("GetOverlappedResults() in WriteFile()",
                                                          SystemErrorText(ETIMEDOUT), kPort)});
    // A request that is given up adds nothing to bytesWritten, although the antenna has already
    // received its first bytes.
    EXPECT_EQ(port_.Counters().bytesWritten, 0u);

    const StatusFrame second = Block(
        "#tavix\x14"
        "abcdefghi");
    antenna_->Write(FromBlock(second));
    ASSERT_TRUE(WaitForFrames(2));
    const Bytes command = ToBytes("$tavix\x03\x82\x85");
    port_.WriteToPort(command.data(), command.size());
    ASSERT_TRUE(owner_.WaitFor(
        [&](const OwnerState&) { return port_.Counters().bytesWritten == command.size(); }));

    // What the antenna received of the abandoned request may still come before the command, so
    // only the end is compared. A total below kLarge shows that the rest was dropped.
    const Bytes written =
        antenna_->ReadUntil([&](const Bytes& bytes) { return EndsWith(bytes, command); });
    EXPECT_TRUE(EndsWith(written, command));
    EXPECT_LT(written.size(), kLarge);
    port_.Close();
    const OwnerState state = owner_.State();
    EXPECT_EQ(state.frames, (std::vector<StatusFrame>{first, second}));
    EXPECT_EQ(state.reports.size(), 1u);
    // The abandoned request counts as served too, together with the command.
    EXPECT_EQ(port_.Counters().writesServed, 2u);
}

TEST_F(SerialPortTest, CloseIsHarmlessWithoutMonitorAndWhenRepeated) {
    port_.Close();
    EXPECT_FALSE(port_.IsOpen());
    ASSERT_TRUE(OpenAsConsole(port_, owner_));
    EXPECT_TRUE(port_.IsOpen());
    port_.Close();
    port_.Close();
    EXPECT_FALSE(port_.IsOpen());
    // A closed port has nothing to monitor, so the start is refused.
    EXPECT_FALSE(port_.StartMonitor());

    OpenAndMonitor();
    port_.Close();
    port_.Close();
    // Five calls of Close came before this, but only the one that found a running monitor thread
    // went through the owner's ServeUntil.
    EXPECT_EQ(owner_.State().serveUntilCalls, 1);

    // Destruction stops a running monitor the way Close does.
    {
        // Opens the same COM7, which works only because port_ was closed before. The last line of
        // the test opens it once more and so proves that the destructor released the device.
        SerialPort local;
        ASSERT_TRUE(OpenAsConsole(local, owner_));
        ASSERT_TRUE(local.StartMonitor());
    }
    const OwnerState state = owner_.State();
    EXPECT_EQ(state.serveUntilCalls, 2);
    EXPECT_EQ(state.wakes, 2);
    EXPECT_TRUE(state.reports.empty());
    EXPECT_TRUE(OpenAsConsole(port_, owner_));
}

// COM8 is a plain file and not a terminal, COM9 a link that leads nowhere, and for 0, 10 and 256
// the test creates no entry at all. The failure shows in the return value alone; the owner gets no
// report.
TEST_F(SerialPortTest, OpenFailsQuietlyWhenThereIsNoUsableDevice) {
    { std::ofstream plainFile(ports_.path() / "COM8"); }
    std::filesystem::create_symlink(ports_.path() / "nowhere", ports_.path() / "COM9");
    for (const unsigned number : {0u, 8u, 9u, 10u, 256u}) {
        SCOPED_TRACE(number);
        EXPECT_FALSE(OpenAsConsole(port_, owner_, number));
        EXPECT_FALSE(port_.IsOpen());
        EXPECT_FALSE(port_.StartMonitor());
        const Bytes command = ToBytes("$tavix\x03\x82\x85");
        // A request to a port that is not open has to return without a report.
        port_.WriteToPort(command.data(), command.size());
    }
    EXPECT_TRUE(owner_.State().reports.empty());
}

TEST_F(SerialPortTest, ABlockCutByACloseIsCompletedAfterTheNextOpen) {
    OpenAndMonitor();
    const StatusFrame block = Block(
        "#tavix\x13"
        "ABCDEFGHI");
    const Bytes bytes = FromBlock(block);
    antenna_->Write(Bytes(bytes.begin(), bytes.begin() + 8));
    // Close may only come once the 8 bytes are in the port's framing state; bytes still waiting in
    // the device would not test what is kept.
    ASSERT_TRUE(owner_.WaitFor([&](const OwnerState&) { return port_.Counters().bytesRead == 8; }));
    port_.Close();

    OpenAndMonitor();
    // This half, "BCDEFGHI", has no '#', so it gives a block only if the 8 bytes read before the
    // close were kept.
    antenna_->Write(Bytes(bytes.begin() + 8, bytes.end()));
    ASSERT_TRUE(WaitForFrames(1));
    port_.Close();
    EXPECT_EQ(owner_.State().frames, std::vector<StatusFrame>{block});
}

TEST_F(SerialPortTest, TwoPortsFrameTheirOwnStreamsAtTheSameTime) {
    // Each link's halves of a block arrive interleaved with the other's; a framing state shared
    // between the ports would stitch the halves of different links together.
    FakeAntennaPort otherAntenna(ports_, kPort + 1);
    // Declared after its antenna and before its port, so that `other` is destroyed first, as in
    // the fixture.
    TestOwner otherOwner;
    SerialPort other;
    OpenAndMonitor();
    ASSERT_TRUE(OpenAsConsole(other, otherOwner, kPort + 1));
    ASSERT_TRUE(other.StartMonitor());

    const StatusFrame mine = Block(
        "#tavix\x13"
        "ABCDEFGHI");
    const StatusFrame theirs = Block(
        "#tavix\x14"
        "abcdefghi");
    const Bytes mineBytes = FromBlock(mine);
    const Bytes theirBytes = FromBlock(theirs);
    antenna_->Write(Bytes(mineBytes.begin(), mineBytes.begin() + 8));
    // Waiting for each half fixes the order of arrival. With shared framing state, 8 bytes from
    // each link would already make a false block of 16.
    ASSERT_TRUE(owner_.WaitFor([&](const OwnerState&) { return port_.Counters().bytesRead == 8; }));
    otherAntenna.Write(Bytes(theirBytes.begin(), theirBytes.begin() + 8));
    ASSERT_TRUE(owner_.WaitFor([&](const OwnerState&) { return other.Counters().bytesRead == 8; }));
    antenna_->Write(Bytes(mineBytes.begin() + 8, mineBytes.end()));
    otherAntenna.Write(Bytes(theirBytes.begin() + 8, theirBytes.end()));

    ASSERT_TRUE(WaitForFrames(1));
    // Each owner serves only its own hand-offs, and the test's thread plays both. The other port's
    // monitor thread may stay blocked until this wait, without harm to the first link.
    ASSERT_TRUE(otherOwner.WaitFor([](const OwnerState& s) { return s.frames.size() == 1; }));
    port_.Close();
    other.Close();
    EXPECT_EQ(owner_.State().frames, std::vector<StatusFrame>{mine});
    EXPECT_EQ(otherOwner.State().frames, std::vector<StatusFrame>{theirs});
    EXPECT_TRUE(owner_.State().reports.empty());
    EXPECT_TRUE(otherOwner.State().reports.empty());
}

TEST_F(SerialPortTest, AVanishedDeviceIsReportedOnceThenStaysQuietUntilReopened) {
    OpenAndMonitor();
    // Once the master side is closed, access to the slave side fails with EIO, which stands for a
    // device that was unplugged.
    antenna_->CloseMaster();
    ASSERT_TRUE(owner_.WaitFor([](const OwnerState& s) { return !s.reports.empty(); }));
    EXPECT_EQ(owner_.State().reports.front(),
              ComposeErrorReport("WaitCommEvent()", SystemErrorText(EIO), kPort));

    // A monitor thread that kept waking would raise the count long before this bound.
    const std::uint64_t wakeUps = port_.Counters().wakeUps;
    // Success here is running into the 500 ms limit: the condition describes what must not happen.
    EXPECT_FALSE(owner_.WaitFor(
        [&](const OwnerState& s) {
            return s.reports.size() > 1 || port_.Counters().wakeUps != wakeUps;
        },
        true, std::chrono::milliseconds(500)));

    // A command to the vanished device fails visibly, once.
    const Bytes command = ToBytes("$tavix\x03\x82\x85");
    port_.WriteToPort(command.data(), command.size());
    ASSERT_TRUE(owner_.WaitFor([](const OwnerState& s) { return s.reports.size() == 2; }));
    EXPECT_EQ(owner_.State().reports.back(),
              ComposeErrorReport("WriteFile()", SystemErrorText(EIO), kPort));
    // The command woke the thread exactly once; after the failed write it is quiet again.
    EXPECT_EQ(port_.Counters().wakeUps, wakeUps + 1);
    // Losing the device does not close the port. The owner has to call Close before it can open
    // the port again.
    EXPECT_TRUE(port_.IsOpen());
    port_.Close();

    // The device comes back under the same name.
    antenna_.reset();
    // The old antenna is destroyed by the reset above first; assigning alone would build the new
    // one while the old still held the name COM7.
    antenna_ = std::make_unique<FakeAntennaPort>(ports_, kPort);
    OpenAndMonitor();
    const StatusFrame block = Block(
        "#tavix\x13"
        "012345678");
    antenna_->Write(FromBlock(block));
    ASSERT_TRUE(WaitForFrames(1));
    port_.Close();
    EXPECT_EQ(owner_.State().frames, std::vector<StatusFrame>{block});
    // The two reports date from before the reopening; the new session adds none.
    EXPECT_EQ(owner_.State().reports.size(), 2u);
}

TEST_F(SerialPortTest, ADeviceThatVanishesDuringAWriteIsReportedOnce) {
    ASSERT_NO_FATAL_FAILURE(StartALargeWrite());

    // The monitor thread is inside its write service, so the loss is met there and not, as in the
    // previous test, in the wait for input.
    antenna_->CloseMaster();
    ASSERT_TRUE(owner_.WaitFor([](const OwnerState& s) { return !s.reports.empty(); }));
    const std::string report = owner_.State().reports.front();
    // Whether the write or its wait notices first is up to the scheduler.
    EXPECT_TRUE(report == ComposeErrorReport("WriteFile()", SystemErrorText(EIO), kPort) ||
                report == ComposeErrorReport("GetOverlappedResults() in WriteFile()",
                                             SystemErrorText(EIO), kPort))
        << report;

    // The wait must not find the device gone a second time.
    const std::uint64_t wakeUps = port_.Counters().wakeUps;
    EXPECT_FALSE(owner_.WaitFor(
        [&](const OwnerState& s) {
            return s.reports.size() > 1 || port_.Counters().wakeUps != wakeUps;
        },
        true, std::chrono::milliseconds(500)));
    port_.Close();
    EXPECT_EQ(owner_.State().reports.size(), 1u);
}

TEST_F(SerialPortTest, TheTapIsToldOneSessionAcrossALossAndTheDevicesReturn) {
    TextTap tap;
    port_.SetTap(&tap);
    OpenAndMonitor();
    const std::string block =
        "#tavix\x13"
        "012345678";
    antenna_->Write(ToBytes("xy" + block + "z#tavix"));
    // 2 bytes of noise, a block of 16, "z" and the 6 bytes of "#tavix" make 25. That last piece is
    // an unfinished block and appears in no event, as the write that follows purges it.
    ASSERT_TRUE(
        owner_.WaitFor([&](const OwnerState&) { return port_.Counters().bytesRead == 25; }));
    const Bytes command = ToBytes("$tavix\x03\x82\x85");
    port_.WriteToPort(command.data(), command.size());
    ASSERT_TRUE(owner_.WaitFor(
        [&](const OwnerState&) { return port_.Counters().bytesWritten == command.size(); }));
    antenna_->CloseMaster();
    ASSERT_TRUE(owner_.WaitFor([](const OwnerState& s) { return !s.reports.empty(); }));
    // Closing after a loss tells the tap nothing, so the session stays open for it. The next
    // successful open is then told as "restored" and not as "opened".
    port_.Close();

    antenna_.reset();
    antenna_ = std::make_unique<FakeAntennaPort>(ports_, kPort);
    OpenAndMonitor();
    port_.Close();
    // Closed by hand: the next open is a session of its own.
    OpenAndMonitor();
    port_.Close();
    // A repeated Close adds no second "closed".
    port_.Close();

    const std::vector<std::string> expected = {
        "opened COM7 " + (ports_.path() / "COM7").string() + " 115200 8N1 RTS",
        "noise xy",
        "block " + block,
        "noise z",
        "sent 9",
        "lost",
        "restored",
        "closed",
        "opened COM7 " + (ports_.path() / "COM7").string() + " 115200 8N1 RTS",
        "closed",
    };
    EXPECT_EQ(tap.Events(), expected);
}

TEST_F(SerialPortTest, ThePortIsOpenedExclusively) {
    ASSERT_TRUE(OpenAsConsole(port_, owner_));

    SerialPort second;
    EXPECT_FALSE(OpenAsConsole(second, owner_));
    // A port that is in use is also left out of the list of available ports.
    const std::vector<std::string> listed = ProbeComPorts();
    EXPECT_EQ(std::find(listed.begin(), listed.end(), "COM7"), listed.end());

    // No other thread runs here, so the child may use the port layer freely.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child inherits copies of the fixture's objects but uses an owner and a port of its
        // own, to check that the refusal holds between processes too.
        TestOwner childOwner;
        SerialPort childPort;
        // Exit status 0 means that the open was refused. _exit leaves without running destructors
        // or exit handlers, so the child does not go through the parent's test teardown.
        _exit(OpenAsConsole(childPort, childOwner) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    port_.Close();
    // The refused attempt must leave `second` usable: it can open as soon as the first port lets
    // go.
    EXPECT_TRUE(OpenAsConsole(second, owner_));
    second.Close();
    EXPECT_TRUE(owner_.State().reports.empty());
}

TEST_F(SerialPortTest, APortHeldInExclusiveModeByAnotherProgramIsRefused) {
    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test, and
    // O_NONBLOCK keeps the open from waiting for a carrier.
    const int other = open(antenna_->slaveName().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(other, 0);
    ASSERT_EQ(ioctl(other, TIOCEXCL), 0);
    EXPECT_FALSE(OpenAsConsole(port_, owner_));
    // Exclusive mode belongs to the terminal and not to this descriptor, so it is lifted
    // explicitly before the close.
    ioctl(other, TIOCNXCL);
    close(other);
    EXPECT_TRUE(OpenAsConsole(port_, owner_));
}

TEST_F(SerialPortTest, ConfigurationFailureIsReportedButOpenSucceeds) {
    // The added bit 0x10000 makes setting the event mask fail with EINVAL. The caller learns of it
    // through the owner's report, since Open still returns true.
    EXPECT_TRUE(OpenAsConsole(port_, owner_, kPort, 0x10000 | kEventRxChar));
    EXPECT_TRUE(port_.IsOpen());
    EXPECT_EQ(owner_.State().reports,
              std::vector<std::string>{"WARNING:  SetCommMask() Failed with the following error: "
                                       "\n" +
                                       SystemErrorText(EINVAL) + "\nPort: 7\n"});
}

TEST(ErrorReportTest, ComposesTheFixedTextAndCutsItAt199Characters) {
    EXPECT_EQ(ComposeErrorReport("ReadFile()", "Input/output error", 12),
              "WARNING:  ReadFile() Failed with the following error: \nInput/output error\n"
              "Port: 12\n");

    // The fixed text up to the line break takes 56 characters, which leaves 143 of the 300 'x'.
    // The port line is cut off with the rest.
    const std::string cut = ComposeErrorReport("WriteFile()", std::string(300, 'x'), 3);
    EXPECT_EQ(cut.size(), kMaxErrorReportLength);
    EXPECT_EQ(cut,
              ("WARNING:  WriteFile() Failed with the following error: \n" + std::string(300, 'x'))
                  .substr(0, kMaxErrorReportLength));

    // Characters are counted, not bytes. "输入/输出错误" repeated 10 times is 70 characters but
    // 190 bytes: the whole report stays under the limit, port line included.
    const std::string prefix = "WARNING:  ReadFile() Failed with the following error: \n";
    std::string chinese;
    for (int i = 0; i < 10; ++i) {
        chinese += "输入/输出错误";
    }
    EXPECT_EQ(ComposeErrorReport("ReadFile()", chinese, 3), prefix + chinese + "\nPort: 3\n");

    // A longer text is cut after its 199th character, never inside one.
    std::string wide;
    // Each character here takes two bytes in UTF-8. The prefix has 55 characters, so 199 - 55 =
    // 144 are kept, which is 288 bytes.
    for (int i = 0; i < 300; ++i) {
        wide += "\xC3\xA9";
    }
    const std::size_t kept = kMaxErrorReportLength - prefix.size();
    EXPECT_EQ(ComposeErrorReport("ReadFile()", wide, 3), prefix + wide.substr(0, 2 * kept));
}

}  // namespace
}  // namespace velmora
