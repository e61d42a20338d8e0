#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/antsim/AntennaController.h"
#include "tools/antsim/FaultPlan.h"
#include "tools/cli/CommandLineResult.h"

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

    static constexpr int kBaudRates[] = {1200,  2400,  4800,   9600,  19200,
                                         38400, 57600, 115200, 230400};

    // Parses the arguments after the program name into `options`, which hold a meaningful value
    // only when the result says Run. The ports directory comes from VELMORA_PORTS_DIR when
    // --ports-dir is not given.
    static CommandLineResult Parse(std::span<const char* const> arguments,
                                   SimulatorOptions& options);
};

}  // namespace velmora::antsim
