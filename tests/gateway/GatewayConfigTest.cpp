/*
 * Checks how gateway configuration text becomes a GatewayConfig or an error message. The fixture
 * gives every test its own temporary directory; Read writes the text there as gateway.conf and
 * passes the path to ReadGatewayConfig, so real file reading is exercised too. The tests cover
 * defaults and overrides, refusals with their messages, and the examples in the README and the
 * packaged configuration, which are read from the source tree at VELMORA_SOURCE_DIR.
 */
#include "tools/gateway/GatewayConfig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "serial/RemotePorts.h"
#include "settings/ConfigFile.h"

namespace velmora {
namespace {

class GatewayConfigTest : public ::testing::Test {
protected:
    GatewayConfigTest() {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string, and it holds the final directory name only after the call succeeds.
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-gwconf-XXXXXX");
        if (mkdtemp(pattern.data()) != nullptr) {
            dir_ = pattern;
        }
    }
    ~GatewayConfigTest() override { std::filesystem::remove_all(dir_); }

    std::optional<GatewayConfig> Read(const std::string& text, std::string& error) {
        const std::string path = (dir_ / "gateway.conf").string();
        // The stream is a temporary, destroyed at the end of this statement; that flushes and
        // closes the file before ReadGatewayConfig opens it. A second call in the same test
        // overwrites the first text.
        std::ofstream(path) << text;
        return ReadGatewayConfig(path, error);
    }

    std::filesystem::path dir_;
};

TEST_F(GatewayConfigTest, SitesWithTheirDefaults) {
    std::string error;
    // The first site sets only its port, so its other values show the defaults. The second
    // overrides them, and its "Site" and "com7" show that section word and port name are matched
    // without regard to case.
    const std::optional<GatewayConfig> config = Read(
        "[broker]\nhost = mqtt.local\n\n[site roof]\nport = COM3\n\n"
        "[Site 站点2]\nport = com7\ncommands = on\nrate = 0.5\nbaud = 115200\n"
        "catalogue = /srv/satinfo.ini\n",
        error);
    ASSERT_TRUE(config) << error;
    EXPECT_EQ(config->broker.Address(), "mqtt.local:1883");
    // Fatal on purpose: the indexing below needs both sites. They are expected in file order.
    ASSERT_EQ(config->sites.size(), 2u);
    const SiteConfig& roof = config->sites[0];
    EXPECT_EQ(roof.name, "roof");
    EXPECT_EQ(roof.portNumber, 3u);
    EXPECT_EQ(roof.baudRate, 9600u);
    EXPECT_FALSE(roof.commands);
    EXPECT_EQ(roof.rate, 5.0);
    const SiteConfig& second = config->sites[1];
    EXPECT_EQ(second.name, "站点2");
    EXPECT_EQ(second.portNumber, 7u);
    EXPECT_TRUE(second.commands);
    EXPECT_EQ(second.rate, 0.5);
    EXPECT_EQ(second.baudRate, 115200u);
    EXPECT_EQ(second.catalogue, "/srv/satinfo.ini");
}

TEST_F(GatewayConfigTest, WhatCannotBeServedIsRefusedWithItsPlace) {
    const std::pair<const char*, const char*> cases[] = {
        {"[broker]\n", "no [site NAME] section"},
        {"[site a/b]\nport = COM1\n", "one topic level"},
        {"[site a]\n", "line 1: no port = COM<n>"},
        {"[site a]\nport = COM0\n", "line 2: port takes a name COM1 to COM255"},
        {"[site a]\nport = COM1\n[site a]\nport = COM2\n", "site 'a' is given twice"},
        {"[site a]\nport = COM1\n[site b]\nport = COM1\n", "COM1 is already served by site 'a'"},
        {"[site a]\nport = COM1\nrate = 0\n", "rate takes 0.1 to 50"},
        {"[site a]\nport = COM1\nrate = 51\n", "rate takes"},
        {"[site a]\nport = COM1\nbaud = 4800\n", "baud takes 9600 or 115200"},
        {"[site a]\nport = COM1\ncommands = maybe\n", "commands takes on or off"},
        {"[site a]\nport = COM1\ncolour = red\n", "unknown key 'colour'"},
        {"[sites]\n[site a]\nport = COM1\n", "unknown section"},
        {"[broker]\npassword = x\n[site a]\nport = COM1\n", "password_file"},
    };
    for (const auto& [text, message] : cases) {
        // Fresh for each case, so a message left by an earlier one cannot satisfy the searches
        // below.
        std::string error;
        EXPECT_FALSE(Read(text, error)) << text;
        EXPECT_NE(error.find(message), std::string::npos) << text << "\n" << error;
        EXPECT_NE(error.find("gateway.conf"), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(ReadGatewayConfig((dir_ / "missing.conf").string(), error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

// The fenced blocks of the README that hold `marker`, as a reader would copy them.
std::vector<std::string> ReadmeBlocksWith(const std::string& marker) {
    std::ifstream file(VELMORA_SOURCE_DIR "/README.md");
    std::vector<std::string> blocks;
    std::string block;
    bool inside = false;
    for (std::string line; std::getline(file, line);) {
        if (line.starts_with("```")) {
            // A block is kept only at its closing fence, so one left open at the end of the file
            // is dropped. With no README to read, the result is empty and the callers' size checks
            // fail.
            if (inside && block.find(marker) != std::string::npos) {
                blocks.push_back(block);
            }
            block.clear();
            inside = !inside;
        } else if (inside) {
            // getline strips the newline; it is put back so that the block parses line by line as
            // in the README.
            block += line + "\n";
        }
    }
    return blocks;
}

TEST_F(GatewayConfigTest, TheDocumentedExamplesAreAcceptedAsWritten) {
    const std::vector<std::string> gateway = ReadmeBlocksWith("[site roof]");
    // Exactly one block may hold the marker: a second example with the same section would fail
    // here instead of going unchecked.
    ASSERT_EQ(gateway.size(), 1u);
    std::string error;
    const std::optional<GatewayConfig> fromReadme = Read(gateway.front(), error);
    ASSERT_TRUE(fromReadme) << error;
    EXPECT_EQ(fromReadme->broker.Address(), "mqtt.example.net:8883");
    ASSERT_EQ(fromReadme->sites.size(), 1u);
    EXPECT_EQ(fromReadme->sites[0].rate, 5.0);

    std::ifstream packaged(VELMORA_SOURCE_DIR "/packaging/gateway.conf");
    const std::string example{std::istreambuf_iterator<char>(packaged),
                              std::istreambuf_iterator<char>()};
    // Tells an unreadable or empty packaged file apart from one whose content is refused.
    ASSERT_FALSE(example.empty());
    EXPECT_TRUE(Read(example, error)) << error;

    // The remote ports the console and the gateway share, each mapping taken as written.
    const std::vector<std::string> ports = ReadmeBlocksWith("COM20 = rfc2217://site-a");
    ASSERT_EQ(ports.size(), 1u);
    std::vector<std::string> problems;
    const RemotePorts mapped = RemotePorts::FromConfig(ConfigFile::Parse(ports.front()), problems);
    // The streamed message is evaluated only when the check fails, so front() is never called on
    // an empty vector.
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(mapped.All().size(), 3u);
}

}  // namespace
}  // namespace velmora
