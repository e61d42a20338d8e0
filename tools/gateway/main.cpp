// velmora-gateway: serves antenna controllers on serial ports and publishes each one to an MQTT
// broker. Exit status: 0 after SIGTERM or SIGINT, 1 when the configuration cannot be used, 2 for
// a wrong command line.
#include <iostream>
#include <span>

#include "resources/StringTable.h"
#include "tools/gateway/Gateway.h"
#include "tools/gateway/GatewayConfig.h"

int main(int argc, char** argv) {
    using namespace velmora;
    GatewayOptions options;
    const CommandLineResult parsed = ParseGatewayOptions(
        std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)),
        LanguageFromEnvironment(), options);
    if (const std::optional<int> status = FinishCommandLine(parsed, "velmora-gateway")) {
        return *status;
    }
    std::string error;
    std::optional<GatewayConfig> config = ReadGatewayConfig(options.configPath, error);
    if (!config) {
        std::cerr << "velmora-gateway: " << error << "\n";
        return kGatewayCannotStart;
    }
    StringTable::Load(options.language);
    Gateway gateway(std::move(*config), StringTable::Loaded());
    return gateway.Run();
}
