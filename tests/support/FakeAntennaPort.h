#pragma once

// The antenna's end of a pseudo-terminal, published as COM<n> in a private ports directory, for
// tests that drive the console's serial link without a device.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora::testing {

// A temporary directory that VELMORA_PORTS_DIR points at while it lives.
class PortsDirectory {
public:
    PortsDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-ports-XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
        setenv("VELMORA_PORTS_DIR", path_.c_str(), 1);
    }
    ~PortsDirectory() {
        unsetenv("VELMORA_PORTS_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    PortsDirectory(const PortsDirectory&) = delete;
    PortsDirectory& operator=(const PortsDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

class FakeAntennaPort {
public:
    FakeAntennaPort(const PortsDirectory& ports, unsigned comNumber) {
        int slave = -1;
        char name[256] = {};
        if (openpty(&master_, &slave, name, nullptr, nullptr) != 0) {
            throw std::runtime_error("openpty failed");
        }
        termios raw{};
        tcgetattr(slave, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
        // The slave stays closed here so that the console can open it exclusively.
        close(slave);
        link_ = ports.path() / ("COM" + std::to_string(comNumber));
        std::filesystem::create_symlink(name, link_);
    }
    ~FakeAntennaPort() {
        close(master_);
        std::error_code ignored;
        std::filesystem::remove(link_, ignored);
    }
    FakeAntennaPort(const FakeAntennaPort&) = delete;
    FakeAntennaPort& operator=(const FakeAntennaPort&) = delete;

    // Sends bytes to the console.
    void Write(const std::vector<std::uint8_t>& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
            if (n < 0) {
                throw std::runtime_error("write to the pseudo-terminal failed");
            }
            done += static_cast<std::size_t>(n);
        }
    }

    // Reads what the console wrote until `count` bytes have come or `limit` has passed.
    std::vector<std::uint8_t> Read(std::size_t count,
                                   std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::vector<std::uint8_t> bytes;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (bytes.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                break;
            }
            pollfd fd{master_, POLLIN, 0};
            if (poll(&fd, 1, static_cast<int>(left.count())) <= 0 || !(fd.revents & POLLIN)) {
                continue;
            }
            std::uint8_t buffer[256];
            const ssize_t n =
                ::read(master_, buffer, std::min(sizeof buffer, count - bytes.size()));
            if (n > 0) {
                bytes.insert(bytes.end(), buffer, buffer + n);
            }
        }
        return bytes;
    }

    // True when the console wrote nothing within `quiet`.
    bool NothingWritten(std::chrono::milliseconds quiet = std::chrono::milliseconds(300)) {
        return Read(1, quiet).empty();
    }

private:
    int master_ = -1;
    std::filesystem::path link_;
};

}  // namespace velmora::testing
