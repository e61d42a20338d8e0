#pragma once

// Status frames as the bytes a fake antenna writes, for tests and benchmarks that feed a link.

#include <cstdint>
#include <string_view>
#include <vector>

#include "protocol/StatusFrame.h"

namespace velmora::testing {

// A status frame: "#tavix", the report type, the data bytes from `data` (the rest zero; bytes
// beyond the data field are dropped) and the checksum.
inline std::vector<std::uint8_t> ReportFrame(std::uint8_t type, std::string_view data) {
    const StatusFrame frame = BuildStatusFrame(type, data);
    return {frame.begin(), frame.end()};
}

}  // namespace velmora::testing
