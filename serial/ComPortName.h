#pragma once

#include <optional>
#include <string>

namespace velmora {

// The operator names ports COM1 to COM255, whatever reaches them: a local device or a remote port.
inline constexpr unsigned kMaxComPort = 255;

// "COM<number>".
std::string ComPortName(unsigned number);

// The number after "COM" in `name` (the letters in either case, no leading zero); nothing when the
// name is not COM1 to COM255.
std::optional<unsigned> ComPortNumber(const std::string& name);

}  // namespace velmora
