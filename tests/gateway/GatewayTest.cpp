#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "protocol/StatusDecoder.h"
#include "protocol/StatusFrame.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "resources/SystemErrorText.h"
#include "serial/Rfc2217Transport.h"
#include "telemetry/MqttClient.h"
#include "telemetry/TelemetryJson.h"
#include "telemetry/Topics.h"
#include "tests/gateway/GatewayFixture.h"
#include "tests/serial/ScriptedServer.h"
#include "tests/support/ReportFrame.h"
#include "tests/support/Ser2netServer.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using testing::CommandLines;
using testing::FakeAntennaPort;
using testing::GatewayFixture;
using testing::MqttProbe;
using testing::ReceivedMessage;

constexpr char kStamp[] = "2024-03-05 14:07:09";
constexpr std::size_t kStampLength = sizeof kStamp - 1;

// What the console's widgets show after a stream: each field's last text, the panes' last lines,
// the compass buttons and the alarm log.
struct ConsoleShows : StatusSink {
    void SetField(AntennaField field, const std::string& text) override {
        fields[AntennaFieldName(field)] = text;
    }
    void SetSignalBar(int position) override { bar = position; }
    void ShowPaneText(Pane pane, const std::string& text, Rgb colour) override {
        (pane == Pane::Lock ? lock : event) = ColouredLine{text, colour};
    }
    void AddLogLine(const std::string& text, Rgb colour) override {
        log.push_back(ColouredLine{text, colour});
    }
    void SetCompassEnabled(bool enabled) override { compass = enabled; }
    void ShowInformation(const std::string&, const std::string&) override {}

    std::map<std::string, std::string, std::less<>> fields;
    int bar = 0;
    ColouredLine lock;
    ColouredLine event;
    std::vector<ColouredLine> log;
    bool compass = false;
};

std::string WithoutStamp(const std::string& line) {
    return line.size() >= kStampLength ? line.substr(kStampLength) : line;
}

bool IsState(const ReceivedMessage& message, const std::string& site) {
    return message.topic == TopicOf(site, SiteTopic::State);
}

TEST_F(GatewayFixture, RetainedStateIsWhatTheConsoleShowsForTheSameStream) {
    StartBroker();
    FakeAntennaPort antenna(ports_, 3);
    std::ofstream(Path("satinfo.ini"), std::ios::binary)
        << "[Alpha]\r\nsatpstn=E105.50\r\nhpol=1000.000\r\n[Beta]\r\nsatpstn=W030.00\r\n";
    StartGateway("[site roof]\nport = COM3\nrate = 20\ncatalogue = " + Path("satinfo.ini") + "\n");
    MqttProbe live(broker_->port(), {"velmora/roof/#"});
    ASSERT_TRUE(live.WaitFor("velmora/roof/availability", "online"));

    const std::vector<StatusFrame> stream = {
        BuildStatusFrame(10, std::string(1, '\x01')),  // satellite Beta
        BuildStatusFrame(11, "E105.50"),
        BuildStatusFrame(12, "V"),
        BuildStatusFrame(16, " 196.7"),
        BuildStatusFrame(17, "  42.5"),
        BuildStatusFrame(19, "  12.5"),
        BuildStatusFrame(20, "  40.1"),
        BuildStatusFrame(22, "  5.12"),
        BuildStatusFrame(26, std::string(1, '\x01')),    // GPS unlocated: logged in red
        BuildStatusFrame(23, std::string(1, '\x03')),    // locked
        BuildStatusFrame(41, std::string("\0\x1d", 2)),  // working state 29
        BuildStatusFrame(48, std::string(1, '\x01')),    // compass enabled
        BuildStatusFrame(19, "  12.7"),
    };
    ConsoleShows console;
    const StringTable english(Language::English);
    for (const StatusFrame& frame : stream) {
        DecodeStatusFrame(
            frame, {"Alpha", "Beta"}, english, [] { return std::string(kStamp); }, console);
        antenna.Write({frame.begin(), frame.end()});
    }

    // The state after the last report of the stream.
    const std::optional<ReceivedMessage> last = live.WaitFor([](const ReceivedMessage& message) {
        const auto state = DecodeState(message.payload);
        return IsState(message, "roof") && state &&
               state->state.fields.count("CurrentAzimuth") != 0 &&
               state->state.fields.at("CurrentAzimuth") == "12.7";
    });
    ASSERT_TRUE(last);
    MqttProbe later(broker_->port(), {"velmora/roof/state"});
    const std::optional<ReceivedMessage> retained = later.WaitFor("velmora/roof/state");
    ASSERT_TRUE(retained);
    EXPECT_TRUE(retained->retained);
    const std::optional<DecodedState> decoded = DecodeState(retained->payload);
    ASSERT_TRUE(decoded);
    const SiteSnapshot& state = decoded->state;
    EXPECT_EQ(decoded->site, "roof");
    EXPECT_EQ(state.fields, console.fields);
    EXPECT_EQ(state.signalBar, console.bar);
    EXPECT_EQ(state.lockPane, console.lock);
    EXPECT_EQ(state.locked, true);
    EXPECT_EQ(state.workingState, 29);
    ASSERT_TRUE(state.lastEvent);
    EXPECT_EQ(WithoutStamp(state.lastEvent->text), WithoutStamp(console.event.text));
    EXPECT_EQ(state.lastEvent->colour, console.event.colour);
    EXPECT_EQ(state.compassEnabled, console.compass);
    EXPECT_EQ(state.rate, 20.0);
    EXPECT_TRUE(state.reportTime);

    // Every alarm-log line as an event, with its colour.
    ASSERT_EQ(console.log.size(), 1u);
    const std::optional<ReceivedMessage> event = live.WaitFor("velmora/roof/event");
    ASSERT_TRUE(event);
    const std::optional<DecodedEvent> line = DecodeEvent(event->payload);
    ASSERT_TRUE(line);
    EXPECT_FALSE(event->retained);
    EXPECT_EQ(WithoutStamp(line->event.text), WithoutStamp(console.log[0].text));
    EXPECT_EQ(line->event.colour, kRed);
}

