/*
 * Runs the simulator as a separate process and talks to it over its virtual port as a console
 * would. A test starts it, opens the published COM entry, sends command frames and waits for the
 * reports that should follow. Waiting consumes frames, so expectations have to be stated in the
 * order in which the reports arrive. Other reports may come in between and are passed over, or
 * collected when their sequence matters. The last tests cover the process itself: injected faults,
 * reopening and withdrawing the port, and refused starts.
 */
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "ConsoleLine.h"
#include "SimulatorProcess.h"
#include "geometry/LookAngles.h"
#include "protocol/CommandFrame.h"
#include "tests/antsim/Deadline.h"

namespace velmora::antsim::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// These are upper bounds, not delays: a wait ends with the first matching frame, so generous
// values cost time only when a test fails.
constexpr milliseconds kReply{10000};
constexpr milliseconds kSearch{20000};

// Fast enough for searches to end within the bounded waits; the line is faster than the product's
// so that the speeded-up report stream still fits it.
const std::vector<std::string> kFast = {"--baud", "115200", "--speed", "25", "--rate", "2"};

// The first list is taken by value, so adding options for one test leaves the shared kFast as it
// is.
std::vector<std::string> With(std::vector<std::string> arguments,
                              const std::vector<std::string>& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

SearchRequest BeijingSearch(SearchMode mode) {
    SearchRequest request;
    request.sourceIndex = 0;
    request.sourcePosition = "E105.50";
    request.sourcePolarization = Polarization::Horizontal;
    request.beaconFrequency = "1152.500";
    request.mode = mode;
    request.targetIndex = 1;
    request.targetPosition = "E125.00";
    request.targetPolarization = Polarization::Vertical;
    return request;
}

std::string Text(const StatusFrame& frame, std::size_t from, std::size_t size) {
    return std::string(frame.begin() + static_cast<std::ptrdiff_t>(from),
                       frame.begin() + static_cast<std::ptrdiff_t>(from + size));
}

class SimulatorEndToEndTest : public ::testing::Test {
protected:
    void Start(const std::vector<std::string>& arguments) {
        simulator_ = std::make_unique<SimulatorProcess>(arguments);
        ASSERT_FALSE(simulator_->comName().empty()) << simulator_->firstLine();
        ASSERT_EQ(simulator_->comName(), "COM1");
        // The port is reached through the symbolic link in the ports directory, as a console would
        // open it, and the link has to lead to the device that the simulator announced.
        const std::string entry = simulator_->portsDir() + "/COM1";
        ASSERT_EQ(std::filesystem::read_symlink(entry), simulator_->device());
        line_ = std::make_unique<ConsoleLine>(entry);
        ASSERT_TRUE(line_->isOpen());
    }

    // Waits for the events `codes` in this order (other frames may come between).
    void ExpectEvents(const std::vector<std::uint8_t>& codes) {
        // Each wait drops the frames before its match. An event that arrives ahead of an earlier
        // entry in the list would be lost, so the list order is part of the check.
        for (std::uint8_t code : codes) {
            EXPECT_TRUE(line_->WaitFor(IsReport(ReportType::CommandEvent, code), kReply))
                << "no event " << int{code};
        }
    }

    // Members are destroyed in reverse order, so the console's side of the line is closed before
    // the simulator object goes.
    std::unique_ptr<SimulatorProcess> simulator_;
    std::unique_ptr<ConsoleLine> line_;
};

TEST_F(SimulatorEndToEndTest, EveryCommandIsAcknowledged) {
    Start(kFast);
    struct Case {
        CommandFrame frame;
        std::vector<std::uint8_t> events;
    };
    // The rows share one running simulator, so each command meets the state left by the rows
    // before it. The Stop in the second row, for example, arrives after a search was started.
    const std::vector<Case> cases = {
        {*BuildSearchTarget(BeijingSearch(SearchMode::Direct)), {20}},
        {BuildSimpleCommand(CommandCode::Stop), {3}},
        {BuildSimpleCommand(CommandCode::Stow), {4}},
        {BuildManualMove(CommandCode::AzimuthCw, 10, "1.0"), {5}},
        {BuildManualMove(CommandCode::AzimuthCcw, 125, "12.5"), {6}},
        {BuildManualMove(CommandCode::ElevationUp, 99, "9.9"), {7}},
        {BuildManualMove(CommandCode::ElevationDown, 10, "1.0"), {8}},
        {BuildManualMove(CommandCode::PolarizationCw, 200, "20.0"), {9}},
        {BuildManualMove(CommandCode::PolarizationCcw, 10, "1.0"), {10}},
        {BuildSetLocation(true, 116.4, true, 39.9), {12}},
        {BuildCompensation(CommandCode::SetAzimuthOffset, 5.0), {13}},
        {BuildCompensation(CommandCode::SetElevationOffset, 0.01), {14}},
        {BuildCompensation(CommandCode::SetPolarizationOffset, 90.0), {15}},
        {BuildSimpleCommand(CommandCode::CompassCalStart), {18, 21}},
        {BuildSimpleCommand(CommandCode::CompassCalEnd), {19, 22}},
        {BuildSimpleCommand(CommandCode::AutoSearch), {2}},
        {BuildSimpleCommand(CommandCode::CompassEnable), {23}},
        {BuildSimpleCommand(CommandCode::CompassDisable), {24}},
    };
    for (const Case& c : cases) {
        // Byte 7 of a command frame is its code, and the trace names the row with it when an event
        // fails to come.
        SCOPED_TRACE(CommandCodeName(static_cast<CommandCode>(c.frame.data()[7])));
        line_->Send(c.frame);
        ExpectEvents(c.events);
    }
    // The compass mode follows enable and disable.
    line_->Send(BuildSimpleCommand(CommandCode::CompassEnable));
    // The matcher includes the value, so a report that still shows the previous mode is passed
    // over.
    EXPECT_TRUE(line_->WaitFor(IsReport(ReportType::CompassMode, 1), kReply));
    line_->Send(BuildSimpleCommand(CommandCode::CompassDisable));
    EXPECT_TRUE(line_->WaitFor(IsReport(ReportType::CompassMode, 2), kReply));
    // The compensation angle comes back as its report. A report of the old angle may already be on
    // the line when the command arrives, so wait for the new one rather than the next one.
    line_->Send(BuildCompensation(CommandCode::SetElevationOffset, 12.5));
    std::vector<std::string> seen;
    const auto compensation = line_->WaitFor(
        [](const StatusFrame& f) {
            // The angle is right-aligned in six characters, hence the blank before 12.50.
            return IsReport(ReportType::ElevationCompensation)(f) && Text(f, 7, 6) == " 12.50";
        },
        kReply,
        [&](const StatusFrame& f) {
            if (IsReport(ReportType::ElevationCompensation)(f)) {
                seen.push_back(Text(f, 7, 6));
            }
        });
    EXPECT_TRUE(compensation) << "elevation compensation reports seen: "
                              << ::testing::PrintToString(seen);
}

TEST_F(SimulatorEndToEndTest, DirectSearchFromBeijingLocksOnTheComputedAngles) {
    Start(kFast);
    line_->Send(BuildSetLocation(true, 116.4, true, 39.9));
    // The acknowledgement is awaited first, so the search computes its angles from this location.
    ExpectEvents({12});
    line_->Send(*BuildSearchTarget(BeijingSearch(SearchMode::Direct)));
    ExpectEvents({20});

    std::vector<int> states;
    std::vector<StatusFrame> satellite;
    const auto lock = line_->WaitFor(
        [](const StatusFrame& f) {
            // Lock state 1 is passed over and any other value ends the wait. A failed search is
            // then noticed at once by the check for 3 instead of after the full timeout.
            return f[6] == static_cast<std::uint8_t>(ReportType::LockState) && f[7] != 1;
        },
        kSearch,
        [&](const StatusFrame& f) {
            if (f[6] == static_cast<std::uint8_t>(ReportType::WorkingState)) {
                states.push_back(f[8]);
            }
            // Types 10 to 13 are the satellite's number, orbit position, polarization and beacon
            // frequency, collected in the order of arrival.
            if (f[6] >= 10 && f[6] <= 13) {
                satellite.push_back(f);
            }
        });
    ASSERT_TRUE(lock);
    EXPECT_EQ((*lock)[7], 3);
    const std::vector<int> expected = {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 29};
    // The comparison is exact, so each state has to be reported once. The first one must also come
    // after event 20, because the wait for that event discards everything before it, and 29 has to
    // come no later than the lock report.
    EXPECT_EQ(states, expected);

    // The satellite of the command is reported back.
    ASSERT_GE(satellite.size(), 4u);
    // Index 0 is the source satellite's. The request also names the target with index 1, which a
    // direct search must not report here.
    EXPECT_EQ(satellite[0][7], 0);
    EXPECT_EQ(Text(satellite[1], 7, 7), "E105.50");
    EXPECT_EQ(satellite[2][7], 'H');
    EXPECT_EQ(Text(satellite[3], 7, 8), "1152.500");

    // Pointing ends near the computed angles (the beacon is off them by the installation's small
    // errors), the polarization at the skew, and the signal is strong.
    const LookAngles theory = ComputeLookAngles(116.4, 39.9, 105.5);
    // These waits start after the lock, when the axes have come to rest. Each continues in the
    // stream where the one before stopped, which works because the reports keep recurring.
    const auto azimuth = line_->WaitFor(IsReport(ReportType::CurrentAzimuth), kReply);
    const auto elevation = line_->WaitFor(IsReport(ReportType::CurrentElevation), kReply);
    const auto polarization = line_->WaitFor(IsReport(ReportType::CurrentPolarization), kReply);
    const auto signal = line_->WaitFor(IsReport(ReportType::SignalLevel), kReply);
    const auto target = line_->WaitFor(IsReport(ReportType::TargetAzimuth), kReply);
    ASSERT_TRUE(azimuth && elevation && polarization && signal && target);
    // The wide limits leave room for the beacon's offset from theory. Polarization is set to the
    // computed skew without a sweep, so its limit is narrow, and 0.05 for the target azimuth is
    // half a unit of the first decimal.
    EXPECT_NEAR(AngleValue(*azimuth), theory.azimuth, 2.0);
    EXPECT_NEAR(AngleValue(*elevation), theory.elevation, 1.5);
    EXPECT_NEAR(AngleValue(*polarization), theory.polarizationSkew, 0.1);
    EXPECT_GT(AngleValue(*signal), 7.0);
    EXPECT_NEAR(AngleValue(*target), theory.azimuth, 0.05);
}

TEST_F(SimulatorEndToEndTest, IndirectSearchEndsOnTheTargetSatellite) {
    Start(kFast);
    // No location is sent in this test. The simulator has to start at the place used in the last
    // check, 116.4 east and 39.9 north, for the azimuth to fit.
    line_->Send(*BuildSearchTarget(BeijingSearch(SearchMode::Indirect)));
    ExpectEvents({20});
    std::vector<int> states;
    const auto lock =
        line_->WaitFor(IsReport(ReportType::LockState, 3), kSearch, [&](const StatusFrame& f) {
            if (f[6] == static_cast<std::uint8_t>(ReportType::WorkingState)) {
                states.push_back(f[8]);
            }
        });
    ASSERT_TRUE(lock);
    const std::vector<int> tail = {31, 32, 33, 29};
    // The comparison below starts four entries before the end, so the list needs at least that
    // many. Only the tail is compared, since the states before it belong to the search for the
    // source satellite.
    ASSERT_GE(states.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), states.end() - 4));

    const auto number = line_->WaitFor(IsReport(ReportType::SatelliteNumber), kReply);
    const auto orbit = line_->WaitFor(IsReport(ReportType::OrbitPosition), kReply);
    const auto azimuth = line_->WaitFor(IsReport(ReportType::CurrentAzimuth), kReply);
    ASSERT_TRUE(number && orbit && azimuth);
    // After the lock the reports describe the target, index 1 at 125 degrees east, and no longer
    // the source.
    EXPECT_EQ((*number)[7], 1);
    EXPECT_EQ(Text(*orbit, 7, 7), "E125.00");
    EXPECT_NEAR(AngleValue(*azimuth), ComputeLookAngles(116.4, 39.9, 125.0).azimuth, 2.0);
}

