#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "protocol/CommandFrame.h"
#include "protocol/StatusFrame.h"

namespace velmora::antsim::test {

// The console's side of the line, opened by its COM path, raw, with the console's receive framing
// (a block starts at "#" and is 16 bytes long) and validation.
class ConsoleLine {
public:
    explicit ConsoleLine(const std::string& path);
    ~ConsoleLine();
    ConsoleLine(const ConsoleLine&) = delete;
    ConsoleLine& operator=(const ConsoleLine&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void Send(const CommandFrame& frame);
    void Send(const std::vector<std::uint8_t>& bytes);
    // The next valid frame within `timeout`; nothing when none came.
    std::optional<StatusFrame> Next(std::chrono::milliseconds timeout);
    // Reads frames until `match` accepts one (returned) or `timeout` passes (nothing). Every frame
    // read on the way is handed to `seen` when given.
    std::optional<StatusFrame> WaitFor(const std::function<bool(const StatusFrame&)>& match,
                                       std::chrono::milliseconds timeout,
                                       const std::function<void(const StatusFrame&)>& seen = {});

private:
    int fd_ = -1;
    StatusFrame block_{};
    std::size_t position_ = 0;
};

// Matchers for WaitFor.
std::function<bool(const StatusFrame&)> IsReport(ReportType type);
std::function<bool(const StatusFrame&)> IsReport(ReportType type, std::uint8_t code);
// The six characters at bytes 7 to 12 with leading blanks removed, as a number.
double AngleValue(const StatusFrame& frame);

}  // namespace velmora::antsim::test
