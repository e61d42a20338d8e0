#pragma once

#include <memory>
#include <string>

namespace velmora::antsim {

// The simulator's end of the line: the master side of a pseudo-terminal, or a real serial device.
// Both are set to raw 8N1 at the chosen baud rate and used non-blocking.
//
// On a pseudo-terminal the simulator keeps a descriptor of the slave side open itself. Without
// it, the master reports a hang-up (and reads fail with EIO) whenever no console has the port
// open, and the pseudo-terminal would be torn down by the console's first close. Holding the slave
// has a cost: the exclusive-use flag that a console sets stays on the device after that console
// closes it, which would lock every later open out. The port therefore watches the slave's device
// node with inotify and clears the flag when the last other user has closed it.
class LinePort {
public:
    ~LinePort();
    LinePort(const LinePort&) = delete;
    LinePort& operator=(const LinePort&) = delete;

    // A new pseudo-terminal; nothing and `error` set on failure.
    static std::unique_ptr<LinePort> OpenPseudoTerminal(int baud, std::string& error);
    // An existing serial device at `path`; nothing and `error` set on failure.
    static std::unique_ptr<LinePort> OpenDevice(const std::string& path, int baud,
                                                std::string& error);

    // The descriptor to read commands from and write reports to.
    int fd() const { return fd_; }
    // The device the console opens: the slave's path, or the device given.
    const std::string& devicePath() const { return devicePath_; }
    bool isPseudoTerminal() const { return slave_ >= 0; }

    // The inotify descriptor to poll (readable when the console opens or closes the slave), or -1
    // for a real device.
    int watchFd() const { return watch_; }
    // Reads the pending open and close notices. Returns true when a console has newly opened the
    // port (the first other user since the port was last free). When the last one has closed it,
    // what it left unread is discarded, so the next console does not start with stale reports.
    bool TakePeerChanges();
    // True while some other process has the port open; always true for a real device, whose far
    // end cannot be seen.
    bool hasPeer() const { return slave_ < 0 || peers_ > 0; }

private:
    LinePort() = default;

    int fd_ = -1;
    int slave_ = -1;
    int watch_ = -1;
    int peers_ = 0;
    std::string devicePath_;
};

}  // namespace velmora::antsim
