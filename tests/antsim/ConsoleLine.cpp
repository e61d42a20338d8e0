/*
 * Plays the console's end of the serial line for the tests: it writes whole command frames and
 * puts status frames together byte by byte. The descriptor doesn't block, so waiting is done with
 * poll() against a deadline. A partly received block stays in the object between calls, and a
 * later Next continues it after a timeout. WaitFor is a loop over Next with a matcher, so frames
 * it passes over are consumed.
 */
#include "ConsoleLine.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/antsim/Deadline.h"

namespace velmora::antsim::test {
namespace {

// Bounds Send when the other side stops reading and the line's buffer stays full.
constexpr std::chrono::seconds kWriteTimeout{10};

}  // namespace

ConsoleLine::ConsoleLine(const std::string& path) {
    // Next and Send rely on O_NONBLOCK: read() and write() have to return at once for the
    // deadlines to be kept.
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        return;
    }
    termios settings{};
    tcgetattr(fd_, &settings);
    // Frames are binary. Without raw mode the terminal layer would echo them, translate line ends
    // and act on control bytes such as 0x03.
    cfmakeraw(&settings);
    cfsetspeed(&settings, B115200);
    tcsetattr(fd_, TCSANOW, &settings);
}

ConsoleLine::~ConsoleLine() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

void ConsoleLine::Send(const CommandFrame& frame) {
    Send(std::vector<std::uint8_t>(frame.bytes().begin(), frame.bytes().end()));
}

void ConsoleLine::Send(const std::vector<std::uint8_t>& bytes) {
    std::size_t sent = 0;
    const auto deadline = Clock::now() + kWriteTimeout;
    while (sent < bytes.size() && Clock::now() < deadline) {
        // A write may take only part of the buffer, so the loop goes on from what was accepted.
        // When nothing was accepted it waits at most 100 ms before looking at the deadline again.
        const ssize_t written = write(fd_, bytes.data() + sent, bytes.size() - sent);
        if (written > 0) {
            sent += static_cast<std::size_t>(written);
        } else {
            pollfd writable{fd_, POLLOUT, 0};
            poll(&writable, 1, 100);
        }
    }
}

std::optional<StatusFrame> ConsoleLine::Next(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        std::uint8_t byte = 0;
        const ssize_t got = read(fd_, &byte, 1);
        if (got == 1) {
            // The start byte matters only between blocks. Inside a block the same value is
            // ordinary data.
            if (position_ == 0 && byte != kStatusFrameStart) {
                continue;
            }
            block_[position_++] = byte;
            if (position_ == kStatusFrameSize) {
                // The position is reset before validation, so an invalid block is dropped whole
                // and the hunt for a start byte begins again after it.
                position_ = 0;
                if (ValidateFrame(block_)) {
                    return block_;
                }
            }
            continue;
        }
        // The deadline is consulted only when no byte is waiting, so a frame already buffered is
        // returned even with a timeout of 0.
        const int left = MillisecondsLeft(deadline);
        if (left == 0) {
            return std::nullopt;
        }
        pollfd readable{fd_, POLLIN, 0};
        poll(&readable, 1, left);
    }
}

std::optional<StatusFrame> ConsoleLine::WaitFor(
    const std::function<bool(const StatusFrame&)>& match, std::chrono::milliseconds timeout,
    const std::function<void(const StatusFrame&)>& seen) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        const auto frame = Next(std::chrono::milliseconds(MillisecondsLeft(deadline)));
        if (!frame) {
            return std::nullopt;
        }
        // The observer runs before the matcher and therefore also sees the frame that ends the
        // wait.
        if (seen) {
            seen(*frame);
        }
        if (match(*frame)) {
            return frame;
        }
    }
    return std::nullopt;
}

std::function<bool(const StatusFrame&)> IsReport(ReportType type) {
    return [type](const StatusFrame& frame) {
        return frame[kReportTypeOffset] == static_cast<std::uint8_t>(type);
    };
}

std::function<bool(const StatusFrame&)> IsReport(ReportType type, std::uint8_t code) {
    return [type, code](const StatusFrame& frame) {
        return frame[kReportTypeOffset] == static_cast<std::uint8_t>(type) && frame[7] == code;
    };
}

double AngleValue(const StatusFrame& frame) {
    const std::string text(frame.begin() + 7, frame.begin() + 13);
    // strtod skips the leading blanks, and text without a number gives 0.
    return std::strtod(text.c_str(), nullptr);
}

}  // namespace velmora::antsim::test
