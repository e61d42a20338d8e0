#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace velmora::antsim::test {

// The built velmora-antsim, started on a pseudo-terminal in a private ports directory. The
// constructor waits (bounded) for the first line of output; the destructor stops the process and
// removes the directory.
class SimulatorProcess {
public:
    explicit SimulatorProcess(const std::vector<std::string>& arguments);
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // Empty when the simulator did not start; `firstLine` then says what it printed.
    const std::string& comName() const { return comName_; }
    const std::string& device() const { return device_; }
    const std::string& portsDir() const { return portsDir_; }
    const std::string& firstLine() const { return firstLine_; }
    // A file name inside the private directory (beside the ports).
    std::string PathInWorkDir(const std::string& name) const;

    // Sends SIGTERM and waits (bounded) for the exit; returns the exit status or -1.
    int Stop();

private:
    pid_t pid_ = -1;
    std::string workDir_;
    std::string portsDir_;
    std::string comName_;
    std::string device_;
    std::string firstLine_;
};

}  // namespace velmora::antsim::test