// States follow the line's changes at most `rate` a second, however fast the reports come.
TEST_F(GatewayFixture, PublishingIsBoundedByTheRate) {
    StartBroker();
    FakeAntennaPort antenna(ports_, 4);
    StartGateway("[site fast]\nport = COM4\nrate = 4\n");
    MqttProbe live(broker_->port(), {"velmora/fast/state", "velmora/fast/availability"});
    ASSERT_TRUE(live.WaitFor("velmora/fast/availability", "online"));
    const StatusFrame first = BuildStatusFrame(19, "  99.0");
    antenna.Write({first.begin(), first.end()});
    ASSERT_TRUE(live.WaitFor("velmora/fast/state"));
    const std::size_t before = live.Count();
    const auto start = std::chrono::steady_clock::now();
    int sent = 0;
    while (std::chrono::steady_clock::now() - start < 3s) {
        const StatusFrame frame = BuildStatusFrame(19, std::to_string(100 + sent % 100) + ".0");
        antenna.Write({frame.begin(), frame.end()});
        ++sent;
        std::this_thread::sleep_for(2ms);
    }
    std::this_thread::sleep_for(500ms);
    const std::vector<ReceivedMessage> messages = live.Messages();
    const auto states =
        std::count_if(messages.begin() + static_cast<std::ptrdiff_t>(before), messages.end(),
                      [](const ReceivedMessage& message) { return IsState(message, "fast"); });
    EXPECT_GT(sent, 300);
    // 3.5 s at 4 a second at most; at least one a period while reports come.
    EXPECT_GE(states, 8);
    EXPECT_LE(states, 15);
}

TEST_F(GatewayFixture, AKilledGatewayIsOfflineWithinOneAndAHalfKeepalives) {
    StartBroker();
    StartSimulator(1);
    testing::SpawnedProgram& gateway = StartGateway("[site north]\nport = COM1\n");
    MqttProbe probe(broker_->port(), {"velmora/north/availability"});
    ASSERT_TRUE(probe.WaitFor("velmora/north/availability", "online")) << gateway.Errors();
    const std::size_t seen = probe.Count();
    const auto killed = std::chrono::steady_clock::now();
    gateway.Kill();
    ASSERT_TRUE(probe.WaitFor("velmora/north/availability", "offline", 15s, seen));
    EXPECT_LE(std::chrono::steady_clock::now() - killed,
              std::chrono::milliseconds(kKeepalive * 1500));
}