TEST_F(SimulatorEndToEndTest, WrongChecksumGetsEvent11AndNoiseIsSkipped) {
    Start(kFast);
    CommandFrame stop = BuildSimpleCommand(CommandCode::Stop);
    std::vector<std::uint8_t> bad(stop.bytes().begin(), stop.bytes().end());
    // The sum is one byte, so adding 1 makes it wrong for any value, 0xFF included, which wraps to
    // 0.
    bad.back() += 1;
    line_->Send(bad);
    std::vector<int> events;
    ASSERT_TRUE(
        line_->WaitFor(IsReport(ReportType::CommandEvent), kReply, [&](const StatusFrame& f) {
            if (IsReport(ReportType::CommandEvent)(f)) {
                events.push_back(f[7]);
            }
        }));
    // The first command event ends the wait, so the list has exactly one entry. A Stop accepted in
    // spite of its sum would show 3 here.
    EXPECT_EQ(events, std::vector<int>{11});

    // Noise and a broken header before a good frame: only the good frame is answered.
    std::vector<std::uint8_t> noisy = {0x00, 0xFF, '#', '$', 't', 'a', 'x'};
    noisy.insert(noisy.end(), stop.bytes().begin(), stop.bytes().end());
    line_->Send(noisy);
    const auto answer = line_->WaitFor(IsReport(ReportType::CommandEvent), kReply);
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)[7], 3);
}

