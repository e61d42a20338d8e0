#pragma once

#include <string>

namespace velmora::antsim {

// Publishes a device as COM<n> in a ports directory: the entry is a symbolic link to the device,
// which is how the console and velmora-decode map port numbers when VELMORA_PORTS_DIR is set.
// The entry is removed by Withdraw() or on destruction, but only while it still points at our
// device, so a simulator that starts later under the same name is never disturbed.
class PortPublisher {
public:
    PortPublisher() = default;
    ~PortPublisher() { Withdraw(); }
    PortPublisher(const PortPublisher&) = delete;
    PortPublisher& operator=(const PortPublisher&) = delete;

    // Creates `dir` when missing (not its parents) and the link `dir`/COM<com> to `device`. A link
    // left by a simulator that died (its device gone) is replaced; any other existing entry is an
    // error. Returns false with `error` set on failure.
    bool Publish(const std::string& dir, unsigned com, const std::string& device,
                 std::string& error);
    // Removes the entry if it still is ours. Safe to call more than once.
    void Withdraw();

private:
    std::string entry_;
    std::string device_;
};

}  // namespace velmora::antsim
