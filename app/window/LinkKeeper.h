#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>

#include "serial/LinkSupervisor.h"

namespace velmora {

class SerialPort;
class SerialPortOwner;

// Drives the console's LinkSupervisor from Qt: its descriptor through a QSocketNotifier, its next
// reconnection attempt through a single-shot QTimer, so nothing wakes while nothing changes and
// nothing ticks between two attempts. GUI thread only.
class LinkKeeper : public QObject {
public:
    using Hooks = LinkSupervisor::Hooks;

    LinkKeeper(SerialPort& port, SerialPortOwner& owner, Hooks hooks, QObject* parent = nullptr);

    // The link has reported its device gone: see LinkSupervisor::OnDeviceLost.
    void OnDeviceLost();

    // The operator changed the link by hand: the lost port is not opened again.
    void Cancel();

    // True while waiting for the lost device or server to come back.
    bool IsWaiting() const;

private:
    // Follows the supervisor's descriptor and due time after each of its calls.
    void Rearm();

    LinkSupervisor supervisor_;
    std::unique_ptr<QSocketNotifier> notifier_;
    int watched_ = -1;
    QTimer attemptTimer_;
};

}  // namespace velmora
