#pragma once

// The antenna's end of a pseudo-terminal, published as COM<n> in a private ports directory, for
// the tests and benchmarks that drive a serial link without a device.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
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

// The controller's end (the master) of a pseudo-terminal whose other end is published as COM<n>.
// The slave is set raw and closed here, so that the console is its only opener and can open it
// exclusively. Every wait is bounded by the limit given.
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
        close(slave);
        // Programs the test starts do not inherit the antenna's end.
        fcntl(master_, F_SETFD, FD_CLOEXEC);
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        slaveName_ = name;
        link_ = ports.path() / ("COM" + std::to_string(comNumber));
        std::filesystem::create_symlink(slaveName_, link_);
    }
    ~FakeAntennaPort() {
        CloseMaster();
        std::error_code ignored;
        std::filesystem::remove(link_, ignored);
    }
    FakeAntennaPort(const FakeAntennaPort&) = delete;
    FakeAntennaPort& operator=(const FakeAntennaPort&) = delete;

    // The device that COM<n> names.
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
            } else if (n < 0 && errno != EINTR) {
                throw std::runtime_error("write to the pseudo-terminal failed");
            }
        }
    }

    // Reads what the console wrote until `count` bytes have come or `limit` has passed; never more
    // than `count`.
    std::vector<std::uint8_t> Read(std::size_t count,
                                   std::chrono::milliseconds limit = kDefaultLimit) {
        std::vector<std::uint8_t> bytes;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (bytes.size() < count && std::chrono::steady_clock::now() < deadline) {
            ReadSome(bytes, count - bytes.size());
        }
        return bytes;
    }

    // Reads what the console wrote until `done` says the bytes so far are enough, or `limit` has
    // passed.
    std::vector<std::uint8_t> ReadUntil(
        const std::function<bool(const std::vector<std::uint8_t>&)>& done,
        std::chrono::milliseconds limit = kDefaultLimit) {
        std::vector<std::uint8_t> bytes;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done(bytes) && std::chrono::steady_clock::now() < deadline) {
            ReadSome(bytes, kReadChunk);
        }
        return bytes;
    }

    // True when the console wrote nothing within `quiet`.
    bool NothingWritten(std::chrono::milliseconds quiet = std::chrono::milliseconds(300)) {
        return Read(1, quiet).empty();
    }

    // True when the console has written something that has not been read yet.
    bool HasOutput() {
        pollfd entry{master_, POLLIN, 0};
        return poll(&entry, 1, 0) > 0 && (entry.revents & POLLIN) != 0;
    }

    // The number of bytes the console has written that have not been read yet.
    int QueuedOutput() {
        int queued = 0;
        ioctl(master_, FIONREAD, &queued);
        return queued;
    }

    // The line settings the console (or a device server) gave the pseudo-terminal, which its two
    // ends share.
    termios LineSettings() const {
        termios settings{};
        tcgetattr(master_, &settings);
        return settings;
    }

    // The device disappears, as when a USB adapter is pulled.
    void CloseMaster() {
        if (master_ >= 0) {
            close(master_);
            master_ = -1;
        }
    }

private:
    static constexpr std::chrono::milliseconds kDefaultLimit = std::chrono::seconds(20);
    static constexpr std::chrono::milliseconds kSlice = std::chrono::milliseconds(10);
    static constexpr std::size_t kReadChunk = 4096;

    // Waits one slice for bytes and appends at most `most` of them.
    void ReadSome(std::vector<std::uint8_t>& bytes, std::size_t most) {
        pollfd entry{master_, POLLIN, 0};
        const int ready = poll(&entry, 1, static_cast<int>(kSlice.count()));
        if (ready <= 0) {
            return;
        }
        if ((entry.revents & POLLIN) == 0) {
            // With no slave open the master reports a hang-up at once; waiting out the slice keeps
            // the caller from spinning.
            std::this_thread::sleep_for(kSlice);
            return;
        }
        std::uint8_t buffer[kReadChunk];
        const ssize_t n = ::read(master_, buffer, std::min(sizeof buffer, most));
        if (n > 0) {
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
    }

    int master_ = -1;
    std::string slaveName_;
    std::filesystem::path link_;
};

}  // namespace velmora::testing
