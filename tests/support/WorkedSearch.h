#pragma once

// The worked example of a SearchTarget command, for the tests that build it and those that parse
// it: an indirect search from satellite 0 at E105.50 (horizontal, beacon 1000.000 MHz) to satellite
// 1 at W030.00 (vertical).

#include "protocol/CommandFrame.h"

namespace velmora::testing {

inline SearchRequest WorkedSearch() {
    SearchRequest request;
    request.sourceIndex = 0;
    request.sourcePosition = "E105.50";
    request.sourcePolarization = Polarization::Horizontal;
    request.beaconFrequency = "1000.000";
    request.mode = SearchMode::Indirect;
    request.targetIndex = 1;
    request.targetPosition = "W030.00";
    request.targetPolarization = Polarization::Vertical;
    return request;
}

}  // namespace velmora::testing
