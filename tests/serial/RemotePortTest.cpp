// The link to a remote antenna: COM names mapped to a serial device server, against Debian's
// ser2net with a pseudo-terminal behind it, and against a scripted server for what ser2net will
// not do.
#include <gtest/gtest.h>
#include <termios.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "serial/LinkSupervisor.h"
#include "serial/RemotePorts.h"
#include "serial/SerialPort.h"
#include "tests/serial/ScriptedServer.h"
#include "tests/serial/TestOwner.h"
#include "tests/support/FakeAntennaPort.h"
#include "tests/support/ReportFrame.h"
#include "tests/support/Ser2netServer.h"

namespace velmora {
namespace {

using testing::Bytes;
using testing::FakeAntennaPort;
using testing::OwnerState;
using testing::PortsDirectory;
using testing::ReportFrame;
using testing::ScriptedServer;
using testing::Ser2netServer;
using testing::ServerConnection;
using testing::TestOwner;
using namespace std::chrono_literals;

// The remote COM name of these tests, and the local number of the antenna's pseudo-terminal,
// which ser2net serves and the console never opens itself.
constexpr unsigned kRemote = 9;
constexpr unsigned kAntenna = 50;

// A 16-byte block heavy with 0xFF, Telnet's IAC, in its data and its checksum place.
Bytes FfBlock() {
    return {'#', 't', 'a', 'v', 'i', 'x', 19, 0xFF, 0xFF, '1', 0xFF, 0xFF, 0xFF, '2', 0xFF, 0xFF};
}

// A command whose bytes include 0xFF.
Bytes FfCommand() {
    return {'$', 't', 'a', 'v', 'i', 'x', 5, 0x84, 0xFF, 0xFF, 0x01, 0xFF};
}

StatusFrame AsBlock(const Bytes& bytes) {
    StatusFrame block{};
    std::copy_n(bytes.begin(), block.size(), block.begin());
    return block;
}

void MapRemote(unsigned number, const std::string& url) {
    RemotePorts ports;
    ports.Add(number, *ParseRemoteUrl(url));
    InstallRemotePorts(ports);
}

class RemotePortTest : public ::testing::Test {
protected:
    ~RemotePortTest() override {
        port_.Close();
        InstallRemotePorts({});
    }

    bool OpenRemote(unsigned baudRate = 115200) {
        return port_.Open(&owner_, kRemote, ConsoleLineSettings(baudRate)) && port_.StartMonitor();
    }

    bool WaitForFrames(std::size_t count) {
        return owner_.WaitFor([count](const OwnerState& s) { return s.frames.size() >= count; });
    }

    PortsDirectory ports_;
    std::unique_ptr<FakeAntennaPort> antenna_ = std::make_unique<FakeAntennaPort>(ports_, kAntenna);
    TestOwner owner_;
    SerialPort port_;
};

TEST_F(RemotePortTest, ThroughSer2netTheLineIsSetAndFfBytesPassBothWaysAfterTheBanner) {
    // The banner holds a "#", which would begin a block if it reached the framing.
    Ser2netServer server(antenna_->slaveName(), Ser2netServer::Accepter::Rfc2217, "9600n81",
                         "ser2net port #1\\r\\n");
    ASSERT_TRUE(server.Running()) << server.Errors();
    MapRemote(kRemote, server.Url());
    ASSERT_TRUE(OpenRemote(115200)) << ::testing::PrintToString(owner_.State().reports);

    const termios line = antenna_->LineSettings();
    EXPECT_EQ(cfgetospeed(&line), B115200);
    EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB), 0u);

    antenna_->Write(FfBlock());
    antenna_->Write(ReportFrame(19, "  12.5"));
    ASSERT_TRUE(WaitForFrames(2));
    const OwnerState state = owner_.State();
    EXPECT_EQ(state.frames[0], AsBlock(FfBlock()));
    EXPECT_EQ(state.frames[1], AsBlock(ReportFrame(19, "  12.5")));

    const Bytes command = FfCommand();
    port_.WriteToPort(command.data(), command.size());
    EXPECT_EQ(antenna_->Read(command.size()), command);
    EXPECT_TRUE(antenna_->NothingWritten());
    EXPECT_TRUE(owner_.State().reports.empty());
    // ser2net answers no SET-CONTROL for a device without modem lines, as a pseudo-terminal is.
    const std::vector<LinkNotice> notices = owner_.State().notices;
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].warning, LinkWarning::ControlNotAcknowledged);
    EXPECT_EQ(notices[0].detail, server.Url());
}

TEST_F(RemotePortTest, RawSocketToSer2netLeavesTheServersLineAndPassesEveryByte) {
    Ser2netServer server(antenna_->slaveName(), Ser2netServer::Accepter::Raw, "9600n81");
    ASSERT_TRUE(server.Running()) << server.Errors();
    MapRemote(kRemote, server.Url());
    ASSERT_TRUE(OpenRemote(115200)) << ::testing::PrintToString(owner_.State().reports);

    antenna_->Write(FfBlock());
    ASSERT_TRUE(WaitForFrames(1));
    EXPECT_EQ(owner_.State().frames[0], AsBlock(FfBlock()));
    const Bytes command = FfCommand();
    port_.WriteToPort(command.data(), command.size());
    EXPECT_EQ(antenna_->Read(command.size()), command);
    EXPECT_TRUE(antenna_->NothingWritten());
    // The line is ser2net's, as its configuration has it.
    const termios line = antenna_->LineSettings();
    EXPECT_EQ(cfgetospeed(&line), B9600);
}

}  // namespace
}  // namespace velmora
