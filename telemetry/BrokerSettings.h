#pragma once

#include <optional>
#include <string>

#include "settings/ConfigFile.h"

namespace velmora {

// Where and how to reach the MQTT broker: a section of the configuration file ([broker] of the
// gateway's, [fleet] of the console's) with the keys host, port, keepalive, username,
// password_file, ca_file, cert_file and key_file. Secrets are never written in the file itself:
// the password is read from password_file, the TLS key from key_file.
struct BrokerSettings {
    std::string host = "localhost";
    // 1883, or 8883 when TLS is on (ca_file given), unless the section sets it.
    int port = 1883;
    int keepalive = 10;  // seconds, 5 to 3600
    std::string username;
    std::string passwordFile;
    std::string caFile;    // TLS on when given: the broker's certificate authority (PEM)
    std::string certFile;  // with keyFile: this client's certificate for TLS (PEM)
    std::string keyFile;

    bool Tls() const { return !caFile.empty(); }
    // "host:port", for messages.
    std::string Address() const;
};

// The settings of `section` (nullptr: every default). Returns nothing and fills `error` with a
// message that names the key and its line for a value that cannot be used: a port outside 1 to
// 65535, a keepalive outside 5 to 3600, a password file without a username, a certificate
// without its key or TLS files without ca_file, an unknown key.
std::optional<BrokerSettings> ReadBrokerSettings(const ConfigFile::Section* section,
                                                 std::string& error);

// The password from the first line of `path` (its line end taken off). Returns nothing and fills
// `error` when the file cannot be read or its first line is empty; the message names the file,
// never its content.
std::optional<std::string> ReadPasswordFile(const std::string& path, std::string& error);

}  // namespace velmora
