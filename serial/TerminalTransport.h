#pragma once

#include <termios.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "serial/LineSettings.h"
#include "serial/LinkTransport.h"

namespace velmora {

// A terminal device opened exclusively (see OpenTerminalExclusively): termios for the line,
// tcflush for purges, the driver's queues for what is still to be sent.
class TerminalTransport : public LinkTransport {
public:
    // A failed step of Configure: its name as error reports give it, and the errno.
    struct Failure {
        std::string_view step;
        int errorNumber = 0;
    };

    // Opens `path`; nothing, with errno set, when it cannot be opened.
    static std::unique_ptr<TerminalTransport> Open(const std::string& path);
    ~TerminalTransport() override;
    TerminalTransport(const TerminalTransport&) = delete;
    TerminalTransport& operator=(const TerminalTransport&) = delete;

    // Timeouts, event mask and line settings: reads never wait, the line as `line` asks, RTS
    // asserted. The first failed step is returned and the later ones are skipped.
    std::optional<Failure> Configure(const LineSettings& line);

    int Descriptor() const override { return fd_; }
    ssize_t Read(std::span<std::uint8_t> buffer) override;
    bool NothingWaits() override;
    ssize_t Write(std::span<const std::uint8_t> bytes) override;
    int OutputQueued() override;
    void DiscardOutput() override;
    void PurgeInput(Purge scope) override;
    int ErrorOf(short events) override;

private:
    explicit TerminalTransport(int fd) : fd_(fd) {}
    void ApplyLineSettings(const LineSettings& line);

    int fd_ = -1;
    termios lineSettings_{};
};

}  // namespace velmora
