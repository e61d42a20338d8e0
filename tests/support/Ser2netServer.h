#pragma once

// Debian's ser2net, started by a test on 127.0.0.1 with a port chosen at run time, serving one
// serial device (usually a pseudo-terminal) as RFC 2217 or raw TCP. The configuration is written
// by the test: no banner unless asked, no kickolduser, no UUCP locks, a pid file of its own.

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace velmora::testing {

// A TCP port on 127.0.0.1 that is free now (the kernel's choice), for a server the test starts.
inline std::uint16_t FreeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("no free loopback port");
    }
    close(fd);
    return ntohs(address.sin_port);
}

// True while something listens on 127.0.0.1:`port` (from /proc/net/tcp, without connecting).
inline bool ListensOnLoopback(std::uint16_t port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (local == wanted && state == "0A") {
            return true;
        }
    }
    return false;
}

class Ser2netServer {
public:
    enum class Accepter { Rfc2217, Raw };

    // Serves `device` at `line` ("9600n81") until destroyed; `banner` is sent to each client as it
    // connects, when not empty.
    Ser2netServer(std::string device, Accepter accepter, std::string line = "9600n81",
                  std::string banner = {})
        : device_(std::move(device)),
          accepter_(accepter),
          line_(std::move(line)),
          banner_(std::move(banner)),
          port_(FreeLoopbackPort()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-ser2net-XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        dir_ = pattern;
        WriteConfiguration();
        Start();
    }
    ~Ser2netServer() {
        Stop();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    Ser2netServer(const Ser2netServer&) = delete;
    Ser2netServer& operator=(const Ser2netServer&) = delete;

    std::uint16_t port() const { return port_; }
    std::string Url() const {
        return std::string(accepter_ == Accepter::Rfc2217 ? "rfc2217" : "socket") +
               "://127.0.0.1:" + std::to_string(port_);
    }

    // Starts ser2net (again, on the same port) and waits until it listens. False when it did not
    // within a generous bound.
    bool Start() {
        std::vector<std::string> arguments = {
            "ser2net", "-n", "-u", "-c", dir_ / "ser2net.yaml", "-P", dir_ / "ser2net.pid"};
        std::vector<char*> argv = CStrings(arguments);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, (dir_ / "stderr").c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0600);
        const int spawned = posix_spawnp(&pid_, "ser2net", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            pid_ = -1;
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!ListensOnLoopback(port_)) {
            if (std::chrono::steady_clock::now() > deadline ||
                waitpid(pid_, nullptr, WNOHANG) != 0) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // Stops it at once (SIGKILL: the connections end with no goodbye but the kernel's).
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

    bool Running() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }

    // What ser2net said on its standard error, for failure messages.
    std::string Errors() const {
        std::ifstream in(dir_ / "stderr");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    void WriteConfiguration() {
        std::ofstream yaml(dir_ / "ser2net.yaml");
        yaml << "%YAML 1.1\n---\n"
             << "connection: &velmora\n"
             << "    accepter: "
             << (accepter_ == Accepter::Rfc2217 ? "telnet(rfc2217),tcp," : "tcp,") << "127.0.0.1,"
             << port_ << "\n"
             << "    enable: on\n"
             << "    connector: serialdev," << device_ << "," << line_ << ",local\n"
             << "    options:\n"
             << "      kickolduser: false\n";
        if (!banner_.empty()) {
            yaml << "      banner: \"" << banner_ << "\"\n";
        }
    }

    std::string device_;
    Accepter accepter_;
    std::string line_;
    std::string banner_;
    std::uint16_t port_ = 0;
    std::filesystem::path dir_;
    pid_t pid_ = -1;
};

}  // namespace velmora::testing
