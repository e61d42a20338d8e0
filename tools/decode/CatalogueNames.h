#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/decode/DecodeOptions.h"

namespace velmora {

// The SatelliteNames list the decoding uses, as the console would hold it: the --name list when
// given, else the section names of the --catalogue file, else those of ./satinfo.ini when one
// exists, else none. Fills `error` and returns nothing when --catalogue names no file.
std::optional<std::vector<std::string>> ResolveSatelliteNames(const DecodeOptions& options,
                                                              std::string& error);

}  // namespace velmora
