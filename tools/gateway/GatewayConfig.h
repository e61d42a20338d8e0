#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "resources/StringTable.h"
#include "telemetry/BrokerSettings.h"
#include "tools/cli/CommandLineResult.h"

namespace velmora {

// One antenna the gateway serves: section [site NAME].
struct SiteConfig {
    std::string name;          // the site's topic level, velmora/<name>/...
    unsigned portNumber = 0;   // port = COM<n>
    unsigned baudRate = 9600;  // baud = 9600|115200, the controller's line speed
    bool commands = false;     // commands = off|on
    double rate = 5.0;         // rate = states published per second at most, 0.1 to 50
    std::string catalogue;     // catalogue = PATH of a satinfo.ini: satellite names and searches
};

struct GatewayConfig {
    BrokerSettings broker;
    std::vector<SiteConfig> sites;
};

inline constexpr char kDefaultGatewayConfig[] = "/etc/velmora/gateway.conf";

// Reads the gateway's configuration: [broker] (see BrokerSettings) and one [site NAME] a site.
// Returns nothing and fills `error` (naming the file, the section and the line) for a file that
// cannot be read, no site, a site name that cannot be a topic level or is given twice, a port
// served twice, or a key or value that cannot be used.
std::optional<GatewayConfig> ReadGatewayConfig(const std::string& path, std::string& error);

// The command line: velmora-gateway [--config PATH] [--lang en|zh].
struct GatewayOptions {
    std::string configPath = kDefaultGatewayConfig;
    Language language = Language::English;
};
CommandLineResult ParseGatewayOptions(std::span<const char* const> arguments,
                                      Language defaultLanguage, GatewayOptions& options);

}  // namespace velmora
