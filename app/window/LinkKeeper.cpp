#include "app/window/LinkKeeper.h"

#include <utility>

#include "serial/SerialPort.h"

namespace velmora {

LinkKeeper::LinkKeeper(SerialPort& port, SerialPortOwner& owner, Hooks hooks, QObject* parent)
    : QObject(parent), port_(port), owner_(owner), hooks_(std::move(hooks)) {}

void LinkKeeper::OnDeviceLost() {
    if (!port_.IsDeviceLost()) {
        return;
    }
    portNumber_ = port_.PortNumber();
    line_ = port_.Line();
    port_.Close();
    if (hooks_.closed) {
        hooks_.closed();
    }
    // Without a watch the port stays closed and the operator opens it again by hand.
    if (!watcher_.Watch(portNumber_)) {
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(watcher_.Descriptor(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &LinkKeeper::OnDirectoryChanged);
    // The device may have come back before the watch began.
    TryReopen();
}

void LinkKeeper::Cancel() {
    notifier_.reset();
    watcher_.Stop();
}

bool LinkKeeper::IsWaiting() const {
    return notifier_ != nullptr;
}

void LinkKeeper::OnDirectoryChanged() {
    if (watcher_.TakeEvents()) {
        TryReopen();
    }
}

void LinkKeeper::TryReopen() {
    if (port_.IsOpen()) {
        Cancel();
        return;
    }
    // A device that is not usable yet (udev has not given it its rights, or the name points
    // nowhere) is tried again at its next change.
    if (!port_.Open(&owner_, portNumber_, line_)) {
        return;
    }
    if (!port_.StartMonitor()) {
        port_.Close();
        return;
    }
    Cancel();
    if (hooks_.reopened) {
        hooks_.reopened();
    }
}

}  // namespace velmora
