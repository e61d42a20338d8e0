/*
 * Checks how COM numbers turn into device paths and names, and which devices a probe lists, leaves
 * out or explains. The mapping is steered through the environment variable VELMORA_PORTS_DIR,
 * which the whole process shares, so a test that wants the built-in table unsets it first. Root is
 * not stopped by file modes, so refusals for lack of rights are probed in a forked child that
 * gives up root and sends its text back through a pipe.
 */
#include "serial/ComPorts.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "resources/StringTable.h"
#include "serial/SerialPort.h"
#include "serial/TerminalDevice.h"
#include "tests/serial/TestOwner.h"
#include "tests/support/FakeAntennaPort.h"

namespace velmora {
namespace {

using testing::FakeAntennaPort;
using testing::OwnerState;
using testing::PortsDirectory;
using testing::TestOwner;

// Pins the language, so the expected texts below can be written out literally.
const StringTable kEnglish(Language::English);

// Runs `work` in a child process that has dropped to the user and group nobody and returns what
// it wrote into its pipe; "child failed" when it could not drop or ended otherwise.
std::string OutputAsNobody(const std::function<std::string()>& work) {
    constexpr uid_t kNobody = 65534;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return "no pipe";
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // Both processes hold both pipe ends after the fork; each closes the one it does not use.
        close(pipeEnds[0]);
        // The order matters: after setuid the process may no longer change its groups, and root's
        // supplementary groups left in place could still open the device.
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) {
            // _exit skips the exit handlers and stdio buffers inherited from the parent, so
            // buffered test output is not printed twice.
            _exit(1);
        }
        const std::string text = work();
        // A short write counts as a failure, so the parent does not compare cut-off text.
        const bool written =
            write(pipeEnds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        _exit(written ? 0 : 1);
    }
    // Without this close the parent would itself keep the pipe open for writing, and the read loop
    // below would never see its end.
    close(pipeEnds[1]);
    std::string text;
    char buffer[1024];
    // The pipe is drained before waitpid: a child with more text than the pipe holds would block
    // in write, and waiting for it first would hang both.
    for (ssize_t n = 0; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "child failed";
}

// The lines the console would log for the devices a probe left out.
std::string NotListedLines() {
    std::vector<LeftOutPort> leftOut;
    ProbeComPorts(&leftOut);
    std::string lines;
    for (const LeftOutPort& port : leftOut) {
        const std::string name = ComPortName(port.number);
        lines += PortNotListedText(name, port.probe, kEnglish) + "\n";
        // Some outcomes come without advice; their remedy is empty and must not add a blank line.
        if (const std::string remedy = PortRemedyText(name, port.probe, kEnglish);
            !remedy.empty()) {
            lines += remedy + "\n";
        }
    }
    return lines;
}

// Gives `path` to the group serial adapters have on Debian, where there is one, and returns the
// name of the group it has then.
std::string GiveToSerialGroup(const std::string& path) {
    // The owner stays root (0), which the "only the owner" text expected further down relies on.
    // Without the group, or when chown fails, the group the device already has is used.
    if (const group* dialout = getgrnam("dialout")) {
        if (chown(path.c_str(), 0, dialout->gr_gid) == 0) {
            return dialout->gr_name;
        }
    }
    struct stat status {};
    stat(path.c_str(), &status);
    const group* entry = getgrgid(status.st_gid);
    // A group id without an entry in the group database is given as its number.
    return entry != nullptr ? entry->gr_name : std::to_string(status.st_gid);
}

// Each family is tried at its first and last number, where an error of one would show: the USB
// block starts at 33, so COM96 is 96 - 33 = 63, ttyUSB63, and COM97 already starts ttyACM at 0.
TEST(ComPortsTest, DefaultTableKeepsEachDeviceFamilyInItsOwnBlock) {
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

// With a directory set, a number maps to a path whether or not the entry exists, and COM255 gets
// one although the built-in table ends at 224. 256 stays out of range either way.
TEST(ComPortsTest, PortsDirectoryIsTheWholeMapping) {
    PortsDirectory ports;
    EXPECT_EQ(ComPortDevice(5), (ports.path() / "COM5").string());
    EXPECT_EQ(ComPortDevice(255), (ports.path() / "COM255").string());
    EXPECT_EQ(ComPortDevice(256), std::nullopt);
    setenv("VELMORA_PORTS_DIR", "", 1);
    EXPECT_EQ(ComPortDevice(1), "/dev/ttyS0");
}

// Reading a name ignores case but takes only 1 to 255, without leading zeros or trailing
// characters, so "COM01" is no second spelling of COM1.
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

// The order is that of text, not of numbers: "COM10" comes before "COM2". The plain file, the
// dangling link and the port held open are left out.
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

    EXPECT_EQ(ProbeComPorts(), (std::vector<std::string>{"COM1", "COM10", "COM2"}));

    // The probe left the held port working.
    const StatusFrame block{'#', 't', 'a', 'v', 'i', 'x', 19,  '0',
                            '1', '2', '3', '4', '5', '6', '7', '8'};
    // The block must arrive whole, which shows that probing neither took bytes from the holder nor
    // disturbed its line.
    held.Write(std::vector<std::uint8_t>(block.begin(), block.end()));
    ASSERT_TRUE(owner.WaitFor([](const OwnerState& s) { return s.frames.size() == 1; }));
    EXPECT_EQ(owner.State().frames.front(), block);
    port.Close();
    EXPECT_TRUE(owner.State().reports.empty());

    // Once closed, COM20 is listed too, after COM2, which is its prefix.
    EXPECT_EQ(ProbeComPorts(), (std::vector<std::string>{"COM1", "COM10", "COM2", "COM20"}));
}

// Devices left out come in order of number, unlike the list of names, which is sorted as text.
TEST(ComPortsTest, TheProbeSaysWhyPresentDevicesAreLeftOut) {
    PortsDirectory ports;
    FakeAntennaPort free(ports, 1);
    FakeAntennaPort held(ports, 20);
    { std::ofstream plainFile(ports.path() / "COM3"); }
    std::filesystem::create_symlink(ports.path() / "nowhere", ports.path() / "COM12");
    // This descriptor is what makes COM20 busy, so it has to stay open until the last check that
    // expects that outcome.
    const int holder = OpenTerminalExclusively(held.slaveName(), true);
    ASSERT_GE(holder, 0);

    std::vector<LeftOutPort> leftOut;
    EXPECT_EQ(ProbeComPorts(&leftOut), std::vector<std::string>{"COM1"});
    // Missing devices (COM12, and every number without an entry) are no news.
    ASSERT_EQ(leftOut.size(), 2u);
    EXPECT_EQ(leftOut[0].number, 3u);
    EXPECT_EQ(leftOut[0].probe.outcome, PortOutcome::NotSerial);
    EXPECT_EQ(leftOut[1].number, 20u);
    EXPECT_EQ(leftOut[1].probe.outcome, PortOutcome::Busy);
    EXPECT_EQ(PortNotListedText("COM20", leftOut[1].probe, kEnglish),
              " COM20 (" + (ports.path() / "COM20").string() +
                  ") not listed: another program holds the device; close that program first");
    EXPECT_EQ(PortProbeReason(leftOut[0].probe, kEnglish), "it is not a serial device");

    const struct {
        unsigned number;
        PortOutcome outcome;
        const char* reason;
    } cases[] = {
        {1, PortOutcome::Free, ""},
        {12, PortOutcome::Missing, "the device does not exist"},
        {13, PortOutcome::Missing, "the device does not exist"},
        {20, PortOutcome::Busy, "another program holds the device; close that program first"},
    };
    for (const auto& c : cases) {
        const PortProbe probe = ProbeComPort(c.number);
        EXPECT_EQ(probe.outcome, c.outcome) << c.number;
        EXPECT_EQ(PortProbeReason(probe, kEnglish), c.reason) << c.number;
    }
    // A second language shows that the text follows the table passed in.
    EXPECT_EQ(PortCannotOpenText("COM13", ProbeComPort(13), StringTable(Language::Chinese)),
              "无法打开 COM13（" + (ports.path() / "COM13").string() + "）：设备不存在");
    CloseTerminal(holder);

    // A number without a device, and a probe that found the device free after all.
    unsetenv("VELMORA_PORTS_DIR");
    // 230 lies beyond the last block of the built-in table, so there is no path to name.
    EXPECT_EQ(PortCannotOpenText("COM230", ProbeComPort(230), kEnglish),
              "cannot open COM230 (no device): the device does not exist");
    // Filled in by hand: a free device has an empty reason, so the message must supply its own.
    PortProbe freeAfterAll;
    freeAfterAll.device = "/dev/x";
    freeAfterAll.outcome = PortOutcome::Free;
    EXPECT_EQ(PortCannotOpenText("COM1", freeAfterAll, kEnglish),
              "cannot open COM1 (/dev/x): the device cannot be set up as a serial port");
}

// The tests run as root, who may open any device; the operator's account is a plain user.
TEST(ComPortsTest, ADeviceThisUserMayNotOpenNamesItsGroupAndTheFix) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can act as another user";
    }
    PortsDirectory ports;
    FakeAntennaPort antenna(ports, 33);
    // Rights are changed on the device itself, not on its COM link.
    const std::string device = antenna.slaveName();
    const std::string group = GiveToSerialGroup(device);
    const std::string prefix = " COM33 (" + (ports.path() / "COM33").string() + ") not listed: ";
    // Mode 0660 lets the group in, so joining it is the remedy. With 0600 membership would not
    // help, and the advice turns to the device's rights instead.
    const struct {
        const char* label;
        mode_t directory;
        mode_t device;
        std::string lines;
    } cases[] = {
        {"groupMayReadAndWrite", 0755, 0660,
         prefix + "no permission, the device belongs to the group \"" + group + "\"\n" +
             " COM33: run sudo usermod -aG " + group + " $USER, then log out and in again\n"},
        {"onlyTheOwner", 0755, 0600,
         prefix + "no permission, only the owner \"root\" may read and write the device (group \"" +
             group + "\", mode 0600)\n" +
             " COM33: an administrator can give its group read and write access, for example "
             "with a udev rule\n"},
        // Behind a closed directory nothing tells whether there is a device at all.
        {"closedPortsDirectory", 0700, 0666, ""},
    };
    for (const auto& c : cases) {
        // Both modes are set in each round, so no case depends on the one before it.
        ASSERT_EQ(chmod(ports.path().c_str(), c.directory), 0);
        ASSERT_EQ(chmod(device.c_str(), c.device), 0);
        EXPECT_EQ(OutputAsNobody(NotListedLines), c.lines) << c.label;
    }
    // The directory is still closed (0700) from the last case: the list stays silent there, but
    // asking for this one port gives the reason.
    EXPECT_EQ(OutputAsNobody([] { return PortProbeReason(ProbeComPort(33), kEnglish); }),
              "no permission to reach the device: Permission denied");

