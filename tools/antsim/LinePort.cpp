#include "tools/antsim/LinePort.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "resources/SystemErrorText.h"

namespace velmora::antsim {
namespace {

std::string Failed(const char* step, const std::string& what) {
    return std::string(step) + " " + what + ": " + SystemErrorText(errno);
}

speed_t SpeedOf(int baud) {
    switch (baud) {
        case 1200:
            return B1200;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        case 230400:
            return B230400;
        default:
            return B9600;
    }
}

// Raw 8N1 at `baud`, the receiver on, modem lines ignored.
bool MakeRaw(int fd, int baud) {
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) {
        return false;
    }
    cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    settings.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    cfsetispeed(&settings, SpeedOf(baud));
    cfsetospeed(&settings, SpeedOf(baud));
    return tcsetattr(fd, TCSANOW, &settings) == 0;
}

}  // namespace

LinePort::~LinePort() {
    for (int fd : {watch_, slave_, fd_}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

std::unique_ptr<LinePort> LinePort::OpenPseudoTerminal(int baud, std::string& error) {
    std::unique_ptr<LinePort> port(new LinePort);
    port->fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (port->fd_ < 0) {
        error = Failed("posix_openpt", "");
        return nullptr;
    }
    if (grantpt(port->fd_) != 0 || unlockpt(port->fd_) != 0) {
        error = Failed("unlockpt", "");
        return nullptr;
    }
    char name[128];
    if (ptsname_r(port->fd_, name, sizeof name) != 0) {
        error = Failed("ptsname", "");
        return nullptr;
    }
    port->devicePath_ = name;
    port->slave_ = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (port->slave_ < 0) {
        error = Failed("open", port->devicePath_);
        return nullptr;
    }
    // Raw on the slave keeps the line discipline from echoing reports back to us or turning line
    // feeds in commands into CR LF before a console has set its own mode.
    if (!MakeRaw(port->slave_, baud)) {
        error = Failed("tcsetattr", port->devicePath_);
        return nullptr;
    }
    port->watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (port->watch_ < 0 ||
        inotify_add_watch(port->watch_, name, IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
        error = Failed("inotify_add_watch", port->devicePath_);
        return nullptr;
    }
    return port;
}

std::unique_ptr<LinePort> LinePort::OpenDevice(const std::string& path, int baud,
                                               std::string& error) {
    std::unique_ptr<LinePort> port(new LinePort);
    port->devicePath_ = path;
    port->fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (port->fd_ < 0) {
        error = Failed("open", path);
        return nullptr;
    }
    if (ioctl(port->fd_, TIOCEXCL) != 0 || !MakeRaw(port->fd_, baud)) {
        error = Failed("configure", path);
        return nullptr;
    }
    tcflush(port->fd_, TCIOFLUSH);
    return port;
}

bool LinePort::TakePeerChanges() {
    if (watch_ < 0) {
        return false;
    }
    bool connected = false;
    // The events of one batch can hold the last client's close and the next client's open; the
    // port was free in between, so the exclusive mode the last client left is cleared all the same.
    bool freed = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = read(watch_, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        for (ssize_t offset = 0; offset < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            if ((event->mask & IN_OPEN) != 0) {
                connected = connected || peers_ == 0;
                ++peers_;
            }
            if ((event->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) != 0 && peers_ > 0) {
                --peers_;
                freed = freed || peers_ == 0;
            }
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    if (freed || peers_ == 0) {
        // The port is free again: a later console must be able to open it exclusively.
        ioctl(slave_, TIOCNXCL);
    }
    if (peers_ == 0) {
        tcflush(slave_, TCIFLUSH);
    }
    return connected;
}

}  // namespace velmora::antsim
