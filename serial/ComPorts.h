#pragma once

#include <optional>
#include <string>
#include <vector>

#include "serial/ComPortName.h"
#include "serial/PortProbe.h"

namespace velmora {

// The operator chooses ports as COM1 to COM255. When VELMORA_PORTS_DIR is set (and not empty), its
// entries named COM<n> (usually symlinks to devices or pseudo-terminals) are the whole mapping;
// otherwise a fixed table maps stable numbers to the usual device nodes:
//   COM1-COM32    /dev/ttyS0-31       COM161-COM192 /dev/ttyAMA0-31
//   COM33-COM96   /dev/ttyUSB0-63     COM193-COM224 /dev/rfcomm0-31
//   COM97-COM160  /dev/ttyACM0-63     COM225-COM255 no device
// A name mapped to a remote port (see RemotePorts) has no local device.

// The device path of COM<number>, whether or not it exists now; nothing when the number is outside
// 1 to 255 or maps to no device name.
std::optional<std::string> ComPortDevice(unsigned number);

// A device that is there but was left out of the port list, and why.
struct LeftOutPort {
    unsigned number = 0;
    PortProbe probe;

    bool operator==(const LeftOutPort&) const = default;
};

// Probes COM1 to COM255 and returns the names whose terminal device can be opened exclusively
// right now, and the names mapped to remote ports (without connecting), sorted by text (COM1,
// COM10, COM2). Each device is opened without waiting and closed
// at once; a port that another program holds is skipped and not disturbed. With `leftOut`, the
// devices that are there but cannot be used (IsPresentButUnusable) are put there in number
// order. Any thread.
std::vector<std::string> ProbeComPorts(std::vector<LeftOutPort>* leftOut = nullptr);

// Probes COM<number>'s device the same way; a number that maps to no device is Missing.
PortProbe ProbeComPort(unsigned number);

}  // namespace velmora
