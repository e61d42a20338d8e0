#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>

#include "serial/ComPortWatcher.h"
#include "serial/LineSettings.h"

namespace velmora {

class SerialPort;
class SerialPortOwner;

// Keeps the console's link when its device goes and comes back. Once the link has reported its
// device gone, the port is closed; as soon as a device appears again under the same COM name
// (inotify on its directory, through a QSocketNotifier, so nothing wakes while nothing changes),
// it is opened again with the same line settings and its monitor restarted. A port opened or
// closed by hand ends the waiting. GUI thread only.
class LinkKeeper : public QObject {
public:
    struct Hooks {
        // The lost port has been closed.
        std::function<void()> closed;
        // The port is open and monitored again.
        std::function<void()> reopened;
    };

    LinkKeeper(SerialPort& port, SerialPortOwner& owner, Hooks hooks, QObject* parent = nullptr);

    // The link has reported its device gone. Nothing happens unless the port is still open on the
    // lost device (a Close by hand may have come first).
    void OnDeviceLost();

    // The operator changed the link by hand: the lost port is not opened again.
    void Cancel();

    // True while waiting for the lost device to come back.
    bool IsWaiting() const;

private:
    void OnDirectoryChanged();
    void TryReopen();

    SerialPort& port_;
    SerialPortOwner& owner_;
    Hooks hooks_;
    ComPortWatcher watcher_;
    std::unique_ptr<QSocketNotifier> notifier_;
    unsigned portNumber_ = 0;
    LineSettings line_{};
};

}  // namespace velmora
