/*
 * Words a recording failure as one line: step, quoted path, system error text.
 */
#include "capture/RecordingFailure.h"

#include "resources/SystemErrorText.h"

namespace velmora {

std::string RecordingFailure::Text() const {
    // Indexed by Step's value, so both must keep the same order.
    static constexpr const char* kSteps[] = {
        "cannot create the recordings folder",
        "cannot create the recording",
        "cannot write",
        "cannot save",
    };
    return std::string(kSteps[static_cast<int>(step)]) + " '" + path +
           "': " + SystemErrorText(error);
}

}  // namespace velmora