TEST_F(SimulatorEndToEndTest, CommandLogRecordsExactlyTheFramesSent) {
    // mkdtemp() writes the directory's name over the X characters, so this has to be a writable
    // array. The fresh directory also ensures that the log holds lines from this run only.
    char pattern[] = "/tmp/antsim-log-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string logPath = std::string(pattern) + "/commands.jsonl";
    Start(With(kFast, {"--log-commands", logPath}));

    // West and south with short numbers show both hemisphere letters and the zero padding: 5.5
    // becomes "005.50" and 1.25 becomes "01.25".
    const CommandFrame location = BuildSetLocation(false, 5.5, false, 1.25);
    const CommandFrame move = BuildManualMove(CommandCode::ElevationUp, 125, "12.5");
    CommandFrame stop = BuildSimpleCommand(CommandCode::Stop);
    std::vector<std::uint8_t> badStop(stop.bytes().begin(), stop.bytes().end());
    // The right sum for Stop is 0x02 + 0x82 + 0xAA = 0x12E, so the frame ends in 0x2E. With 0xAB
    // it would have to be 0x2F, and the frame fails on its checksum alone.
    badStop[8] = 0xAB;  // The filler changed without the checksum.
    line_->Send(location);
    ExpectEvents({12});
    // These bytes belong to no frame and must leave no trace in the log, which is why three lines
    // are expected below.
    line_->Send(std::vector<std::uint8_t>{'n', 'o', 'i', 's', 'e'});
    line_->Send(badStop);
    ExpectEvents({11});
    line_->Send(move);
    ExpectEvents({7});
    // The simulator is ended before the log is read, so the file is complete by then.
    EXPECT_EQ(simulator_->Stop(), 0);

    std::ifstream log(logPath);
    std::vector<nlohmann::json> lines;
    for (std::string text; std::getline(log, text);) {
        lines.push_back(nlohmann::json::parse(text));
    }
    std::filesystem::remove_all(pattern);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["hex"], "2474617669780E90573030352E35305330312E323566");
    EXPECT_EQ(lines[0]["valid"], true);
    EXPECT_EQ(lines[0]["code"], "SetLocation");
    const nlohmann::json place = {{"longitudeHemisphere", "W"},
                                  {"longitude", "005.50"},
                                  {"latitudeHemisphere", "S"},
                                  {"latitude", "01.25"}};
    EXPECT_EQ(lines[0]["fields"], place);
    // The log keeps the bytes as received, with the altered filler and the old sum, and still
    // names the command.
    EXPECT_EQ(lines[1]["hex"], "2474617669780282AB2E");
    EXPECT_EQ(lines[1]["valid"], false);
    EXPECT_EQ(lines[1]["code"], "Stop");
    EXPECT_EQ(lines[1]["error"], "checksum");
    EXPECT_EQ(lines[2]["code"], "ElevationUp");
    EXPECT_EQ(lines[2]["fields"]["stepAngle"], "12.5");
    EXPECT_EQ(lines[2]["fields"]["filler"], "AAAAAAAA");
}

