/*
 * Resolves a host name and connects a TCP socket to the first of its addresses that accepts,
 * giving up at a deadline or when a cancel descriptor becomes ready. The addresses are tried one
 * after another in resolver order, and a single deadline is shared by the lookup and every
 * attempt. Success hands back an open non-blocking descriptor that the caller must close; failure
 * hands back -1 with an errno value and the name of the call that failed.
 */
#include "serial/TcpConnect.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace velmora {

namespace {

// Quiet for this long, a connection is probed; unanswered probes this far apart, this many times,
// end it. TCP_USER_TIMEOUT bounds both the probes and data the server never acknowledges.
constexpr int kKeepIdleSeconds = 5;
constexpr int kKeepIntervalSeconds = 2;
constexpr int kKeepCount = 5;
constexpr unsigned kUserTimeoutMilliseconds = 15000;
// Here 5 + 2 * 5 = 15 s of silence ends a dead connection, which must stay strictly below
// kHalfOpenNoticed.
static_assert(kKeepIdleSeconds + kKeepIntervalSeconds * kKeepCount <
              std::chrono::seconds(kHalfOpenNoticed).count());

void SetSocketOptions(int fd) {
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepIdleSeconds, sizeof kKeepIdleSeconds);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepIntervalSeconds, sizeof kKeepIntervalSeconds);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &kKeepCount, sizeof kKeepCount);
    setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &kUserTimeoutMilliseconds,
               sizeof kUserTimeoutMilliseconds);
}

int GaiErrno(int code) {
    switch (code) {
        case EAI_NONAME:
#ifdef EAI_NODATA
        case EAI_NODATA:
#endif
            return EHOSTUNREACH;
        case EAI_AGAIN:
            return EAGAIN;
        case EAI_MEMORY:
            return ENOMEM;
        case EAI_SYSTEM:
            // ConnectTcp clears errno before the lookup, so a zero here means no cause was
            // recorded and EIO stands in for it.
            return errno != 0 ? errno : EIO;
        default:
            return EINVAL;
    }
}

// Connects `fd` to `address` until `deadline`: 0, or the errno.
int ConnectOne(int fd, const addrinfo& address, int cancel,
               std::chrono::steady_clock::time_point deadline) {
    if (connect(fd, address.ai_addr, address.ai_addrlen) == 0) {
        return 0;
    }
    if (errno != EINPROGRESS) {
        return errno;
    }
    for (;;) {
        // Rounded up, so 0.3 ms left polls for 1 ms instead of spinning on a zero timeout. When
        // poll times out, neither entry is set and the next pass returns ETIMEDOUT here.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return ETIMEDOUT;
        }
        pollfd waits[] = {{cancel, POLLIN, 0}, {fd, POLLOUT, 0}};
        const int ready = poll(waits, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0) {
            return errno;
        }
        // Tested before the socket, so a cancel wins even if the connection completes in the same
        // wake-up.
        if (waits[0].revents != 0) {
            return ECANCELED;
        }
        if (waits[1].revents != 0) {
            // Writable means only that the attempt has ended; the pending socket error tells a
            // refusal from success, which is 0.
            return SocketError(fd, 0);
        }
    }
}

}  // namespace

// Reading SO_ERROR also clears it, so a second call for the same failure gives `otherwise`.
int SocketError(int fd, int otherwise) {
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error == 0) {
        return otherwise;
    }
    return error;
}

TcpConnection ConnectTcp(const RemoteEndpoint& endpoint, int cancel,
                         std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // Not AI_ADDRCONFIG: it leaves loopback addresses out on a machine whose only address is the
    // loopback one, where a tunnel's local end is.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    errno = 0;
    const int lookup =
        getaddrinfo(endpoint.host.c_str(), std::to_string(endpoint.port).c_str(), &hints, &found);
    if (lookup != 0) {
        return {-1, GaiErrno(lookup), "getaddrinfo()",
                lookup == EAI_SYSTEM ? nullptr : gai_strerror(lookup)};
    }
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, &freeaddrinfo);
    int error = EHOSTUNREACH;
    for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
        // Non-blocking from the start, so that connect returns EINPROGRESS and the wait can watch
        // `cancel`.
        const int fd =
            socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                   address->ai_protocol);
        if (fd < 0) {
            error = errno;
            continue;
        }
        SetSocketOptions(fd);
        error = ConnectOne(fd, *address, cancel, deadline);
        if (error == 0) {
            return {fd, 0, nullptr};
        }
        close(fd);
        // These two end the whole attempt; another error, such as a refusal, moves on to the next
        // address, and the last error is the one returned.
        if (error == ECANCELED || error == ETIMEDOUT) {
            break;
        }
    }
    return {-1, error, "connect()"};
}

}  // namespace velmora
