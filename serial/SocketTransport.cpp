#include "serial/SocketTransport.h"

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "serial/TcpConnect.h"

namespace velmora {

SocketTransport::~SocketTransport() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

ssize_t SocketTransport::Receive(std::span<std::uint8_t> buffer) {
    for (;;) {
        const ssize_t got = recv(fd_, buffer.data(), buffer.size(), 0);
        if (got > 0) {
            // Acknowledged at once, not up to 40 ms later: a server that sends with Nagle's
            // algorithm (ser2net without nodelay) holds the antenna's answer back until its last
            // small packet, such as the answer to a purge, is acknowledged. The kernel leaves quick
            // acknowledgement by itself, so it is asked for after every read.
            const int on = 1;
            setsockopt(fd_, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
            return got;
        }
        if (got == 0 && !buffer.empty()) {
            errno = ECONNRESET;
            return -1;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return 0;
        }
        return got;
    }
}

ssize_t SocketTransport::Send(std::span<const std::uint8_t> bytes) {
    for (;;) {
        // MSG_NOSIGNAL: a connection the server has closed is an error to report, not a SIGPIPE.
        const ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return 0;
        }
        return sent;
    }
}

ssize_t SocketTransport::Read(std::span<std::uint8_t> buffer) {
    return Receive(buffer);
}

ssize_t SocketTransport::Write(std::span<const std::uint8_t> bytes) {
    return Send(bytes);
}

int SocketTransport::OutputQueued() {
    int queued = 0;
    return ioctl(fd_, SIOCOUTQ, &queued) == 0 ? queued : 0;
}

void SocketTransport::PurgeInput(Purge) {
    std::array<std::uint8_t, 4096> discarded{};
    // What has arrived so far, not what a fast server keeps sending meanwhile.
    int queued = 0;
    if (ioctl(fd_, FIONREAD, &queued) != 0) {
        return;
    }
    while (queued > 0) {
        const ssize_t got = Receive(std::span(discarded).first(
            std::min(discarded.size(), static_cast<std::size_t>(queued))));
        if (got <= 0) {
            return;
        }
        queued -= static_cast<int>(got);
    }
}

int SocketTransport::ErrorOf(short events) {
    return SocketError(fd_, (events & POLLNVAL) != 0 ? EBADF : ECONNRESET);
}

}  // namespace velmora
