// velmora-decode --port ... --record FILE against the simulator: the file holds the session as the
// console records it, our reader and Wireshark's capinfos read it, and decoding it gives the
// blocks the monitor printed; a file that cannot be made ends the run at once.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "tests/antsim/SimulatorProcess.h"
#include "tests/capture/RecordingFile.h"
#include "tests/decode/DecodeToolFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeAntennaPort.h"

namespace velmora {
namespace {

using Json = nlohmann::json;
using RecordTest = testing::ToolTest;

// Compares several readings of one session: the JSON printed live, the recording read back by the
// test reader, the same recording decoded by the tool, and what capinfos and tshark make of it.
// The live run has to finish first, because it produces both the reference lines and the file.
// Printed text is turned into JSON values line by line, so the comparison does not depend on key
// order, and a line that is not valid JSON throws and fails the test. A second test covers runs
// that must stop with exit code 2.
std::vector<Json> JsonLines(const std::string& text) {
    std::vector<Json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(Json::parse(line));
    }
    return lines;
}

TEST_F(RecordTest, TheMonitoredSessionIsRecordedAsTheConsoleRecordsIt) {
    antsim::test::SimulatorProcess simulator({"--baud", "115200", "--rate", "50"});
    ASSERT_FALSE(simulator.comName().empty()) << simulator.firstLine();
    environment_.push_back("VELMORA_PORTS_DIR=" + simulator.portsDir());
    const std::string file = dir_ + "/session.pcapng";
    const testing::RunResult live =
        Run({"--port", simulator.comName(), "--baud", "115200", "--frames", "60", "--json",
             "--lang", "en", "--record", file});
    ASSERT_EQ(live.exitCode, 0) << live.err;
    // The notice goes to standard error, which leaves standard output as pure JSON lines for the
    // comparison below.
    EXPECT_NE(live.err.find(", recording into " + file + "\n"), std::string::npos) << live.err;

    const testing::RecordingContents contents = testing::ReadRecording(file);
    EXPECT_EQ(contents.error, "");
    EXPECT_EQ(contents.name, simulator.comName());
    EXPECT_EQ(contents.description, simulator.comName() + " on " + simulator.portsDir() + "/" +
                                        simulator.comName() + ", 115200 8N1");
    // The 60 printed blocks plus the "opened" and "closed" packets make 62. There may be more, as
    // blocks can still arrive while the port is closing.
    ASSERT_GE(contents.packets.size(), 62u);
    EXPECT_EQ(contents.packets.front().bytes, "opened");
    EXPECT_EQ(contents.packets.back().bytes, "closed");

    // The recording decodes to the blocks the monitor printed, in order (and to those that came
    // while it closed the port).
    const testing::RunResult decoded = Run({"--json", "--lang", "en", file});
    ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
    const std::vector<Json> printed = JsonLines(live.out);
    ASSERT_EQ(printed.size(), 60u);
    std::vector<Json> received;
    // The copy is deliberate, since keys are erased from it. Direction and time appear when a
    // recording is decoded but not in the live lines, so they must go before the two can be equal.
    for (Json event : JsonLines(decoded.out)) {
        if (event["direction"] == "received") {
            event.erase("direction");
            event.erase("time");
            received.push_back(event);
        }
    }
    // The size is checked before the cut, because resize would fill a list that is too short with
    // null values. With 63 received blocks, for example, the last three are dropped and the first
    // 60 compared.
    ASSERT_GE(received.size(), printed.size());
    received.resize(printed.size());
    EXPECT_EQ(received, printed);

    // Wireshark's tools read every packet of it.
    const std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "HOME=/nonexistent",
                                                  "LC_ALL=C"};
    const testing::ProgramResult capinfos =
        testing::RunProgram("/usr/bin/capinfos", {"-M", "-c", file}, environment, "");
    ASSERT_EQ(capinfos.exitCode(), 0) << capinfos.err;
    EXPECT_NE(
        capinfos.out.find("Number of packets:   " + std::to_string(contents.packets.size()) + "\n"),
        std::string::npos)
        << capinfos.out;
    const testing::ProgramResult tshark = testing::RunProgram(
        "/usr/bin/tshark", {"-n", "-r", file, "-T", "fields", "-e", "frame.len"}, environment, "");
    ASSERT_EQ(tshark.exitCode(), 0) << tshark.err;
    std::vector<std::string> lengths;
    std::istringstream in(tshark.out);
    for (std::string line; std::getline(in, line);) {
        lengths.push_back(line);
    }
    // Equal counts are required first, as the loop uses one index for both lists.
    ASSERT_EQ(lengths.size(), contents.packets.size());
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        // The frame length tshark reports is 12 bytes more than the content returned by
        // ReadRecording: "opened", with 6 bytes, must show as 18.
        EXPECT_EQ(lengths[i], std::to_string(12 + contents.packets[i].bytes.size())) << i;
    }
}

// The port exists here, so the recording is the only obstacle. The folder "missing" is not
// created, and the tool must report that instead of making it. Exit code 2 keeps this apart from a
// port that cannot be opened, which gives 1.
TEST_F(RecordTest, AFileThatCannotBeMadeEndsTheRunWithTwo) {
    testing::PortsDirectory ports;
    testing::FakeAntennaPort antenna(ports, 7);
    environment_.push_back("VELMORA_PORTS_DIR=" + ports.path().string());
    const std::string file = dir_ + "/missing/session.pcapng";
    const testing::RunResult run = Run({"--port", "COM7", "--record", file});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "velmora-decode: recording stopped: cannot create the recording '" + file +
                           "': No such file or directory\n");

    // Without --port the last argument is a file to decode, and --record does not apply. The tool
    // must complain about the options, even though this test creates no capture.bin.
    const testing::RunResult usage = Run({"--record", file, "capture.bin"});
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_NE(usage.err.find("--baud, --frames, --config and --record need --port"),
              std::string::npos)
        << usage.err;
}

}  // namespace
}  // namespace velmora
