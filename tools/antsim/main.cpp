// velmora-antsim: the antenna controller's side of the serial link, for demos, training and tests.

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

    const char* portsDir = std::getenv("VELMORA_PORTS_DIR");
    std::string error;
    const auto options = SimulatorOptions::Parse(std::vector<std::string>(argv + 1, argv + argc),
                                                 portsDir == nullptr ? "" : portsDir, error);
    if (!options) {
        std::fprintf(stderr, "velmora-antsim: %s\nTry 'velmora-antsim --help'.\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(SimulatorOptions::Usage().c_str(), stdout);
        return 0;
    }
    velmora::antsim::Simulator simulator(*options);
    return simulator.Run();
}
