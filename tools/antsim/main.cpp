// velmora-antsim: the antenna controller's side of the serial link, for demos, training and tests.

#include <signal.h>

#include <optional>
#include <span>
#include <utility>

#include "tools/antsim/Simulator.h"
#include "tools/antsim/SimulatorOptions.h"

int main(int argc, char** argv) {
    using velmora::antsim::SimulatorOptions;

    // The stop signals are taken from a signalfd in the loop, so nothing runs in a handler. They
    // are blocked before anything is published, so no signal can end the process uncleaned.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    SimulatorOptions options;
    const velmora::CommandLineResult parsed = SimulatorOptions::Parse(
        std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)), options);
    if (const std::optional<int> status = velmora::FinishCommandLine(parsed, "velmora-antsim")) {
        return *status;
    }
    velmora::antsim::Simulator simulator(std::move(options));
    return simulator.Run();
}
