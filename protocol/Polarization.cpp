#include "protocol/Polarization.h"

#include "resources/StringIds.h"

namespace velmora {
namespace {

struct PolarizationInfo {
    char letter;
    int stringId;
    bool linear;
};

// Indexed by the enumerator's value, in the order of the polarization lists.
constexpr PolarizationInfo kPolarizations[kPolarizationCount] = {
    {'H', str::kHorizontalLinear, true},
    {'V', str::kVerticalLinear, true},
    {'L', str::kLeftCircular, false},
    {'R', str::kRightCircular, false},
};

// A value cast from outside the four list entries has no letter or text.
constexpr PolarizationInfo kNoPolarization = {'\0', 0, false};

const PolarizationInfo& Info(Polarization polarization) {
    const int index = static_cast<int>(polarization);
    return index >= 0 && index < kPolarizationCount ? kPolarizations[index] : kNoPolarization;
}

}  // namespace

char PolarizationLetter(Polarization polarization) {
    return Info(polarization).letter;
}

int PolarizationStringId(Polarization polarization) {
    return Info(polarization).stringId;
}

bool IsLinear(Polarization polarization) {
    return Info(polarization).linear;
}

std::optional<Polarization> PolarizationFromLetter(char letter) {
    for (int index = 0; index < kPolarizationCount; ++index) {
        if (kPolarizations[index].letter == letter) {
            return static_cast<Polarization>(index);
        }
    }
    return std::nullopt;
}

}  // namespace velmora
