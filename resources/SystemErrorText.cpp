#include "resources/SystemErrorText.h"

#include <cstring>

namespace velmora {

std::string SystemErrorText(int errorNumber) {
    char buffer[256] = {};
    // The GNU strerror_r may return a static text instead of filling the buffer.
    const char* text = strerror_r(errorNumber, buffer, sizeof buffer);
    return text != nullptr ? text : buffer;
}

}  // namespace velmora
