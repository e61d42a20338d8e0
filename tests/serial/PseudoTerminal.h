#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora::testing {

// The controller's end of a pseudo-terminal whose other end is published as COM<n> in a ports
// directory. The slave is closed here, so the console is its only opener.
class PseudoTerminal {
public:
    PseudoTerminal(const std::filesystem::path& portsDirectory, unsigned comNumber) {
        int slave = -1;
        char name[256] = {};
        if (openpty(&master_, &slave, name, nullptr, nullptr) != 0) {
            throw std::runtime_error("openpty failed");
        }
        close(slave);
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        slaveName_ = name;
        link_ = portsDirectory / ("COM" + std::to_string(comNumber));
        std::filesystem::create_symlink(slaveName_, link_);
    }
    ~PseudoTerminal() {
        CloseMaster();
        std::error_code ignored;
        std::filesystem::remove(link_, ignored);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& slaveName() const { return slaveName_; }

    // Sends bytes to the console.
    void Write(const std::vector<std::uint8_t>& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EAGAIN) {
                pollfd entry{master_, POLLOUT, 0};
                poll(&entry, 1, 1000);
            } else {
                throw std::runtime_error("write to the pseudo-terminal failed");
            }
        }
    }

    // Reads what the console wrote until `done` says the bytes so far are enough, at most `limit`.
    std::vector<std::uint8_t> ReadUntil(
        const std::function<bool(const std::vector<std::uint8_t>&)>& done,
        std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        std::vector<std::uint8_t> bytes;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done(bytes) && std::chrono::steady_clock::now() < deadline) {
            pollfd entry{master_, POLLIN, 0};
            // With no slave open the master reports a hang-up; the bound keeps this from spinning.
            if (poll(&entry, 1, 10) <= 0 || (entry.revents & POLLIN) == 0) {
                continue;
            }
            std::uint8_t buffer[4096];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0) {
                bytes.insert(bytes.end(), buffer, buffer + n);
            }
        }
        return bytes;
    }

    std::vector<std::uint8_t> ReadExactly(std::size_t count) {
        return ReadUntil([count](const std::vector<std::uint8_t>& b) { return b.size() >= count; });
    }

    // True when the console has written something the master has not read yet.
    bool HasOutput() {
        pollfd entry{master_, POLLIN, 0};
        return poll(&entry, 1, 0) > 0 && (entry.revents & POLLIN) != 0;
    }

    int QueuedOutput() {
        int queued = 0;
        ioctl(master_, FIONREAD, &queued);
        return queued;
    }

    // The device disappears, as when a USB adapter is pulled.
    void CloseMaster() {
        if (master_ >= 0) {
            close(master_);
            master_ = -1;
        }
    }

private:
    int master_ = -1;
    std::string slaveName_;
    std::filesystem::path link_;
};

}  // namespace velmora::testing
