/*
 * Watches the directory of one serial device through a non-blocking inotify descriptor. Watch
 * stores the descriptor and the device's file name; once Descriptor is readable, TakeEvents drains
 * the queue and compares each event with that name. Stop resets both, and Watch and the destructor
 * rely on it.
 */
#include "serial/ComPortWatcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "serial/ComPorts.h"

namespace velmora {

ComPortWatcher::~ComPortWatcher() {
    Stop();
}

bool ComPortWatcher::Watch(unsigned portNumber) {
    // Must come before inotify_ is overwritten, or the earlier descriptor would leak.
    Stop();
    const std::optional<std::string> device = ComPortDevice(portNumber);
    if (!device) {
        return false;
    }
    const std::filesystem::path path(*device);
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0) {
        return false;
    }
    // The directory is watched, not the device: a device that has gone has no inode to watch.
    if (inotify_add_watch(inotify_, path.parent_path().c_str(),
                          IN_CREATE | IN_MOVED_TO | IN_ATTRIB) < 0) {
        Stop();
        return false;
    }
    name_ = path.filename();
    return true;
}

void ComPortWatcher::Stop() {
    if (inotify_ >= 0) {
        close(inotify_);
        inotify_ = -1;
    }
    name_.clear();
}

bool ComPortWatcher::TakeEvents() {
    if (inotify_ < 0) {
        return false;
    }
    bool concerned = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = read(inotify_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // An empty queue makes the read fail with EAGAIN, which is the normal way out of the loop.
        if (got <= 0) {
            return concerned;
        }
        for (ssize_t offset = 0; offset < got;) {
            inotify_event event;
            std::memcpy(&event, buffer + offset, sizeof event);
            const char* name = buffer + offset + sizeof event;
            // An overflow event carries no name, so it counts as a match by itself. Names are
            // padded with zero bytes up to event.len, and strnlen drops that padding before the
            // comparison.
            if ((event.mask & IN_Q_OVERFLOW) != 0 ||
                (event.len > 0 && name_ == std::string(name, strnlen(name, event.len)))) {
                concerned = true;
            }
            // event.len includes the padding, so this lands on the next event's header.
            offset += static_cast<ssize_t>(sizeof event + event.len);
        }
    }
}

}  // namespace velmora
