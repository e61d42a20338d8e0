#pragma once

#include <string>

namespace velmora {

// The system's text for an errno value, in the language of the process locale: the one place
// where every layer turns an errno into words for the operator or a tool's user. Thread-safe.
std::string SystemErrorText(int errorNumber);

}  // namespace velmora
