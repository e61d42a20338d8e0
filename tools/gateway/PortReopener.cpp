#include "tools/gateway/PortReopener.h"

namespace velmora {

void PortReopener::Wait(unsigned portNumber, Clock::time_point now) {
    portNumber_ = portNumber;
    waiting_ = true;
    watching_ = watcher_.Watch(portNumber);
    nextTry_ = now + kRetryPeriod;
}

void PortReopener::Stop() {
    waiting_ = false;
    watching_ = false;
    watcher_.Stop();
}

std::optional<PortReopener::Clock::time_point> PortReopener::NextTry() const {
    if (!waiting_ || watching_) {
        return std::nullopt;
    }
    return nextTry_;
}

bool PortReopener::ShouldTry(Clock::time_point now) {
    if (!waiting_) {
        return false;
    }
    if (watching_) {
        return watcher_.TakeEvents();
    }
    if (now < nextTry_) {
        return false;
    }
    // The directory may have appeared meanwhile: watch it from now on.
    watching_ = watcher_.Watch(portNumber_);
    nextTry_ = now + kRetryPeriod;
    return true;
}

}  // namespace velmora
