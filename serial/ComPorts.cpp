#include "serial/ComPorts.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "serial/RemotePorts.h"

namespace velmora {

namespace {

// Stable numbers for the usual device nodes: a port keeps its number when other adapters come
// and go. COM225 to COM255 are left free.
struct PortBlock {
    unsigned firstNumber;
    unsigned count;
    const char* devicePrefix;
};

constexpr std::array<PortBlock, 5> kDefaultBlocks{{
    {1, 32, "/dev/ttyS"},      // on-board and PCI UARTs
    {33, 64, "/dev/ttyUSB"},   // USB serial adapters
    {97, 64, "/dev/ttyACM"},   // USB CDC-ACM devices
    {161, 32, "/dev/ttyAMA"},  // on-chip UARTs of ARM boards
    {193, 32, "/dev/rfcomm"},  // Bluetooth serial links
}};

const char* PortsDirectory() {
    const char* directory = std::getenv("VELMORA_PORTS_DIR");
    return directory != nullptr && directory[0] != '\0' ? directory : nullptr;
}

}  // namespace

std::optional<std::string> ComPortDevice(unsigned number) {
    // A remote mapping overrides the local device of the same number.
    if (number < 1 || number > kMaxComPort || InstalledRemotePort(number)) {
        return std::nullopt;
    }
    if (const char* directory = PortsDirectory()) {
        return std::string(directory) + "/" + ComPortName(number);
    }
    for (const PortBlock& block : kDefaultBlocks) {
        if (number >= block.firstNumber && number < block.firstNumber + block.count) {
            return block.devicePrefix + std::to_string(number - block.firstNumber);
        }
    }
    return std::nullopt;
}

std::vector<std::string> ProbeComPorts(std::vector<LeftOutPort>* leftOut) {
    std::vector<std::string> names;
    for (unsigned number = 1; number <= kMaxComPort; ++number) {
        // A remote port is listed without connecting to it.
        if (InstalledRemotePort(number)) {
            names.push_back(ComPortName(number));
            continue;
        }
        PortProbe probe = ProbeComPort(number);
        if (probe.outcome == PortOutcome::Free) {
            names.push_back(ComPortName(number));
        } else if (leftOut != nullptr && IsPresentButUnusable(probe)) {
            leftOut->push_back({number, std::move(probe)});
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

PortProbe ProbeComPort(unsigned number) {
    return ProbePort(ComPortDevice(number).value_or(std::string()));
}

}  // namespace velmora
