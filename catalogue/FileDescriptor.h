#pragma once

#include <unistd.h>

#include <cerrno>

namespace velmora {

// Owns a POSIX file descriptor and closes it when it goes out of scope. A negative descriptor (a
// failed open) is held as it is and never closed. Not copyable; one thread at a time.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    // The descriptor, or a negative value when there is none.
    int get() const { return fd_; }
    // Closes now and reports the result, 0 or the errno value: on some file systems close() is
    // where a write fails. Afterwards the object holds no descriptor.
    int Close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

}  // namespace velmora