// TLS to the broker, as the packaged example has it: the broker's authority is trusted, any other
// is not.
TEST_F(GatewayFixture, OverTlsOnlyTheBrokersAuthorityIsTrusted) {
    broker_ = std::make_unique<testing::MosquittoBroker>(
        std::vector<testing::MosquittoBroker::User>{}, std::string(), true);
    StartSimulator(1);
    // Another authority: the broker's certificate does not verify, nothing is published.
    const testing::MosquittoBroker other({}, {}, true);
    testing::SpawnedProgram& wrong =
        StartGateway("[site tls]\nport = COM1\n", "ca_file = " + other.CaFile() + "\n");
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(wrong.Running());
    wrong.Stop();
    MqttClient::Options options;
    options.broker.host = "127.0.0.1";
    options.broker.port = broker_->port();
    options.broker.caFile = broker_->CaFile();
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<std::string> seen;
    MqttClient probe(options, {{}, [&](const std::string& topic, std::string_view payload, bool) {
                                   std::lock_guard guard(lock);
                                   seen.push_back(topic + " " + std::string(payload));
                                   arrived.notify_all();
                               }});
    probe.Subscribe("velmora/#");
    std::string error;
    ASSERT_TRUE(probe.Start(error)) << error;
    {
        std::unique_lock guard(lock);
        EXPECT_FALSE(arrived.wait_for(guard, 1s, [&] { return !seen.empty(); }));
    }

    testing::SpawnedProgram& gateway =
        StartGateway("[site tls]\nport = COM1\n", "ca_file = " + broker_->CaFile() + "\n");
    std::unique_lock guard(lock);
    EXPECT_TRUE(arrived.wait_for(guard, 15s, [&] {
        return std::find(seen.begin(), seen.end(), "velmora/tls/availability online") != seen.end();
    })) << gateway.Errors();
}

TEST_F(GatewayFixture, SigtermPublishesOfflineAndEndsCleanly) {
    StartBroker();
    StartSimulator(1);
    testing::SpawnedProgram& gateway = StartGateway("[site north]\nport = COM1\n");
    MqttProbe probe(broker_->port(), {"velmora/north/availability"});
    ASSERT_TRUE(probe.WaitFor("velmora/north/availability", "online"));
    const std::size_t seen = probe.Count();
    EXPECT_EQ(gateway.Stop(SIGTERM), 0) << gateway.Errors();
    // Published by the gateway itself, not by the broker's will: it came before the end.
    EXPECT_TRUE(probe.WaitFor("velmora/north/availability", "offline", 1s, seen));
}

