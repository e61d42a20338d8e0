/*
 * Turns one configuration section into checked broker settings and reads the password from its
 * separate file. ReadBrokerSettings starts from the defaults, overwrites them entry by entry, then
 * checks the rules that span several keys, and gives up at the first problem. ReadPasswordFile is
 * a separate step, so the settings hold the path of the password file and not the password.
 */
#include "telemetry/BrokerSettings.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>

#include "resources/Blanks.h"

namespace velmora {
namespace {

// from_chars reports overflow as an error and takes no leading blank or plus sign. Requiring it to
// stop at the very end also refuses "1883x", which would otherwise read as 1883.
std::optional<int> Number(const std::string& text, int low, int high) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

std::string Where(const ConfigFile::Section& section, const ConfigFile::Entry& entry) {
    return "[" + section.name + "] line " + std::to_string(entry.line) + ": ";
}

}  // namespace

std::string BrokerSettings::Address() const {
    return host + ":" + std::to_string(port);
}

std::optional<BrokerSettings> ReadBrokerSettings(const ConfigFile::Section* section,
                                                 std::string& error) {
    BrokerSettings settings;
    if (section == nullptr) {
        return settings;
    }
    // The value alone cannot tell a written "port = 1883" from the default, and a written port
    // must survive the TLS default below.
    bool portGiven = false;
    // A key given twice takes its last value here, while ConfigFile::Value would return the first.
    for (const ConfigFile::Entry& entry : section->entries) {
        const std::string where = Where(*section, entry);
        if (EqualsIgnoringCase(entry.key, "host")) {
            if (entry.value.empty()) {
                error = where + "host is empty";
                return std::nullopt;
            }
            settings.host = entry.value;
        } else if (EqualsIgnoringCase(entry.key, "port")) {
            const std::optional<int> port = Number(entry.value, 1, 65535);
            if (!port) {
                error = where + "port takes 1 to 65535, not '" + entry.value + "'";
                return std::nullopt;
            }
            settings.port = *port;
            portGiven = true;
        } else if (EqualsIgnoringCase(entry.key, "keepalive")) {
            const std::optional<int> keepalive = Number(entry.value, 5, 3600);
            if (!keepalive) {
                error = where + "keepalive takes 5 to 3600 seconds, not '" + entry.value + "'";
                return std::nullopt;
            }
            settings.keepalive = *keepalive;
        } else if (EqualsIgnoringCase(entry.key, "username")) {
            settings.username = entry.value;
        } else if (EqualsIgnoringCase(entry.key, "password_file")) {
            settings.passwordFile = entry.value;
        } else if (EqualsIgnoringCase(entry.key, "ca_file")) {
            settings.caFile = entry.value;
        } else if (EqualsIgnoringCase(entry.key, "cert_file")) {
            settings.certFile = entry.value;
        } else if (EqualsIgnoringCase(entry.key, "key_file")) {
            settings.keyFile = entry.value;
        } else if (EqualsIgnoringCase(entry.key, "password")) {
            // Unlike the messages for port and keepalive, this one leaves the value out, so the
            // secret does not reach a log.
            error = where +
                    "the password is not written here: put it in a file of its own, "
                    "readable by this program only, and name it with password_file";
            return std::nullopt;
        } else {
            // Refused rather than skipped, so a misspelt key does not silently leave its default
            // in force.
            error = where + "unknown key '" + entry.key + "'";
            return std::nullopt;
        }
    }
    // These rules wait until all entries are read, because the keys may come in any order.
    const std::string where = "[" + section->name + "]: ";
    if (!settings.passwordFile.empty() && settings.username.empty()) {
        error = where + "password_file needs a username";
        return std::nullopt;
    }
    // Unequal emptiness means exactly one of the two was given; both or neither pass.
    if (settings.certFile.empty() != settings.keyFile.empty()) {
        error = where + "cert_file and key_file go together";
        return std::nullopt;
    }
    if (!settings.certFile.empty() && settings.caFile.empty()) {
        error = where + "cert_file and key_file need ca_file (TLS)";
        return std::nullopt;
    }
    // With ca_file and no port, 1883 becomes 8883; with ca_file and "port = 1883", 1883 stays.
    if (!portGiven && settings.Tls()) {
        settings.port = 8883;
    }
    return settings;
}

std::optional<std::string> ReadPasswordFile(const std::string& path, std::string& error) {
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read the password file " + path + ": " +
                std::strerror(errno != 0 ? errno : ENOENT);
        return std::nullopt;
    }
    // getline takes off the line feed and the next step a carriage return, so "abc\r\n" gives
    // "abc". Other blanks stay part of the password, and later lines are not read.
    std::string password;
    std::getline(file, password);
    if (!password.empty() && password.back() == '\r') {
        password.pop_back();
    }
    if (password.empty()) {
        error = "the password file " + path + " holds no password on its first line";
        return std::nullopt;
    }
    return password;
}

}  // namespace velmora
