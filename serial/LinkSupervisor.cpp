#include "serial/LinkSupervisor.h"

#include <algorithm>
#include <utility>

#include "serial/RemotePorts.h"
#include "serial/SerialPort.h"

namespace velmora {

namespace {

constexpr std::chrono::seconds kFirstBackoff(1);
constexpr std::chrono::seconds kLongestBackoff(30);

}  // namespace

LinkSupervisor::LinkSupervisor(SerialPort& port, SerialPortOwner& owner, Hooks hooks)
    : port_(port), owner_(owner), hooks_(std::move(hooks)) {}

std::chrono::seconds LinkSupervisor::Backoff(unsigned attempt) {
    // Doubling stops long before the shift could overflow.
    const unsigned doublings = std::min(attempt, 8u);
    return std::min(kFirstBackoff * (1u << doublings), kLongestBackoff);
}

void LinkSupervisor::OnDeviceLost() {
    if (!port_.IsDeviceLost()) {
        return;
    }
    Cancel();
    portNumber_ = port_.PortNumber();
    line_ = port_.Line();
    port_.Close();
    if (hooks_.closed) {
        hooks_.closed();
    }
    if (InstalledRemotePort(portNumber_)) {
        waiting_ = Waiting::Server;
        attempts_ = 0;
        due_ = Clock::now() + Backoff(0);
        return;
    }
    // Without a watch the port stays closed and the operator opens it again by hand.
    if (!watcher_.Watch(portNumber_)) {
        return;
    }
    waiting_ = Waiting::Device;
    // The device may have come back before the watch began.
    TryReopen();
}

void LinkSupervisor::Cancel() {
    ++generation_;
    waiting_ = Waiting::None;
    due_.reset();
    watcher_.Stop();
}

bool LinkSupervisor::IsWaiting() const {
    return waiting_ != Waiting::None;
}

void LinkSupervisor::OnDescriptorReady() {
    if (waiting_ == Waiting::Device && watcher_.TakeEvents()) {
        TryReopen();
    }
}

void LinkSupervisor::OnDue() {
    if (waiting_ != Waiting::Server || !due_ || Clock::now() < *due_) {
        return;
    }
    due_.reset();
    const unsigned generation = generation_;
    if (TryReopen() || generation != generation_) {
        return;
    }
    due_ = Clock::now() + Backoff(++attempts_);
}

bool LinkSupervisor::TryReopen() {
    if (port_.IsOpen()) {
        Cancel();
        return true;
    }
    const unsigned generation = generation_;
    // A device that is not usable yet (udev has not given it its rights, or the name points
    // nowhere) is tried again at its next change; a server that does not answer, at the next
    // attempt. Reconnections do not report each failure: the red line has said the link is lost.
    if (!port_.Open(&owner_, portNumber_, line_, ConnectFailures::Quiet)) {
        return false;
    }
    // The waiting was ended while the attempt connected: the port is not taken from the operator.
    if (generation != generation_) {
        port_.Close();
        return true;
    }
    if (!port_.StartMonitor()) {
        port_.Close();
        return false;
    }
    Cancel();
    if (hooks_.reopened) {
        hooks_.reopened();
    }
    return true;
}

}  // namespace velmora
