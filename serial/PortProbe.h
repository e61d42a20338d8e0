#pragma once

#include <string>

#include "resources/StringTable.h"

namespace velmora {

// What opening a serial device for the port list found.
enum class PortOutcome {
    Free,         // it opens exclusively now: the port is listed
    Missing,      // there is no such device (no node, a link to nowhere, no device for the number)
    NoHardware,   // the node exists, but no serial hardware is behind it
    Denied,       // this process has no permission to open it
    Unreachable,  // the path cannot be looked at (a directory on the way is closed to this user)
    Busy,         // another program, or another open in this one, holds it
    NotSerial,    // it is not a terminal device
    Failed,       // it cannot be opened for another reason, given in `error`
};

// The outcome of probing one device and the facts its reason is told from.
struct PortProbe {
    std::string device;  // the path probed; empty when the port number maps to no device
    PortOutcome outcome = PortOutcome::Missing;
    int error = 0;  // errno of the step that failed; 0 when free
    // For Denied, when the device could be looked at: its owner's and group's names (their
    // numbers when they have none), its permission bits, and whether this process is in its group.
    std::string owner;
    std::string group;
    unsigned mode = 0;
    bool inGroup = false;

    bool operator==(const PortProbe&) const = default;
};

// The directory of the kernel's terminal devices. A serial port whose "type" there is 0 has no
// UART behind its node (the /dev/ttyS nodes of ports that a machine does not have).
inline constexpr char kTtyClassDirectory[] = "/sys/class/tty";

// Opens `device` as the console would, without waiting and without its exclusive mode, and closes
// it at once, so that a device another program holds is not disturbed. `ttyClass` is where the
// kernel describes its terminal devices (kTtyClassDirectory; tests give their own). Any thread.
PortProbe ProbePort(const std::string& device, const std::string& ttyClass = kTtyClassDirectory);

// Whether the probe found a device that is there but cannot be used now: denied, busy, not
// serial or failed. Free, missing and empty nodes are not "present", nor is a path that cannot
// be looked at, which may name nothing.
bool IsPresentButUnusable(const PortProbe& probe);

// Why the device cannot be used, in the language of `texts`: permission denied names the device's
// group (or says that only its owner may open it), busy says that another program holds it,
// missing says so. Empty for a free port.
std::string PortProbeReason(const PortProbe& probe, const StringTable& texts);

// What the operator can do about a denied device: the usermod command that joins its group (with
// the device's real group), or that an administrator must open it to the group. Empty otherwise.
std::string PortProbeRemedy(const PortProbe& probe, const StringTable& texts);

// " <name> (<device>) not listed: <reason>", for the alarm log after a time stamp.
std::string PortNotListedText(const std::string& name, const PortProbe& probe,
                              const StringTable& texts);

// " <name>: <remedy>", the alarm log's line after that one; empty when there is no remedy.
std::string PortRemedyText(const std::string& name, const PortProbe& probe,
                           const StringTable& texts);

// "cannot open <name> (<device>): <reason>". A probe that finds the device free stands for a port
// that opened but could not be set up.
std::string PortCannotOpenText(const std::string& name, const PortProbe& probe,
                               const StringTable& texts);

}  // namespace velmora