TEST_F(GatewayFixture, ACatalogueThatCannotBeReadStopsTheStartWithItsPath) {
    // A mistyped path would otherwise leave every satellite unnamed and refuse every search.
    StartBroker();
    StartSimulator(1);
    const std::string missing = Path("satinfo-missing.ini");
    testing::SpawnedProgram& gateway =
        StartGateway("[site north]\nport = COM1\ncatalogue = " + missing + "\n");
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (gateway.Errors().find(missing) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(gateway.Stop(SIGTERM), 1) << gateway.Errors();
    EXPECT_NE(gateway.Errors().find("site north: the catalogue " + missing +
                                    " cannot be read: No such file or directory"),
              std::string::npos)
        << gateway.Errors();
}

TEST_F(GatewayFixture, ABrokerStartedAgainGetsTheStateBackWithoutARestartOfTheGateway) {
    StartBroker();
    StartSimulator(1);
    testing::SpawnedProgram& gateway = StartGateway("[site north]\nport = COM1\n");
    {
        MqttProbe probe(broker_->port(), {"velmora/north/#"});
        ASSERT_TRUE(probe.WaitFor("velmora/north/state"));
    }
    broker_->Stop();
    std::this_thread::sleep_for(2s);  // the gateway keeps reading meanwhile
    broker_->Start();
    MqttProbe probe(broker_->port(), {"velmora/north/#"});
    EXPECT_TRUE(probe.WaitFor("velmora/north/availability", "online", 40s));
    const std::optional<ReceivedMessage> state = probe.WaitFor("velmora/north/state", {}, 40s);
    ASSERT_TRUE(state);
    EXPECT_TRUE(DecodeState(state->payload));
    EXPECT_TRUE(gateway.Running());
}

TEST_F(GatewayFixture, AVanishedPortIsLinkLostThenOnlineWhenItComesBack) {
    StartBroker();
    testing::SpawnedProgram* simulator = &StartSimulator(2);
    StartGateway("[site south]\nport = COM2\n");
    MqttProbe probe(broker_->port(), {"velmora/south/#"});
    ASSERT_TRUE(probe.WaitFor("velmora/south/availability", "online"));
    std::size_t seen = probe.Count();
    simulator->Stop();
    ASSERT_TRUE(probe.WaitFor("velmora/south/availability", "link-lost", 15s, seen));
    // The loss is in the alarm log, as the console logs it.
    const std::string lost = StringTable::Text(str::kLinkLost, Language::English);
    EXPECT_TRUE(probe.WaitFor(
        [&](const ReceivedMessage& message) {
            return message.topic == "velmora/south/event" &&
                   message.payload.find(lost) != std::string::npos;
        },
        15s, seen));
    // The port's error report is one line of the log too (journald takes a line as an entry).
    std::istringstream log(gateway_->Errors());
    for (std::string line; std::getline(log, line);) {
        EXPECT_TRUE(line.starts_with("velmora-gateway: site south")) << line;
    }
    EXPECT_NE(gateway_->Errors().find(SystemErrorText(EIO) + "; Port: 2"), std::string::npos)
        << gateway_->Errors();
    seen = probe.Count();
    StartSimulator(2);
    EXPECT_TRUE(probe.WaitFor("velmora/south/availability", "online", 15s, seen));
}

TEST_F(GatewayFixture, ARemoteSiteThroughSer2netIsLinkLostThenOnlineWhenTheServerIsBack) {
    StartBroker();
    FakeAntennaPort antenna(ports_, 50);
    testing::Ser2netServer server(antenna.slaveName(), testing::Ser2netServer::Accepter::Rfc2217);
    ASSERT_TRUE(server.Running()) << server.Errors();
    // COM9 is mapped as the console maps it, in the same file.
    StartGateway("[ports]\nCOM9 = " + server.Url() + "\n[site far]\nport = COM9\n");
    MqttProbe probe(broker_->port(), {"velmora/far/#"});
    ASSERT_TRUE(probe.WaitFor("velmora/far/availability", "online"));
    antenna.Write(testing::ReportFrame(19, "  12.5"));
    EXPECT_TRUE(probe.WaitFor([](const ReceivedMessage& message) {
        const auto state = DecodeState(message.payload);
        return IsState(message, "far") && state &&
               state->state.fields.count("CurrentAzimuth") != 0 &&
               state->state.fields.at("CurrentAzimuth") == "12.5";
    }));

    std::size_t seen = probe.Count();
    server.Stop();
    ASSERT_TRUE(probe.WaitFor("velmora/far/availability", "link-lost", 15s, seen));
    seen = probe.Count();
    ASSERT_TRUE(server.Start()) << server.Errors();
    EXPECT_TRUE(probe.WaitFor("velmora/far/availability", "online", 15s, seen));
}

// A serial device server that takes the connection, BINARY and COM-PORT-OPTION, and never answers
// the line settings: every attempt to reach it lasts until the gateway gives it up (3 s) or ends.
// It tells which attempt is under way, from the settings it has seen to the client's hang-up.
class UnansweringServer {
public:
    UnansweringServer() : server_([this](testing::ServerConnection& c) { Serve(c); }) {}

    std::string Url() const { return server_.Url(); }
    // The attempt under way, numbered from 1; 0 between attempts.
    int Current() const { return current_.load(); }

    // Waits up to `limit` for an attempt to be under way; its number, or 0.
    int WaitForAttempt(std::chrono::milliseconds limit) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (Current() == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
        }
        return Current();
    }

private:
    void Serve(testing::ServerConnection& c) {
        using namespace testing;
        c.Send({kIac, kDo, kBinary, kIac, kWill, kBinary, kIac, kDo, kComPort});
        if (c.ReadUntil(ServerConnection::ComPortCommands(5))) {
            current_.store(++begun_);
            c.ReadUntil([](const Bytes&) { return false; }, 20s);
        }
        current_.store(0);
    }

    std::atomic<int> current_{0};
    int begun_ = 0;
    // Last: its thread runs Serve.
    testing::ScriptedServer server_;
};

