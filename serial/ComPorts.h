#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velmora {

// The operator chooses ports as COM1 to COM255. When VELMORA_PORTS_DIR is set, its entries named
// COM<n> (usually symlinks to devices or pseudo-terminals) are the whole mapping; otherwise a fixed
// table maps stable numbers to the usual device nodes (see the README).

inline constexpr unsigned kMaxComPort = 255;

// The device path of COM<number>; nothing when the number maps to no device name.
std::optional<std::string> ComPortDevice(unsigned number);

// "COM<number>".
std::string ComPortName(unsigned number);

// The number after "COM" in `name`; nothing when the name is not COM1 to COM255.
std::optional<unsigned> ComPortNumber(const std::string& name);

// Probes COM1 to COM255 and returns the names whose device can be opened exclusively right now,
// sorted by text (COM1, COM10, COM2).
std::vector<std::string> ProbeComPorts();

}  // namespace velmora
