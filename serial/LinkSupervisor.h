#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "serial/ComPortWatcher.h"
#include "serial/LineSettings.h"

namespace velmora {

class SerialPort;
class SerialPortOwner;

// Keeps a link when its device or connection goes and comes back. Once the port has reported its
// device gone, it is closed; then
//   - a local device is waited for: as soon as it appears again under the same COM name (inotify
//     on its directory), the port is opened again;
//   - a remote port is connected to again, first after 1 s, then after 2, 4, 8, 16 and 30 s, and
//     every 30 s from then on, until it succeeds;
// each time with the same line settings and a restarted monitor. An open or close by hand ends
// the waiting (Cancel).
//
// Plain C++ without a loop of its own: its driver waits for Descriptor() to become readable and
// for the time Due(), whichever it has, calling OnDescriptorReady or OnDue; nothing else wakes it,
// so nothing runs between two attempts. Descriptor and Due may change with every call, so the
// driver looks at them again after each. The console drives it from Qt (LinkKeeper). One thread,
// the port owner's, makes every call; a reopening attempt runs SerialPort::Open, which serves the
// owner's events while it connects. The gateway, whose opens must not wait, keeps its own
// schedule with the same Backoff (tools/gateway/PortReopener).
class LinkSupervisor {
public:
    using Clock = std::chrono::steady_clock;

    struct Hooks {
        // The lost port has been closed.
        std::function<void()> closed;
        // The port is open and monitored again.
        std::function<void()> reopened;
    };

    LinkSupervisor(SerialPort& port, SerialPortOwner& owner, Hooks hooks);
    LinkSupervisor(const LinkSupervisor&) = delete;
    LinkSupervisor& operator=(const LinkSupervisor&) = delete;

    // The port has reported its device gone. Nothing happens unless it is still open on the lost
    // device (a Close by hand may have come first).
    void OnDeviceLost();

    // The link was changed by hand: the lost port is not opened again.
    void Cancel();

    // True while waiting for the lost port to come back.
    bool IsWaiting() const;

    // Readable when the lost device's directory changed; -1 when there is none to wait for.
    int Descriptor() const { return watcher_.Descriptor(); }
    void OnDescriptorReady();

    // When the next reconnection attempt is due; nothing when none is planned.
    std::optional<Clock::time_point> Due() const { return due_; }
    // Makes the attempt when it is due (early calls do nothing).
    void OnDue();

    // The wait before attempt `attempt` (0 for the first) to reach a lost remote port.
    static std::chrono::seconds Backoff(unsigned attempt);

private:
    enum class Waiting { None, Device, Server };
    // Reopens the port; true when it is open and monitored again.
    bool TryReopen();

    SerialPort& port_;
    SerialPortOwner& owner_;
    Hooks hooks_;
    ComPortWatcher watcher_;
    Waiting waiting_ = Waiting::None;
    // Counts the waits begun and ended, so that an attempt learns when a Cancel came meanwhile.
    unsigned generation_ = 0;
    unsigned attempts_ = 0;
    std::optional<Clock::time_point> due_;
    unsigned portNumber_ = 0;
    LineSettings line_{};
};

}  // namespace velmora
