#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/antsim/AntennaController.h"
#include "tools/antsim/FaultPlan.h"

namespace velmora::antsim {

// The command line of velmora-antsim.
struct SimulatorOptions {
    std::string portsDir;  // Where COM<n> is published; from VELMORA_PORTS_DIR by default.
    unsigned com = 1;      // 1 to 255.
    std::string device;    // A real serial device instead of a pseudo-terminal; empty: pty.
    int baud = 9600;       // One of the rates in kBaudRates.
    double rate = 4.0;     // Fast reports per second, above 0 and at most 50.
    std::uint32_t seed = 1;
    int speed = 1;  // Simulated seconds per real second, 1 to 100.
    FaultPlan faults;
    double garbage = 0.0;     // 0 to 1.
    std::string logCommands;  // JSON lines file; empty: no log.
    Site site;
    bool help = false;

    static constexpr int kBaudRates[] = {1200,  2400,  4800,   9600,  19200,
                                         38400, 57600, 115200, 230400};

    // Parses argv (without argv[0]); `portsDirDefault` is the value of VELMORA_PORTS_DIR (or
    // empty). On an error returns nothing and sets `error` to a one-line message.
    static std::optional<SimulatorOptions> Parse(const std::vector<std::string>& arguments,
                                                 const std::string& portsDirDefault,
                                                 std::string& error);
    // The text of --help.
    static std::string Usage();
};

}  // namespace velmora::antsim
