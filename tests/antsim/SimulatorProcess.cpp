/*
 * Runs the simulator as a child process for a test and learns from its first output line which
 * port it serves. The constructor makes a temporary directory, spawns the program with a pipe as
 * its standard output and reads until a newline, end of output or the timeout. Failures are not
 * thrown: they leave the port name empty and a reason or partial output in the first line.
 * Stopping ends and reaps the child, and destruction does that before deleting the directory.
 */
#include "SimulatorProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/antsim/Deadline.h"

extern char** environ;

namespace velmora::antsim::test {
namespace {

constexpr std::chrono::seconds kStartTimeout{10};

}  // namespace

SimulatorProcess::SimulatorProcess(const std::vector<std::string>& arguments) {
    // mkdtemp replaces the X characters in place, so this has to be a writable array.
    char pattern[] = "/tmp/antsim-test-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        firstLine_ = "mkdtemp failed";
        return;
    }
    workDir_ = pattern;
    portsDir_ = workDir_ + "/ports";

    std::vector<std::string> argv = {VELMORA_ANTSIM_PATH, "--ports-dir", portsDir_};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& argument : argv) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);

    int out[2];
    // Close-on-exec keeps both pipe ends out of the child, while the copy that dup2 puts on
    // standard output does not inherit the flag and stays open.
    if (pipe2(out, O_CLOEXEC) != 0) {
        firstLine_ = "pipe failed";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const int spawned =
        posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end closed, a child that exits early gives end of file here instead
    // of a wait for the full timeout.
    close(out[1]);
    if (spawned != 0) {
        pid_ = -1;
        close(out[0]);
        firstLine_ = "posix_spawn failed";
        return;
    }

    const auto deadline = Clock::now() + kStartTimeout;
    std::string line;
    while (line.find('\n') == std::string::npos) {
        pollfd readable{out[0], POLLIN, 0};
        if (poll(&readable, 1, MillisecondsLeft(deadline)) <= 0) {
            break;
        }
        char buffer[256];
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        line.append(buffer, static_cast<std::size_t>(got));
    }
    close(out[0]);
    firstLine_ = line.substr(0, line.find('\n'));
    const std::size_t blank = firstLine_.find(' ');
    // Without the newline the line may be cut short, so it is not split. A full "COM3 /dev/pts/4"
    // gives "COM3" and "/dev/pts/4".
    if (line.find('\n') != std::string::npos && blank != std::string::npos) {
        comName_ = firstLine_.substr(0, blank);
        device_ = firstLine_.substr(blank + 1);
    }
}

SimulatorProcess::~SimulatorProcess() {
    Stop();
    if (!workDir_.empty()) {
        // The error_code overload reports failure without throwing, which matters in a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(workDir_, ignored);
    }
}

std::string SimulatorProcess::PathInWorkDir(const std::string& name) const {
    return workDir_ + "/" + name;
}

int SimulatorProcess::Stop() {
    if (pid_ < 0) {
        return -1;
    }
    kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + kStartTimeout;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            pid_ = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The child is reaped, so its number may be reused; forgetting it makes a second call return
    // -1 without signalling anything.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace velmora::antsim::test