// Runs `check` while one attempt of `server` is under way; what it sees counts only if that
// attempt is still under way when it is done, otherwise it is made again at the next attempt.
bool DuringOneAttempt(const UnansweringServer& server, const std::function<bool(int)>& check) {
    for (int tries = 0; tries < 4; ++tries) {
        const int attempt = server.WaitForAttempt(40s);
        if (attempt == 0) {
            return false;
        }
        if (check(attempt) && server.Current() == attempt) {
            return true;
        }
    }
    return false;
}

// One server that keeps the gateway's attempts waiting holds up no other site: the local site's
// reports are taken and published at its rate, and both sites' commands are answered, while the
// remote site connects.
TEST_F(GatewayFixture, WhileARemoteSiteConnectsTheOtherSitesGoOn) {
    StartBroker();
    const std::string log = Path("near-commands.jsonl");
    StartSimulator(1, log);
    UnansweringServer server;
    // The remote site first, so that its first attempt begins before the local site opens.
    testing::SpawnedProgram& gateway =
        StartGateway("[ports]\nCOM9 = " + server.Url() +
                     "\n[site far]\nport = COM9\ncommands = on\n"
                     "[site near]\nport = COM1\ncommands = on\nrate = 5\n");
    MqttProbe probe(broker_->port(), {"velmora/#"});

    // States of reports taken while the attempt is under way, each with a later report time.
    const auto republished = [&](int attempt) {
        const auto begun =
            std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
        std::set<SiteSnapshot::TimePoint> reports;
        probe.WaitFor(
            [&](const ReceivedMessage& message) {
                if (server.Current() != attempt) {
                    return true;
                }
                const auto state = DecodeState(message.payload);
                if (IsState(message, "near") && state && state->state.reportTime &&
                    *state->state.reportTime >= begun) {
                    reports.insert(*state->state.reportTime);
                }
                return reports.size() >= 3;
            },
            10s, probe.Count());
        return reports.size() >= 3;
    };
    EXPECT_TRUE(DuringOneAttempt(server, republished)) << gateway.Errors();

    std::optional<ReceivedMessage> nearResult;
    std::optional<ReceivedMessage> farResult;
    const auto answered = [&](int) {
        const std::size_t from = probe.Count();
        probe.Publish("velmora/near/command", R"({"command":"stow","id":1})");
        probe.Publish("velmora/far/command", R"({"command":"stow","id":2})");
        nearResult = probe.WaitFor("velmora/near/command/result", {}, 10s, from);
        farResult = probe.WaitFor("velmora/far/command/result", {}, 10s, from);
        return nearResult && farResult;
    };
    ASSERT_TRUE(DuringOneAttempt(server, answered)) << gateway.Errors();
    EXPECT_EQ(nearResult->payload, R"({"command":"stow","id":1,"ok":true})");
    EXPECT_EQ(farResult->payload,
              "{\"command\":\"stow\",\"error\":\"the port COM9 is not open (connecting to its "
              "server)\",\"id\":2,\"ok\":false}");
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (CommandLines(log).empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
    }
    const std::vector<std::string> commands = CommandLines(log);
    ASSERT_FALSE(commands.empty());
    EXPECT_NE(commands[0].find("\"Stow\""), std::string::npos) << commands[0];
    EXPECT_EQ(gateway.Stop(SIGTERM), 0) << gateway.Errors();
}

TEST_F(GatewayFixture, SigtermWhileARemoteSiteConnectsEndsTheAttemptAndEverySiteGoesOffline) {
    StartBroker();
    StartSimulator(1);
    UnansweringServer server;
    testing::SpawnedProgram& gateway = StartGateway("[ports]\nCOM9 = " + server.Url() +
                                                    "\n[site far]\nport = COM9\n"
                                                    "[site near]\nport = COM1\n");
    MqttProbe probe(broker_->port(), {"velmora/+/availability"});
    ASSERT_TRUE(probe.WaitFor("velmora/near/availability", "online")) << gateway.Errors();
    ASSERT_NE(server.WaitForAttempt(40s), 0) << gateway.Errors();
    const std::size_t seen = probe.Count();
    const auto signalled = std::chrono::steady_clock::now();
    EXPECT_EQ(gateway.Stop(SIGTERM), 0) << gateway.Errors();
    // The attempt was ended, not waited for: the server would have held it for up to 3 s.
    EXPECT_LT(std::chrono::steady_clock::now() - signalled,
              std::chrono::milliseconds(Rfc2217Transport::kSettingsAnswer) / 2);
    // Published by the gateway itself, not by the broker's wills: they came before the end.
    EXPECT_TRUE(probe.WaitFor("velmora/near/availability", "offline", 1s, seen));
    EXPECT_TRUE(probe.WaitFor("velmora/far/availability", "offline", 1s, seen));
}

