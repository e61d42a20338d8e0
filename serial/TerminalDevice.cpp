#include "serial/TerminalDevice.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace velmora {

namespace {

void CloseKeepingErrno(int fd) {
    const int saved = errno;
    close(fd);
    errno = saved;
}

}  // namespace

int OpenTerminalExclusively(const std::string& path, bool takeExclusive) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    if (!isatty(fd)) {
        // A serial node without its UART answers EIO; anything else is no terminal at all.
        const int error = errno == EIO ? EIO : ENOTTY;
        CloseKeepingErrno(fd);
        errno = error;
        return -1;
    }
    // The kernel's exclusive mode does not stop a privileged opener, so a port held that way by
    // another program is refused here by asking for the mode rather than by relying on open().
    int heldExclusively = 0;
    if (ioctl(fd, TIOCGEXCL, &heldExclusively) == 0 && heldExclusively != 0) {
        CloseKeepingErrno(fd);
        errno = EBUSY;
        return -1;
    }
    // The lock belongs to this open file description, so a second open in this process fails as
    // well as one from another process.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        CloseKeepingErrno(fd);
        errno = EBUSY;
        return -1;
    }
    if (takeExclusive) {
        ioctl(fd, TIOCEXCL);
    }
    return fd;
}

void CloseTerminal(int fd) {
    if (fd < 0) {
        return;
    }
    // A pseudo-terminal keeps its exclusive mode after the last close while its master is open;
    // left set, it would refuse the next open of an unprivileged user.
    ioctl(fd, TIOCNXCL);
    close(fd);
}

}  // namespace velmora
