#pragma once

// A serial device server that does what ser2net will not: a test scripts what it answers, what
// it sends and how it ends each connection. It listens on a loopback address with a port chosen
// by the kernel, serves one connection at a time on a thread of its own, and every wait is bounded.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace velmora::testing {

using Bytes = std::vector<std::uint8_t>;

// Telnet and RFC 2217 bytes as a server speaks them.
inline constexpr std::uint8_t kIac = 255;
inline constexpr std::uint8_t kWill = 251;
inline constexpr std::uint8_t kWont = 252;
inline constexpr std::uint8_t kDo = 253;
inline constexpr std::uint8_t kDont = 254;
inline constexpr std::uint8_t kSb = 250;
inline constexpr std::uint8_t kSe = 240;
inline constexpr std::uint8_t kBinary = 0;
inline constexpr std::uint8_t kComPort = 44;

// One accepted connection, as the script sees it.
class ServerConnection {
public:
    explicit ServerConnection(int fd) : fd_(fd) {}

    // Sends `bytes` whole (bounded).
    void Send(const Bytes& bytes) {
        std::size_t done = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (done < bytes.size() && std::chrono::steady_clock::now() < deadline) {
            const ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                return;
            }
        }
    }

    // Reads for at most `limit`, until `done` says what came so far is enough. Everything read is
    // kept in Received(). False when the client closed or the limit passed first.
    bool ReadUntil(const std::function<bool(const Bytes&)>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done(received_)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return false;
            }
            pollfd entry{fd_, POLLIN, 0};
            if (poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
                continue;
            }
            std::uint8_t buffer[4096];
            const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) {
                return false;
            }
            received_.insert(received_.end(), buffer, buffer + n);
        }
        return true;
    }

    // True once `count` COM-PORT-OPTION subnegotiations have come from the client.
    static std::function<bool(const Bytes&)> ComPortCommands(std::size_t count) {
        return [count](const Bytes& bytes) {
            std::size_t seen = 0;
            for (std::size_t i = 0; i + 2 < bytes.size(); ++i) {
                if (bytes[i] == kIac && bytes[i + 1] == kSb && bytes[i + 2] == kComPort) {
                    ++seen;
                }
            }
            return seen >= count;
        };
    }

    // Accepts BINARY both ways and COM-PORT-OPTION, waits for the five settings the client sends
    // and answers those of `answered` (SET-... command numbers 1 to 5) with the values asked, or
    // the baud rate with `baud` when it is given.
    void AnswerSettings(const std::vector<std::uint8_t>& answered = {1, 2, 3, 4, 5},
                        std::optional<std::uint32_t> baud = std::nullopt) {
        Send({kIac, kDo, kBinary, kIac, kWill, kBinary, kIac, kDo, kComPort});
        ReadUntil(ComPortCommands(5));
        for (std::size_t i = 0; i + 3 < received_.size(); ++i) {
            if (received_[i] != kIac || received_[i + 1] != kSb || received_[i + 2] != kComPort) {
                continue;
            }
            const std::uint8_t command = received_[i + 3];
            bool wanted = false;
            for (const std::uint8_t a : answered) {
                wanted = wanted || a == command;
            }
            if (!wanted) {
                continue;
            }
            Bytes reply = {kIac, kSb, kComPort, static_cast<std::uint8_t>(command + 100)};
            for (std::size_t j = i + 4;
                 j + 1 < received_.size() && !(received_[j] == kIac && received_[j + 1] == kSe);
                 ++j) {
                reply.push_back(received_[j]);
            }
            if (command == 1 && baud) {
                reply.resize(4);
                for (const int shift : {24, 16, 8, 0}) {
                    reply.push_back(static_cast<std::uint8_t>(*baud >> shift));
                }
            }
            reply.insert(reply.end(), {kIac, kSe});
            Send(reply);
        }
    }

    // Ends the connection with a reset instead of a goodbye.
    void Reset() {
        linger abort{1, 0};
        setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }

    const Bytes& Received() const { return received_; }

private:
    int fd_;
    Bytes received_;
};

class ScriptedServer {
public:
    using Script = std::function<void(ServerConnection&)>;

    // Listens on `address` (a loopback address). Each connection accepted runs `script`, then is
    // closed, unless the script holds it until `Release`.
    explicit ScriptedServer(Script script, const char* address = "127.0.0.1")
        : script_(std::move(script)) {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in bound{};
        bound.sin_family = AF_INET;
        inet_pton(AF_INET, address, &bound.sin_addr);
        socklen_t length = sizeof bound;
        if (listener_ < 0 ||
            bind(listener_, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0 ||
            listen(listener_, 4) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
            throw std::runtime_error("the scripted server cannot listen");
        }
        port_ = ntohs(bound.sin_port);
        url_ = std::string("rfc2217://") + address + ":" + std::to_string(port_);
        thread_ = std::thread([this] { Serve(); });
    }
    ~ScriptedServer() {
        stop_.store(true);
        if (thread_.joinable()) {
            thread_.join();
        }
        close(listener_);
    }
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    std::uint16_t port() const { return port_; }
    const std::string& Url() const { return url_; }
    int Accepted() const { return accepted_.load(); }
    // True once a script has returned (or held its connection until stopped).
    bool ScriptsDone(int count) const { return done_.load() >= count; }
    // Stops serving: a script waiting in Hold() returns.
    bool Stopping() const { return stop_.load(); }

    // For a script: keeps the connection open, silent, until the server stops.
    void Hold() {
        while (!stop_.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

private:
    void Serve() {
        while (!stop_.load()) {
            pollfd entry{listener_, POLLIN, 0};
            if (poll(&entry, 1, 20) <= 0) {
                continue;
            }
            const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            accepted_.fetch_add(1);
            ServerConnection connection(fd);
            script_(connection);
            done_.fetch_add(1);
            close(fd);
        }
    }

    Script script_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::string url_;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::atomic<int> done_{0};
    std::thread thread_;
};

}  // namespace velmora::testing
