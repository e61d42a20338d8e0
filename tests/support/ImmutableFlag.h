#pragma once

// The immutable attribute (chattr +i) of a file or directory: nothing may change it or, for a
// directory, its entries, root included. Tests use it to make a place unwritable for root, whom
// permission bits do not stop.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>
#include <utility>

namespace velmora::testing {

// Sets or clears the attribute; false when the file system or the process's privileges do not
// allow it (a test then skips what it needs it for).
inline bool SetImmutable(const std::string& path, bool immutable) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// Makes `path` immutable while the object lives; `active()` says whether that worked.
class ImmutableWhileAlive {
public:
    explicit ImmutableWhileAlive(std::string path)
        : path_(std::move(path)), active_(SetImmutable(path_, true)) {}
    ~ImmutableWhileAlive() {
        if (active_) {
            SetImmutable(path_, false);
        }
    }
    ImmutableWhileAlive(const ImmutableWhileAlive&) = delete;
    ImmutableWhileAlive& operator=(const ImmutableWhileAlive&) = delete;

    bool active() const { return active_; }

private:
    std::string path_;
    bool active_;
};

}  // namespace velmora::testing
