#pragma once

#include <chrono>
#include <string>

#include "serial/RemotePorts.h"

namespace velmora {

// How long a connection that goes half-open (the server or the path to it gone without a word)
// may stay unnoticed: keepalive probes and TCP_USER_TIMEOUT end it within this.
inline constexpr std::chrono::seconds kHalfOpenNoticed(20);

// The outcome of ConnectTcp: a connected socket, or the failed step and its errno.
struct TcpConnection {
    int fd = -1;
    int errorNumber = 0;
    const char* step = nullptr;  // "getaddrinfo()", "connect()"
    // A failed name lookup in the resolver's own words, which no errno has ("Name or service not
    // known"); null otherwise.
    const char* errorText = nullptr;
};

// Looks up `endpoint`'s host and connects to its addresses in turn, for at most `timeout` in all.
// Blocks its caller (a connecting thread, never the owner's) except that a readable `cancel`
// descriptor ends a connect at once with ECANCELED; a name lookup under way is not interrupted.
// The socket is non-blocking and close-on-exec, with TCP_NODELAY (a command leaves at once), and
// keepalive and TCP_USER_TIMEOUT set so that a half-open connection fails within
// kHalfOpenNoticed.
TcpConnection ConnectTcp(const RemoteEndpoint& endpoint, int cancel,
                         std::chrono::milliseconds timeout);

// The socket's pending error (SO_ERROR), or `otherwise` when it has none.
int SocketError(int fd, int otherwise);

}  // namespace velmora
