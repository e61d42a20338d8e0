#include "tools/antsim/ReportScheduler.h"

#include <algorithm>
#include <cmath>

namespace velmora::antsim {

ReportScheduler::ReportScheduler(double rateHz, double tickSeconds)
    : fastPeriod_(std::max<std::int64_t>(1, std::llround(1.0 / (rateHz * tickSeconds)))),
      slowPeriod_(fastPeriod_ * kSlowDivider),
      heartbeatPeriod_(std::llround(kHeartbeatSeconds / tickSeconds)),
      heartbeatAt_(std::llround(kFirstHeartbeatSeconds / tickSeconds)) {}

void ReportScheduler::Append(std::int64_t tick, const AntennaController& controller,
                             std::vector<StatusFrame>& out) {
    if (tick % fastPeriod_ == 0) {
        controller.AppendFastReports(out);
    }
    // Half a fast period later, so that the two groups do not crowd the line at the same moment.
    if ((tick + fastPeriod_ / 2) % slowPeriod_ == 0) {
        controller.AppendSlowReports(out);
    }
    if (tick >= heartbeatAt_) {
        controller.AppendHeartbeatReports(out);
        heartbeatAt_ = tick + heartbeatPeriod_;
    }
}

}  // namespace velmora::antsim
