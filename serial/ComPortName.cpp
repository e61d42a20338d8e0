/*
 * Converts between port numbers and COM names; only the parsing direction checks the range, so
 * ComPortName formats whatever number it is given.
 */
#include "serial/ComPortName.h"

#include <cctype>

namespace velmora {

std::string ComPortName(unsigned number) {
    return "COM" + std::to_string(number);
}

std::optional<unsigned> ComPortNumber(const std::string& name) {
    // Three letters and one to three digits: the bound also keeps the parsed number at 999 or
    // below, so it cannot overflow.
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

}  // namespace velmora
