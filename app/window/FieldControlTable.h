#pragma once

#include <span>

#include "pages/PageIndex.h"
#include "protocol/StatusDecoder.h"

namespace velmora {

// One control that shows an antenna field: the page it is on and its control id.
struct FieldControl {
    PageIndex page;
    int controlId;
};

// The controls that show `field`, in the order in which they are written (Status page first).
std::span<const FieldControl> ControlsOfField(AntennaField field);

}  // namespace velmora
