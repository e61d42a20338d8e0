// The link to a remote antenna: COM names mapped to a serial device server, against Debian's
// ser2net with a pseudo-terminal behind it, and against a scripted server for what ser2net will
// not do.
#include <gtest/gtest.h>
#include <netdb.h>
#include <termios.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "protocol/CommandFrame.h"
#include "serial/LinkSupervisor.h"
#include "serial/RemotePorts.h"
#include "serial/Rfc2217Transport.h"
#include "serial/SerialPort.h"
#include "serial/TcpConnect.h"
#include "tests/antsim/SimulatorProcess.h"
#include "tests/serial/ScriptedServer.h"
#include "tests/serial/TestOwner.h"
#include "tests/serial/TextTap.h"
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
using testing::TextTap;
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

// Waits for the supervisor as its driver would: until the attempt is due, then makes it; the
// hand-offs are served meanwhile. Bounded by `limit`; true when `done` holds.
bool DriveUntil(LinkSupervisor& supervisor, TestOwner& owner, const std::function<bool()>& done,
                std::chrono::milliseconds limit = 60s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        const auto due = supervisor.Due();
        if (!due || *due > deadline) {
            return false;
        }
        owner.WaitFor([&](const OwnerState&) { return LinkSupervisor::Clock::now() >= *due; }, true,
                      60s);
        supervisor.OnDue();
    }
    return true;
}

TEST_F(RemotePortTest, Ser2netKilledAndStartedAgainIsOneReportThenReconnectedWithBackoff) {
    Ser2netServer server(antenna_->slaveName(), Ser2netServer::Accepter::Rfc2217);
    ASSERT_TRUE(server.Running()) << server.Errors();
    MapRemote(kRemote, server.Url());
    int closed = 0;
    int reopened = 0;
    LinkSupervisor supervisor(port_, owner_, {[&] { ++closed; }, [&] { ++reopened; }});
    TextTap tap;
    port_.SetTap(&tap);
    ASSERT_TRUE(OpenRemote());
    antenna_->Write(ReportFrame(19, "  10.0"));
    ASSERT_TRUE(WaitForFrames(1));

    server.Stop();
    ASSERT_TRUE(owner_.WaitFor([](const OwnerState& s) { return s.devicesLost == 1; }));
    supervisor.OnDeviceLost();
    EXPECT_FALSE(port_.IsOpen());
    EXPECT_EQ(closed, 1);
    ASSERT_TRUE(supervisor.IsWaiting());
    ASSERT_TRUE(supervisor.Due());
    EXPECT_EQ(supervisor.Descriptor(), -1);

    // The first attempt, a second after the loss, finds no server and plans the next one two
    // seconds on.
    const auto lost = LinkSupervisor::Clock::now();
    EXPECT_LE(*supervisor.Due() - lost, 1s);
    const auto first = *supervisor.Due();
    ASSERT_TRUE(DriveUntil(supervisor, owner_, [&] { return *supervisor.Due() != first; }));
    EXPECT_FALSE(port_.IsOpen());
    EXPECT_GE(*supervisor.Due() - first, 2s);
    ASSERT_TRUE(server.Start()) << server.Errors();
    ASSERT_TRUE(DriveUntil(supervisor, owner_, [&] { return reopened == 1; }));
    EXPECT_TRUE(port_.IsOpen());
    EXPECT_FALSE(supervisor.IsWaiting());
    EXPECT_EQ(port_.Line().baudRate, 115200u);

    antenna_->Write(ReportFrame(19, "  20.0"));
    ASSERT_TRUE(WaitForFrames(2));
    EXPECT_EQ(owner_.State().frames[1], AsBlock(ReportFrame(19, "  20.0")));
    // One report for the loss; the failed attempt said nothing.
    EXPECT_EQ(owner_.State().reports.size(), 1u);
    // A recording names the server's URL and runs on across the loss.
    port_.Close();
    const auto blockText = [](const std::string& azimuth) {
        const Bytes frame = ReportFrame(19, azimuth);
        return "block " + std::string(frame.begin(), frame.end());
    };
    EXPECT_EQ(tap.Events(),
              (std::vector<std::string>{"opened COM9 " + server.Url() + " 115200 8N1 RTS",
                                        blockText("  10.0"), "lost", "restored",
                                        blockText("  20.0"), "closed"}));
    port_.SetTap(nullptr);
}

