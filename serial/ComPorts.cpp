#include "serial/ComPorts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>

#include "serial/RemotePorts.h"
#include "serial/TerminalDevice.h"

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

std::string ComPortName(unsigned number) {
    return "COM" + std::to_string(number);
}

std::optional<unsigned> ComPortNumber(const std::string& name) {
    if (name.size() < 4 || name.size() > 6) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) {
            return std::nullopt;
        }
    }
    if (name[3] == '0') {
        return std::nullopt;
    }
    unsigned number = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) {
            return std::nullopt;
        }
        number = number * 10 + static_cast<unsigned>(name[i] - '0');
    }
    if (number < 1 || number > kMaxComPort) {
        return std::nullopt;
    }
    return number;
}

std::vector<std::string> ProbeComPorts() {
    std::vector<std::string> names;
    for (unsigned number = 1; number <= kMaxComPort; ++number) {
        // A remote port is listed without connecting to it.
        if (InstalledRemotePort(number)) {
            names.push_back(ComPortName(number));
            continue;
        }
        const std::optional<std::string> device = ComPortDevice(number);
        // Most numbers have no device; looking before opening keeps the probe fast.
        struct stat status {};
        if (!device || stat(device->c_str(), &status) != 0 || !S_ISCHR(status.st_mode)) {
            continue;
        }
        // Open without taking the kernel's exclusive mode, and close at once: a port that another
        // program holds is neither listed nor disturbed.
        const int fd = OpenTerminalExclusively(*device, false);
        if (fd < 0) {
            continue;
        }
        close(fd);
        names.push_back(ComPortName(number));
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace velmora
