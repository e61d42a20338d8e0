#pragma once

#include "serial/LinkTransport.h"

namespace velmora {

// A raw TCP connection to a serial device server ("socket://"): the line's bytes as they are,
// the server's own line settings. What has not left is what the server has not acknowledged yet.
class SocketTransport : public LinkTransport {
public:
    // Takes over the connected socket `fd`.
    explicit SocketTransport(int fd) : fd_(fd) {}
    ~SocketTransport() override;
    SocketTransport(const SocketTransport&) = delete;
    SocketTransport& operator=(const SocketTransport&) = delete;

    int Descriptor() const override { return fd_; }
    ssize_t Read(std::span<std::uint8_t> buffer) override;
    bool NothingWaits() override { return true; }
    ssize_t Write(std::span<const std::uint8_t> bytes) override;
    int OutputQueued() override;
    // What the kernel holds of a TCP stream cannot be taken back.
    void DiscardOutput() override {}
    void PurgeInput(Purge scope) override;
    int ErrorOf(short events) override;

protected:
    // The socket's own reads and writes: as read(2) and send(2), but 0 for "not now" and -1 with
    // ECONNRESET for a connection the server has closed.
    ssize_t Receive(std::span<std::uint8_t> buffer);
    ssize_t Send(std::span<const std::uint8_t> bytes);

    int fd_ = -1;
};

}  // namespace velmora
