/*
 * Checks how COM numbers turn into device paths, how COM names are parsed and which ports a probe
 * offers. VELMORA_PORTS_DIR decides between the built-in table and a ports directory, and it is
 * process-wide, so a test that maps numbers first sets up the variant it needs. The probe test
 * fills such a directory and keeps one port open to see it left out.
 */
#include "serial/ComPorts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "serial/SerialPort.h"
#include "tests/serial/TestOwner.h"
#include "tests/support/FakeAntennaPort.h"

namespace velmora {
namespace {

using testing::FakeAntennaPort;
using testing::OwnerState;
using testing::PortsDirectory;
using testing::TestOwner;

// The device index is the number minus the first number of its block: 96 is 63 past 33, hence
// ttyUSB63, and 97 starts the ttyACM block at 0.
TEST(ComPortsTest, DefaultTableKeepsEachDeviceFamilyInItsOwnBlock) {
    // A value inherited from the environment would replace the table under test.
    unsetenv("VELMORA_PORTS_DIR");
    const struct {
        unsigned number;
        std::optional<std::string> device;
    } cases[] = {
        {0, std::nullopt},      {1, "/dev/ttyS0"},      {32, "/dev/ttyS31"},
        {33, "/dev/ttyUSB0"},   {96, "/dev/ttyUSB63"},  {97, "/dev/ttyACM0"},
        {160, "/dev/ttyACM63"}, {161, "/dev/ttyAMA0"},  {192, "/dev/ttyAMA31"},
        {193, "/dev/rfcomm0"},  {224, "/dev/rfcomm31"}, {225, std::nullopt},
        {255, std::nullopt},    {256, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ComPortDevice(c.number), c.device) << "COM" << c.number;
    }
}

TEST(ComPortsTest, PortsDirectoryIsTheWholeMapping) {
    PortsDirectory ports;
    EXPECT_EQ(ComPortDevice(5), (ports.path() / "COM5").string());
    // The table has no device for 255, yet the directory maps it; 256 is out of range either way.
    EXPECT_EQ(ComPortDevice(255), (ports.path() / "COM255").string());
    EXPECT_EQ(ComPortDevice(256), std::nullopt);
    // An empty value counts as unset, so the table applies again.
    setenv("VELMORA_PORTS_DIR", "", 1);
    EXPECT_EQ(ComPortDevice(1), "/dev/ttyS0");
}

// A number is accepted only from 1 to 255, without leading zeros or trailing text; the letters may
// be lower case.
TEST(ComPortsTest, NamesAndNumbers) {
    EXPECT_EQ(ComPortName(17), "COM17");
    const struct {
        const char* name;
        std::optional<unsigned> number;
    } cases[] = {
        {"COM1", 1u},
        {"COM255", 255u},
        {"com7", 7u},
        {"COM0", std::nullopt},
        {"COM01", std::nullopt},
        {"COM256", std::nullopt},
        {"COM", std::nullopt},
        {"COM1a", std::nullopt},
        {"LPT1", std::nullopt},
        {"COM-1", std::nullopt},
        {"", std::nullopt},
        {"COM1000", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ComPortNumber(c.name), c.number) << c.name;
    }
}

TEST(ComPortsTest, ProbeListsFreeTerminalsSortedByText) {
    PortsDirectory ports;
    FakeAntennaPort com1(ports, 1);
    FakeAntennaPort com2(ports, 2);
    FakeAntennaPort com10(ports, 10);
    FakeAntennaPort held(ports, 20);
    { std::ofstream plainFile(ports.path() / "COM3"); }
    std::filesystem::create_symlink(ports.path() / "nowhere", ports.path() / "COM12");

    TestOwner owner;
    SerialPort port;
    LineSettings line = ConsoleLineSettings(9600);
    line.eventMask = kEventRxChar;
    ASSERT_TRUE(port.Open(&owner, 20, line));
    ASSERT_TRUE(port.StartMonitor());

    // Text order puts COM10 before COM2, because '1' sorts before '2'. COM20 is absent while this
    // process holds it.
    EXPECT_EQ(ProbeComPorts(), (std::vector<std::string>{"COM1", "COM10", "COM2"}));

    // The probe left the held port working.
    const StatusFrame block{'#', 't', 'a', 'v', 'i', 'x', 19,  '0',
                            '1', '2', '3', '4', '5', '6', '7', '8'};
    held.Write(std::vector<std::uint8_t>(block.begin(), block.end()));
    ASSERT_TRUE(owner.WaitFor([](const OwnerState& s) { return s.frames.size() == 1; }));
    EXPECT_EQ(owner.State().frames.front(), block);
    port.Close();
    EXPECT_TRUE(owner.State().reports.empty());

    EXPECT_EQ(ProbeComPorts(), (std::vector<std::string>{"COM1", "COM10", "COM2", "COM20"}));
}

}  // namespace
}  // namespace velmora
