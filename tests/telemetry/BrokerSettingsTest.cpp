/*
 * Checks how the [broker] section of a configuration becomes connection settings, and how the
 * password is taken from a separate file. The section tests go through Read, which parses a small
 * text and passes its section on; refusals are judged by fragments of the error text. The password
 * test works on real files in a temporary directory.
 */
#include "telemetry/BrokerSettings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace velmora {
namespace {

std::optional<BrokerSettings> Read(const std::string& body, std::string& error) {
    const ConfigFile file = ConfigFile::Parse("[broker]\n" + body);
    return ReadBrokerSettings(file.Find("broker"), error);
}

TEST(BrokerSettingsTest, DefaultsAndTlsPort) {
    std::string error;
    // A null section stands for a configuration without [broker] and gives the defaults, not an
    // error.
    std::optional<BrokerSettings> settings = ReadBrokerSettings(nullptr, error);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->Address(), "localhost:1883");
    EXPECT_EQ(settings->keepalive, 10);

    // ca_file alone turns TLS on, and with no port given the default moves from 1883 to 8883.
    settings = Read("host = broker.example\nca_file = /etc/ssl/ca.pem\nkeepalive = 30\n", error);
    ASSERT_TRUE(settings) << error;
    EXPECT_TRUE(settings->Tls());
    EXPECT_EQ(settings->Address(), "broker.example:8883");
    EXPECT_EQ(settings->keepalive, 30);

    // An explicit port wins over the TLS default.
    settings = Read("ca_file = ca.pem\nport = 9000\nusername = gw\npassword_file = /p\n", error);
    ASSERT_TRUE(settings) << error;
    EXPECT_EQ(settings->port, 9000);
}

TEST(BrokerSettingsTest, UnusableValuesAreRefusedWithTheirLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"port = 0\n", "line 2: port takes 1 to 65535"},
        {"port = 1883x\n", "port takes"},
        {"keepalive = 2\n", "keepalive takes 5 to 3600"},
        {"password = secret\n", "password_file"},
        {"password_file = /p\n", "password_file needs a username"},
        {"ca_file = ca.pem\ncert_file = c.pem\n", "cert_file and key_file go together"},
        {"cert_file = c.pem\nkey_file = k.pem\n", "need ca_file"},
        {"hots = x\n", "unknown key 'hots'"},
        {"host =\n", "host is empty"},
    };
    for (const auto& [body, message] : cases) {
        // Fresh for each case, so a message left by an earlier one cannot satisfy the search.
        std::string error;
        EXPECT_FALSE(Read(body, error)) << body;
        EXPECT_NE(error.find(message), std::string::npos) << body << ": " << error;
        // A refused password key must not have its value echoed in the error.
        EXPECT_EQ(error.find("secret"), std::string::npos) << error;
    }
}

TEST(BrokerSettingsTest, ThePasswordIsTheFirstLineOfItsFile) {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-password-XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path dir = pattern;
    // Binary mode keeps the \r\n as written; the expected result has neither character. The
    // temporary stream closes at the end of the statement, so the bytes are on file before they
    // are read.
    std::ofstream(dir / "good", std::ios::binary) << "s3cret word\r\nsecond line\n";
    std::ofstream(dir / "empty", std::ios::binary) << "\n";
    std::string error;
    EXPECT_EQ(ReadPasswordFile(dir / "good", error), "s3cret word");
    EXPECT_FALSE(ReadPasswordFile(dir / "empty", error));
    EXPECT_FALSE(ReadPasswordFile(dir / "missing", error));
    EXPECT_NE(error.find("missing"), std::string::npos);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace velmora
