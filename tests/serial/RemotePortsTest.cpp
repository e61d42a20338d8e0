/*
 * Checks how a config file's [ports] section becomes a table of COM numbers mapped to network
 * endpoints, and how that table affects port listing and device lookup. The first test parses text
 * held in memory and inspects the table and the problem list directly. The others go through the
 * installed table, which is state shared by the whole process: whatever is installed last is what
 * lookups see. Both therefore finish by installing an empty table, so that no mapping reaches a
 * later test.
 */
#include "serial/RemotePorts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "serial/ComPorts.h"
#include "settings/ConfigFile.h"
#include "tests/serial/ScriptedServer.h"
#include "tests/support/FakeAntennaPort.h"

namespace velmora {
namespace {

using testing::FakeAntennaPort;
using testing::PortsDirectory;

TEST(RemotePortsTest, GoodMappingsAreTakenAndEachBadEntryIsOneLineNamingIt) {
    const ConfigFile config = ConfigFile::Parse(
        "[maintenance]\n"
        "COM1 = rfc2217://not.a.port.section:1\n"
        "[ports]\n"
        "COM3 = rfc2217://site-a.example:4001\n"  // line 4
        "com4 = socket://10.0.0.5:4002\n"
        "COM5 = rfc2217://[::1]:4003\n"
        "COM6 = telnet://site-b.example:23\n"
        "COM7 = rfc2217://site-c.example\n"
        "COM8 = rfc2217://site-c.example:0\n"  // line 9
        "COM9 = socket://site-c.example:65536\n"
        "COM256 = socket://site-d.example:4000\n"
        "LPT1 = socket://site-d.example:4000\n"
        "COM3 = socket://site-e.example:4000\n"
        "COM10 = rfc2217://:4001\n"  // line 14
        "COM11 = socket://site-f.example:40a\n"
        "COM12 = site-g.example:4001\n"
        "COM13 = socket://::1:4001\n");
    std::vector<std::string> problems;
    const RemotePorts ports = RemotePorts::FromConfig(config, problems);

    std::vector<std::string> taken;
    for (const auto& [number, endpoint] : ports.All()) {
        taken.push_back(ComPortName(number) + " " + endpoint.Url());
    }
    EXPECT_EQ(taken, (std::vector<std::string>{"COM3 rfc2217://site-a.example:4001",
                                               "COM4 socket://10.0.0.5:4002",
                                               "COM5 rfc2217://[::1]:4003"}));
    // Comparing the whole vector pins the file order and one message per bad entry; an extra
    // complaint fails as surely as a missing one.
    EXPECT_EQ(problems,
              (std::vector<std::string>{
                  "line 7: [ports] COM6: \"telnet://site-b.example:23\": unknown scheme \"telnet\" "
                  "(use rfc2217:// or socket://); left out",
                  "line 8: [ports] COM7: \"rfc2217://site-c.example\": no port after the host; "
                  "left out",
                  "line 9: [ports] COM8: \"rfc2217://site-c.example:0\": the port 0 is outside 1 "
                  "to 65535; left out",
                  "line 10: [ports] COM9: \"socket://site-c.example:65536\": the port 65536 is "
                  "outside 1 to 65535; left out",
                  "line 11: [ports] COM256: not a port name (COM1 to COM255); left out",
                  "line 12: [ports] LPT1: not a port name (COM1 to COM255); left out",
                  "line 13: [ports] COM3: already mapped on line 4; left out",
                  "line 14: [ports] COM10: \"rfc2217://:4001\": no host; left out",
                  "line 15: [ports] COM11: \"socket://site-f.example:40a\": the port \"40a\" is "
                  "not a number; left out",
                  "line 16: [ports] COM12: \"site-g.example:4001\": not a URL (use "
                  "rfc2217://HOST:PORT or socket://HOST:PORT); left out",
                  "line 17: [ports] COM13: \"socket://::1:4001\": an IPv6 address must be written "
                  "in brackets; left out",
              }));
}

TEST(RemotePortsTest, LoadingTellsEachBadEntryOnStandardErrorAndInstallsTheRest) {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-remote-XXXXXX");
    // mkdtemp rewrites the X characters in place, so the path may be copied into dir only after
    // this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path dir = pattern;
    const std::string config = dir / "velmora.conf";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(config) << "[ports]\nCOM20 = socket://127.0.0.1:4100\nCOM21 = ftp://x:1\n";
    const std::string errors = dir / "stderr";

    // Text already buffered must go to the real standard error, not into the capture file.
    std::fflush(stderr);
    const int saved = dup(2);
    const int file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Descriptor 2 now refers to the capture file on its own, so the first descriptor can be
    // closed.
    dup2(file, 2);
    close(file);
    LoadRemotePorts(config, "velmora");
    LoadRemotePorts((dir / "absent.conf").string(), "velmora");
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);

    std::ifstream in(errors);
    const std::string told((std::istreambuf_iterator<char>(in)), {});
    // The absent file is no mistake and says nothing; it maps nothing either.
    EXPECT_EQ(told, "velmora: " + config +
                        ": line 3: [ports] COM21: \"ftp://x:1\": unknown scheme \"ftp\" (use "
                        "rfc2217:// or socket://); left out\n");
    // COM20 was valid in the first load, but loading the absent file afterwards replaced that
    // table with an empty one.
    EXPECT_FALSE(InstalledRemotePort(20));
    LoadRemotePorts(config, "velmora-test");
    ASSERT_TRUE(InstalledRemotePort(20));
    EXPECT_EQ(InstalledRemotePort(20)->Url(), "socket://127.0.0.1:4100");
    InstallRemotePorts({});
    std::filesystem::remove_all(dir);
}

TEST(RemotePortsTest, AMappedNameIsListedWithoutConnectingAndHidesTheLocalDevice) {
    PortsDirectory ports;
    FakeAntennaPort local2(ports, 2);
    FakeAntennaPort local9(ports, 9);
    testing::ScriptedServer server([](testing::ServerConnection&) {});
    RemotePorts remote;
    remote.Add(9, *ParseRemoteUrl(server.Url()));
    remote.Add(30, *ParseRemoteUrl(server.Url()));
    InstallRemotePorts(remote);

    // Names are ordered as text, so COM30 precedes COM9. COM9 is both local and mapped, yet
    // appears once.
    EXPECT_EQ(ProbeComPorts(), (std::vector<std::string>{"COM2", "COM30", "COM9"}));
    EXPECT_FALSE(ComPortDevice(9));
    EXPECT_EQ(ComPortDevice(2), (ports.path() / "COM2").string());
    EXPECT_EQ(server.Accepted(), 0);
    InstallRemotePorts({});
}

}  // namespace
}  // namespace velmora