    // A serial node whose port the kernel has no UART for is not there at all, whatever opening
    // it says.
    ASSERT_EQ(chmod(ports.path().c_str(), 0755), 0);
    // With 0600 nobody cannot open the device, so the two outcomes below differ only through the
    // "type" file.
    ASSERT_EQ(chmod(device.c_str(), 0600), 0);
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-tty-XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path ttyClass = pattern;
    // The entry name uses "!" where the device name has "/", as sysfs does: /dev/pts/5 becomes
    // "pts!5".
    const std::filesystem::path entry = ttyClass / ("pts!" + device.substr(device.rfind('/') + 1));
    std::filesystem::create_directories(entry);
    std::ofstream(entry / "type") << "0\n";
    // mkdtemp creates the directory with mode 0700, which would keep the child from reading the
    // entry.
    ASSERT_EQ(chmod(ttyClass.c_str(), 0755), 0);
    const auto outcomeAsNobody = [&] {
        return OutputAsNobody(
            [&] { return PortProbeReason(ProbePort(device, ttyClass.string()), kEnglish); });
    };
    EXPECT_EQ(outcomeAsNobody(), "there is no serial hardware behind the device");
    // Opening the stream again truncates the file, so 4 replaces 0 and the permission reason comes
    // back.
    std::ofstream(entry / "type") << "4\n";
    EXPECT_NE(outcomeAsNobody().find("only the owner"), std::string::npos);
    std::filesystem::remove_all(ttyClass);
}

}  // namespace
}  // namespace velmora
