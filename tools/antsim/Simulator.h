#pragma once

#include <memory>
#include <string>

#include "tools/antsim/SimulatorOptions.h"

namespace velmora::antsim {

// The simulator's run: opens and publishes the line, then one poll loop serves the line, the
// clock and the stop signals until SIGINT, SIGTERM or SIGHUP arrives, and withdraws the port.
// The clock advances the controller by whole ticks: `speed` simulated ticks per real tick, so
// simulated time never depends on how late a wake-up came.
class Simulator {
public:
    explicit Simulator(SimulatorOptions options);
    ~Simulator();

    // Runs until stopped. Returns the process exit status (0 after a stop signal). The first line
    // on standard output, written once the port is published, is "COM<n> <device>".
    // SIGINT, SIGTERM and SIGHUP must already be blocked in the calling thread (see main).
    int Run();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace velmora::antsim
