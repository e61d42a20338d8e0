#include "serial/TerminalTransport.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "serial/TerminalDevice.h"

namespace velmora {

namespace {

// The names of the failed steps as the operator sees them in error reports.
constexpr std::string_view kStepTimeouts = "SetCommTimeouts()";
constexpr std::string_view kStepEventMask = "SetCommMask()";
constexpr std::string_view kStepLineSettings = "GetCommState()";

std::optional<speed_t> TermiosSpeed(unsigned baudRate) {
    struct Rate {
        unsigned bitsPerSecond;
        speed_t speed;
    };
    static constexpr Rate kRates[] = {
        {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
        {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
        {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
        {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
    };
    for (const Rate& rate : kRates) {
        if (rate.bitsPerSecond == baudRate) {
            return rate.speed;
        }
    }
    return std::nullopt;
}

std::optional<tcflag_t> CharacterSize(unsigned dataBits) {
    switch (dataBits) {
        case 5:
            return CS5;
        case 6:
            return CS6;
        case 7:
            return CS7;
        case 8:
            return CS8;
        default:
            return std::nullopt;
    }
}

}  // namespace

std::unique_ptr<TerminalTransport> TerminalTransport::Open(const std::string& path) {
    // The kernel's queues have fixed sizes, so there is nothing to size; the test that the device
    // is a terminal at all, which stands in its place, is part of opening it.
    const int fd = OpenTerminalExclusively(path, true);
    if (fd < 0) {
        return nullptr;
    }
    return std::unique_ptr<TerminalTransport>(new TerminalTransport(fd));
}

TerminalTransport::~TerminalTransport() {
    CloseTerminal(fd_);
}

std::optional<TerminalTransport::Failure> TerminalTransport::Configure(const LineSettings& line) {
    termios settings{};
    // Reads only take bytes already queued and the descriptor never blocks, so the terminal is
    // told never to wait.
    if (tcgetattr(fd_, &settings) != 0) {
        return Failure{kStepTimeouts, errno};
    }
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (tcsetattr(fd_, TCSANOW, &settings) != 0) {
        return Failure{kStepTimeouts, errno};
    }
    if ((line.eventMask & ~kEventAll) != 0) {
        return Failure{kStepEventMask, EINVAL};
    }
    if (tcgetattr(fd_, &lineSettings_) != 0) {
        return Failure{kStepLineSettings, errno};
    }
    ApplyLineSettings(line);
    // As with the driver's own settings call, the outcome is not examined: a rate or size the
    // device refuses leaves the one it had.
    tcsetattr(fd_, TCSANOW, &lineSettings_);
    // RTS stays asserted while the port is open. Pseudo-terminals have no modem lines and refuse
    // this, which is no fault.
    const int rts = TIOCM_RTS;
    ioctl(fd_, TIOCMBIS, &rts);
    return std::nullopt;
}

void TerminalTransport::ApplyLineSettings(const LineSettings& line) {
    termios& s = lineSettings_;
    cfmakeraw(&s);
    // Modem lines must not hang the port up, and RTS is ours to hold, not the flow control's.
    s.c_cflag |= CLOCAL | CREAD;
    s.c_cflag &= ~CRTSCTS;
    s.c_cc[VMIN] = 0;
    s.c_cc[VTIME] = 0;
    if (const std::optional<speed_t> speed = TermiosSpeed(line.baudRate)) {
        cfsetispeed(&s, *speed);
        cfsetospeed(&s, *speed);
    }
    if (const std::optional<tcflag_t> size = CharacterSize(line.dataBits)) {
        s.c_cflag = (s.c_cflag & ~CSIZE) | *size;
    }
    s.c_cflag &= ~(PARENB | PARODD | CMSPAR);
    switch (line.parity) {
        case Parity::None:
            break;
        case Parity::Odd:
            s.c_cflag |= PARENB | PARODD;
            break;
        case Parity::Even:
            s.c_cflag |= PARENB;
            break;
        case Parity::Mark:
            s.c_cflag |= PARENB | CMSPAR | PARODD;
            break;
        case Parity::Space:
            s.c_cflag |= PARENB | CMSPAR;
            break;
    }
    // Termios has no one and a half stop bits; the UART sends that for two with 5 data bits.
    if (line.stopBits == StopBits::One) {
        s.c_cflag &= ~CSTOPB;
    } else {
        s.c_cflag |= CSTOPB;
    }
}

ssize_t TerminalTransport::Read(std::span<std::uint8_t> buffer) {
    // With no byte waiting, a terminal that never blocks answers an end of file or EAGAIN.
    const ssize_t got = read(fd_, buffer.data(), buffer.size());
    if (got < 0 && errno == EAGAIN) {
        return 0;
    }
    return got;
}

bool TerminalTransport::NothingWaits() {
    // A queue that cannot be asked for, or that holds bytes a read cannot take, means the device
    // has hung up; the wait would otherwise wake again at once.
    int queued = 0;
    return ioctl(fd_, FIONREAD, &queued) == 0 && queued == 0;
}

ssize_t TerminalTransport::Write(std::span<const std::uint8_t> bytes) {
    const ssize_t count = write(fd_, bytes.data(), bytes.size());
    if (count < 0 && errno == EAGAIN) {
        return 0;
    }
    return count;
}

int TerminalTransport::OutputQueued() {
    int queued = 0;
    return ioctl(fd_, TIOCOUTQ, &queued) == 0 ? queued : 0;
}

void TerminalTransport::DiscardOutput() {
    tcflush(fd_, TCOFLUSH);
}

void TerminalTransport::PurgeInput(Purge) {
    tcflush(fd_, TCIFLUSH);
}

int TerminalTransport::ErrorOf(short events) {
    return (events & POLLNVAL) != 0 ? EBADF : EIO;
}

}  // namespace velmora
