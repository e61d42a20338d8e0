#pragma once

// A real Mosquitto broker for the tests, benchmarks and demo checks: started on 127.0.0.1 on a
// port free at run time, in a temporary folder of its own, optionally with a password file and an
// ACL. Waits are bounded.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace velmora::testing {

// A TCP port on 127.0.0.1 that nothing listens on right now.
inline int FreeLocalPort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (probe < 0 || ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("no free port on 127.0.0.1");
    }
    ::close(probe);
    return ntohs(address.sin_port);
}

// True when something accepts connections on 127.0.0.1:`port`.
inline bool Listening(int port) {
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool up = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return up;
}

class MosquittoBroker {
public:
    struct User {
        std::string name;
        std::string password;
    };

    // Without users anyone may connect and publish anywhere. With users, only they may connect,
    // and `acl` (Mosquitto's acl_file text) says what each may do. With `tls` the listener speaks
    // TLS only, with a certificate for 127.0.0.1 from a certificate authority made for the run
    // (CaFile()).
    explicit MosquittoBroker(std::vector<User> users = {}, std::string acl = {}, bool tls = false)
        : users_(std::move(users)), acl_(std::move(acl)), tls_(tls) {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-broker-XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        dir_ = pattern;
        port_ = FreeLocalPort();
        WriteConfiguration();
        Start();
    }
    ~MosquittoBroker() {
        Stop();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    MosquittoBroker(const MosquittoBroker&) = delete;
    MosquittoBroker& operator=(const MosquittoBroker&) = delete;

    int port() const { return port_; }
    std::string CaFile() const { return (dir_ / "ca.crt").string(); }
    const std::filesystem::path& dir() const { return dir_; }

    // Starts the broker (again, on the same port, without the retained messages of before) and
    // waits until it listens.
    void Start() {
        if (pid_ > 0) {
            return;
        }
        std::vector<std::string> arguments = {"mosquitto", "-c", (dir_ / "mosquitto.conf")};
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string log = dir_ / "mosquitto.log";
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int spawned =
            posix_spawnp(&pid_, "mosquitto", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            pid_ = -1;
            throw std::runtime_error("mosquitto cannot be started");
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!Listening(port_)) {
            if (std::chrono::steady_clock::now() > deadline) {
                throw std::runtime_error("mosquitto does not listen on port " +
                                         std::to_string(port_));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // Stops the broker and waits (bounded) for it to end.
    void Stop() {
        if (pid_ <= 0) {
            return;
        }
        ::kill(pid_, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid_ = -1;
    }

private:
    void WriteConfiguration() {
        std::ofstream conf(dir_ / "mosquitto.conf");
        conf << "listener " << port_ << " 127.0.0.1\n"
             << "persistence false\n";
        if (tls_) {
            MakeCertificates();
            conf << "cafile " << CaFile() << "\ncertfile " << (dir_ / "server.crt").string()
                 << "\nkeyfile " << (dir_ / "server.key").string() << "\n";
        }
        // Started as root, Mosquitto would take another user that cannot read this folder.
        if (::getuid() == 0) {
            conf << "user root\n";
        }
        if (users_.empty()) {
            conf << "allow_anonymous true\n";
            return;
        }
        conf << "allow_anonymous false\n"
             << "password_file " << (dir_ / "passwords").string() << "\n"
             << "acl_file " << (dir_ / "acl").string() << "\n";
        std::ofstream(dir_ / "acl") << acl_;
        for (const User& user : users_) {
            const std::string command =
                "mosquitto_passwd -b " +
                std::string(std::filesystem::exists(dir_ / "passwords") ? "" : "-c ") +
                (dir_ / "passwords").string() + " " + user.name + " " + user.password +
                " >/dev/null 2>&1";
            if (std::system(command.c_str()) != 0) {
                throw std::runtime_error("mosquitto_passwd failed");
            }
        }
        std::filesystem::permissions(dir_ / "passwords", std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::owner_write);
    }

    void MakeCertificates() const {
        const std::string dir = dir_.string();
        const std::string commands =
            "cd '" + dir +
            "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.crt -days 2 "
            "-subj /CN=velmora-test-ca && openssl req -newkey rsa:2048 -nodes -keyout server.key "
            "-out server.csr -subj /CN=127.0.0.1 && printf 'subjectAltName=IP:127.0.0.1\\n' > "
            "san.ext && openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key "
            "-CAcreateserial -out server.crt -days 2 -extfile san.ext";
        if (std::system((commands + " >/dev/null 2>&1").c_str()) != 0) {
            throw std::runtime_error("openssl cannot make the test certificates");
        }
    }

    std::vector<User> users_;
    std::string acl_;
    bool tls_ = false;
    std::filesystem::path dir_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace velmora::testing