TEST(LinkSupervisorTest, BackoffDoublesFromOneSecondUpToThirty) {
    const std::vector<long> expected = {1, 2, 4, 8, 16, 30, 30, 30};
    std::vector<long> waits;
    for (unsigned attempt = 0; attempt < expected.size(); ++attempt) {
        waits.push_back(LinkSupervisor::Backoff(attempt).count());
    }
    EXPECT_EQ(waits, expected);
    EXPECT_EQ(LinkSupervisor::Backoff(1000).count(), 30);
}

// A server that misbehaves while the console opens it, and what the operator is told.
struct OpenCase {
    const char* name;
    ScriptedServer::Script script;
    bool opens;
    std::string reported;  // a part of the one error report; empty for none
    std::vector<LinkWarning> notices;
};

void PrintTo(const OpenCase& c, std::ostream* out) {
    *out << c.name;
}

class RemoteOpenTest : public RemotePortTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(RemoteOpenTest, MisbehavingServer) {
    const OpenCase& c = GetParam();
    ScriptedServer server(c.script);
    MapRemote(kRemote, server.Url());
    EXPECT_EQ(port_.Open(&owner_, kRemote, ConsoleLineSettings(115200)), c.opens);
    EXPECT_EQ(port_.IsOpen(), c.opens);
    const OwnerState state = owner_.State();
    if (c.reported.empty()) {
        EXPECT_TRUE(state.reports.empty()) << ::testing::PrintToString(state.reports);
    } else {
        ASSERT_EQ(state.reports.size(), 1u);
        EXPECT_NE(state.reports[0].find(c.reported), std::string::npos) << state.reports[0];
        EXPECT_NE(state.reports[0].find("127.0.0.1:" + std::to_string(server.port())),
                  std::string::npos)
            << state.reports[0];
    }
    std::vector<LinkWarning> notices;
    for (const LinkNotice& notice : state.notices) {
        notices.push_back(notice.warning);
    }
    EXPECT_EQ(notices, c.notices);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemoteOpenTest,
    ::testing::Values(OpenCase{"NoAnswerToTheSettings",
                               [](ServerConnection& c) {
                                   c.Send({testing::kIac, testing::kDo, testing::kComPort});
                                   c.ReadUntil([](const Bytes&) { return false; }, 5s);
                               },
                               false,
                               "did not answer the line settings within 3 s",
                               {}},
                      OpenCase{"RefusedComPortOption",
                               [](ServerConnection& c) {
                                   c.Send({testing::kIac, testing::kDont, testing::kComPort});
                                   c.ReadUntil([](const Bytes&) { return false; }, 1s);
                               },
                               false,
                               "refused the COM-PORT-OPTION",
                               {}},
                      OpenCase{"RefusedBinary",
                               [](ServerConnection& c) {
                                   c.Send({testing::kIac, testing::kWont, testing::kBinary});
                                   c.ReadUntil([](const Bytes&) { return false; }, 1s);
                               },
                               false,
                               "refused the BINARY option",
                               {}},
                      OpenCase{"SetControlUnanswered",
                               [](ServerConnection& c) {
                                   c.AnswerSettings({1, 2, 3, 4});
                                   c.ReadUntil([](const Bytes&) { return false; }, 1s);
                               },
                               true,
                               "",
                               {LinkWarning::ControlNotAcknowledged}},
                      OpenCase{"AnswersAnotherBaudRate",
                               [](ServerConnection& c) {
                                   c.AnswerSettings({1, 2, 3, 4, 5}, 9600);
                                   c.ReadUntil([](const Bytes&) { return false; }, 1s);
                               },
                               true,
                               "",
                               {LinkWarning::SettingNotTaken}},
                      OpenCase{"ClosedDuringNegotiation",
                               [](ServerConnection&) {},
                               false,
                               "closed the connection",
                               {}}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

TEST_F(RemotePortTest, ARefusedConnectionIsReportedNamingTheServer) {
    const std::uint16_t nobody = testing::FreeLoopbackPort();
    MapRemote(kRemote, "socket://127.0.0.1:" + std::to_string(nobody));
    EXPECT_FALSE(port_.Open(&owner_, kRemote, ConsoleLineSettings(115200)));
    const OwnerState state = owner_.State();
    ASSERT_EQ(state.reports.size(), 1u);
    EXPECT_NE(state.reports[0].find("connect() to 127.0.0.1:" + std::to_string(nobody)),
              std::string::npos)
        << state.reports[0];
    EXPECT_NE(state.reports[0].find("Connection refused"), std::string::npos) << state.reports[0];
    // A reconnection attempt says nothing.
    EXPECT_FALSE(port_.Open(&owner_, kRemote, ConsoleLineSettings(115200), ConnectFailures::Quiet));
    EXPECT_EQ(owner_.State().reports.size(), 1u);
}

TEST_F(RemotePortTest, AHostNameThatDoesNotResolveIsReportedInTheLookupsOwnWords) {
    // Never resolves (RFC 6761); the resolver here says why, and so must the report.
    const std::string host = "no-such-host.invalid";
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int lookup = getaddrinfo(host.c_str(), "4001", &hints, &found);
    if (lookup == 0) {
        freeaddrinfo(found);
        GTEST_SKIP() << "the resolver here answers for " << host;
    }
    if (lookup == EAI_SYSTEM) {
        GTEST_SKIP() << "the lookup itself failed here";
    }
    MapRemote(kRemote, "socket://" + host + ":4001");
    EXPECT_FALSE(port_.Open(&owner_, kRemote, ConsoleLineSettings(115200)));
    const OwnerState state = owner_.State();
    ASSERT_EQ(state.reports.size(), 1u);
    EXPECT_NE(state.reports[0].find("getaddrinfo() to " + host + ":4001"), std::string::npos)
        << state.reports[0];
    EXPECT_NE(state.reports[0].find(gai_strerror(lookup)), std::string::npos) << state.reports[0];
}

TEST_F(RemotePortTest, CloseWhileTheServerTakesItsTimeEndsTheOpenAtOnceWithoutAReport) {
    ScriptedServer server([](ServerConnection& c) {
        c.Send({testing::kIac, testing::kDo, testing::kComPort});
        c.ReadUntil([](const Bytes&) { return false; }, 5s);
    });
    MapRemote(kRemote, server.Url());
    bool connecting = false;
    owner_.WhileServing([&] { return server.Accepted() == 1; },
                        [&] {
                            connecting = port_.IsConnecting();
                            port_.Close();
                        });
    const auto begun = std::chrono::steady_clock::now();
    EXPECT_FALSE(port_.Open(&owner_, kRemote, ConsoleLineSettings(115200)));
    EXPECT_TRUE(connecting);
    EXPECT_FALSE(port_.IsConnecting());
    EXPECT_FALSE(port_.IsOpen());
    // Had the Close not ended it, the open would have failed with a report after 3 s.
    EXPECT_TRUE(owner_.State().reports.empty());
    EXPECT_LT(std::chrono::steady_clock::now() - begun, Rfc2217Transport::kSettingsAnswer);
}

// The open that does not wait for the server, for an owner with a loop of its own: it returns
// before the server has answered, the connecting thread wakes the owner, and FinishOpen completes
// it; a Close meanwhile ends it without a word. Local names open or fail at once.
TEST_F(RemotePortTest, BeginOpenReturnsAtOnceAndFinishOpenCompletesIt) {
    const LineSettings line = ConsoleLineSettings(115200);
    EXPECT_EQ(port_.BeginOpen(&owner_, kAntenna, line), OpenProgress::Open);
    EXPECT_TRUE(port_.IsOpen());
    port_.Close();
    EXPECT_EQ(port_.BeginOpen(&owner_, 77, line), OpenProgress::Failed);

    // 1: answer the settings, 2: send a block.
    std::atomic<int> step{0};
    std::atomic<int> connections{0};
    const auto waitFor = [&step](int wanted) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (step.load() < wanted && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
        }
    };
    ScriptedServer server([&](ServerConnection& c) {
        // Only the first connection is answered, once the test has seen it pending.
        if (++connections == 1) {
            waitFor(1);
            c.AnswerSettings();
            waitFor(2);
            c.Send(ReportFrame(19, "  12.5"));
        }
        c.ReadUntil([](const Bytes&) { return false; }, 5s);
    });
    MapRemote(kRemote, server.Url());
    ASSERT_EQ(port_.BeginOpen(&owner_, kRemote, line), OpenProgress::Connecting);
    EXPECT_TRUE(port_.IsConnecting());
    EXPECT_FALSE(port_.IsOpen());
    EXPECT_EQ(port_.FinishOpen(), OpenProgress::Connecting);
    step.store(1);
    ASSERT_TRUE(owner_.WaitFor([](const OwnerState& s) { return s.wakes >= 1; }));
    EXPECT_EQ(port_.FinishOpen(), OpenProgress::Open);
    EXPECT_FALSE(port_.IsConnecting());
    EXPECT_EQ(port_.FinishOpen(), OpenProgress::Failed);
    ASSERT_TRUE(port_.StartMonitor());
    step.store(2);
    ASSERT_TRUE(WaitForFrames(1));
    EXPECT_EQ(owner_.State().frames[0], AsBlock(ReportFrame(19, "  12.5")));
    EXPECT_EQ(owner_.State().serveUntilCalls, 0);

    // The second connection is never answered.
    ASSERT_EQ(port_.BeginOpen(&owner_, kRemote, line), OpenProgress::Connecting);
    ASSERT_TRUE(owner_.WaitFor([&](const OwnerState&) { return connections.load() == 2; }));
    port_.Close();
    EXPECT_FALSE(port_.IsConnecting());
    EXPECT_EQ(port_.FinishOpen(), OpenProgress::Failed);
    EXPECT_FALSE(port_.IsOpen());
    const OwnerState state = owner_.State();
    EXPECT_TRUE(state.reports.empty()) << ::testing::PrintToString(state.reports);
}

TEST_F(RemotePortTest, AConnectionResetInsideABlockIsOneLossAndTheNextConnectionStartsAfresh) {
    const Bytes block = ReportFrame(19, "  33.3");
    ScriptedServer server([&](ServerConnection& c) {
        c.AnswerSettings();
        // The first connection breaks off ten bytes into a block; the next sends one whole.
        static int connections = 0;
        if (++connections == 1) {
            std::this_thread::sleep_for(200ms);
            c.Send(Bytes(block.begin(), block.begin() + 10));
            std::this_thread::sleep_for(200ms);
            c.Reset();
        } else {
            std::this_thread::sleep_for(200ms);
            c.Send(block);
            c.ReadUntil([](const Bytes&) { return false; }, 2s);
        }
    });
    MapRemote(kRemote, server.Url());
    ASSERT_TRUE(OpenRemote());
    ASSERT_TRUE(owner_.WaitFor([](const OwnerState& s) { return s.devicesLost == 1; }));
    ASSERT_EQ(owner_.State().reports.size(), 1u);
    EXPECT_NE(owner_.State().reports[0].find("Connection reset by peer"), std::string::npos)
        << owner_.State().reports[0];
    EXPECT_TRUE(port_.IsDeviceLost());

    port_.Close();
    ASSERT_TRUE(OpenRemote());
    ASSERT_TRUE(WaitForFrames(1));
    EXPECT_EQ(owner_.State().frames[0], AsBlock(block));
    EXPECT_EQ(owner_.State().reports.size(), 1u);
}

// What a search from Beijing to E105.50 looks like on the console's side of a link: the working
// states the antenna goes through and the lock it ends in.
struct SearchRun {
    std::vector<int> states;
    int lock = -1;
};

// Opens COM<number> as the console does, sets the location and starts a direct search, each
// command once the previous one is acknowledged, and follows the reports until the lock.
SearchRun Search(unsigned number) {
    TestOwner owner;
    SerialPort port;
    SearchRun run;
    if (!port.Open(&owner, number, ConsoleLineSettings(115200)) || !port.StartMonitor()) {
        ADD_FAILURE() << "COM" << number << " does not open";
        return run;
    }
    std::size_t seen = 0;
    // Waits for the report that `done` asks for, noting the working states on the way.
    const auto follow = [&](const std::function<bool(const StatusFrame&)>& done) {
        return owner.WaitFor(
            [&](const OwnerState& state) {
                for (; seen < state.frames.size(); ++seen) {
                    const StatusFrame& f = state.frames[seen];
                    if (f[6] == static_cast<std::uint8_t>(ReportType::WorkingState)) {
                        run.states.push_back(f[kWorkingStateOffset]);
                    }
                    if (done(f)) {
                        ++seen;
                        return true;
                    }
                }
                return false;
            },
            true, 30s);
    };
    const auto acknowledged = [](std::uint8_t code) {
        return [code](const StatusFrame& f) {
            return f[6] == static_cast<std::uint8_t>(ReportType::CommandEvent) && f[7] == code;
        };
    };
    const CommandFrame location = BuildSetLocation(true, 116.4, true, 39.9);
    port.WriteToPort(location.data(), location.size());
    EXPECT_TRUE(follow(acknowledged(12)));
    SearchRequest request;
    request.sourceIndex = 0;
    request.sourcePosition = "E105.50";
    request.sourcePolarization = Polarization::Horizontal;
    request.beaconFrequency = "1152.500";
    request.mode = SearchMode::Direct;
    request.targetIndex = 1;
    request.targetPosition = "E125.00";
    request.targetPolarization = Polarization::Vertical;
    const CommandFrame search = *BuildSearchTarget(request);
    port.WriteToPort(search.data(), search.size());
    EXPECT_TRUE(follow(acknowledged(20)));
    run.states.clear();
    EXPECT_TRUE(follow([&](const StatusFrame& f) {
        if (f[6] == static_cast<std::uint8_t>(ReportType::LockState) && f[7] != 1) {
            run.lock = f[7];
            return true;
        }
        return false;
    }));
    port.Close();
    EXPECT_TRUE(owner.State().reports.empty()) << ::testing::PrintToString(owner.State().reports);
    return run;
}

TEST(RemoteSearchTest, ASearchThroughSer2netLocksLikeADirectOne) {
    // Fast enough for the search to end within the bounded waits, the same run each time.
    const std::vector<std::string> simulator = {"--baud", "115200", "--speed", "25",
                                                "--rate", "2",      "--seed",  "7"};
    SearchRun direct;
    {
        antsim::test::SimulatorProcess antenna(simulator);
        ASSERT_FALSE(antenna.comName().empty()) << antenna.firstLine();
        setenv("VELMORA_PORTS_DIR", antenna.portsDir().c_str(), 1);
        direct = Search(1);
        unsetenv("VELMORA_PORTS_DIR");
    }
    SearchRun remote;
    {
        antsim::test::SimulatorProcess antenna(simulator);
        ASSERT_FALSE(antenna.comName().empty()) << antenna.firstLine();
        Ser2netServer server(antenna.device(), Ser2netServer::Accepter::Rfc2217);
        ASSERT_TRUE(server.Running()) << server.Errors();
        MapRemote(kRemote, server.Url());
        remote = Search(kRemote);
        InstallRemotePorts({});
    }
    EXPECT_EQ(direct.lock, 3);
    EXPECT_EQ(remote.lock, direct.lock);
    EXPECT_EQ(remote.states, direct.states);
    EXPECT_FALSE(direct.states.empty());
}

// A half-open connection: the path to a server that says nothing is cut without a word (no FIN,
// no reset), as when a vehicle's modem drops out. This needs a network of its own, so the test
// runs itself again in a new network namespace (as root); there, loopback traffic to 127.0.0.2 is
// sent to a blackhole once the link is up.
constexpr char kHalfOpenInside[] = "VELMORA_HALF_OPEN_INSIDE";

TEST(RemoteHalfOpenTest, ASilentServerBehindACutPathIsNoticedWithin20Seconds) {
    if (std::getenv(kHalfOpenInside) == nullptr) {
        if (std::system("unshare --net true 2>/dev/null") != 0) {
            GTEST_SKIP() << "no network namespace can be made here (needs root)";
        }
        const std::string self = std::filesystem::read_symlink("/proc/self/exe");
        const std::string command = std::string(kHalfOpenInside) + "=1 unshare --net " + self +
                                    " --gtest_filter=RemoteHalfOpenTest.* >&2";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return;
    }
    ASSERT_EQ(std::system("ip link set lo up"), 0);
    ScriptedServer server(
        [&server](ServerConnection& c) {
            c.AnswerSettings();
            server.Hold();
        },
        "127.0.0.2");
    MapRemote(kRemote, server.Url());
    TestOwner owner;
    SerialPort port;
    ASSERT_TRUE(port.Open(&owner, kRemote, ConsoleLineSettings(115200)) && port.StartMonitor());

    // The local table moves behind a rule that drops what goes to the server.
    ASSERT_EQ(std::system("ip rule add priority 32000 lookup local && ip rule del priority 0 && "
                          "ip route add blackhole 127.0.0.2/32 table 100 && "
                          "ip rule add priority 10 to 127.0.0.2 lookup 100"),
              0);
    const auto cut = std::chrono::steady_clock::now();
    ASSERT_TRUE(owner.WaitFor([](const OwnerState& s) { return s.devicesLost == 1; }, true,
                              kHalfOpenNoticed + 10s));
    EXPECT_LE(std::chrono::steady_clock::now() - cut, kHalfOpenNoticed);
    EXPECT_EQ(owner.State().reports.size(), 1u);
    port.Close();
    InstallRemotePorts({});
}

}  // namespace
}  // namespace velmora
