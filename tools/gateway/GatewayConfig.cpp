/*
 * Turns the gateway's configuration file and command line into checked settings. ReadGatewayConfig
 * loads the file, reads the broker section, then walks the sections in order: SiteName picks out
 * the site sections and ReadSite checks their entries. The first fault ends the reading with an
 * empty result and a message in `error`, so the caller gets a complete configuration or none.
 * ParseGatewayOptions works apart from this and supplies the path and the language.
 */
#include "tools/gateway/GatewayConfig.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "resources/Blanks.h"
#include "serial/ComPorts.h"
#include "serial/LineSettings.h"
#include "serial/RemotePorts.h"
#include "settings/ConfigFile.h"
#include "telemetry/Topics.h"
#include "tools/cli/ToolCommandLine.h"

namespace velmora {
namespace {

constexpr std::string_view kSitePrefix = "site";
// Limits of `rate` in publishes a second, both included. The message in ReadSite repeats them as
// text and must change with them.
constexpr double kLowestRate = 0.1;
constexpr double kHighestRate = 50.0;

// "site NAME" gives NAME; nothing for any other section.
std::optional<std::string> SiteName(const std::string& section) {
    // The prefix matches in any case and must be followed by a blank: "SITE north" gives "north",
    // while "sites" and a bare "site" give nothing and are then reported as unknown sections.
    if (section.size() <= kSitePrefix.size() ||
        !EqualsIgnoringCase(std::string_view(section).substr(0, kSitePrefix.size()), kSitePrefix) ||
        (section[kSitePrefix.size()] != ' ' && section[kSitePrefix.size()] != '\t')) {
        return std::nullopt;
    }
    return std::string(TrimBlanks(std::string_view(section).substr(kSitePrefix.size())));
}

std::optional<double> Rate(const std::string& text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number, so "5x" fails on the end check. The lower limit is written
    // as a negated comparison to refuse "nan" too, which from_chars accepts and for which both
    // `value < kLowestRate` and `value > kHighestRate` would be false.
    if (error != std::errc() || end != text.data() + text.size() || !(value >= kLowestRate) ||
        value > kHighestRate) {
        return std::nullopt;
    }
    return value;
}

// Builds one site from its section. Keys that are not given keep the defaults of SiteConfig; only
// the port is required. On failure `error` holds the full message, with file, section and line, so
// the caller passes it on unchanged.
std::optional<SiteConfig> ReadSite(const ConfigFile::Section& section, std::string name,
                                   const std::string& file, std::string& error) {
    SiteConfig site;
    site.name = std::move(name);
    const std::string at = file + ": [" + section.name + "]";
    // The name becomes one level of topics such as velmora/<site>/state, where a '/' would add a
    // level and '+' and '#' are MQTT wildcards.
    if (!IsValidSiteName(site.name)) {
        error = at + " line " + std::to_string(section.line) +
                ": a site name must be one topic level: no blanks, '/', '+' or '#', at most 64 "
                "bytes";
        return std::nullopt;
    }
    // A flag of its own, so that the check after the loop does not depend on the starting value of
    // portNumber.
    bool portGiven = false;
    for (const ConfigFile::Entry& entry : section.entries) {
        const std::string where = at + " line " + std::to_string(entry.line) + ": ";
        // Keys match in any case. If the entries hold a key twice, the later value replaces the
        // earlier one.
        if (EqualsIgnoringCase(entry.key, "port")) {
            const std::optional<unsigned> number = ComPortNumber(entry.value);
            if (!number) {
                error = where + "port takes a name COM1 to COM255, not '" + entry.value + "'";
                return std::nullopt;
            }
            site.portNumber = *number;
            portGiven = true;
        } else if (EqualsIgnoringCase(entry.key, "commands")) {
            const std::optional<bool> on = ConfigFile::ParseSwitch(entry.value);
            if (!on) {
                error = where + "commands takes on or off, not '" + entry.value + "'";
                return std::nullopt;
            }
            site.commands = *on;
        } else if (EqualsIgnoringCase(entry.key, "rate")) {
            const std::optional<double> rate = Rate(entry.value);
            if (!rate) {
                error =
                    where + "rate takes 0.1 to 50 publishes a second, not '" + entry.value + "'";
                return std::nullopt;
            }
            site.rate = *rate;
        } else if (EqualsIgnoringCase(entry.key, "baud")) {
            const std::optional<unsigned> baud = ProductBaudRate(entry.value);
            if (!baud) {
                error = where + "baud takes 9600 or 115200, not '" + entry.value + "'";
                return std::nullopt;
            }
            site.baudRate = *baud;
        } else if (EqualsIgnoringCase(entry.key, "catalogue")) {
            // Taken as written; unlike the other keys, its value is not checked here.
            site.catalogue = entry.value;
        } else {
            // An unknown key is an error rather than skipped, so a misspelt "comands = on" is
            // reported instead of quietly leaving the default in force.
            error = where + "unknown key '" + entry.key + "'";
            return std::nullopt;
        }
    }
    if (!portGiven) {
        // With no port entry to point at, the message gives the line of the section.
        error = at + " line " + std::to_string(section.line) + ": no port = COM<n>";
        return std::nullopt;
    }
    return site;
}

}  // namespace

std::optional<GatewayConfig> ReadGatewayConfig(const std::string& path, std::string& error) {
    const ConfigFile::Loaded loaded = ConfigFile::Load(path);
    // The error is an errno value, 0 when the file was loaded.
    if (loaded.error != 0) {
        error = "cannot read " + path + ": " + std::strerror(loaded.error);
        return std::nullopt;
    }
    GatewayConfig config;
    std::string brokerError;
    // Read before the sites, so when both have faults, the broker's is the one reported.
    const std::optional<BrokerSettings> broker =
        ReadBrokerSettings(loaded.file.Find("broker"), brokerError);
    if (!broker) {
        error = path + ": " + brokerError;
        return std::nullopt;
    }
    config.broker = *broker;
    for (const ConfigFile::Section& section : loaded.file.Sections()) {
        std::optional<std::string> name = SiteName(section.name);
        if (!name) {
            // [ports] maps COM names to remote ports, read by LoadRemotePorts as in the console.
            if (!EqualsIgnoringCase(section.name, "broker") &&
                !EqualsIgnoringCase(section.name, RemotePorts::kSection)) {
                error = path + ": [" + section.name + "] line " + std::to_string(section.line) +
                        ": unknown section (the gateway reads [broker], [ports] and [site NAME])";
                return std::nullopt;
            }
            // [broker] has been read above, so both known sections are passed over here.
            continue;
        }
        std::optional<SiteConfig> site = ReadSite(section, std::move(*name), path, error);
        if (!site) {
            return std::nullopt;
        }
        // Comparing with the sites accepted so far is enough to cover each pair, as later sites
        // are checked in their turn. Names are compared exactly, as MQTT topics are
        // case-sensitive: "North" and "north" are two sites.
        for (const SiteConfig& other : config.sites) {
            if (other.name == site->name) {
                error = path + ": [" + section.name + "] line " + std::to_string(section.line) +
                        ": site '" + site->name + "' is given twice";
                return std::nullopt;
            }
            // Compares the parsed port numbers, not the text of the entries.
            if (other.portNumber == site->portNumber) {
                error = path + ": [" + section.name + "] line " + std::to_string(section.line) +
                        ": " + ComPortName(site->portNumber) + " is already served by site '" +
                        other.name + "'";
                return std::nullopt;
            }
        }
        config.sites.push_back(std::move(*site));
    }
    // A file with only [broker] and [ports] is well formed but refused, since the gateway would
    // run with no link.
    if (config.sites.empty()) {
        error = path + ": no [site NAME] section: nothing to serve";
        return std::nullopt;
    }
    return config;
}

CommandLineResult ParseGatewayOptions(std::span<const char* const> arguments,
                                      Language defaultLanguage, GatewayOptions& options) {
    // Clears what the caller's struct held before. The default language must follow this reset,
    // and come before Parse, so that --lang can replace it.
    options = GatewayOptions{};
    options.language = defaultLanguage;
    ToolCommandLine commandLine({
        .program = "velmora-gateway",
        .usage = {"[--config PATH] [--lang en|zh]"},
        .description =
            "Serves Velmora antenna controllers on serial ports and publishes each one, as a\n"
            "site, to an MQTT broker: velmora/<site>/state (retained JSON, on change, at most\n"
            "'rate' a second), velmora/<site>/event (every alarm-log line) and\n"
            "velmora/<site>/availability (online, link-lost, and offline through the will).\n"
            "Where a site enables them, it takes commands on velmora/<site>/command and\n"
            "answers on velmora/<site>/command/result. It runs until SIGTERM or SIGINT, and\n"
            "publishes offline for every site before it ends.\n"
            "\n"
            "The configuration file holds [broker] (host, port, keepalive, username,\n"
            "password_file, ca_file, cert_file, key_file) and one [site NAME] an antenna\n"
            "(port = COM<n>, baud, commands = off|on, rate, catalogue). Secrets are file\n"
            "paths only.\n",
        .exitCodes = {{"0", "ended by SIGTERM or SIGINT"},
                      {"1", "the configuration cannot be used"},
                      {"2", "a wrong command line"}},
        .environment = {{"LC_ALL, LC_MESSAGES, LANG",
                         "the first one set chooses the default language\nof the texts: "
                         "Chinese for zh_CN, English for every\nother"},
                        {"VELMORA_PORTS_DIR",
                         "a directory whose entries COM<n> are the whole\n"
                         "port mapping (instead of the fixed device blocks)"}},
    });
    CLI::App& app = commandLine.app();
    // Bound by reference: Parse writes straight into the caller's `options`. Without --config the
    // path keeps its value from the reset.
    app.add_option("--config", options.configPath,
                   "the configuration file (default:\n" + std::string(kDefaultGatewayConfig) + ")")
        ->type_name("PATH");
    app.add_option_function<std::string>(
           "--lang",
           [&options](const std::string& value) {
               // The check below runs before this, so any value other than "zh" is "en" here.
               options.language = value == "zh" ? Language::Chinese : Language::English;
           },
           "language of the texts (default: from the locale)")
        ->type_name("en|zh")
        ->check(ToolCommandLine::Check([](const std::string& value) -> std::string {
            // An empty text means the value is accepted; any other text is the error shown.
            return value == "en" || value == "zh" ? ""
                                                  : "--lang takes en or zh, not '" + value + "'";
        }));
    return commandLine.Parse(arguments);
}

}  // namespace velmora
