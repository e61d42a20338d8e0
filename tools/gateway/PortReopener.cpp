/*
 * Decides when a lost port is tried again, in one of three ways: directory events, a fixed period,
 * or a growing backoff for a remote port. ShouldTry plans the next try before the current one
 * runs, and TryFailed moves a remote plan to that try's end.
 */
#include "tools/gateway/PortReopener.h"

#include "serial/LinkSupervisor.h"
#include "serial/RemotePorts.h"

namespace velmora {

void PortReopener::Wait(unsigned portNumber, Clock::time_point now) {
    portNumber_ = portNumber;
    waiting_ = true;
    remote_ = InstalledRemotePort(portNumber).has_value();
    attempts_ = 0;
    watching_ = !remote_ && watcher_.Watch(portNumber);
    nextTry_ = now + (remote_ ? LinkSupervisor::Backoff(0) : kRetryPeriod);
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
    if (remote_) {
        // Wait planned with Backoff(0), so the first try plans with Backoff(1); TryFailed reuses
        // the count without raising it.
        nextTry_ = now + LinkSupervisor::Backoff(++attempts_);
        return true;
    }
    // The directory may have appeared meanwhile: watch it from now on.
    watching_ = watcher_.Watch(portNumber_);
    nextTry_ = now + kRetryPeriod;
    return true;
}

void PortReopener::TryFailed(Clock::time_point now) {
    if (waiting_ && remote_) {
        nextTry_ = now + LinkSupervisor::Backoff(attempts_);
    }
}

}  // namespace velmora
