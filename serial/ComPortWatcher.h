#pragma once

#include <string>

namespace velmora {

// Tells when the device of one COM name may have come back: its entry in the directory that holds
// it (the ports directory of VELMORA_PORTS_DIR, or /dev) is created, moved in, or has its
// attributes changed (udev gives a new device node its owner and rights just after the kernel has
// created it). Built on inotify: nothing wakes while nothing in that directory is created, moved
// in or changes its attributes. Not thread-safe; one thread uses it.
class ComPortWatcher {
public:
    ComPortWatcher() = default;
    ~ComPortWatcher();
    ComPortWatcher(const ComPortWatcher&) = delete;
    ComPortWatcher& operator=(const ComPortWatcher&) = delete;

    // Starts watching for the device of COM<portNumber>, ending an earlier watch. False when the
    // name maps to no device or its directory cannot be watched; nothing is watched then.
    bool Watch(unsigned portNumber);

    // Ends the watch; harmless when nothing is watched.
    void Stop();

    // Readable while events wait to be taken; -1 while nothing is watched.
    int Descriptor() const { return inotify_; }

    // Takes the waiting events without blocking. True when one of them may concern the watched
    // device (or events were lost, which may have hidden one).
    bool TakeEvents();

private:
    int inotify_ = -1;
    std::string name_;
};

}  // namespace velmora