TEST_F(GatewayFixture, WithCommandsOffAPublishedCommandChangesNothingOnTheLine) {
    StartBroker();
    const std::string log = Path("commands-off.jsonl");
    StartSimulator(1, log);
    StartGateway("[site quiet]\nport = COM1\n");
    MqttProbe probe(broker_->port(), {"velmora/quiet/#"});
    ASSERT_TRUE(probe.WaitFor("velmora/quiet/availability", "online"));
    probe.Publish("velmora/quiet/command", R"({"command":"stow"})");
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(CommandLines(log).empty());
    EXPECT_FALSE(probe.WaitFor("velmora/quiet/command/result", {}, 0ms));
}

// Only the user the broker's ACL lets publish to command topics reaches the antenna; what the
// gateway cannot read as a command is answered with an error and sends nothing.
TEST_F(GatewayFixture, WithCommandsOnOnlyTheAclUserReachesTheAntenna) {
    StartBroker({{"gateway", "gw-pass"}, {"operator", "op-pass"}, {"viewer", "view-pass"}},
                "user gateway\n"
                "topic write velmora/+/state\ntopic write velmora/+/event\n"
                "topic write velmora/+/availability\ntopic write velmora/+/command/result\n"
                "topic read velmora/+/command\n"
                "user operator\ntopic write velmora/+/command\ntopic read velmora/#\n"
                "user viewer\ntopic read velmora/#\n");
    std::ofstream(Path("gateway.password")) << "gw-pass\n";
    const std::string log = Path("commands-on.jsonl");
    StartSimulator(1, log);
    testing::SpawnedProgram& gateway =
        StartGateway("[site mast]\nport = COM1\ncommands = on\n",
                     "username = gateway\npassword_file = " + Path("gateway.password") + "\n");
    MqttProbe viewer(broker_->port(), {"velmora/mast/#"}, "viewer", "view-pass");
    ASSERT_TRUE(viewer.WaitFor("velmora/mast/availability", "online")) << gateway.Errors();
    EXPECT_EQ(gateway.Errors().find("gw-pass"), std::string::npos);

    viewer.Publish("velmora/mast/command", R"({"command":"stow"})");
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(CommandLines(log).empty());

    MqttProbe operatorClient(broker_->port(), {"velmora/mast/command/result"}, "operator",
                             "op-pass");
    // An empty payload is how a retained command is cleared: nothing to carry out or answer.
    operatorClient.Publish("velmora/mast/command", "");
    operatorClient.Publish("velmora/mast/command", "stow please");
    operatorClient.Publish("velmora/mast/command", R"({"command":"dance","id":"d1"})");
    operatorClient.Publish("velmora/mast/command", R"({"command":"search"})");
    ASSERT_TRUE(operatorClient.WaitFor([](const ReceivedMessage& message) {
        return message.payload.find("search needs") != std::string::npos;
    }));
    const std::vector<ReceivedMessage> refusals = operatorClient.Messages();
    ASSERT_EQ(refusals.size(), 3u);
    EXPECT_NE(refusals[0].payload.find("malformed command"), std::string::npos);
    const std::string unknown =
        "{\"command\":\"dance\",\"error\":\"unknown command 'dance' (stop, stow and search "
        "are known)\",\"id\":\"d1\",\"ok\":false}";
    EXPECT_EQ(refusals[1].payload, unknown);
    EXPECT_TRUE(CommandLines(log).empty());

    operatorClient.Publish("velmora/mast/command", R"({"command":"stow","id":7})");
    ASSERT_TRUE(operatorClient.WaitFor("velmora/mast/command/result",
                                       R"({"command":"stow","id":7,"ok":true})"));
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (CommandLines(log).empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
    }
    const std::vector<std::string> commands = CommandLines(log);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_NE(commands[0].find("\"Stow\""), std::string::npos) << commands[0];
}

}  // namespace
}  // namespace velmora
