#pragma once

// Running a built program of the project as a child process: with files on its standard streams,
// or on a pseudo-terminal as an operator at a terminal would. Waits are bounded.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace velmora::testing {

// Pointers to the strings of `strings`, ended by nullptr, as execve and posix_spawn take them.
inline std::vector<char*> CStrings(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& text : strings) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Waits up to `limit` for `pid`; kills it when it has not ended by then. Returns the wait status,
// or -1 when it had to be killed.
inline int WaitBounded(pid_t pid, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status;
}

struct ProgramResult {
    int status = -1;  // the wait status; -1 when the program could not run or was killed
    std::string out;
    std::string err;

    int exitCode() const { return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
};

// Runs `program` with `arguments`, exactly the variables of `environment` ("NAME=value"), and
// `input` as its standard input (a file, not a terminal).
inline ProgramResult RunProgram(const std::string& program, std::vector<std::string> arguments,
                                std::vector<std::string> environment, const std::string& input) {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-run-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    const std::filesystem::path dir = pattern;
    const std::string in = dir / "stdin";
    const std::string out = dir / "stdout";
    const std::string err = dir / "stderr";
    std::ofstream(in, std::ios::binary) << input;

    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv = CStrings(arguments);
    std::vector<char*> envp = CStrings(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);

    ProgramResult result;
    if (spawned == 0) {
        result.status = WaitBounded(pid);
    }
    const auto read = [](const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };
    result.out = read(out);
    result.err = read(err);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return result;
}

// A program running on a new pseudo-terminal that is its controlling terminal, so that it sees a
// terminal on its standard streams and Ctrl+C reaches it as SIGINT.
class TerminalProcess {
public:
    TerminalProcess(const std::string& program, std::vector<std::string> arguments,
                    std::vector<std::string> environment) {
        arguments.insert(arguments.begin(), program);
        std::vector<char*> argv = CStrings(arguments);
        std::vector<char*> envp = CStrings(environment);
        pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            // The program starts with the signals as a shell gives them, not as the test has them.
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            struct sigaction byDefault {};
            byDefault.sa_handler = SIG_DFL;
            for (int number = 1; number < NSIG; ++number) {
                ::sigaction(number, &byDefault, nullptr);
            }
            ::execve(program.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
        if (pid_ < 0) {
            throw std::runtime_error("forkpty failed");
        }
    }
    ~TerminalProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(master_);
    }
    TerminalProcess(const TerminalProcess&) = delete;
    TerminalProcess& operator=(const TerminalProcess&) = delete;

    // Reads what the program shows until the transcript holds `text` (true) or ten seconds have
    // passed (false).
    bool ReadUntil(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (transcript_.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) {
                return transcript_.find(text) != std::string::npos;
            }
        }
        return true;
    }

    // Types `text` at the terminal.
    void Type(const std::string& text) {
        if (::write(master_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
            throw std::runtime_error("write to the pseudo-terminal failed");
        }
    }

    // Whether the terminal echoes typed characters now.
    bool Echoes() const {
        termios settings{};
        ::tcgetattr(master_, &settings);
        return (settings.c_lflag & ECHO) != 0;
    }

    // Waits (bounded) for the program to end, reading what it shows meanwhile and afterwards;
    // the wait status, or -1 when it had to be killed.
    int Wait() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                status = -1;
                break;
            }
            ReadSome(10);
        }
        pid_ = -1;
        while (ReadSome(0)) {
        }
        return status;
    }

    // Everything the terminal showed so far.
    const std::string& transcript() const { return transcript_; }

private:
    // Reads what is there within `milliseconds`; false at the end of the output or on a timeout.
    bool ReadSome(int milliseconds) {
        pollfd fd{master_, POLLIN, 0};
        if (::poll(&fd, 1, milliseconds) <= 0) {
            return false;
        }
        char buffer[256];
        const ssize_t count = ::read(master_, buffer, sizeof buffer);
        if (count <= 0) {
            return false;  // EIO: the program has closed the terminal
        }
        transcript_.append(buffer, static_cast<std::size_t>(count));
        return true;
    }

    pid_t pid_ = -1;
    int master_ = -1;
    std::string transcript_;
};

}  // namespace velmora::testing
