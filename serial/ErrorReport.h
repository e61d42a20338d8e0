#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "resources/SystemErrorText.h"

namespace velmora {

// The longest error report shown to the operator, in characters (UTF-8 code points).
inline constexpr std::size_t kMaxErrorReportLength = 199;

// The error report of a failed step: "WARNING:  <step> Failed with the following error: \n<text>
// \nPort: <port>\n", cut after kMaxErrorReportLength characters. `systemText` is UTF-8.
std::string ComposeErrorReport(std::string_view step, std::string_view systemText,
                               unsigned portNumber);

}  // namespace velmora
