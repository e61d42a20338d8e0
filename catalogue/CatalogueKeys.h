#pragma once

#include "protocol/Polarization.h"

namespace velmora {

// The keys of a satellite's section in satinfo.ini; every value is text.
// The orbital position: 'E' or 'W' and the degrees as DDD.DD ("E105.50"); any first character
// but 'E' reads as west.
inline constexpr char kPositionKey[] = "satpstn";
// The beacon frequencies in MHz, DDDD.DDD ("1000.000"), one for each polarization.
inline constexpr char kHorizontalKey[] = "hpol";
inline constexpr char kVerticalKey[] = "vpol";
inline constexpr char kLeftCircularKey[] = "lpol";
inline constexpr char kRightCircularKey[] = "rpol";

// The beacon frequency key of `polarization`; empty text for a value outside the four.
constexpr const char* BeaconFrequencyKey(Polarization polarization) {
    constexpr const char* kKeys[kPolarizationCount] = {kHorizontalKey, kVerticalKey,
                                                       kLeftCircularKey, kRightCircularKey};
    const int index = static_cast<int>(polarization);
    return index >= 0 && index < kPolarizationCount ? kKeys[index] : "";
}

}  // namespace velmora
