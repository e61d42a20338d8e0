#pragma once

#include <cstdint>
#include <vector>

#include "protocol/StatusFrame.h"
#include "tools/antsim/AntennaController.h"

namespace velmora::antsim {

// Decides which periodic reports are due at each tick of simulated time. The moving quantities
// go out `rate` times a second, the settings and targets a quarter as often, and the link states
// and pitch readings, which the console writes into its alarm log, once every kHeartbeatSeconds
// (and again shortly after a console opens the line, see RequestHeartbeat).
class ReportScheduler {
public:
    static constexpr double kHeartbeatSeconds = 30.0;
    static constexpr double kFirstHeartbeatSeconds = 1.0;
    static constexpr int kSlowDivider = 4;

    // `rateHz` is above 0; `tickSeconds` the length of one tick.
    ReportScheduler(double rateHz, double tickSeconds);

    // Appends the reports due at `tick` (1 for the first tick) to `out`.
    void Append(std::int64_t tick, const AntennaController& controller,
                std::vector<StatusFrame>& out);
    // Sends the heartbeat reports at `tick` or the first tick after it.
    void RequestHeartbeat(std::int64_t tick) { heartbeatAt_ = tick; }

private:
    std::int64_t fastPeriod_;
    std::int64_t slowPeriod_;
    std::int64_t heartbeatPeriod_;
    std::int64_t heartbeatAt_;
};

}  // namespace velmora::antsim