// One row of the fault test: the value for the --fault option, and the report type and code by
// which the fault has to show on the line.
struct FaultCase {
    const char* fault;
    bool search;  // The fault shows only when a search runs.
    ReportType report;
    std::uint8_t code;
};

// Names the case by its fault in test output instead of its bytes.
void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.fault;
}

// Inherits the start helper and the line from the end-to-end fixture and adds the fault as
// parameter, so each fault runs against a simulator of its own.
class SimulatorFaultTest : public SimulatorEndToEndTest,
                           public ::testing::WithParamInterface<FaultCase> {};

TEST_P(SimulatorFaultTest, InjectedFaultIsReported) {
    const FaultCase& c = GetParam();
    Start(With(kFast, {"--fault", c.fault}));
    if (c.search) {
        line_->Send(BuildSimpleCommand(CommandCode::AutoSearch));
    }
    // All faults get the longer limit, because some show only in the course of a search.
    const auto report = line_->WaitFor(IsReport(c.report, c.code), kSearch);
    ASSERT_TRUE(report);
    // Among the rows below only the two out-of-range faults are expected as command events. Their
    // event code is followed by the degrees as three digits at bytes 8 to 10.
    if (c.report == ReportType::CommandEvent) {
        const std::string degrees = Text(*report, 8, 3);
        EXPECT_TRUE(std::all_of(degrees.begin(), degrees.end(), ::isdigit)) << degrees;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SimulatorFaultTest,
    ::testing::Values(FaultCase{"inclinometer", false, ReportType::InclinometerLink, 1},
                      FaultCase{"beacon-receiver@1", false, ReportType::BeaconReceiverLink, 1},
                      FaultCase{"gps", false, ReportType::GpsFix, 1},
                      FaultCase{"compass", false, ReportType::CompassLink, 1},
                      FaultCase{"search-failure", true, ReportType::LockState, 2},
                      FaultCase{"hardware-error@3", true, ReportType::LockState, 4},
                      FaultCase{"beacon-frequency", true, ReportType::BeaconFrequencyFault, 1},
                      FaultCase{"out-of-range@2", true, ReportType::CommandEvent, 16},
                      FaultCase{"out-of-range-ccw", true, ReportType::CommandEvent, 17}),
    [](const ::testing::TestParamInfo<FaultCase>& info) {
        std::string name = info.param.fault;
        // Test names may hold only letters, digits and underscores, so "beacon-receiver@1" becomes
        // "beacon_receiver_1".
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
        return name;
    });

TEST_F(SimulatorEndToEndTest, PortCanBeReopenedAndIsWithdrawnAtTheEnd) {
    Start(kFast);
    const std::string entry = simulator_->portsDir() + "/COM1";
    // A console takes the port exclusively and closes it; the next console must get it again.
    ASSERT_EQ(ioctl(line_->fd(), TIOCEXCL), 0);
    // Receiving a frame first shows that the line works while it is held exclusively.
    ASSERT_TRUE(line_->Next(kReply));
    line_.reset();
    bool free = false;
    const auto deadline = Clock::now() + kReply;
    // The simulator can clear the exclusive mode only after the close has reached it, so the port
    // is tried every 50 ms until it is free.
    while (!free && Clock::now() < deadline) {
        ConsoleLine probe(entry);
        int exclusive = 1;
        // A successful open isn't enough, since a privileged user gets past the exclusive mode.
        // The mode is therefore queried as well. The probe closes at the end of each round and so
        // never holds the port while the loop sleeps.
        free = probe.isOpen() && ioctl(probe.fd(), TIOCGEXCL, &exclusive) == 0 && exclusive == 0;
        if (!free) {
            std::this_thread::sleep_for(milliseconds(50));
        }
    }
    EXPECT_TRUE(free);
    line_ = std::make_unique<ConsoleLine>(entry);
    // An answered command proves that the reopened port carries data in both directions.
    line_->Send(BuildSimpleCommand(CommandCode::Stop));
    ExpectEvents({3});
    EXPECT_EQ(simulator_->Stop(), 0);
    // symlink_status looks at the link itself. A check that follows the link would also report
    // nothing for a leftover entry whose device is gone.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(entry)));
}

TEST(SimulatorOptionsEndToEndTest, RefusesAnUnknownFaultAndATakenPort) {
    SimulatorProcess bad({"--fault", "meteor"});
    EXPECT_TRUE(bad.comName().empty());
    // An option that can't be used ends the process with 2, while a port that is taken ends it
    // with 1, as checked below.
    EXPECT_EQ(bad.Stop(), 2);

    SimulatorProcess first({});
    ASSERT_EQ(first.comName(), "COM1");
    // Sharing the first simulator's directory makes both want the same COM1 entry.
    SimulatorProcess second({"--ports-dir", first.portsDir()});
    EXPECT_TRUE(second.comName().empty());
    EXPECT_EQ(second.Stop(), 1);
    // The refused second process must not remove the entry on its way out, since it still belongs
    // to the first.
    EXPECT_TRUE(std::filesystem::exists(first.portsDir() + "/COM1"));
}

}  // namespace
}  // namespace velmora::antsim::test
